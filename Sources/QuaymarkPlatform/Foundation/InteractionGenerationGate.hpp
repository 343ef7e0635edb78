#pragma once

#include <QtGlobal>

#include <mutex>
#include <optional>
#include <type_traits>

namespace quaymark {

// The newest interaction generation, shared between the main thread (which advances it) and
// background work (which checks it before each step that touches another program).
class InteractionGenerationGate {
public:
    // The generation only grows: an older value leaves it as it is.
    void advance(quint64 generation)
    {
        const std::lock_guard lock(m_mutex);
        if (generation > m_latestGeneration)
            m_latestGeneration = generation;
    }

    bool isCurrent(quint64 generation) const
    {
        const std::lock_guard lock(m_mutex);
        return m_latestGeneration == generation;
    }

    quint64 latestGeneration() const
    {
        const std::lock_guard lock(m_mutex);
        return m_latestGeneration;
    }

    // Runs one short step under the lock, only while `generation` is the newest, so no newer
    // generation can come in between the check and the step. None when it did not run.
    template <typename Step>
    auto performIfCurrent(quint64 generation, Step&& step) -> std::optional<std::invoke_result_t<Step>>
    {
        const std::lock_guard lock(m_mutex);
        if (m_latestGeneration != generation)
            return std::nullopt;
        return std::forward<Step>(step)();
    }

private:
    mutable std::mutex m_mutex;
    quint64 m_latestGeneration = 0;
};

} // namespace quaymark
