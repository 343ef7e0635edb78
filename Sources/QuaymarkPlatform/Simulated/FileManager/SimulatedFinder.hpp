#pragma once

#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Platform/System/Permissions.hpp"

#include <QHash>
#include <QList>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quaymark::platform {

// A file manager that answers the Trash scripts the way the other desktop's Finder does, over
// real Trash folders: the listing script ("finder.trash.items") with a JSON array of url, name
// and bytes (null for a folder), and the summary script ("set totalBytes") with the item count
// and the byte total on two lines, and the window-folders script ("repeat with w in Finder
// windows") with the folder of each window that shows one, one per line. It refuses a program that may not script it (its automation
// permission is not allowed) with status 1 and the error number -1743, and any other script with
// status 1 and -2741. A stalled Finder answers nothing until it is let go or the time-out passes.
// Its Trash window has a selection: the reveal script selects an existing item (answering
// "true"), the selection check answers whether that item is the one selected, the existence
// script whether an item is there; while an item of its Trash folders is selected its Put Back
// command is on, and Put Back moves that item back the way the freedesktop Trash does.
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

    // The item selected in its windows, if any.
    std::optional<QString> selection() const;
    // Told whether Put Back is on (an item of its Trash folders selected), on the thread that
    // changed the selection.
    void setPutBackObserver(std::function<void(bool available)> observer);
    // Puts the selected item of its Trash folders back where it was deleted from; false when no
    // such item is selected or it cannot go back.
    bool putBackSelection();
    // What moves an item back; none: the freedesktop Trash of this user.
    void setRecycler(std::shared_ptr<FileRecycler> recycler);
    // Its Put Back command's title ("N153.1") in its languages.
    QList<std::pair<QString, QHash<QString, QString>>> commandTitleTables() const override;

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
    // The answers of its Trash window's scripts (reveal, selection check, existence); none for
    // another script.
    std::optional<FileManagerScriptRun> trashWindowAnswer(const QString& language, const QString& script);
    void select(std::optional<QString> path);
    bool isInTrashFolders(const QString& path) const;

    std::function<QStringList()> m_trashFolders;
    std::function<QStringList()> m_windowFolders;
    std::shared_ptr<const Permissions> m_permissions;
    mutable std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_stalled = false;
    QList<Run> m_runs;
    std::optional<QString> m_selection;
    std::function<void(bool)> m_putBackObserver;
    std::shared_ptr<FileRecycler> m_recycler;
};

} // namespace quaymark::platform
