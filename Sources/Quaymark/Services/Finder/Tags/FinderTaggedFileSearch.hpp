#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Files/WalkingFileNameSearch.hpp"
#include "Platform/System/Spotlight.hpp"
#include "Services/Finder/Tags/FinderDrawerTagAttribute.hpp"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

namespace quaymark {

// Every file under the search roots that carries a tag, found by a bounded walk that reads each
// entry's tag attribute: the tag's name is compared exactly with each value's clean name, never
// put into a query. A search answers once, on the main thread, when the walk ends, or after
// `timeout` with what it found so far (the walk is stopped then). The walk's batches are applied
// in slices of at most sliceSize matches a turn of the event loop. Main thread.
class FinderTaggedFileSearch final : public QObject {
    Q_OBJECT
public:
    static constexpr Duration timeout = seconds(10);
    // Files one search answers with at most (a few megabytes of paths); the walk stops once it
    // has them.
    static constexpr int maximumResults = 50'000;
    // Searches running at once at most; a further one answers at once with nothing.
    static constexpr int maximumRunning = 4;
    // Matches one turn of the event loop applies at most; the rest of a batch waits for the next
    // turn, after the events that came meanwhile.
    static constexpr int sliceSize = 1024;

    using Answer = std::function<void(QList<QUrl>)>;
    using PathAnswer = std::function<void(QStringList)>;

    // `roots`: the folders walked (the home folder first); `walker`: the bounded walk.
    FinderTaggedFileSearch(std::shared_ptr<platform::FileNameSearch> walker, std::function<QStringList()> roots,
                           Scheduler& scheduler, FinderDrawerTagStore store = FinderDrawerTagStore::real(),
                           QObject* parent = nullptr);
    ~FinderTaggedFileSearch() override;

    // The program's search: the home folder walked on the program's clock.
    static FinderTaggedFileSearch& shared();

    // The walk's limits for a tag search: deep enough for a home folder, ended by the time-out.
    static platform::FileNameWalkLimits walkLimits();
    // Whether the file's tag values hold one whose clean name is `tag` (case-sensitive).
    static bool carries(const QString& path, const QString& tag, const FinderDrawerTagStore& store);

    // An empty tag name answers at once with nothing (and 0). Returns the search's number.
    quint64 search(const QString& tag, Answer answer);
    // The same answered with the files' paths, as the walk gives them, at most `limit` of them
    // (at most maximumResults + 1).
    quint64 searchPaths(const QString& tag, PathAnswer answer, qsizetype limit = maximumResults);
    // Stops the walk of that search; it never answers.
    void cancel(quint64 search);
    int runningCount() const { return int(m_running.size()); }

private:
    struct Run;
    void take(const std::shared_ptr<Run>& run, QList<platform::FileNameMatch> batch, bool finished);
    void applySlice(const std::shared_ptr<Run>& run);
    void finish(const std::shared_ptr<Run>& run);

    std::shared_ptr<platform::FileNameSearch> m_walker;
    std::function<QStringList()> m_roots;
    Scheduler& m_scheduler;
    FinderDrawerTagStore m_store;
    QList<std::shared_ptr<Run>> m_running;
    quint64 m_nextNumber = 1;
};

} // namespace quaymark
