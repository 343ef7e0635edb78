#pragma once

#include "Platform/Accessibility/StatusLabels.hpp"

#include <QHash>
#include <QMutex>

namespace quaymark::platform {

struct SimulatedDesktopState;

// Status labels of the simulated applications. Readers may be on any thread, so the labels are a
// copy the desktop refreshes (under a lock) whenever applications or their labels change.
class SimulatedStatusLabels final : public StatusLabels {
public:
    bool isAvailable() const override;
    std::expected<std::optional<QString>, StatusLabelError> statusLabel(qint32 pid) const override;

    bool announcesChanges() const override { return true; }
    void setChangeHandler(std::function<void()> handler) override;

    void setAvailable(bool available);
    // Takes the labels of the running applications; announces them when they differ.
    void sync(const SimulatedDesktopState& state);

private:
    mutable QMutex m_lock;
    bool m_available = true;
    QHash<qint32, std::optional<QString>> m_labels;
    std::function<void()> m_changeHandler;
};

} // namespace quaymark::platform
