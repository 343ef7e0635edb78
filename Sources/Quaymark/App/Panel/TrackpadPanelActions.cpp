#include "App/Panel/TrackpadPanelActions.hpp"

#include "Services/Panel/PanelController.hpp"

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

TrackpadGestureActions TrackpadPanelActions::make(PanelController& panel, TrackpadLaunchpadGestureService& gestures)
{
    QPointer<PanelController> panelGuard(&panel);
    QPointer<TrackpadLaunchpadGestureService> gesturesGuard(&gestures);
    // The panel closes a gesture drawer it hides through this hook.
    panel.clearApplicationDrawerGestureFlag = [gesturesGuard] {
        if (gesturesGuard)
            gesturesGuard->clearApplicationDrawerGestureFlag();
    };
    TrackpadGestureActions actions;
    actions.toggleMainPanel = [panelGuard] {
        if (panelGuard)
            panelGuard->toggleFromTrackpad();
    };
    actions.showApplicationDrawer = [panelGuard] {
        if (panelGuard)
            panelGuard->showApplicationDrawerFromGesture();
    };
    actions.closeGestureApplicationDrawer = [panelGuard, gesturesGuard] {
        if (panelGuard && gesturesGuard)
            closeGestureApplicationDrawer(*panelGuard, *gesturesGuard);
    };
    return actions;
}

} // namespace quaymark
