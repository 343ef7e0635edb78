#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// Watches folders and everything below them for changed files. Each root and every folder below
// it gets a watch of its own (folders created later included); a folder's event is turned into
// the paths of the entries that appeared, vanished or changed in it, and a file's event into the
// file's path. Files are watched only when the filter passes their path, since no other file's
// change could count. The filter runs on one serial queue shared by every watcher. The first
// relevant path after a quiet period is reported at once, on the scheduler's (main) thread, and
// opens a batch of `latency`: the relevant paths that come within it make one further call when
// it ends, which opens the next. When the backend lost events, every folder is listed again and
// each root counts as changed. Destroying the watcher ends every watch; no handler call comes
// after that.
class FileChangeWatcher {
public:
    using Filter = std::function<bool(const QString& absolutePath)>;
    static constexpr Duration latency = Duration(200);
    // Watches held by one watcher at most (folders first, then files), so a huge tree cannot
    // use up the user's inotify watches.
    static constexpr int maximumWatchCount = 4096;

    // None when `roots` is empty or none of them can be watched. Folders below the roots are
    // found and watched on the shared queue afterwards.
    static std::unique_ptr<FileChangeWatcher> create(std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler,
                                                     const QStringList& roots, Filter filter,
                                                     std::function<void()> onChange);
    ~FileChangeWatcher();
    FileChangeWatcher(const FileChangeWatcher&) = delete;
    FileChangeWatcher& operator=(const FileChangeWatcher&) = delete;

    // The queue the filters run on, labelled "Quaymark.FileChangeWatcher".
    static SerialQueue& sharedQueue();
    // For tests: the paths watched once the queue has run what it had.
    QStringList watchedPaths() const;

    struct State;
    struct MainSide;

private:
    FileChangeWatcher(std::shared_ptr<State> state, std::shared_ptr<MainSide> main);
    std::shared_ptr<State> m_state;
    std::shared_ptr<MainSide> m_main;
};

} // namespace quaymark
