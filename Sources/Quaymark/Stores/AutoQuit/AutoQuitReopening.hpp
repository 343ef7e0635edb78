#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

namespace platform {
class Workspace;
}

// How an attempt to open an automatically quit application again ended.
enum class AutoQuitReopenOutcome {
    opened,
    notFound,     // nothing the desktop knows is there to open
    launchFailed, // the desktop refused or failed the launch
};

// Opening again an application that auto-quit has quit. The stored history is another
// program's data (the runtime file): its path is opened only when the desktop knows it.
namespace AutoQuitReopening {

// The "applications" folders of the XDG data folders and of Flatpak's and Snap's exports.
QStringList desktopApplicationFolders();

// Where the entry's application is now: its stored path when a file is there; else the
// workspace's path for its bundle identifier; else the stored path all the same; none without
// either.
std::optional<QUrl> resolvedBundleURL(const AutoQuitHistoryEntry& entry, const platform::Workspace* workspace);

// What to open: of the resolved places, the first the desktop knows, that is the workspace's
// path for the entry's bundle identifier, a running application's path, or a ".desktop" file
// inside one of `applicationFolders` (symbolic links resolved). None when it knows none.
std::optional<QString> launchTarget(const AutoQuitHistoryEntry& entry, const platform::Workspace* workspace,
                                    const QStringList& applicationFolders);

// True when `path`, with its links resolved, is a ".desktop" file below one of the folders.
bool isDesktopEntryIn(const QString& path, const QStringList& applicationFolders);

// Opens the entry's application through the workspace's launch, activated. `opened`, where
// given, runs once the open has succeeded and never before (the notice's reopen mark goes
// there, so a failed reopen keeps the entry in the notice). Main thread.
QCoro::Task<AutoQuitReopenOutcome> reopen(std::shared_ptr<platform::Workspace> workspace, AutoQuitHistoryEntry entry,
                                          std::function<void(const AutoQuitHistoryEntry&)> opened = {},
                                          QStringList applicationFolders = desktopApplicationFolders());

// The entry's stored application path as a file URL; none without one.
std::optional<QUrl> storedBundleURL(const AutoQuitHistoryEntry& entry);

// The alert's title and the message of a failed reopen of the application `name`.
QString failureTitle();
QString failureMessage(AutoQuitReopenOutcome outcome, const QString& name);

} // namespace AutoQuitReopening

} // namespace quaymark
