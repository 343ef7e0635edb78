#pragma once

#include "Foundation/SerialQueue.hpp"

#include <QFuture>
#include <QString>

#include <optional>
#include <type_traits>

namespace quaymark {

// Runs operations one at a time, in arrival order, on its own worker thread, and drops those
// whose generation is older than the newest one it has accepted. Equal generations run.
class GenerationSerialExecutor {
public:
    explicit GenerationSerialExecutor(QString label) : m_queue(std::move(label)) {}

    // The operation's result, or none when its generation was out of date by the time its turn came.
    template <typename Operation>
    auto perform(quint64 generation, Operation&& operation) -> QFuture<std::optional<std::invoke_result_t<Operation>>>
    {
        using R = std::invoke_result_t<Operation>;
        static_assert(!std::is_void_v<R>, "an operation returns a value");
        return m_queue.submit([this, generation, operation = std::forward<Operation>(operation)]() mutable -> std::optional<R> {
            if (generation < m_latestGeneration)
                return std::nullopt;
            m_latestGeneration = generation;
            return operation();
        });
    }

    // Work queued after this call with an older generation will not run.
    QFuture<void> invalidate(quint64 generation)
    {
        return m_queue.submit([this, generation] {
            if (generation > m_latestGeneration)
                m_latestGeneration = generation;
        });
    }

    // Blocks until every call made before this one has run. Never from the executor's own thread.
    void waitUntilIdle() { m_queue.waitUntilIdle(); }

private:
    quint64 m_latestGeneration = 0; // touched on the worker thread only
    SerialQueue m_queue;            // last: its thread ends before the members it uses
};

} // namespace quaymark
