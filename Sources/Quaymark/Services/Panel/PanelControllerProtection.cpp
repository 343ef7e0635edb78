#include "Services/Panel/PanelController.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Panel/PanelControllerState.hpp"
#include "Services/Panel/PanelHoverDrawers.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QPointer>

namespace quaymark {

using platform::Display;
using Kind = PanelDisplayReason::Kind;

void PanelController::addPanelObservers()
{
    if (m_hasPanelObservers)
        return;
    m_hasPanelObservers = true;
    m_notifications.observe(applicationDrawerDidCloseNotification, this, [this](const Notification&) {
        QPointer<PanelController> self(this);
        m_scheduler.after(Duration(0), this, [self] {
            if (self)
                self->applicationDrawerDidClose();
        });
    });
}

void PanelController::handlePanelResignedKey()
{
    handleResignationLater(false);
}

void PanelController::handleApplicationResignedActive()
{
    handleResignationLater(true);
}

void PanelController::handleResignationLater(bool applicationResigned)
{
    // A loss of focus from before the panel was shown again (the window system may report it late,
    // after the next press of the shortcut) does not hide the new showing; nor does one taken back,
    // the panel given the keyboard again before it is handled (the toolkit reports the loss of a
    // window closed just before the shortcut late, after the panel's activation, and then that
    // activation again).
    QPointer<PanelController> self(this);
    const int activatedBefore = m_panel ? m_panel->activationCount() : 0;
    m_scheduler.after(Duration(0), this, [self, applicationResigned, presentation = m_presentationGeneration, activatedBefore] {
        if (!self || self->m_presentationGeneration != presentation)
            return;
        if (self->m_panel && self->m_panel->activationCount() != activatedBefore) {
            QuaymarkDiagnostics::debug(applicationResigned ? QStringLiteral("app_resign_ignored source=reactivated")
                                                           : QStringLiteral("panel_resign_ignored source=reactivated"));
            return;
        }
        self->handleResignation(applicationResigned);
    });
}

void PanelController::handleResignation(bool applicationResigned)
{
    if (isTrackpadPresentationProtected()) {
        QuaymarkDiagnostics::debug(applicationResigned ? QStringLiteral("app_resign_ignored source=trackpad")
                                                       : QStringLiteral("panel_resign_ignored source=trackpad"));
        return;
    }
    // The window system reports the focus the program had before the panel asked for it.
    if (m_panel && m_panel->isAwaitingActivation() && m_scheduler.clock().monotonic() < m_activationProtectionDeadline) {
        QuaymarkDiagnostics::debug(applicationResigned ? QStringLiteral("app_resign_ignored source=activation")
                                                       : QStringLiteral("panel_resign_ignored source=activation"));
        return;
    }
    // A centred drawer presentation or one of the program's own windows keeps the panel up; other
    // reasons do not depend on focus.
    if (isCenteredDrawerPresentationActive())
        return;
    if (QuaymarkWindowInteractionCoordinator::shared().hasActiveWindows())
        return;
    // The panel handed the keyboard to a drawer it opened (Show Files): the program keeps it, so
    // this is not a click elsewhere. Leaving the program still hides the panel.
    if (!applicationResigned && m_hoverDrawers && m_hoverDrawers->hasKeyDrawer())
        return;
    // The pointer rests on the shown panel: no click went elsewhere. The window system moved the
    // focus on its own (a drawer that held the keyboard closed as the pointer came back, and the
    // focus fell back to the window before).
    if (applicationResigned && isShown() && AppKitRect::contains(reach(), m_displays.pointerLocation())) {
        QuaymarkDiagnostics::debug(QStringLiteral("app_resign_ignored source=pointer_over_panel"));
        return;
    }
    hide(PanelDisplayReason::menu(), true, false);
}

bool PanelController::isTrackpadPresentationProtected()
{
    if (!m_trackpadProtectionDeadline)
        return false;
    if (m_scheduler.clock().monotonic() < *m_trackpadProtectionDeadline)
        return true;
    m_trackpadProtectionDeadline.reset();
    return false;
}

void PanelController::setMenuProtection(bool protects)
{
    if (!protects) {
        hide(PanelDisplayReason::appMenu(), true, false);
        return;
    }
    m_displayReasons.insert(PanelDisplayReason::appMenu());
    applyLevelRule();
}

void PanelController::setLowersForExternalWindow(bool lowers)
{
    if (lowers == m_lowersForExternalWindow)
        return;
    m_lowersForExternalWindow = lowers;
    applyLevelRule();
}

void PanelController::prepareForContentActivation()
{
    if (!m_state || !usesCenteredQuickDrawerLayout())
        return;
    const bool hadGestureDrawer = m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer());
    m_centeredCoordinator.preservesGestureDrawerSessionAfterClose = false;
    if (m_hoverDrawers) {
        m_hoverDrawers->closeWindowPreviewDrawer(true);
        m_hoverDrawers->cancelTabPreviewHoverAndClose();
        m_hoverDrawers->hideApplicationDrawer(true);
    }
    hide(PanelDisplayReason::menu(), true, false);
    hide(PanelDisplayReason::appMenu(), true, false);
    hide(PanelDisplayReason::edgeHover(), true, false);
    hide(PanelDisplayReason::gestureApplicationDrawer(), false, false);
    if (hadGestureDrawer && clearApplicationDrawerGestureFlag)
        clearApplicationDrawerGestureFlag();
}

