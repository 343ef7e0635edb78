#pragma once

#include "Models/Shortcuts/DrawerShortcutKind.hpp"

#include <QPointF>

#include <functional>
#include <optional>

namespace quaymark {

class DrawerHoverCoordinator;

// Opens the drawer of a drawer shortcut for a click (at once) or a hover (once the pointer rests,
// through the drawer hover coordinator), lets it close when the pointer leaves the tile, and
// cancels a pending hover-open. Main thread.
class DrawerShortcutOpeners {
public:
    // What the openers do with the drawers; the program fills it from its drawers, an unset
    // member is left out. Anchors are the pointer in AppKit screen coordinates.
    struct Drawers {
        std::function<QPointF()> pointer;
        std::function<void()> pauseAndHideTrash;
        std::function<void()> closeFinder;
        std::function<void()> hideSettings;
        std::function<void()> closeApplicationForSwitch;
        std::function<void(QPointF anchor, bool takesFocus)> showApplication; // sets its own level
        std::function<void(QPointF anchor, bool takesFocus)> showSettings;
        // Finder drawer: through the permission flow, or at once without focus.
        std::function<void(QPointF anchor)> requestFinder;
        std::function<void(QPointF anchor)> showFinder;
        // The Trash drawer's card asking for Finder access, in place of the Finder drawer.
        std::function<void()> showFinderPermission;
        std::function<bool()> isFullDiskAccessEffective;
        // The drawers close on their own schedule once the pointer left the tile.
        std::function<void()> closeApplicationSoon;
        std::function<void()> scheduleSettingsClose;
        std::function<void()> scheduleFinderClose;
        std::function<void()> scheduleFinderPermissionClose; // only while the card shows
    };

    // `coordinator` null: DrawerHoverCoordinator::shared() at each call.
    explicit DrawerShortcutOpeners(Drawers drawers, DrawerHoverCoordinator* coordinator = nullptr);

    // A click: a pending hover-open of the kind is cancelled, then its drawer opens at once
    // (the Finder drawer through the permission flow). A second click opens it again.
    void click(DrawerShortcutKind kind);
    // The pointer rests on the tile (the caller leaves out drags in progress).
    void hoverEntered(DrawerShortcutKind kind);
    void hoverLeft(DrawerShortcutKind kind);
    // Cancels the pending hover-open of that kind's drawer; of any drawer without a kind.
    void cancelHoverOpen(std::optional<DrawerShortcutKind> kind);

    void showApplicationDrawer(bool onHover);
    void showSettingsDrawer(bool onHover);
    // Decided now from the Full Disk Access state: effective opens the drawer (on hover only if
    // still effective when the action runs); otherwise the Trash drawer's access card opens.
    void showFinderDrawer(bool requestsPermission, bool onHover);

private:
    DrawerHoverCoordinator* coordinator() const;
    void request(DrawerShortcutKind kind, bool onHover, std::function<void()> action);

    Drawers m_drawers;
    DrawerHoverCoordinator* m_coordinator;
};

} // namespace quaymark
