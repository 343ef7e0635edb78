#pragma once

#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>

namespace quaymark {

class SerialQueue;

// Runs keystroke searches off the calling thread. Each search() takes a new generation; a search
// whose generation is no longer the newest when its turn comes is skipped, and an answer that
// arrives after a newer search() or a cancel() is dropped, so only the newest query's answer is
// delivered, on the thread that owns the runner.
class ApplicationSearchRunner : public QObject {
    Q_OBJECT

public:
    using Job = std::function<void()>;
    // Where a search runs; the default is a queue of the program's shared pool.
    using Runner = std::function<void(Job)>;

    explicit ApplicationSearchRunner(Runner runner = {}, QObject* parent = nullptr);
    ~ApplicationSearchRunner() override;

    quint64 search(std::shared_ptr<const ApplicationSearchService::Index> index, QString query,
                   std::function<void(QList<LaunchpadAppInfo>)> done);
    // Lets go of an index where the searches run: freeing a large one takes milliseconds.
    void release(std::shared_ptr<const ApplicationSearchService::Index> index);
    // Makes every search asked for so far stale.
    void cancel();
    // The generation of the newest search() or cancel().
    quint64 generation() const { return m_generation->load(); }

private:
    Runner m_runner;
    std::unique_ptr<SerialQueue> m_queue;
    std::shared_ptr<std::atomic<quint64>> m_generation;
};

} // namespace quaymark
