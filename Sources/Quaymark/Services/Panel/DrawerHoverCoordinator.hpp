#pragma once

#include "Foundation/Scheduler.hpp"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

namespace platform {
class Displays;
}

// Decides when a drawer opens because the pointer rests on the button that opens it. A click
// opens at once; a hover opens once the pointer has moved no more than 3 points per 40 ms poll
// for the whole rest delay (0.12 s, or 0.16 s while the pointer is still inside the open drawer's
// transit area). At most one hover-open is pending. Also remembers the open drawer: every drawer
// stores its id when it shows and releases it when it closes. Main thread.
class DrawerHoverCoordinator : public QObject {
    Q_OBJECT
public:
    using PointerSource = std::function<QPointF()>;
    using TransitProtector = std::function<bool(QPointF)>;

    static constexpr Duration kPollInterval{40};
    static constexpr double kRestTolerance = 3; // points per poll
    static constexpr Duration kHoverDelay{120};
    static constexpr Duration kSwitchDelay{160};

    // The pointer (AppKit screen coordinates) comes from the source; the polls run on the scheduler.
    DrawerHoverCoordinator(Scheduler& scheduler, PointerSource pointer, QObject* parent = nullptr);
    // The pointer of the platform's displays.
    DrawerHoverCoordinator(Scheduler& scheduler, platform::Displays& displays, QObject* parent = nullptr);
    ~DrawerHoverCoordinator() override;

    // The instance start-up installs; none before start-up (or in tests that make their own).
    static DrawerHoverCoordinator* shared();
    static void installShared(DrawerHoverCoordinator* coordinator);

    // A click (onHover false) opens at once; a hover waits for the pointer to rest. A hover for
    // the drawer already pending, or already open after its own hover, is ignored.
    void requestOpen(const QString& drawerID, bool onHover, std::optional<Duration> firstHoverDelay,
                     std::function<void()> action);
    // Cancels the pending hover-open; with an id only when that id is the hovered one.
    void cancelPendingSwitch(const std::optional<QString>& drawerID = std::nullopt);
    // A closing drawer gives up its claim; a drawer that is not the active one changes nothing.
    void releaseActiveDrawer(const QString& drawerID);

    // Does this pointer position still belong to the drawer? A later registration replaces the
    // earlier one; a drawer that goes away removes its test.
    void registerTransitProtector(const QString& drawerID, TransitProtector protector);
    void removeTransitProtector(const QString& drawerID);
    bool hasTransitProtector(const QString& drawerID) const { return m_transitProtectors.contains(drawerID); }

    std::optional<QString> activeDrawerID() const { return m_activeDrawerID; }
    // Every drawer show stores its own id.
    void setActiveDrawerID(const std::optional<QString>& drawerID) { m_activeDrawerID = drawerID; }
    std::optional<QString> hoveredDrawerID() const { return m_hoveredDrawerID; }
    bool hasPendingSwitch() const { return m_switch.has_value(); }

private:
    struct PendingSwitch {
        QString drawerID;
        Duration delay{0};
        QPointF last;
        Duration lastMove{0};
        std::function<void()> action;
        ScheduledTask poll;
    };

    bool isMouseProtectedByActiveDrawer() const;
    void pollPendingSwitch();
    Duration uptime() const { return m_scheduler.clock().monotonic(); }

    Scheduler& m_scheduler;
    PointerSource m_pointer;
    std::optional<QString> m_activeDrawerID;
    std::optional<QString> m_hoveredDrawerID;
    std::optional<PendingSwitch> m_switch;
    QHash<QString, TransitProtector> m_transitProtectors;
};

} // namespace quaymark
