#pragma once

#include "Foundation/Scheduler.hpp"
#include "Platform/System/FileEvents.hpp"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// How far one watcher goes before it polls.
struct FileWatchLimits {
    // Folders watched by one watcher at most, so a huge tree cannot use up the user's inotify
    // watches.
    int maximumWatchCount = 4096;
    // How often the folders left without a watch are listed again.
    Duration pollInterval = Duration(3000);
};

// Which folders of the tree a watcher follows, and how.
struct FileWatchCoverage {
    QStringList watched; // each through its own watch, sorted
    QStringList polled;  // listed again every poll interval (past the cap, or refused a watch), sorted
    bool isWhole() const { return polled.isEmpty(); }
    bool operator==(const FileWatchCoverage&) const = default;
};

// Watches folders and everything below them for changed files. Each root and every folder below
// it (folders created later included) gets a watch of its own that also hears the writes of the
// files in it, up to the limit; the folders past it, and any the backend refuses, are listed
// again every poll interval instead. A folder's event or poll is turned into the paths of the
// entries that appeared, vanished or changed in it. The filter runs on one serial queue shared
// by every watcher. The first relevant path after a quiet period is reported at once, on the
// scheduler's (main) thread, and opens a batch of `latency`: the relevant paths that come within
// it make one further call when it ends, which opens the next. When the backend lost events,
// every folder is listed again and each root counts as changed. Destroying the watcher ends
// every watch; no handler call comes after that.
class FileChangeWatcher {
public:
    using Filter = std::function<bool(const QString& absolutePath)>;
    static constexpr Duration latency = Duration(200);

    // None when `roots` is empty or none of them can be watched. Folders below the roots are
    // found and watched on the shared queue afterwards.
    static std::unique_ptr<FileChangeWatcher> create(std::shared_ptr<platform::FileEvents> events, Scheduler& scheduler,
                                                     const QStringList& roots, Filter filter,
                                                     std::function<void()> onChange, FileWatchLimits limits = {});
    ~FileChangeWatcher();
    FileChangeWatcher(const FileChangeWatcher&) = delete;
    FileChangeWatcher& operator=(const FileChangeWatcher&) = delete;

    // The queue the filters run on, labelled "Quaymark.FileChangeWatcher".
    static SerialQueue& sharedQueue();
    // What the watcher follows as far as the main thread has heard (the roots until the first
    // listing of the tree comes back).
    const FileWatchCoverage& coverage() const;
    // For tests: the folders watched once the queue has run what it had.
    QStringList watchedPaths() const;

    struct State;
    struct MainSide;

private:
    FileChangeWatcher(std::shared_ptr<State> state, std::shared_ptr<MainSide> main);
    std::shared_ptr<State> m_state;
    std::shared_ptr<MainSide> m_main;
};

} // namespace quaymark
