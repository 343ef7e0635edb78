#include "ChangeWatch.hpp"

#include "ProbeItem.hpp"

namespace quaymark::probe {

void ChangeWatch::notify()
{
    m_queue.post([this] {
        if (m_pending)
            return;
        m_pending = true;
        m_queue.postAfter(firstCheckDelaySeconds, [this] { check(); });
        m_queue.postAfter(settledCheckDelaySeconds, [this] {
            m_pending = false;
            check();
        });
    });
}

void ChangeWatch::check()
{
    std::string signature = m_signature();
    if (signature == m_lastSignature)
        return;
    m_lastSignature = std::move(signature);
    m_output.writeLine(changedEvent);
}

} // namespace quaymark::probe
