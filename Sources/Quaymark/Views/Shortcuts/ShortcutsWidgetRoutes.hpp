#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Shortcuts/ShortcutItem.hpp"

#include <QRectF>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quaymark {

// Where the shortcut buttons' clicks and hovers go: the central state's launch and the drawers
// beside the panel. The program joins them to its drawers; every call is on the main thread and
// frames are in Qt global coordinates.
class ShortcutsWidgetRoutes {
public:
    virtual ~ShortcutsWidgetRoutes() = default;

    // A shortcut that is no drawer shortcut and not blank was clicked.
    virtual void launch(const ShortcutItem& shortcut) = 0;
    // A drawer shortcut's drawer opens: at once for a click (onHover false), else once the
    // pointer rests, through the drawer hover coordinator.
    virtual void openDrawer(DrawerShortcutKind kind, bool onHover) = 0;
    // The pointer left a drawer tile: its pending open is cancelled and the drawer closes after
    // its usual delay.
    virtual void closeDrawerSoon(DrawerShortcutKind kind) = 0;
    // Cancels a pending hover open of that drawer (none: of any drawer).
    virtual void cancelHoverOpenDrawer(std::optional<DrawerShortcutKind> kind) = 0;
    // The pointer entered (and may open, no drag running) or left the Trash tile.
    virtual void hoverTrash(bool entered, bool mayOpen) = 0;
    // The pointer entered or left a file or folder tile (only entries that may open are passed
    // with true).
    virtual void hoverLinkFolder(const QUrl& url, const QUuid& shortcutID, bool isHovering) = 0;
    // A file or folder tile was clicked: its pending hover open ends, and a Finder drawer shown
    // for it closes.
    virtual void fileOrFolderClicked(const QUuid& shortcutID) = 0;
    // The window-preview drawer's hover for a web or link shortcut, as the record standing for it.
    virtual void hoverPreview(const RunningAppInfo& app, const ShortcutItem& shortcut, bool isHovering,
                              const QRectF& frame, bool web) = 0;
    // A web or link tile was clicked: the window-preview drawer closes at once.
    virtual void closeWindowPreviewNow() = 0;
    // The pointer entered the widget's area (the tab-preview drawer closes).
    virtual void pointerEnteredWidget() {}
    // The Trash shortcut left the panel: the Trash drawer pauses and hides.
    virtual void hideTrashDrawer() {}
    // A tile of the dock row is being dragged.
    virtual bool isDockTileDragged() const { return false; }
};

} // namespace quaymark
