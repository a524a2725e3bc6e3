// The console sink and the message log of one thread: a batch converts its
// songs on several threads, each with its text captured until its turn
// comes. The main thread has its own from the start; a worker thread gets
// its own for as long as a ThreadTextScope lives on it.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct DeferredText {
    std::size_t position;   // in the log's text
    std::function<void()> write;
};

struct ThreadText {
    std::function<void(std::string_view)> sink;
    std::string log;
    std::vector<DeferredText> deferred;
    bool early_printing = false;
};

// The calling thread's text.
ThreadText& thread_text();

// Held only through a pointer in thread-local storage, so that no
// thread-local object has a destructor: on some systems (mingw-w64's
// emulated thread-local storage) such destructors run after the storage
// is freed when a thread ends.
struct ThreadTextScope {
    ThreadTextScope();
    ~ThreadTextScope();
    ThreadTextScope(const ThreadTextScope&) = delete;
    ThreadTextScope& operator=(const ThreadTextScope&) = delete;

    ThreadText text;
    ThreadText* previous;
};
