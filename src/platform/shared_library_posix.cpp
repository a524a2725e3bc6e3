// Loading libraries while the program runs, in a file of its own: a program
// linked whole that never loads one links none of the loader.
#include "platform/platform.h"

#include <dlfcn.h>

void* load_shared_library(const std::string& name, std::string& error)
{
    void* library = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = dlerror();
        error = why ? why : "cannot be loaded";
    }
    return library;
}

void* shared_library_function(void* library, const char* name)
{
    return dlsym(library, name);
}
