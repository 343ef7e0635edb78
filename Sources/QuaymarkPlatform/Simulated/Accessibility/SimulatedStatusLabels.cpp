#include "Simulated/Accessibility/SimulatedStatusLabels.hpp"

#include "Simulated/SimulatedDesktopState.hpp"

#include <QMutexLocker>

namespace quaymark::platform {

bool SimulatedStatusLabels::isAvailable() const
{
    QMutexLocker locker(&m_lock);
    return m_available;
}

std::expected<std::optional<QString>, StatusLabelError> SimulatedStatusLabels::statusLabel(qint32 pid) const
{
    QMutexLocker locker(&m_lock);
    const auto it = m_labels.constFind(pid);
    if (it == m_labels.cend())
        return std::unexpected(StatusLabelError::NoApplication);
    return *it;
}

void SimulatedStatusLabels::setAvailable(bool available)
{
    QMutexLocker locker(&m_lock);
    m_available = available;
}

void SimulatedStatusLabels::setChangeHandler(std::function<void()> handler)
{
    QMutexLocker locker(&m_lock);
    m_changeHandler = std::move(handler);
}

void SimulatedStatusLabels::sync(const SimulatedDesktopState& state)
{
    QHash<qint32, std::optional<QString>> labels;
    for (const auto& application : state.applications) {
        if (application.isRunning && application.info.pid != 0)
            labels.insert(application.info.pid, application.statusLabel);
    }
    std::function<void()> handler;
    {
        QMutexLocker locker(&m_lock);
        if (labels == m_labels)
            return;
        m_labels = std::move(labels);
        handler = m_changeHandler;
    }
    // Outside the lock: the handler may read the labels.
    if (handler)
        handler();
}

} // namespace quaymark::platform
