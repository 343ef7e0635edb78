#pragma once

// A serial queue whose jobs may be run after a delay: the change checks run on one.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

namespace quaymark::probe {

class DelayedQueue {
public:
    virtual ~DelayedQueue() = default;
    virtual void post(std::function<void()> job) = 0;
    virtual void postAfter(double seconds, std::function<void()> job) = 0;
};

// One worker thread; jobs run in order of their due time, then of posting.
class ThreadDelayedQueue final : public DelayedQueue {
public:
    ThreadDelayedQueue();
    ~ThreadDelayedQueue() override;
    ThreadDelayedQueue(const ThreadDelayedQueue&) = delete;
    ThreadDelayedQueue& operator=(const ThreadDelayedQueue&) = delete;

    void post(std::function<void()> job) override { postAfter(0, std::move(job)); }
    void postAfter(double seconds, std::function<void()> job) override;

private:
    using Clock = std::chrono::steady_clock;
    void run();

    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> m_jobs;
    std::uint64_t m_sequence = 0;
    bool m_stopping = false;
    std::thread m_thread;
};

} // namespace quaymark::probe
