#pragma once

#include "Foundation/Clock.hpp"

#include <QRectF>
#include <QString>

#include <optional>

namespace quaymark {

// One hovered icon: the application (or pseudo application) and its frame in AppKit screen
// coordinates.
struct WindowPreviewHoverTarget {
    QString appID;
    QRectF iconFrame;

    bool operator==(const WindowPreviewHoverTarget&) const = default;
};

// What a hover begin means for the window-preview drawer.
struct WindowPreviewHoverDecision {
    enum class Kind { alreadyPending, keepDisplayed, scheduleCommit };
    Kind kind = Kind::alreadyPending;
    Duration delay{0}; // scheduleCommit only

    static WindowPreviewHoverDecision alreadyPending() { return {Kind::alreadyPending, Duration(0)}; }
    static WindowPreviewHoverDecision keepDisplayed() { return {Kind::keepDisplayed, Duration(0)}; }
    static WindowPreviewHoverDecision scheduleCommit(Duration delay) { return {Kind::scheduleCommit, delay}; }

    bool operator==(const WindowPreviewHoverDecision&) const = default;
};

// Decides what a hover over an application icon does to the window-preview drawer: nothing new,
// keep what is shown, or a timed commit that opens the drawer or switches it. A plain value; it
// owns no timer and no window.
class WindowPreviewHoverStateMachine {
public:
    static constexpr Duration kSwitchDelay{180};
    static constexpr Duration kOpenDelay{300};
    // How far the pointer may leave the pending icon before its hover counts as ended.
    static constexpr double kIconOutset = 12;

    std::optional<QString> displayedAppID;
    std::optional<WindowPreviewHoverTarget> pendingTarget;

    // drawerIsShowing: the drawer's window exists, is visible and is not closing.
    WindowPreviewHoverDecision beginHover(const WindowPreviewHoverTarget& target, bool drawerIsShowing);
    // Whether the pending target was dropped (the pointer left its icon by more than the outset).
    bool endHover(const QString& appID, const QPointF& mouse);
    // The identifier that became displayed, if anything was pending.
    std::optional<QString> commitPending();
    void cancelPending() { pendingTarget.reset(); }
    void reset()
    {
        displayedAppID.reset();
        pendingTarget.reset();
    }
};

} // namespace quaymark
