#include "Services/Apps/WindowFrameEngine.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Platform/Workspace/WindowServer.hpp"

namespace quaymark {

using platform::AccessibilityElement;

namespace {

const QString kPosition = QStringLiteral("AXPosition");
const QString kSize = QStringLiteral("AXSize");
const QString kMinimized = QStringLiteral("AXMinimized");
const QString kEnhancedUserInterface = QStringLiteral("AXEnhancedUserInterface");

} // namespace

WindowFrameEngine::WindowFrameEngine(std::shared_ptr<platform::Accessibility> accessibility,
                                     std::shared_ptr<platform::WindowServer> windowServer)
    : m_accessibility(std::move(accessibility)), m_windowServer(std::move(windowServer))
{
}

SerialQueue& WindowFrameEngine::queue()
{
    static SerialQueue queue(QStringLiteral("com.quaymark.window-layout"));
    return queue;
}

std::optional<QRectF> WindowFrameEngine::frame(const AccessibilityElement& window) const
{
    if (!m_accessibility)
        return std::nullopt;
    if (m_windowServer) {
        if (const auto number = m_accessibility->windowNumber(window); number && number->has_value())
            if (const auto listed = m_windowServer->window(**number))
                return listed->bounds;
    }
    const auto position = m_accessibility->copyAttribute(window, kPosition);
    const auto size = m_accessibility->copyAttribute(window, kSize);
    if (!position || !size)
        return std::nullopt;
    const auto point = position->toPoint();
    const auto extent = size->toSize();
    if (!point || !extent)
        return std::nullopt;
    return QRectF(*point, *extent);
}

bool WindowFrameEngine::move(const Target& target, const QRectF& appKitFrame, const QRectF& primaryFrame,
                             bool resizes) const
{
    if (!m_accessibility)
        return false;
    platform::Accessibility& ax = *m_accessibility;
    if (const auto minimized = ax.copyAttribute(target.window, kMinimized); minimized && minimized->toBool().value_or(false))
        (void)ax.setAttribute(target.window, kMinimized, false);
    const auto enhanced = ax.copyAttribute(target.appElement, kEnhancedUserInterface);
    const bool restoresEnhanced = enhanced && enhanced->toBool().value_or(false);
    if (restoresEnhanced)
        (void)ax.setAttribute(target.appElement, kEnhancedUserInterface, false);

    const QRectF topLeft = platform::ScreenGeometry::toTopLeft(appKitFrame, primaryFrame);
    if (resizes)
        (void)ax.setAttribute(target.window, kSize, topLeft.size());
    const auto placed = ax.setAttribute(target.window, kPosition, topLeft.topLeft());
    if (resizes)
        (void)ax.setAttribute(target.window, kSize, topLeft.size());

    if (restoresEnhanced)
        (void)ax.setAttribute(target.appElement, kEnhancedUserInterface, true);
    if (!placed)
        QuaymarkDiagnostics::error(QStringLiteral("Window layout move failed pid=%1 AX=%2")
                                       .arg(target.pid)
                                       .arg(platform::toString(placed.error())));
    return placed.has_value();
}

QList<qint32> WindowFrameEngine::recentAppPIDs(const QSet<qint32>& excluding, int limit) const
{
    QList<qint32> pids;
    if (!m_windowServer || limit <= 0)
        return pids;
    const auto list = m_windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                 | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return pids;
    for (const auto& window : *list) {
        if (window.layer != 0 || excluding.contains(window.ownerPid) || pids.contains(window.ownerPid))
            continue;
        pids.append(window.ownerPid);
        if (pids.size() >= limit)
            break;
    }
    return pids;
}

} // namespace quaymark
