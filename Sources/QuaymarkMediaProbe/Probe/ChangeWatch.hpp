#pragma once

// Watches the service's change notifications and writes the event line when the signature of
// the now-playing clients changes. A burst costs at most two checks: 150 ms and 1 s after its
// first notification; notifications within that second are absorbed.

#include "DelayedQueue.hpp"
#include "LineOutput.hpp"

#include <functional>
#include <string>

namespace quaymark::probe {

inline constexpr double firstCheckDelaySeconds = 0.15;
inline constexpr double settledCheckDelaySeconds = 1.0;

class ChangeWatch {
public:
    using SignatureReader = std::function<std::string()>;

    ChangeWatch(DelayedQueue& queue, LineOutput& output, SignatureReader signature)
        : m_queue(queue), m_output(output), m_signature(std::move(signature))
    {
    }

    // Takes the first signature; call before notifications can arrive.
    void start() { m_lastSignature = m_signature(); }

    // Any thread: hands the notification to the queue.
    void notify();

private:
    void check();

    DelayedQueue& m_queue;
    LineOutput& m_output;
    SignatureReader m_signature;
    // Touched only on the queue (and by start() before it is used).
    std::string m_lastSignature;
    bool m_pending = false;
};

} // namespace quaymark::probe
