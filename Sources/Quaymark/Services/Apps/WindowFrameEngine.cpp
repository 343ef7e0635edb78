#include "Services/Apps/WindowFrameEngine.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/Workspace/ScreenGeometry.hpp"
#include "Platform/Workspace/WindowServer.hpp"
#include "Services/Accessibility/AccessibilityWindowIDResolver.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <cmath>

namespace quaymark {

using platform::AccessibilityElement;

namespace {

const QString kFrameEnginePosition = QStringLiteral("AXPosition");
const QString kFrameEngineSize = QStringLiteral("AXSize");
const QString kFrameEngineMinimized = QStringLiteral("AXMinimized");
const QString kFrameEngineEnhancedUserInterface = QStringLiteral("AXEnhancedUserInterface");
const QString kFrameEngineFocusedWindow = QStringLiteral("AXFocusedWindow");
const QString kFrameEngineMainWindow = QStringLiteral("AXMainWindow");
const QString kFrameEngineWindows = QStringLiteral("AXWindows");
const QString kFrameEngineRole = QStringLiteral("AXRole");
const QString kFrameEngineSubrole = QStringLiteral("AXSubrole");
const QString kFrameEngineFullScreen = QStringLiteral("AXFullScreen");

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

bool WindowFrameEngine::isStandardWindow(const AccessibilityElement& window) const
{
    const auto role = m_accessibility->copyAttribute(window, kFrameEngineRole);
    const auto subrole = m_accessibility->copyAttribute(window, kFrameEngineSubrole);
    if (!role || !subrole)
        return false;
    return role->toString() == std::optional<QString>(QStringLiteral("AXWindow"))
        && subrole->toString() == std::optional<QString>(QStringLiteral("AXStandardWindow"));
}

bool WindowFrameEngine::isFullScreen(const AccessibilityElement& window) const
{
    const auto value = m_accessibility->copyAttribute(window, kFrameEngineFullScreen);
    return value && value->toBool().value_or(false);
}

std::optional<WindowFrameEngine::Target> WindowFrameEngine::target(qint32 pid) const
{
    if (!m_accessibility || !m_accessibility->isProcessTrusted())
        return std::nullopt;
    platform::Accessibility& ax = *m_accessibility;
    const AccessibilityElement app = ax.applicationElement(pid);
    (void)ax.setMessagingTimeout(app, kMessagingTimeout);
    QList<AccessibilityElement> candidates;
    for (const QString& attribute : {kFrameEngineFocusedWindow, kFrameEngineMainWindow})
        if (const auto value = ax.copyAttribute(app, attribute))
            if (const auto element = value->toElement())
                candidates.append(*element);
    if (const auto windows = ax.copyAttribute(app, kFrameEngineWindows))
        if (const auto list = windows->toElements())
            candidates.append(*list);
    for (const AccessibilityElement& window : candidates) {
        (void)ax.setMessagingTimeout(window, kMessagingTimeout);
        if (!isStandardWindow(window))
            continue;
        if (isFullScreen(window))
            return std::nullopt;
        return Target{pid, app, window, accessibilityFrame(window), AccessibilityWindowIDResolver::id(ax, window)};
    }
    return std::nullopt;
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
    return accessibilityFrame(window);
}

std::optional<QRectF> WindowFrameEngine::accessibilityFrame(const AccessibilityElement& window) const
{
    if (!m_accessibility)
        return std::nullopt;
    const auto position = m_accessibility->copyAttribute(window, kFrameEnginePosition);
    const auto size = m_accessibility->copyAttribute(window, kFrameEngineSize);
    if (!position || !size)
        return std::nullopt;
    const auto point = position->toPoint();
    const auto extent = size->toSize();
    if (!point || !extent)
        return std::nullopt;
    return QRectF(*point, *extent);
}

WindowFrameEngine::Placement WindowFrameEngine::move(const Target& target, const QRectF& appKitFrame, const QRectF& primaryFrame,
                                                    bool resizes, const std::optional<QRectF>& within) const
{
    if (!m_accessibility)
        return {};
    platform::Accessibility& ax = *m_accessibility;
    if (const auto minimized = ax.copyAttribute(target.window, kFrameEngineMinimized);
        minimized && minimized->toBool().value_or(false))
        (void)ax.setAttribute(target.window, kFrameEngineMinimized, false);
    const auto enhanced = ax.copyAttribute(target.appElement, kFrameEngineEnhancedUserInterface);
    const bool restoresEnhanced = enhanced && enhanced->toBool().value_or(false);
    if (restoresEnhanced)
        (void)ax.setAttribute(target.appElement, kFrameEngineEnhancedUserInterface, false);

    const QRectF topLeft = platform::ScreenGeometry::toTopLeft(appKitFrame, primaryFrame);
    if (resizes)
        (void)ax.setAttribute(target.window, kFrameEngineSize, topLeft.size());
    const auto placed = ax.setAttribute(target.window, kFrameEnginePosition, topLeft.topLeft());
    Placement placement;
    placement.placed = placed.has_value();
    if (resizes) {
        (void)ax.setAttribute(target.window, kFrameEngineSize, topLeft.size());
        // Asked of the window itself, after it answered: a window list may not have seen the move yet.
        const auto actual = accessibilityFrame(target.window);
        if (actual)
            placement.takenSize = actual->size();
        if (actual && within
            && (std::abs(actual->width() - appKitFrame.width()) > kSizeTolerance
                || std::abs(actual->height() - appKitFrame.height()) > kSizeTolerance)) {
            const QRectF bounds = within->normalized();
            const double w = std::min(bounds.width(), actual->width());
            const double h = std::min(bounds.height(), actual->height());
            const double x = std::round(std::min(bounds.right() - w, std::max(bounds.left(), appKitFrame.center().x() - w / 2)));
            const double y = std::round(std::min(bounds.bottom() - h, std::max(bounds.top(), appKitFrame.center().y() - h / 2)));
            const QPointF corner = platform::ScreenGeometry::toTopLeft(QRectF(x, y, w, h), primaryFrame).topLeft();
            (void)ax.setAttribute(target.window, kFrameEnginePosition, corner);
        }
    }

    if (!placed)
        QuaymarkDiagnostics::error(QStringLiteral("Window layout move failed pid=%1 AX=%2")
                                       .arg(target.pid)
                                       .arg(platform::toString(placed.error())));
    if (restoresEnhanced)
        (void)ax.setAttribute(target.appElement, kFrameEngineEnhancedUserInterface, true);
    return placement;
}

void WindowFrameEngine::whenWindowAppears(qint32 pid, int attempts, Scheduler& scheduler, QObject* context,
                                          std::function<void(const Target&)> body) const
{
    const WindowFrameEngine engine = *this;
    Scheduler* delays = &scheduler;
    QPointer<QObject> owner(context);
    queue().async([engine, pid, attempts, delays, owner, body = std::move(body)]() mutable {
        if (const auto found = engine.target(pid)) {
            body(*found);
            return;
        }
        if (attempts < 1)
            return;
        // The owner is looked at on its own thread only.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [engine, pid, attempts, delays, owner, body = std::move(body)]() mutable {
                if (!owner)
                    return;
                delays->after(kAppearanceRetryInterval, owner.data(), [engine, pid, attempts, delays, owner, body]() {
                    if (owner)
                        engine.whenWindowAppears(pid, attempts - 1, *delays, owner.data(), body);
                });
            },
            Qt::QueuedConnection);
    });
}

QList<qint32> WindowFrameEngine::recentAppPIDs(const QSet<qint32>& excluding, int limit) const
{
    QList<qint32> pids;
    if (!m_windowServer)
        return pids;
    const auto list = m_windowServer->windowList(platform::WindowListOption::OnScreenOnly
                                                 | platform::WindowListOption::ExcludeDesktopElements);
    if (!list)
        return pids;
    for (const auto& window : *list) {
        if (window.layer != 0 || excluding.contains(window.ownerPid) || pids.contains(window.ownerPid))
            continue;
        pids.append(window.ownerPid);
        if (limit > 0 && pids.size() >= limit)
            break;
    }
    return pids;
}

} // namespace quaymark
