#include "Services/AppLibrary/Search/ApplicationSearchIndexer.hpp"

#include "Foundation/SerialQueue.hpp"

namespace quaymark {

ApplicationSearchIndexer::ApplicationSearchIndexer(QObject* parent)
    : QObject(parent)
    , m_queue(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.applicationSearchIndex")))
{
}

// The queue finishes its jobs before the object goes: their queued deliveries then die with it.
ApplicationSearchIndexer::~ApplicationSearchIndexer()
{
    m_queue.reset();
}

void ApplicationSearchIndexer::build(QList<LaunchpadAppInfo> apps, QMap<QString, QString> aliases,
                                     std::function<void(ApplicationSearchService::Index)> done)
{
    const quint64 generation = ++m_generation;
    m_queue->async([this, generation, apps = std::move(apps), aliases = std::move(aliases), done = std::move(done)]() mutable {
        ApplicationSearchService::Index index = ApplicationSearchService::makeIndex(apps, aliases);
        QMetaObject::invokeMethod(
            this,
            [this, generation, index = std::move(index), done = std::move(done)]() mutable {
                if (generation == m_generation)
                    done(std::move(index));
            },
            Qt::QueuedConnection);
    });
}

} // namespace quaymark
