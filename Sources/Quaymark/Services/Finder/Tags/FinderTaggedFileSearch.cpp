#include "Services/Finder/Tags/FinderTaggedFileSearch.hpp"

#include "Files/WalkingFileNameSearch.hpp"
#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <QDir>
#include <QSet>

#include <algorithm>

namespace quaymark {

struct FinderTaggedFileSearch::Run {
    PathAnswer answer;
    std::shared_ptr<platform::FileNameSearchRun> walk;
    Scheduler::TaskId timer = 0;
    QStringList found;
    QSet<QString> seen; // `found`
    qsizetype limit = FinderTaggedFileSearch::maximumResults;
    quint64 number = 0;
    // Batches delivered and not yet applied, in order; the first one's first `applied` are.
    QList<QList<platform::FileNameMatch>> waiting;
    qsizetype applied = 0;
    // No batch comes any more: the walk ended or was stopped at the time-out.
    bool walkEnded = false;
    // The next slice is queued.
    bool sliceQueued = false;
};

FinderTaggedFileSearch::FinderTaggedFileSearch(std::shared_ptr<platform::FileNameSearch> walker, std::function<QStringList()> roots,
                                               Scheduler& scheduler, FinderDrawerTagStore store, QObject* parent)
    : QObject(parent)
    , m_walker(std::move(walker))
    , m_roots(std::move(roots))
    , m_scheduler(scheduler)
    , m_store(std::move(store))
{
}

FinderTaggedFileSearch::~FinderTaggedFileSearch()
{
    for (const auto& run : m_running) {
        if (run->walk)
            run->walk->stop();
        m_scheduler.cancel(run->timer);
    }
}

FinderTaggedFileSearch& FinderTaggedFileSearch::shared()
{
    static QtScheduler* scheduler = new QtScheduler();
    static FinderTaggedFileSearch* search = new FinderTaggedFileSearch(
        std::make_shared<platform::WalkingFileNameSearch>(walkLimits()), [] { return QStringList{QDir::homePath()}; }, *scheduler);
    return *search;
}

platform::FileNameWalkLimits FinderTaggedFileSearch::walkLimits()
{
    platform::FileNameWalkLimits limits;
    limits.depth = 12;
    limits.entries = 500'000;
    limits.time = timeout;
    return limits;
}

bool FinderTaggedFileSearch::carries(const QString& path, const QString& tag, const FinderDrawerTagStore& store)
{
    const auto values = FinderDrawerTagAttribute::finderTagValues(path, store);
    if (!values)
        return false;
    for (const QString& value : *values)
        if (FinderDrawerSystemTags::cleanName(value) == tag)
            return true;
    return false;
}

quint64 FinderTaggedFileSearch::search(const QString& tag, Answer answer)
{
    return searchPaths(tag, [answer = std::move(answer)](QStringList paths) {
        if (!answer)
            return;
        QList<QUrl> urls;
        urls.reserve(paths.size());
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        answer(std::move(urls));
    });
}

quint64 FinderTaggedFileSearch::searchPaths(const QString& tag, PathAnswer answer, qsizetype limit)
{
    const QStringList roots = m_roots ? m_roots() : QStringList();
    if (tag.isEmpty() || roots.isEmpty() || !m_walker || m_running.size() >= maximumRunning) {
        if (answer)
            answer({});
        return 0;
    }
    auto run = std::make_shared<Run>();
    run->answer = std::move(answer);
    run->limit = std::clamp<qsizetype>(limit, 1, maximumResults + 1);
    run->number = m_nextNumber++;
    m_running.append(run);
    platform::FileNameQuery query;
    query.home = roots.first();
    const QStringList more = roots.mid(1);
    query.moreScopes = [more] { return more; };
    query.accepts = [tag, store = m_store](const QString& path) { return carries(path, tag, store); };
    const std::weak_ptr<Run> weak = run;
    run->timer = m_scheduler.after(timeout, this, [this, weak] {
        const auto current = weak.lock();
        if (!current || !m_running.contains(current))
            return;
        // What was delivered still counts; nothing more comes.
        if (current->walk)
            current->walk->stop();
        current->walkEnded = true;
        if (!current->sliceQueued)
            applySlice(current);
    });
    run->walk = m_walker->start(std::move(query), this, [this, weak](QList<platform::FileNameMatch> batch, bool finished) {
        if (const auto current = weak.lock())
            take(current, std::move(batch), finished);
    });
    return run->number;
}

void FinderTaggedFileSearch::cancel(quint64 search)
{
    for (const auto& run : m_running) {
        if (run->number == search) {
            run->answer = nullptr;
            finish(run);
            return;
        }
    }
}

void FinderTaggedFileSearch::take(const std::shared_ptr<Run>& run, QList<platform::FileNameMatch> batch, bool finished)
{
    if (!m_running.contains(run) || run->walkEnded)
        return;
    if (!batch.isEmpty()) {
        // Room for every file a search may answer with, so the set never grows by rehashing all
        // it holds within one slice.
        if (run->seen.capacity() < run->limit)
            run->seen.reserve(run->limit);
        run->waiting.append(std::move(batch));
    }
    run->walkEnded = finished;
    if (!run->sliceQueued)
        applySlice(run);
}

void FinderTaggedFileSearch::applySlice(const std::shared_ptr<Run>& run)
{
    run->sliceQueued = false;
    if (!m_running.contains(run))
        return;
    qsizetype budget = sliceSize;
    while (budget > 0 && !run->waiting.isEmpty() && run->found.size() < run->limit) {
        const QList<platform::FileNameMatch>& batch = run->waiting.constFirst();
        const qsizetype end = std::min(batch.size(), run->applied + budget);
        qsizetype i = run->applied;
        for (; i < end && run->found.size() < run->limit; ++i) {
            const QString& given = batch.at(i).path;
            // The walk's paths are clean already; cleaning the rest keeps one entry per file.
            const bool clean = !given.contains(QLatin1String("/.")) && !given.contains(QLatin1String("//"));
            const QString path = clean ? given : QDir::cleanPath(given);
            const qsizetype known = run->seen.size();
            run->seen.insert(path);
            if (run->seen.size() != known)
                run->found.append(path);
        }
        budget -= i - run->applied;
        run->applied = i;
        if (i == batch.size()) {
            run->waiting.removeFirst();
            run->applied = 0;
        }
    }
    if (run->found.size() >= run->limit || (run->walkEnded && run->waiting.isEmpty())) {
        finish(run);
        return;
    }
    if (run->waiting.isEmpty())
        return;
    // The rest after the events waiting meanwhile, so that no slice holds the main thread long.
    run->sliceQueued = true;
    const std::weak_ptr<Run> weak = run;
    QMetaObject::invokeMethod(this, [this, weak] {
        if (const auto current = weak.lock())
            applySlice(current);
    }, Qt::QueuedConnection);
}

void FinderTaggedFileSearch::finish(const std::shared_ptr<Run>& run)
{
    if (!m_running.removeOne(run))
        return;
    if (run->walk)
        run->walk->stop();
    m_scheduler.cancel(run->timer);
    const PathAnswer answer = std::move(run->answer);
    if (answer)
        answer(std::move(run->found));
}

} // namespace quaymark
