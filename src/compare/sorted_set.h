// A set of many small values held as one sorted array: filled first, then
// sealed, then only looked up. A song of a million notes keeps its times in a
// sixth of what a tree of nodes takes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

template <typename T>
struct SortedSet {
    std::vector<T> items;

    void insert(const T& value) { items.push_back(value); }
    // Sorts the values and drops repeats; every insert comes before it.
    void seal()
    {
        std::sort(items.begin(), items.end());
        items.erase(std::unique(items.begin(), items.end()), items.end());
        items.shrink_to_fit();
    }
    std::size_t count(const T& value) const { return std::binary_search(items.begin(), items.end(), value) ? 1 : 0; }
};
