/*
 * Finds the calling thread's text through a thread-local pointer, with one shared fallback when it
 * is null.
 */
#include "base/thread_text.h"

namespace {
ThreadText g_main_thread_text;
thread_local ThreadText* t_text = nullptr;
}

ThreadText& thread_text()
{
    return t_text ? *t_text : g_main_thread_text;
}

ThreadTextScope::ThreadTextScope() : previous(t_text)
{
    t_text = &text;
}

ThreadTextScope::~ThreadTextScope()
{
    t_text = previous;
}
