# The browser build: Debian's emscripten, whose own toolchain file is found
# beside emcc. The converter's errors unwind as C++ exceptions, which
# emscripten leaves out unless asked. Only the page's module is built:
#   cmake -S . -B build-web -DCMAKE_TOOLCHAIN_FILE=cmake/emscripten-web.cmake
find_program(OSTREL_EMCC emcc REQUIRED)
get_filename_component(emcc_real "${OSTREL_EMCC}" REALPATH)
get_filename_component(emscripten_root "${emcc_real}" DIRECTORY)
include("${emscripten_root}/cmake/Modules/Platform/Emscripten.cmake")

set(CMAKE_CXX_FLAGS_INIT "-fexceptions")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-fexceptions")
# The package's system libraries are not built for link-time optimisation.
set(OSTREL_LTO OFF CACHE BOOL "" FORCE)
set(OSTREL_TESTS OFF CACHE BOOL "" FORCE)