void PanelController::prepareForWindowPreviewActivation()
{
    if (!m_state || !usesCenteredQuickDrawerLayout())
        return;
    const bool hadGestureDrawer = m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer());
    hide(PanelDisplayReason::menu(), false, false);
    hide(PanelDisplayReason::appMenu(), false, false);
    hide(PanelDisplayReason::edgeHover(), false, false);
    hide(PanelDisplayReason::gestureApplicationDrawer(), false, false);
    const PanelDisplayReasons reasons = m_displayReasons;
    for (const auto& reason : reasons)
        if (reason.kind == Kind::previewWindow)
            hide(reason, false, false);
    if (hadGestureDrawer) {
        m_centeredCoordinator.preservesGestureDrawerSessionAfterClose = false;
        if (clearApplicationDrawerGestureFlag)
            clearApplicationDrawerGestureFlag();
    }
}

void PanelController::setPreviewWindowActive(bool active, const QString& id, std::optional<Display> screen)
{
    const PanelDisplayReason reason = PanelDisplayReason::previewWindow(id);
    if (!active) {
        const bool wasPresent = m_displayReasons.contains(reason);
        hide(reason, true, false);
        if (id == QStringLiteral("settings") && wasPresent && m_hoverDrawers)
            m_hoverDrawers->endApplicationDrawerSettingsPreview();
        return;
    }
    std::optional<Display> chosen = screen;
    if (!chosen && id == QStringLiteral("settings") && settingsWindowScreen)
        chosen = settingsWindowScreen();
    if (!chosen)
        chosen = QuaymarkScreenSelection::recentEvent(m_displays.displays(), m_displays.lastWindowEvent(),
                                                      m_scheduler.clock().monotonic(),
                                                      QuaymarkScreenSelection::kRecentEventMaximumAge);
    if (!chosen)
        chosen = resolve(m_currentScreen);
    if (!chosen)
        chosen = QuaymarkScreenSelection::containing(m_displays.displays(), m_restingFrame);
    if (!chosen)
        chosen = interactionScreen();
    show(reason, chosen, false, false, true);
}

void PanelController::closeHoverDrawersImmediately()
{
    if (cancelPendingDrawerSwitch)
        cancelPendingDrawerSwitch();
    if (m_hoverDrawers) {
        m_hoverDrawers->closeApplicationDrawerWithPanel();
        m_hoverDrawers->closeFinderDrawerWithPanel(m_displays.pointerLocation());
        m_hoverDrawers->hideSettingsDrawer();
        m_hoverDrawers->pauseAndHideTrashDrawer();
        m_hoverDrawers->closeWindowPreviewDrawer(false);
        m_hoverDrawers->closeWindowPreviewSession();
        m_hoverDrawers->closeTabPreviewWithPanel();
    }
    // Other companions (drawers made outside the program's set) close the ordinary way.
    const auto companions = m_companions;
    for (auto* companion : companions)
        companion->closeWithMainPanel();
}

QPointF PanelController::applicationDrawerAnchor() const
{
    if (m_restingFrame.isEmpty())
        return m_displays.pointerLocation();
    return {AppKitRect::maxX(m_restingFrame), AppKitRect::midY(m_restingFrame)};
}

void PanelController::showApplicationDrawerFromGesture()
{
    show(PanelDisplayReason::gestureApplicationDrawer(), interactionScreen(), false, true, true);
    const QPointF anchor = applicationDrawerAnchor();
    if (!m_hoverDrawers)
        return;
    m_hoverDrawers->setApplicationDrawerGesturePinnedOpen(true);
    m_hoverDrawers->pauseAndHideTrashDrawer();
    m_hoverDrawers->closeFinderDrawer();
    m_hoverDrawers->hideSettingsDrawer();
    m_hoverDrawers->showApplicationDrawerFromGesture(anchor);
}

void PanelController::closeApplicationDrawerForGesturePanelClick()
{
    if (!m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer()))
        return;
    if (!m_displayReasons.contains(PanelDisplayReason::edgeHover()))
        addDisplayReason(PanelDisplayReason::edgeHover());
    if (m_hoverDrawers)
        m_hoverDrawers->hideApplicationDrawer(true);
    hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
    if (clearApplicationDrawerGestureFlag)
        clearApplicationDrawerGestureFlag();
}

void PanelController::preserveGestureDrawerSessionForHandoff()
{
    if (usesCenteredQuickDrawerLayout() && m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer()))
        m_centeredCoordinator.preservesGestureDrawerSessionAfterClose = true;
}

void PanelController::showApplicationDrawerForSettingsPreview()
{
    if (!m_hoverDrawers)
        return;
    if (m_hoverDrawers->isApplicationDrawerVisible() && m_hoverDrawers->isApplicationDrawerSettingsPreviewActive())
        return;
    m_hoverDrawers->showApplicationDrawerForSettingsPreview(applicationDrawerAnchor());
}

void PanelController::applicationDrawerDidClose()
{
    // Closed for a switch to another drawer: the panel keeps its gesture reason.
    if (m_centeredCoordinator.consumePreservedGestureDrawerSessionIfNeeded())
        return;
    const bool side = m_state && !m_centeredCoordinator.isCentered();
    if (side && m_displayReasons.contains(PanelDisplayReason::gestureApplicationDrawer())
        && AppKitRect::contains(reach(), m_displays.pointerLocation()))
        addDisplayReason(PanelDisplayReason::edgeHover());
    hide(PanelDisplayReason::gestureApplicationDrawer(), true, false);
}

} // namespace quaymark
