#pragma once

#include "Models/TabPreviews/BrowserTabPreviewTarget.hpp"
#include "Services/TabPreviews/BrowserTabPreviewCache.hpp"

#include <QCoroTask>

#include <optional>

namespace quaymark {

// What the tab-preview drawer's model asks of the tab-preview recorder: the cached picture of a
// tab (through the cache's worker), a capture when one is due, and the end of a running capture.
class BrowserTabPreviewRecording {
public:
    virtual ~BrowserTabPreviewRecording() = default;

    // The cache's picture of the tab, re-filed from an older identity when needed; never one of
    // the other private state.
    virtual QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(BrowserTabPreviewTarget target) = 0;
    // The newest ordinary picture of a page address in a browser (a closed tab's).
    virtual QCoro::Task<std::optional<BrowserTabPreviewRecord>> latestRecord(QString url, QString browserIdentifier) = 0;
    // Starts a capture of the tab when the recorder allows one now; otherwise nothing.
    virtual void captureIfNeeded(const BrowserTabPreviewTarget& target, int retryAttempt) = 0;
    // Whether a capture of the tab's key is running, and its end (at once when none is).
    virtual bool hasCaptureTask(const BrowserTabPreviewTarget& target) const = 0;
    virtual QCoro::Task<void> captureTask(BrowserTabPreviewTarget target) = 0;
    // A one-off picture of a tab active in a browser window behind others (none was due: its
    // browser is not in front), stored for the tab, where the desktop pictures such windows;
    // otherwise nothing.
    virtual QCoro::Task<void> captureBehind(BrowserTabPreviewTarget target)
    {
        (void)target;
        co_return;
    }

    // Cache reads of the drawer that found, or did not find, a picture.
    int cacheHits = 0;
    int cacheMisses = 0;
};

} // namespace quaymark
