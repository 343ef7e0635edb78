#pragma once

#include "Foundation/SerialQueue.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

namespace quaymark {

// Merges the sorted parts of `values` that `bounds` (the first index of each part, then the end)
// marks into one sorted range: neighbouring parts pairwise, the pairs of one round side by side on
// the shared pool, the left part first so that equal elements keep their order.
template <typename T, typename Less>
void mergeSortedParts(std::vector<T>& values, std::vector<size_t> bounds, Less less, int helpers = 3)
{
    std::vector<T> merged(values.size());
    std::vector<T>* from = &values;
    std::vector<T>* to = &merged;
    while (bounds.size() > 2) {
        const int pairs = int((bounds.size() - 1) / 2);
        SerialQueue::forEachConcurrently(
            pairs,
            [&](int pair) {
                const size_t first = bounds[size_t(pair) * 2], middle = bounds[size_t(pair) * 2 + 1], last = bounds[size_t(pair) * 2 + 2];
                std::merge(std::make_move_iterator(from->begin() + qsizetype(first)), std::make_move_iterator(from->begin() + qsizetype(middle)),
                           std::make_move_iterator(from->begin() + qsizetype(middle)), std::make_move_iterator(from->begin() + qsizetype(last)),
                           to->begin() + qsizetype(first), less);
            },
            helpers);
        std::vector<size_t> next;
        for (size_t i = 0; i + 2 < bounds.size(); i += 2)
            next.push_back(bounds[i]);
        if ((bounds.size() - 1) % 2) {
            // An odd part left over moves on unmerged.
            const size_t first = bounds[bounds.size() - 2];
            std::move(from->begin() + qsizetype(first), from->end(), to->begin() + qsizetype(first));
            next.push_back(first);
        }
        next.push_back(values.size());
        bounds = std::move(next);
        std::swap(from, to);
    }
    if (from != &values)
        values = std::move(*from);
}

// std::stable_sort of a large range in parts sorted side by side on the shared pool, then merged.
// A small range is sorted in place.
template <typename T, typename Less>
void concurrentStableSort(std::vector<T>& values, Less less, int helpers = 3)
{
    constexpr size_t smallestPart = 1024;
    const size_t parts = std::min<size_t>(size_t(helpers) + 1, values.size() / smallestPart);
    if (parts < 2) {
        std::stable_sort(values.begin(), values.end(), less);
        return;
    }
    std::vector<size_t> bounds(parts + 1);
    for (size_t part = 0; part <= parts; ++part)
        bounds[part] = values.size() * part / parts;
    SerialQueue::forEachConcurrently(
        int(parts),
        [&](int part) { std::stable_sort(values.begin() + qsizetype(bounds[size_t(part)]), values.begin() + qsizetype(bounds[size_t(part) + 1]), less); },
        helpers);
    mergeSortedParts(values, std::move(bounds), less, helpers);
}

} // namespace quaymark
