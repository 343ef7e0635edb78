#pragma once

#include "Models/Browsers/Sessions/BrowserSessionTabs.hpp"

#include <QList>
#include <QString>
#include <QStringList>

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
    // The folders of the files the last windows() call for the process read, from what that call
    // kept (no file is looked at); none where no file was read.
    virtual QStringList sessionFolders(qint32 ownerPID) const
    {
        Q_UNUSED(ownerPID);
        return {};
    }
};

} // namespace quaymark
