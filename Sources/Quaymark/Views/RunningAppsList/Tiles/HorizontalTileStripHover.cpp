// The hovered tile of the strip: its magnification, its tooltip and the hover actions handed to
// the panel.

#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/RunningAppsState.hpp"

#include <QVariantAnimation>

namespace quaymark {

namespace {

constexpr int magnificationMilliseconds = 140;

} // namespace

QString HorizontalTileStrip::tooltipText(const RunningAppInfo& app) const
{
    if (m_windowPreviewEnabled.value() || m_browserTabPreviewEnabled.value())
        return {};
    return app.name;
}

void HorizontalTileStrip::setHovered(int index)
{
    if (index == m_hovered)
        return;
    if (m_hovered >= 0 && m_hovered < m_apps.size()) {
        hideTooltip();
        reportHover(m_apps[m_hovered], m_hoveredFrame, false);
    }
    m_hovered = index;
    m_hoveredFrame = index >= 0 ? tileFrame(index) : QRect();
    if (followsDockHover())
        magnify(magnifiedTileID());
    else
        magnify(index >= 0 ? std::optional<QString>(m_apps[index].id) : std::nullopt);
    if (m_hovered >= 0) {
        reportHover(m_apps[m_hovered], m_hoveredFrame, true);
        scheduleTooltip();
    }
}

double HorizontalTileStrip::tileScale(int index) const
{
    if (index < 0 || index >= m_apps.size() || m_reorder)
        return 1;
    if (m_magnifier && (m_magnifier->isDragging() || !m_magnifier->isMagnificationAllowed()))
        return 1;
    return magnification(m_apps[index].id);
}

double HorizontalTileStrip::magnification(const QString& id) const
{
    const bool running = m_magnification && m_magnification->state() == QAbstractAnimation::Running;
    const double progress = running ? m_magnification->currentValue().toDouble() : 1.0;
    if (m_magnifiedID && *m_magnifiedID == id)
        return m_magnifiedFrom + (kMagnifiedScale - m_magnifiedFrom) * progress;
    if (m_releasedID && *m_releasedID == id)
        return m_releasedFrom + (1 - m_releasedFrom) * progress;
    return 1;
}

void HorizontalTileStrip::magnify(const std::optional<QString>& appID)
{
    // Without motion nothing is magnified, and a tile magnified before shrinks at once.
    const bool allowed = QuaymarkMotion::smallAnimationsAllowed() && isVisible();
    const std::optional<QString> target = allowed ? appID : std::nullopt;
    if (target == m_magnifiedID)
        return;
    // Each tile goes on from the size it has now, also when the pointer comes back mid-way.
    const double releasedFrom = m_magnifiedID ? magnification(*m_magnifiedID) : 1.0;
    const double magnifiedFrom = target ? magnification(*target) : 1.0;
    m_releasedID = m_magnifiedID;
    m_releasedFrom = releasedFrom;
    m_magnifiedID = target;
    m_magnifiedFrom = magnifiedFrom;
    if (!allowed) {
        if (m_magnification)
            m_magnification->stop();
        m_releasedID.reset();
        update();
        return;
    }
    if (!m_magnification) {
        m_magnification = new QVariantAnimation(this);
        m_magnification->setStartValue(0.0);
        m_magnification->setEndValue(1.0);
        m_magnification->setDuration(magnificationMilliseconds);
        m_magnification->setEasingCurve(QEasingCurve::OutQuad);
        connect(m_magnification, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    }
    m_magnification->stop();
    m_magnification->start();
    update();
}

void HorizontalTileStrip::reportHover(const RunningAppInfo& app, const QRect& frame, bool hovering)
{
    if (!m_callbacks.onHorizontalAppHover)
        return;
    // Screen frames are handed out in AppKit coordinates (bottom-left origin, y up).
    const QRectF global(QPointF(mapToGlobal(frame.topLeft())), QSizeF(frame.size()));
    HorizontalAppHoverPresentation presentation;
    presentation.titleProvider = [name = app.name]() -> std::optional<QString> { return name; };
    // Entering offers the tile's actions, leaving none; built when the panel asks.
    QPointer<HorizontalTileStrip> self(this);
    presentation.actionsProvider = [self, app, hovering]() -> QList<HorizontalAppHoverAction> {
        return self && hovering ? self->horizontalAppHoverActions(app) : QList<HorizontalAppHoverAction>();
    };
    m_callbacks.onHorizontalAppHover(app, hovering, QuaymarkScreens::toAppKit(global), presentation);
}

void HorizontalTileStrip::scheduleTooltip()
{
    m_tooltip.cancel();
    if (m_hovered < 0)
        return;
    Scheduler& scheduler = AppNameTooltipEnvironment::current().effectiveScheduler();
    QPointer<HorizontalTileStrip> self(this);
    const QString appID = m_apps[m_hovered].id;
    const auto id = scheduler.after(seconds(QuaymarkTipAnchor::kDelaySeconds), this, [self, appID] {
        if (!self || self->m_hovered < 0 || self->m_apps[self->m_hovered].id != appID || self->m_reorder)
            return;
        const RunningAppInfo app = self->m_apps[self->m_hovered];
        if (showAnchoredTip(self, [&] { return self->tooltipText(app); }, QRectF(self->m_hoveredFrame)))
            self->m_tooltipShowing = true;
    });
    m_tooltip = ScheduledTask(&scheduler, id);
}

void HorizontalTileStrip::hideTooltip()
{
    m_tooltip.cancel();
    if (m_tooltipShowing) {
        m_tooltipShowing = false;
        AppNameTooltipWindowService::shared().hide();
    }
}

QList<HorizontalAppHoverAction> HorizontalTileStrip::horizontalAppHoverActions(const RunningAppInfo& app) const
{
    QList<HorizontalAppHoverAction> actions;
    QPointer<RunningAppsState> state = m_state;
    if (isShadowrocketApp(app)) {
        const bool connected = state && state->shadowrocketInfo().isConnected;
        HorizontalAppHoverAction vpn;
        vpn.id = app.id + QStringLiteral(":vpn");
        vpn.help = connected ? QuaymarkL10n::text(QStringLiteral("appMenu.disconnectVPN"), QStringLiteral("Disconnect VPN"))
                             : QuaymarkL10n::text(QStringLiteral("appMenu.connectVPN"), QStringLiteral("Connect VPN"));
        vpn.role = HorizontalAppHoverAction::Role::vpnToggle;
        vpn.kind = HorizontalAppHoverAction::VpnToggle{connected, kHoverVpnToggleWidth, kHoverVpnToggleHeight};
        vpn.action = [state] {
            if (state)
                state->toggleShadowrocketVPN();
        };
        actions.append(std::move(vpn));
        return actions;
    }
    if (!app.isRunning || !state)
        return actions;
    if (state->canShowNewWindowAction(app)) {
        HorizontalAppHoverAction newWindow;
        newWindow.id = app.id + QStringLiteral(":newWindow");
        newWindow.help = QuaymarkL10n::text(QStringLiteral("appMenu.newWindow"), QStringLiteral("New Window"));
        newWindow.role = HorizontalAppHoverAction::Role::newWindow;
        newWindow.kind = HorizontalAppHoverAction::Symbol{QStringLiteral("plus.circle"), 0, false};
        newWindow.action = [state, app, onCreated = m_callbacks.onHorizontalNewWindow] {
            if (state)
                state->newWindow(app, [app, onCreated] {
                    if (onCreated)
                        onCreated(app);
                });
        };
        actions.append(std::move(newWindow));
    }
    const bool force = state->forceQuitRequestedAppIDs().contains(app.id);
    HorizontalAppHoverAction quit;
    quit.id = app.id + QStringLiteral(":quit");
    if (force)
        quit.help = QuaymarkL10n::text(QStringLiteral("appMenu.forceQuit"), QStringLiteral("Force Quit"));
    else if (app.bundleIdentifier == QStringLiteral("com.apple.finder"))
        quit.help = QuaymarkL10n::text(QStringLiteral("finder.closeAllWindows"), QStringLiteral("Close All Finder Windows"));
    else
        quit.help = QuaymarkL10n::text(QStringLiteral("appMenu.quit"), QStringLiteral("Quit"));
    quit.role = force ? HorizontalAppHoverAction::Role::forceQuit : HorizontalAppHoverAction::Role::quit;
    quit.kind = HorizontalAppHoverAction::Symbol{force ? QStringLiteral("xmark.octagon.fill") : QStringLiteral("power"), 0, true};
    quit.action = [state, app, onQuit = m_callbacks.onHorizontalAppQuit] {
        if (onQuit)
            onQuit(app);
        if (!state)
            return;
        // The force-quit set is read again at the press.
        if (state->forceQuitRequestedAppIDs().contains(app.id))
            state->forceQuit(app);
        else
            state->quit(app);
    };
    actions.append(std::move(quit));
    return actions;
}

} // namespace quaymark
