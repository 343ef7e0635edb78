#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QPointer>

#include <optional>
#include <utility>

namespace quaymark {

// The one shape of a repeated background read that publishes on the main thread: at most one
// run at a time, a request during a run either remembered as exactly one more run, dropped, or
// (when forced and the policy says so) superseding the run under way; unforced requests keep a
// minimum interval since the last start; every run carries a generation, and a result is
// published only while its generation is still the newest. Main thread only; no locking.
class CoalescedRefresh {
public:
    // What a request does while a run is under way.
    enum class WhileRunning {
        RunsOnceMore,       // any request: exactly one more run after the current one
        ForcedRunsOnceMore, // a forced request: one more run; an unforced one is dropped
        Drops,              // every request is dropped
        ForcedSupersedes,   // a forced request starts at once and makes the running read stale
    };
    struct Policy {
        Duration minimumInterval{0}; // between starts of unforced runs
        WhileRunning whileRunning = WhileRunning::RunsOnceMore;
    };
    enum class Decision {
        Start,         // a run starts now under generation()
        Queued,        // one more run is remembered for when the current one ends
        SkippedBusy,   // dropped: a run is under way
        SkippedTooSoon // dropped: the last unforced start was too recent
    };

    explicit CoalescedRefresh(const Clock& clock) : m_clock(&clock) {}
    CoalescedRefresh(const Clock& clock, Policy policy) : m_clock(&clock), m_policy(policy) {}

    Decision request(bool force = false)
    {
        if (m_running) {
            switch (m_policy.whileRunning) {
            case WhileRunning::RunsOnceMore:
                m_rerun = true;
                return Decision::Queued;
            case WhileRunning::ForcedRunsOnceMore:
                if (!force)
                    return Decision::SkippedBusy;
                m_rerun = true;
                return Decision::Queued;
            case WhileRunning::Drops:
                return Decision::SkippedBusy;
            case WhileRunning::ForcedSupersedes:
                if (!force)
                    return Decision::SkippedBusy;
                break; // starts below, under a newer generation
            }
        }
        if (!force && m_lastStart && m_clock->monotonic() - *m_lastStart < m_policy.minimumInterval)
            return Decision::SkippedTooSoon;
        m_running = true;
        m_rerun = false;
        m_lastStart = m_clock->monotonic();
        m_runningGeneration = ++m_generation;
        return Decision::Start;
    }

    // Ends the run of `generation`. Answers true when one more run was asked for meanwhile (the
    // request is consumed, so the caller starts exactly one). A superseded run ends nothing.
    bool finish(quint64 generation)
    {
        if (!m_running || generation != m_runningGeneration)
            return false;
        m_running = false;
        return std::exchange(m_rerun, false);
    }

    // A newer request, or a change that makes the run under way stale: its result is dropped.
    void invalidate() { ++m_generation; }
    // The run under way is dropped and no longer counts as running, so a new one may start at
    // once; a run still asked for afterwards stays asked for.
    void abandon()
    {
        ++m_generation;
        m_running = false;
    }

    bool isRunning() const { return m_running; }
    bool hasPendingRun() const { return m_rerun; }
    void requestRerun() { m_rerun = true; }
    quint64 generation() const { return m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }
    std::optional<Duration> lastStart() const { return m_lastStart; }
    // Forgets the interval so that the next unforced request may start at once.
    void resetInterval() { m_lastStart.reset(); }

    // Runs `read` on a worker thread and hands its result to `publish` on the main thread, unless
    // `owner` is gone by then. The read gets copies only; it must not touch main-thread state.
    template <class Read, class Publish>
    static void runDetached(QObject* owner, Read read, Publish publish, int priority = 0)
    {
        QPointer<QObject> guard(owner);
        SerialQueue::runConcurrently(
            [guard, read = std::move(read), publish = std::move(publish)]() mutable {
                auto result = read();
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [guard, publish = std::move(publish), result = std::move(result)]() mutable {
                        if (guard)
                            publish(std::move(result));
                    },
                    Qt::QueuedConnection);
            },
            priority);
    }

private:
    const Clock* m_clock;
    Policy m_policy;
    bool m_running = false;
    bool m_rerun = false;
    quint64 m_generation = 0;
    quint64 m_runningGeneration = 0;
    std::optional<Duration> m_lastStart;
};

} // namespace quaymark
