#pragma once

#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// Saves one runtime-store value a fixed time after the last change of a burst: each change
// replaces the pending wait; when it ends the owner's encoder runs on the main thread and the
// bytes are written from a worker thread of its own, one write after the other.
class RuntimeValueSaver {
public:
    // Called when the wait ends; nothing removes the value.
    using Encode = std::function<std::optional<QByteArray>()>;

    RuntimeValueSaver(Scheduler& scheduler, QuaymarkRuntimeStore* runtime, QString key, Duration delay, QObject* context,
                      Encode encode);
    RuntimeValueSaver(const RuntimeValueSaver&) = delete;
    RuntimeValueSaver& operator=(const RuntimeValueSaver&) = delete;
    ~RuntimeValueSaver();

    void schedule();
    bool isPending() const { return m_wait.isPending(); }
    // A pending save runs now; returns once everything asked for is written.
    void flush();
    // Returns once every write already started is done.
    void waitUntilWritten();

private:
    void save();

    Scheduler& m_scheduler;
    QuaymarkRuntimeStore* m_runtime;
    QString m_key;
    Duration m_delay;
    QObject* m_context;
    Encode m_encode;
    ScheduledTask m_wait;
    std::unique_ptr<SerialQueue> m_writes;
};

} // namespace quaymark
