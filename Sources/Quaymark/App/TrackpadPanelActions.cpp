#include "App/TrackpadPanelActions.hpp"

#include "Services/PanelController.hpp"

#include <QPointer>

namespace quaymark {

void TrackpadPanelActions::closeGestureApplicationDrawer(PanelController& panel, TrackpadLaunchpadGestureService& gestures)
{
    panel.centeredCoordinator().preservesGestureDrawerSessionAfterClose = false;
    // Hides the application drawer's own window, where one is installed.
    if (panel.endGestureApplicationDrawerSession)
        panel.endGestureApplicationDrawerSession();
    panel.hide(PanelDisplayReason::edgeHover(), true, false);
    panel.hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
    gestures.clearApplicationDrawerGestureFlag();
}

void TrackpadPanelActions::toggleMainPanel(PanelController& panel, TrackpadLaunchpadGestureService& gestures)
{
    if (!panel.displayReasons().isEmpty() && panel.isShown()) {
        const bool hadGestureDrawer = panel.displayReasons().contains(PanelDisplayReason::gestureApplicationDrawer());
        panel.hide(PanelDisplayReason::appMenu(), true, false);
        panel.hide(PanelDisplayReason::menu(), true, true);
        panel.hide(PanelDisplayReason::edgeHover(), true, false);
        if (hadGestureDrawer)
            closeGestureApplicationDrawer(panel, gestures);
        return;
    }
    panel.show(PanelDisplayReason::menu(), panel.interactionScreen(), true, true, true);
}

TrackpadGestureActions TrackpadPanelActions::make(PanelController& panel, TrackpadLaunchpadGestureService& gestures)
{
    QPointer<PanelController> panelGuard(&panel);
    QPointer<TrackpadLaunchpadGestureService> gesturesGuard(&gestures);
    TrackpadGestureActions actions;
    actions.toggleMainPanel = [panelGuard, gesturesGuard] {
        if (panelGuard && gesturesGuard)
            toggleMainPanel(*panelGuard, *gesturesGuard);
    };
    actions.showApplicationDrawer = [panelGuard] {
        if (panelGuard)
            panelGuard->show(PanelDisplayReason::gestureApplicationDrawer(), panelGuard->interactionScreen(), false, true, true);
    };
    actions.closeGestureApplicationDrawer = [panelGuard, gesturesGuard] {
        if (panelGuard && gesturesGuard)
            closeGestureApplicationDrawer(*panelGuard, *gesturesGuard);
    };
    return actions;
}

} // namespace quaymark
