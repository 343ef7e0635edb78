#pragma once

#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include <QObject>

#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// Builds search indexes off the calling thread, one at a time: `done` runs on the thread that
// owns the indexer with the index, unless a later build() was asked for meanwhile (only the newest
// result is delivered) or the indexer is gone.
class ApplicationSearchIndexer : public QObject {
    Q_OBJECT

public:
    explicit ApplicationSearchIndexer(QObject* parent = nullptr);
    ~ApplicationSearchIndexer() override;

    void build(QList<LaunchpadAppInfo> apps, QMap<QString, QString> aliases,
               std::function<void(ApplicationSearchService::Index)> done);

private:
    std::unique_ptr<SerialQueue> m_queue;
    quint64 m_generation = 0;
};

} // namespace quaymark
