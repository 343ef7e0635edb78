#include "DelayedQueue.hpp"

namespace quaymark::probe {

ThreadDelayedQueue::ThreadDelayedQueue() : m_thread([this] { run(); }) {}

ThreadDelayedQueue::~ThreadDelayedQueue()
{
    {
        std::lock_guard guard(m_mutex);
        m_stopping = true;
    }
    m_condition.notify_all();
    m_thread.join();
}

void ThreadDelayedQueue::postAfter(double seconds, std::function<void()> job)
{
    const auto due = Clock::now() + std::chrono::duration_cast<Clock::duration>(
                                        std::chrono::duration<double>(seconds < 0 ? 0 : seconds));
    {
        std::lock_guard guard(m_mutex);
        m_jobs.emplace(std::make_pair(due, m_sequence++), std::move(job));
    }
    m_condition.notify_all();
}

void ThreadDelayedQueue::run()
{
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_jobs.empty()) {
            m_condition.wait(lock);
            continue;
        }
        const auto due = m_jobs.begin()->first.first;
        if (Clock::now() < due) {
            m_condition.wait_until(lock, due);
            continue;
        }
        auto job = std::move(m_jobs.begin()->second);
        m_jobs.erase(m_jobs.begin());
        lock.unlock();
        job();
        lock.lock();
    }
}

} // namespace quaymark::probe
