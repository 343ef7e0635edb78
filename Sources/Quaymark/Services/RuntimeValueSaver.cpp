#include "Services/RuntimeValueSaver.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

namespace quaymark {

RuntimeValueSaver::RuntimeValueSaver(Scheduler& scheduler, QuaymarkRuntimeStore* runtime, QString key, Duration delay,
                                     QObject* context, Encode encode)
    : m_scheduler(scheduler)
    , m_runtime(runtime)
    , m_key(std::move(key))
    , m_delay(delay)
    , m_context(context)
    , m_encode(std::move(encode))
    , m_writes(std::make_unique<SerialQueue>(QStringLiteral("com.quaymark.runtime-value-save")))
{
}

// The queue runs the writes already queued before it stops.
RuntimeValueSaver::~RuntimeValueSaver() = default;

void RuntimeValueSaver::schedule()
{
    m_wait = ScheduledTask(&m_scheduler, m_scheduler.after(m_delay, m_context, [this] {
        m_wait = ScheduledTask();
        save();
    }));
}

void RuntimeValueSaver::save()
{
    if (!m_runtime || !m_encode)
        return;
    std::optional<QByteArray> bytes = m_encode();
    if (!bytes)
        return;
    m_writes->async([runtime = m_runtime, key = m_key, bytes = std::move(*bytes)] { runtime->setData(bytes, key); });
}

void RuntimeValueSaver::flush()
{
    if (m_wait.isPending()) {
        m_wait.cancel();
        save();
    }
    waitUntilWritten();
}

void RuntimeValueSaver::waitUntilWritten()
{
    m_writes->waitUntilIdle();
}

} // namespace quaymark
