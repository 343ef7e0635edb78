#pragma once

#include <QPointF>
#include <QRectF>

#include <optional>

namespace quaymark {

// The program's six drawers as the main panel puts them away and hands over to them. Start-up
// installs the drawers' owners behind it; tests hand in their own. Main thread.
class PanelHoverDrawers {
public:
    virtual ~PanelHoverDrawers() = default;

    // Application drawer.
    virtual bool isApplicationDrawerVisible() const = 0;
    virtual std::optional<QRectF> applicationDrawerFrame() const = 0;
    virtual void setApplicationDrawerGesturePinnedOpen(bool pinned) = 0;
    // Opens beside the panel at the anchor, animated, taking the keyboard, at the level of a
    // gesture presentation (below a settings preview or an external window, else floating).
    virtual void showApplicationDrawerFromGesture(const QPointF& anchor) = 0;
    virtual void hideApplicationDrawer(bool postsCloseNotification) = 0;
    virtual void closeApplicationDrawerWithPanel() = 0;
    virtual bool isApplicationDrawerSettingsPreviewActive() const = 0;
    // The settings window closed: a preview it opened ends and the drawer hides.
    virtual void endApplicationDrawerSettingsPreview() = 0;
    virtual void showApplicationDrawerForSettingsPreview(const QPointF& anchor) = 0;

    // Finder drawer.
    virtual void closeFinderDrawer() = 0;
    // Unless it presents a window; being resized (the pointer in its protection frame) it stays.
    virtual void closeFinderDrawerWithPanel(const QPointF& pointer) = 0;

    // Settings drawer: hides with its close notification, animated.
    virtual void hideSettingsDrawer() = 0;

    // Trash drawer: its model pauses and it hides with its close notification, animated.
    virtual void pauseAndHideTrashDrawer() = 0;

    // Window-preview drawer.
    virtual void closeWindowPreviewDrawer(bool immediately) = 0;
    virtual void closeWindowPreviewSession() = 0;

    // Browser-tab preview drawer.
    virtual void cancelTabPreviewHoverAndClose() = 0;
    virtual void closeTabPreviewWithPanel() = 0;
    // One of the drawers has the keyboard (the panel handed it over by opening it).
    virtual bool hasKeyDrawer() const { return false; }
};

} // namespace quaymark
