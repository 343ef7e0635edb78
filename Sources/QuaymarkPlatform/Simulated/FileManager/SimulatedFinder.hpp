#pragma once

#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/Permissions.hpp"

#include <QList>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace quaymark::platform {

// A file manager that answers the Trash scripts the way the other desktop's Finder does, over
// real Trash folders: the listing script ("finder.trash.items") with a JSON array of url, name
// and bytes (null for a folder), and the summary script ("set totalBytes") with the item count
// and the byte total on two lines, and the window-folders script ("repeat with w in Finder
// windows") with the folder of each window that shows one, one per line. It refuses a program that may not script it (its automation
// permission is not allowed) with status 1 and the error number -1743, and any other script with
// status 1 and -2741. A stalled Finder answers nothing until it is let go or the time-out passes.
class SimulatedFinder final : public FileManagerScripting {
public:
    // Items it reads from its Trash folders at most, and entries walked for sizes.
    static constexpr int maximumTrashItems = 10000;
    static constexpr int maximumWalkedEntries = 100000;
    static constexpr int maximumRecordedRuns = 64;

    // The Trash "files" folders it shows, read at each run; the permissions say whether this
    // program may script it (none: always).
    // `windowFolders`: the folders its windows show, read at each run (none: no windows).
    SimulatedFinder(std::function<QStringList()> trashFolders, std::shared_ptr<const Permissions> permissions,
                    std::function<QStringList()> windowFolders = {});

    FileManagerScriptRun run(const QString& language, const QString& script, Duration timeout) override;

    void setStalled(bool stalled);

    struct Run {
        QString language;
        QString script;
        Duration timeout{0};
    };
    // The latest runs, oldest first, at most maximumRecordedRuns.
    QList<Run> runs() const;

private:
    QByteArray listing() const;
    QByteArray summary() const;
    QByteArray windowFolderLines() const;

    std::function<QStringList()> m_trashFolders;
    std::function<QStringList()> m_windowFolders;
    std::shared_ptr<const Permissions> m_permissions;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stalled = false;
    QList<Run> m_runs;
};

} // namespace quaymark::platform
