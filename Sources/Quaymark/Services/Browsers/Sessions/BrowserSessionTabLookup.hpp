#pragma once

#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"

#include <QList>
#include <QString>

#include <optional>

namespace quaymark {

// Seam to the browsers' own session files: the open windows a running browser last wrote.
// Called off the main thread, from any thread.
class BrowserSessionTabLookup {
public:
    virtual ~BrowserSessionTabLookup() = default;
    // The windows of the session files of the browser the process runs (named by its desktop
    // entry); none for a browser whose files are not read.
    virtual QList<BrowserSessionWindow> windows(qint32 ownerPID, const std::optional<QString>& bundleIdentifier) = 0;
};

} // namespace quaymark
