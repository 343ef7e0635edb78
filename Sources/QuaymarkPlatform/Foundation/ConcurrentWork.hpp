#pragma once

#include <QtGlobal>

#include <algorithm>
#include <functional>
#include <iterator>
#include <vector>

namespace quaymark {

// Runs work(0) ... work(count - 1) on the calling thread and on at most `helpers` jobs of the
// shared pool (the one of SerialQueue::runConcurrently) beside it, each index once; returns when
// every index has run. The caller takes indices too, so the work is done even while no pool thread
// is free to help. The helpers are posted at `priority` (see SerialQueue::runConcurrently).
void forEachConcurrently(int count, const std::function<void(int)>& work, int helpers, int priority = 0);

// Merges the sorted parts of `values` that `bounds` (the first index of each part, then the end)
// marks into one sorted range: neighbouring parts pairwise, the pairs of one round side by side on
// the shared pool, the left part first so that equal elements keep their order.
template <typename T, typename Less>
void mergeSortedParts(std::vector<T>& values, std::vector<size_t> bounds, Less less, int helpers = 3)
{
    if (bounds.size() <= 2)
        return;
    std::vector<T> merged(values.size());
    std::vector<T>* from = &values;
    std::vector<T>* to = &merged;
    while (bounds.size() > 2) {
        const int pairs = int((bounds.size() - 1) / 2);
        forEachConcurrently(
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

} // namespace quaymark
