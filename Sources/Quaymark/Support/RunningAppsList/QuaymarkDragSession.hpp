#pragma once

#include "Models/AppLibrary/LaunchpadAppDragPayload.hpp"

#include <QObject>

#include <functional>
#include <optional>

namespace quaymark {

// The application being dragged out of the application drawer or the dock row, published so that
// other views can accept it. Publishing starts the drawer's drag hold, finishing ends it (the
// drawer then stays protected 2.0 s more). Main thread.
class QuaymarkDragSession final : public QObject {
    Q_OBJECT
public:
    static QuaymarkDragSession& shared();
    QuaymarkDragSession() = default;

    // The drawer's keep-open hold while an application drag lasts (joined at start-up).
    std::function<void()> beginAppDrag;
    std::function<void()> endAppDrag;

    const std::optional<LaunchpadAppDragPayload>& launchpadAppPayload() const { return m_payload; }
    // Starts the hold (again, for a drag built twice), then publishes the payload in place of any
    // earlier one.
    void publishLaunchpadAppDrag(const LaunchpadAppDragPayload& payload);
    // Clears a published payload and ends the hold; nothing when none is published.
    void finishLaunchpadAppDrag();

Q_SIGNALS:
    void launchpadAppPayloadChanged();

private:
    std::optional<LaunchpadAppDragPayload> m_payload;
};

} // namespace quaymark
