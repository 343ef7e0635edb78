#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"

#include "Services/Panel/DrawerHoverCoordinator.hpp"

namespace quaymark {

namespace {

void callDrawerAction(const std::function<void()>& action)
{
    if (action)
        action();
}

} // namespace

DrawerShortcutOpeners::DrawerShortcutOpeners(Drawers drawers, DrawerHoverCoordinator* coordinator)
    : m_drawers(std::move(drawers)), m_coordinator(coordinator)
{
}

DrawerHoverCoordinator* DrawerShortcutOpeners::coordinator() const
{
    return m_coordinator ? m_coordinator : DrawerHoverCoordinator::shared();
}

void DrawerShortcutOpeners::request(DrawerShortcutKind kind, bool onHover, std::function<void()> action)
{
    if (DrawerHoverCoordinator* hover = coordinator()) {
        hover->requestOpen(toRaw(kind), onHover, std::nullopt, std::move(action));
        return;
    }
    // Without a coordinator only a click opens.
    if (!onHover)
        action();
}

void DrawerShortcutOpeners::click(DrawerShortcutKind kind)
{
    cancelHoverOpen(kind);
    switch (kind) {
    case DrawerShortcutKind::finder: showFinderDrawer(true, false); break;
    case DrawerShortcutKind::application: showApplicationDrawer(false); break;
    case DrawerShortcutKind::settings: showSettingsDrawer(false); break;
    }
}

void DrawerShortcutOpeners::hoverEntered(DrawerShortcutKind kind)
{
    switch (kind) {
    case DrawerShortcutKind::finder: showFinderDrawer(false, true); break;
    case DrawerShortcutKind::application: showApplicationDrawer(true); break;
    case DrawerShortcutKind::settings: showSettingsDrawer(true); break;
    }
}

void DrawerShortcutOpeners::hoverLeft(DrawerShortcutKind kind)
{
    cancelHoverOpen(kind);
    switch (kind) {
    case DrawerShortcutKind::application: callDrawerAction(m_drawers.closeApplicationSoon); break;
    case DrawerShortcutKind::settings: callDrawerAction(m_drawers.scheduleSettingsClose); break;
    case DrawerShortcutKind::finder:
        callDrawerAction(m_drawers.scheduleFinderClose);
        callDrawerAction(m_drawers.scheduleFinderPermissionClose);
        break;
    }
}

void DrawerShortcutOpeners::cancelHoverOpen(std::optional<DrawerShortcutKind> kind)
{
    DrawerHoverCoordinator* hover = coordinator();
    if (!hover)
        return;
    if (kind) {
        hover->cancelPendingSwitch(toRaw(*kind));
        return;
    }
    hover->cancelPendingSwitch();
}

void DrawerShortcutOpeners::showApplicationDrawer(bool onHover)
{
    // The actions hold their own copy of the drawers: they may run after this object went.
    request(DrawerShortcutKind::application, onHover, [d = m_drawers, onHover] {
        const QPointF anchor = d.pointer ? d.pointer() : QPointF();
        callDrawerAction(d.pauseAndHideTrash);
        callDrawerAction(d.closeFinder);
        callDrawerAction(d.hideSettings);
        if (d.showApplication)
            d.showApplication(anchor, !onHover);
    });
}

void DrawerShortcutOpeners::showSettingsDrawer(bool onHover)
{
    request(DrawerShortcutKind::settings, onHover, [d = m_drawers, onHover] {
        const QPointF anchor = d.pointer ? d.pointer() : QPointF();
        callDrawerAction(d.pauseAndHideTrash);
        callDrawerAction(d.closeFinder);
        callDrawerAction(d.closeApplicationForSwitch);
        if (d.showSettings)
            d.showSettings(anchor, !onHover);
    });
}

void DrawerShortcutOpeners::showFinderDrawer(bool requestsPermission, bool onHover)
{
    const auto effective = [check = m_drawers.isFullDiskAccessEffective] { return check && check(); };
    if (!effective()) {
        request(DrawerShortcutKind::finder, onHover, [show = m_drawers.showFinderPermission] { callDrawerAction(show); });
        return;
    }
    request(DrawerShortcutKind::finder, onHover, [d = m_drawers, requestsPermission, effective] {
        const QPointF anchor = d.pointer ? d.pointer() : QPointF();
        if (requestsPermission) {
            if (d.requestFinder)
                d.requestFinder(anchor);
            return;
        }
        if (effective() && d.showFinder)
            d.showFinder(anchor);
    });
}

} // namespace quaymark
