/*
 * Replaces the global operator new and delete with versions that keep a running total of requested
 * bytes and its highest value. Allocation stores the size in front of the block, and release reads
 * it back from there, so the unsized forms of delete count correctly too. Both totals are atomic,
 * so threads may allocate at the same time.
 */
#include "heap_count.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Every block carries its size in front, aligned as malloc aligns.
constexpr std::size_t kHeader = alignof(std::max_align_t);

std::atomic<std::size_t> g_in_use{0};
std::atomic<std::size_t> g_peak{0};

void* allocate(std::size_t size) noexcept
{
    void* base = std::malloc(size + kHeader);
    if (!base)
        return nullptr;
    *static_cast<std::size_t*>(base) = size;
    std::size_t now = g_in_use.fetch_add(size) + size;
    std::size_t peak = g_peak.load();
    // A failed exchange reloads `peak`, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(base) + kHeader;
}

void release(void* block) noexcept
{
    if (!block)
        return;
    // Steps back to the address malloc returned; only pointers handed out by allocate() may come
    // here.
    void* base = static_cast<char*>(block) - kHeader;
    g_in_use.fetch_sub(*static_cast<std::size_t*>(base));
    std::free(base);
}

void* allocate_or_throw(std::size_t size)
{
    void* block = allocate(size);
    if (!block)
        throw std::bad_alloc();
    return block;
}
}

std::size_t heap_in_use()
{
    return g_in_use.load();
}

void reset_heap_peak()
{
    g_peak.store(g_in_use.load());
}

std::size_t heap_peak()
{
    return g_peak.load();
}

void* operator new(std::size_t size)
{
    return allocate_or_throw(size);
}

void* operator new[](std::size_t size)
{
    return allocate_or_throw(size);
}

void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return allocate(size);
}

void operator delete(void* block) noexcept
{
    release(block);
}

void operator delete[](void* block) noexcept
{
    release(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete[](void* block, std::size_t) noexcept
{
    release(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    release(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    release(block);
}
