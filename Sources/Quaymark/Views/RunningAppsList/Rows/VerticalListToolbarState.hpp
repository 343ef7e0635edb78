#pragma once

#include "Foundation/Animator.hpp"
#include "Foundation/Scheduler.hpp"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

// The list toolbar's own state: hover, the opened tray with its delayed collapse, the closed
// button's pulse and a segment drag. Timed on the injected scheduler. Main thread.
class VerticalListToolbarState : public QObject {
    Q_OBJECT
public:
    static constexpr Duration collapseDelay = Duration(250);
    static constexpr Duration bounceDuration = Duration(140);
    static constexpr Duration pulseVisibleDuration = Duration(1500);

    // How a change is shown: at once, or with the motion the toolbar gives it.
    enum class Motion { none, expand, collapse, pulseIn, bounceBack, pulseOut, reorder };
    Q_ENUM(Motion)

    explicit VerticalListToolbarState(Scheduler& scheduler, QObject* parent = nullptr);

    bool isBarHovering() const { return m_isBarHovering; }
    bool isBarExpanded() const { return m_isBarExpanded; }
    bool isClosedPulseVisible() const { return m_isClosedPulseVisible; }
    bool isClosedPulseBouncing() const { return m_isClosedPulseBouncing; }
    const std::optional<QString>& draggedBarGroupID() const { return m_draggedBarGroupID; }
    const std::optional<QStringList>& barOrderDraft() const { return m_barOrderDraft; }
    bool barSiblingMovesPaused() const { return m_barSiblingMovesPaused; }

    // The pointer entered or left the toolbar; leaving collapses hover and tray 0.25 s later
    // unless it comes back first.
    void setBarHovering(bool hovering);
    // Opens the tray (the filter button); cancels a pending collapse.
    void openBarTray();
    // Closes the tray at once: a selection, a page or mode change.
    void closeBarTray();
    // The closed button's attention pulse: shown and bouncing for 0.14 s, shown for 1.5 s more.
    void showClosedPulse();

    void beginDrag(const QString& groupID, QStringList order);
    void setBarOrderDraft(QStringList order, bool siblingMovesPaused, bool animated);
    void endDrag();

Q_SIGNALS:
    void changed(quaymark::VerticalListToolbarState::Motion motion);

private:
    Scheduler& m_scheduler;
    bool m_isBarHovering = false;
    bool m_isBarExpanded = false;
    bool m_isClosedPulseVisible = false;
    bool m_isClosedPulseBouncing = false;
    std::optional<QString> m_draggedBarGroupID;
    std::optional<QStringList> m_barOrderDraft;
    bool m_barSiblingMovesPaused = false;
    ScheduledTask m_collapseTask;
    ScheduledTask m_pulseTask;
};

} // namespace quaymark
