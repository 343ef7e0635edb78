// The panel's reveal and conceal around the presentation player: when an animation runs, the
// drawing canvas, the mouse while the panel leaves, the settings previews and the end of every
// animation at the resting frame.
#include "Services/Panel/PanelController.hpp"

#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/QuaymarkScreens.hpp"

#include <QPointer>

namespace quaymark {

void PanelController::setPanelAnimationStyleProvider(std::function<PanelAnimationStyle()> provider)
{
    m_animationStyle = std::move(provider);
}

PanelAnimationStyle PanelController::panelAnimationStyle() const
{
    return m_animationStyle ? m_animationStyle() : PanelAnimationStyle::off;
}

void PanelController::setCenteredPanelAnimationProviders(std::function<bool()> isEnabled,
                                                         std::function<CenteredPanelAnimationStyle()> style)
{
    m_centeredAnimationEnabled = std::move(isEnabled);
    m_centeredAnimationStyle = std::move(style);
}

CenteredPanelAnimationStyle PanelController::centeredPanelAnimationStyle() const
{
    return m_centeredAnimationStyle ? m_centeredAnimationStyle() : CenteredPanelAnimationStyle::off;
}

bool PanelController::isSideAnimationEnabled() const
{
    return m_panel && m_panel->revealSurface() && m_reveal.canPlay(panelAnimationStyle());
}

bool PanelController::isCenteredAnimationEnabled() const
{
    return m_centeredAnimationEnabled && m_centeredAnimationEnabled()
           && centeredPanelAnimationStyle() != CenteredPanelAnimationStyle::off;
}

std::function<void()> PanelController::revealCompletion()
{
    return [self = QPointer<PanelController>(this)] {
        if (self)
            self->finishPresentationImmediately();
    };
}

std::function<void()> PanelController::concealCompletion()
{
    return [self = QPointer<PanelController>(this)] {
        if (!self)
            return;
        // A reason added meanwhile keeps the window on screen.
        if (self->m_displayReasons.isEmpty() && self->m_panel)
            self->m_panel->orderOut();
        self->finishPresentationImmediately();
    };
}

void PanelController::finishPresentationImmediately()
{
    if (!m_panel)
        return;
    m_reveal.finishImmediately();
    moveWindowToRestingFrame();
    m_panel->setAlpha(1);
    m_panel->setIgnoresMouseEvents(false);
}

void PanelController::moveWindowToRestingFrame()
{
    if (!m_panel || m_restingFrame.isEmpty())
        return;
    const auto primary = m_displays.primaryDisplay();
    const QRectF primaryFrame = primary ? primary->frame : m_restingFrame;
    // Also ends a canvas whose panel already sits at the resting frame.
    m_panel->setFrame(QuaymarkScreens::windowGeometry(m_restingFrame, primaryFrame));
}

void PanelController::prepareAnimationCanvas(PanelAnimationStyle style)
{
    if (!m_panel || !m_panel->revealSurface() || m_restingFrame.isEmpty())
        return;
    const QRectF bounds =
        PanelRevealMotion::drawingBounds(style, m_restingFrame.size()).translated(m_restingFrame.topLeft());
    QRectF screenFrame = bounds;
    if (const auto current = resolve(m_currentScreen))
        screenFrame = current->frame;
    else if (const auto windowScreen = screenIntersecting(m_restingFrame))
        screenFrame = windowScreen->frame;
    const QRectF canvas = m_restingFrame.united(bounds.intersected(screenFrame));
    const auto primary = m_displays.primaryDisplay();
    const QRectF primaryFrame = primary ? primary->frame : m_restingFrame;
    m_panel->setPresentationCanvas(QuaymarkScreens::windowGeometry(canvas, primaryFrame),
                                   QuaymarkScreens::windowGeometry(m_restingFrame, primaryFrame));
}

void PanelController::revealPanel(bool activate, bool replay)
{
    if (!m_panel)
        return;
    if (usesCenteredQuickDrawerLayout()) {
        revealCenteredPanel(activate, replay);
        return;
    }
    if (!isSideAnimationEnabled()) {
        finishPresentationImmediately();
        orderPanel(activate);
        return;
    }
    const PanelAnimationStyle style = panelAnimationStyle();
    PanelRevealSurface& surface = *m_panel->revealSurface();
    prepareAnimationCanvas(style);
    // A panel still on screen (a conceal running) turns back from where it is, unless the reveal
    // is to play again.
    if (!m_panel->isOnScreen() || replay)
        m_reveal.prepareHidden(surface, style);
    m_panel->setIgnoresMouseEvents(false);
    orderPanel(activate);
    m_reveal.animate(surface, style, true, revealCompletion());
}

void PanelController::concealPanel()
{
    if (!m_panel)
        return;
    if (usesCenteredQuickDrawerLayout()) {
        concealCenteredPanel();
        return;
    }
    // A window already off screen has nothing to play.
    if (!isSideAnimationEnabled() || !m_panel->isOnScreen()) {
        finishPresentationImmediately();
        m_panel->orderOut();
        return;
    }
    const PanelAnimationStyle style = panelAnimationStyle();
    prepareAnimationCanvas(style);
    m_panel->setIgnoresMouseEvents(true);
    m_reveal.animate(*m_panel->revealSurface(), style, false, concealCompletion());
}

void PanelController::animateCenteredPanel(CenteredPanelAnimationStyle style, bool shown,
                                           std::function<void()> completion)
{
    PanelRevealSurface& surface = *m_panel->revealSurface();
    if (style == CenteredPanelAnimationStyle::butterfly)
        m_reveal.animateCenteredButterfly(surface, shown, style, std::move(completion));
    else
        m_reveal.animateCenteredCurtain(surface, shown, CenteredPanelAnimationStyle::curtain, std::move(completion));
}

void PanelController::revealCenteredPanel(bool activate, bool replay)
{
    if (!m_panel)
        return;
    PanelRevealSurface* surface = m_panel->revealSurface();
    if (!surface || !isCenteredAnimationEnabled()) {
        finishPresentationImmediately();
        orderPanel(activate);
        return;
    }
    const bool wasVisible = m_panel->isOnScreen();
    finishPresentationImmediately();
    if (wasVisible && !replay) {
        orderPanel(activate);
        return;
    }
    const CenteredPanelAnimationStyle style = centeredPanelAnimationStyle();
    m_reveal.prepareHidden(*surface, style);
    m_panel->setIgnoresMouseEvents(false);
    orderPanel(activate);
    if (surface->revealPanelRect().isEmpty()) {
        m_reveal.finishImmediately();
        finishPresentationImmediately();
        return;
    }
    animateCenteredPanel(style, true, revealCompletion());
}

void PanelController::concealCenteredPanel()
{
    if (!m_panel)
        return;
    PanelRevealSurface* surface = m_panel->revealSurface();
    if (!surface || !isCenteredAnimationEnabled() || !m_panel->isOnScreen()) {
        finishPresentationImmediately();
        m_panel->orderOut();
        return;
    }
    m_panel->setIgnoresMouseEvents(true);
    if (surface->revealPanelRect().isEmpty()) {
        m_reveal.finishImmediately();
        concealCompletion()();
        return;
    }
    animateCenteredPanel(centeredPanelAnimationStyle(), false, concealCompletion());
}

void PanelController::replayPanelAnimation(PanelAnimationStyle style)
{
    if (!QuaymarkMotion::panelAnimationEnabled() || QuaymarkMotion::reduceMotion() || style == PanelAnimationStyle::off)
        return;
    if (!m_displayReasons.contains(PanelDisplayReason::previewWindow(settingsPreviewWindowID)))
        return;
    if (!m_panel || !m_panel->revealSurface())
        return;
    PanelRevealSurface& surface = *m_panel->revealSurface();
    prepareAnimationCanvas(style);
    m_reveal.prepareHidden(surface, style);
    m_panel->setIgnoresMouseEvents(false);
    m_panel->orderFront(false);
    m_reveal.animate(surface, style, true, revealCompletion());
}

void PanelController::replayCenteredPanelAnimation(CenteredPanelAnimationStyle style)
{
    if (!usesCenteredQuickDrawerLayout() || !m_centeredAnimationEnabled || !m_centeredAnimationEnabled()
        || style == CenteredPanelAnimationStyle::off || m_displayReasons.isEmpty())
        return;
    if (!m_panel || !m_panel->isOnScreen() || !m_panel->revealSurface())
        return;
    PanelRevealSurface& surface = *m_panel->revealSurface();
    finishPresentationImmediately();
    m_reveal.prepareHidden(surface, style);
    m_panel->setIgnoresMouseEvents(false);
    m_panel->orderFront(false);
    if (surface.revealPanelRect().isEmpty()) {
        m_reveal.finishImmediately();
        finishPresentationImmediately();
        return;
    }
    animateCenteredPanel(style, true, revealCompletion());
}

void PanelController::finishPanelAnimationForInteraction()
{
    if (m_displayReasons.isEmpty() || !m_panel || !m_panel->isOnScreen() || !m_reveal.isAnimating())
        return;
    // The live panel is back under the pointer at once; the window shrinks to the resting frame
    // only after the event that got here is handled, so the event keeps its place in the window.
    m_reveal.finishImmediately();
    m_scheduler.after(Duration(0), this, [this] {
        if (!m_reveal.isAnimating())
            finishPresentationImmediately();
    });
}

} // namespace quaymark
