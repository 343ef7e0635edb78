#include "Services/AppLibrary/Search/ApplicationSearchRunner.hpp"

#include "Foundation/SerialQueue.hpp"

#include <QPointer>

namespace quaymark {

ApplicationSearchRunner::ApplicationSearchRunner(Runner runner, QObject* parent)
    : QObject(parent)
    , m_runner(std::move(runner))
    , m_generation(std::make_shared<std::atomic<quint64>>(0))
{
    if (!m_runner) {
        m_queue = std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.applicationSearch"));
        m_runner = [queue = m_queue.get()](Job job) { queue->async(std::move(job)); };
    }
}

// The queue finishes its jobs (stale ones return at once) before the object goes; their queued
// deliveries then die with it.
ApplicationSearchRunner::~ApplicationSearchRunner()
{
    cancel();
    m_queue.reset();
}

quint64 ApplicationSearchRunner::search(std::shared_ptr<const ApplicationSearchService::Index> index, QString query,
                                        std::function<void(QList<LaunchpadAppInfo>)> done)
{
    const quint64 generation = ++(*m_generation);
    const QPointer<ApplicationSearchRunner> guarded(this);
    m_runner([guarded, generation, latest = m_generation, index = std::move(index), query = std::move(query),
              done = std::move(done)]() mutable {
        // A newer keystroke came while this one waited: its search is not worth running.
        if (latest->load() != generation || !index)
            return;
        QList<LaunchpadAppInfo> results = index->search(query);
        // The pooled queue's jobs end before the runner does; a caller's runner runs them on the
        // runner's thread.
        if (!guarded)
            return;
        QMetaObject::invokeMethod(
            guarded.data(),
            [guarded, generation, latest, results = std::move(results), done = std::move(done)]() mutable {
                if (guarded && latest->load() == generation)
                    done(std::move(results));
            },
            Qt::QueuedConnection);
    });
    return generation;
}

void ApplicationSearchRunner::release(std::shared_ptr<const ApplicationSearchService::Index> index)
{
    if (index)
        m_runner([index = std::move(index)]() mutable { index.reset(); });
}

void ApplicationSearchRunner::cancel()
{
    ++(*m_generation);
}

} // namespace quaymark
