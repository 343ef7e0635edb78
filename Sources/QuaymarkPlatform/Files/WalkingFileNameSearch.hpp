#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/Spotlight.hpp"

#include <QThreadPool>

namespace quaymark::platform {

// Name queries without an index: a walk of the scopes' folders on a worker, bounded in depth,
// entries and time, never following a symbolic link. Hidden folders, "node_modules" and
// application bundles are not entered. Matches come in batches while the walk goes on.
struct FileNameWalkLimits {
    int depth = 8;        // entries at most this many levels below a scope are read
    int entries = 50'000; // entries read over all scopes
    Duration time = seconds(2);
};

class WalkingFileNameSearch final : public FileNameSearch {
public:
    using Limits = FileNameWalkLimits;
    static constexpr Duration batchInterval = seconds(0.1);
    static constexpr int workers = 2;

    explicit WalkingFileNameSearch(Limits limits = Limits());

    std::shared_ptr<FileNameSearchRun> start(FileNameQuery query, QObject* context, Sink sink) override;

    // The walk itself, on the calling thread; batches go to `deliver` on that thread.
    static void walk(const FileNameQuery& query, const Limits& limits, const FileNameSearchRun& run,
                     const std::function<void(QList<FileNameMatch>, bool)>& deliver);

private:
    Limits m_limits;
    QThreadPool m_pool;
};

// Queues a batch to the sink on the context's thread unless the run was stopped by then.
void deliverFileNameBatch(QObject* context, const std::shared_ptr<FileNameSearchRun>& run,
                          const FileNameSearch::Sink& sink, QList<FileNameMatch> batch, bool finished);

} // namespace quaymark::platform
