#include "App/WindowLayout/WindowLayoutAssistSurfaceAdapter.hpp"

#include "Platform/Workspace/Displays.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"

#include <QGuiApplication>
#include <QScreen>

namespace quaymark {

WindowLayoutAssistSurfaceAdapter::WindowLayoutAssistSurfaceAdapter(WindowLayoutAssist& assist,
                                                                   std::shared_ptr<platform::Displays> displays)
    : m_assist(&assist), m_displays(std::move(displays))
{
}

WindowLayoutAssistMode WindowLayoutAssistSurfaceAdapter::mode() const
{
    if (!m_assist)
        return WindowLayoutAssistMode::hidden;
    switch (m_assist->mode()) {
    case WindowLayoutAssist::Mode::pill:
        return WindowLayoutAssistMode::pill;
    case WindowLayoutAssist::Mode::list:
        return WindowLayoutAssistMode::list;
    case WindowLayoutAssist::Mode::hidden:
        break;
    }
    return WindowLayoutAssistMode::hidden;
}

QPointF WindowLayoutAssistSurfaceAdapter::toPanelPoint(const QPointF& point) const
{
    const std::optional<platform::Display> primary = m_displays ? m_displays->primaryDisplay() : std::nullopt;
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QPointF origin = screen ? QPointF(screen->geometry().topLeft()) : QPointF();
    return platform::ScreenGeometry::toTopLeft(point, primary ? primary->frame : QRectF()) + origin;
}

void WindowLayoutAssistSurfaceAdapter::showPill(const QPointF& center, std::function<void()> onExpand)
{
    if (m_assist)
        m_assist->showPill(toPanelPoint(center), std::move(onExpand));
}

void WindowLayoutAssistSurfaceAdapter::showList(const QList<platform::RunningApplication>& running,
                                                const QList<LaunchpadAppInfo>& library, const ApplicationSearchAliases& aliases,
                                                const QPointF& center, std::function<void(const WindowLayoutFillChoice&)> onPick,
                                                std::function<void()> onClose)
{
    if (!m_assist)
        return;
    m_assist->showList(
        running, library, aliases, toPanelPoint(center),
        [onPick = std::move(onPick)](const WindowLayoutAssist::Item& item) {
            onPick(WindowLayoutFillChoice{item.running, item.appURL.value_or(QUrl())});
        },
        std::move(onClose));
}

void WindowLayoutAssistSurfaceAdapter::hide()
{
    if (m_assist)
        m_assist->hide();
}

bool WindowLayoutAssistSurfaceAdapter::pillContains(const QPointF& point) const
{
    return m_assist && m_assist->mode() == WindowLayoutAssist::Mode::pill && m_assist->pillContains(toPanelPoint(point));
}

bool WindowLayoutAssistSurfaceAdapter::contains(const QPointF& point) const
{
    return m_assist && m_assist->pillContains(toPanelPoint(point));
}

Duration WindowLayoutAssistSurfaceAdapter::deadline() const
{
    return m_assist ? m_assist->countdown().deadline() : Duration(0);
}

void WindowLayoutAssistSurfaceAdapter::setDeadline(Duration deadline)
{
    if (m_assist)
        m_assist->countdown().setDeadline(deadline);
}

} // namespace quaymark
