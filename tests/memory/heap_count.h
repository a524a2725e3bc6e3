// Counts the bytes allocated through operator new in this test program, so
// that a test can tell how much a call held at once. Replaces the global
// operator new and delete of the program.
#pragma once

#include <cstddef>

// Bytes allocated and not yet released.
std::size_t heap_in_use();
// Starts a new peak from what is in use now; heap_peak() is the largest
// heap_in_use() since.
void reset_heap_peak();
std::size_t heap_peak();
