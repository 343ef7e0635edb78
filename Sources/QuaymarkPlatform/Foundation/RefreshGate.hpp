#pragma once

#include <QtGlobal>

#include <memory>
#include <utility>

namespace quaymark {

// The one shape of a repeated background refresh: at most one run at a time, at most one more
// run remembered while it runs, and a generation that lets a finishing run see whether its result
// is still wanted. Main-thread only; no locking.
class RefreshGate {
public:
    enum class WhileRunning { RemembersRequest, DropsRequest };

    explicit RefreshGate(WhileRunning policy = WhileRunning::RemembersRequest) : m_policy(policy) {}

    // Starts a run and returns true, or, when one is under way, notes the request (by policy)
    // and returns false.
    bool begin()
    {
        if (m_running) {
            if (m_policy == WhileRunning::RemembersRequest)
                m_rerun = true;
            return false;
        }
        m_running = true;
        m_rerun = false;
        return true;
    }

    // Ends the current run. Returns true when another run was asked for meanwhile; the request
    // is consumed, so the caller starts exactly one more run.
    bool finish()
    {
        m_running = false;
        return std::exchange(m_rerun, false);
    }

    bool isRunning() const { return m_running; }
    bool hasPendingRun() const { return m_rerun; }
    void requestRerun() { m_rerun = true; }

    // Generations only grow; a result carries the one current when its read started.
    quint64 generation() const { return m_generation; }
    quint64 advanceGeneration() { return ++m_generation; }
    bool isCurrent(quint64 generation) const { return generation == m_generation; }

private:
    WhileRunning m_policy;
    bool m_running = false;
    bool m_rerun = false;
    quint64 m_generation = 0;
};

// Holds the newest task of one kind. Starting a task cancels the one before it; the task checks
// its token after every wait and ends quietly once the token says it was cancelled.
class TaskSlot {
public:
    class Token {
    public:
        Token() = default;
        bool isCancelled() const { return !m_alive || !*m_alive; }

    private:
        friend class TaskSlot;
        explicit Token(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<bool> m_alive;
    };

    TaskSlot() = default;
    TaskSlot(const TaskSlot&) = delete;
    TaskSlot& operator=(const TaskSlot&) = delete;
    ~TaskSlot() { cancel(); }

    Token start()
    {
        cancel();
        m_current = std::make_shared<bool>(true);
        return Token(m_current);
    }
    // Cancels and forgets the held task.
    void cancel()
    {
        if (m_current)
            *m_current = false;
        m_current.reset();
    }
    // Forgets the held task without cancelling it (a task that finished clears its own handle).
    void clear(const Token& token)
    {
        if (token.m_alive == m_current)
            m_current.reset();
    }
    bool isEmpty() const { return !m_current; }

private:
    std::shared_ptr<bool> m_current;
};

} // namespace quaymark
