#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

#include <QList>

#include <algorithm>

namespace quaymark {

// The recent auto-quit history: newest first, at most ten entries, no de-duplication.
namespace AutoQuitHistoryPolicy {

inline constexpr qsizetype limit = 10;

inline QList<AutoQuitHistoryEntry> inserting(const AutoQuitHistoryEntry& entry, const QList<AutoQuitHistoryEntry>& history)
{
    QList<AutoQuitHistoryEntry> result;
    result.reserve(std::min(history.size() + 1, limit));
    result.append(entry);
    for (qsizetype i = 0; i < history.size() && result.size() < limit; ++i)
        result.append(history[i]);
    return result;
}

} // namespace AutoQuitHistoryPolicy

} // namespace quaymark
