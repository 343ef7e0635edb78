#pragma once

#include <QList>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

class QObject;
class QThreadPool;

namespace quaymark {

// The summed logical sizes of a selection; flagged when something inside could not be read (or
// the walk reached its bound), so the total is a lower bound.
struct FinderDrawerSelectionSizeResult {
    qint64 byteCount = 0;
    bool hasUnreadableItems = false;

    bool operator==(const FinderDrawerSelectionSizeResult&) const = default;
};

// Adds up the size of selected files and folders. Folders are walked without following symbolic
// links (a link counts its own size). Blocking calls; run them off the main thread.
namespace FinderDrawerSelectionSizeCalculator {

// Entries one calculation visits at most; past it the walk stops with what it has, flagged.
inline constexpr qint64 kMaximumEntries = 2'000'000;
// Entries between two yields of the walking thread, so a long walk lets the pool's other work run.
inline constexpr qint64 kEntriesPerYield = 250;

using Cancellation = std::shared_ptr<std::atomic<bool>>;

// The size of one item. `budget` counts down the entries left to visit.
FinderDrawerSelectionSizeResult size(const QUrl& url, const std::atomic<bool>* cancelled, qint64& budget);
// The items in order; items are not deduplicated. Stops early (partial answer) once cancelled.
FinderDrawerSelectionSizeResult totalSize(const QList<QUrl>& urls, const std::atomic<bool>* cancelled = nullptr);

// Runs totalSize on the pool (the global one when none) and hands the result to `deliver` on the
// context's thread, unless the calculation was cancelled meanwhile. Returns the cancellation flag.
Cancellation start(const QList<QUrl>& urls, QObject* context, std::function<void(FinderDrawerSelectionSizeResult)> deliver,
                   QThreadPool* pool = nullptr);

} // namespace FinderDrawerSelectionSizeCalculator

} // namespace quaymark
