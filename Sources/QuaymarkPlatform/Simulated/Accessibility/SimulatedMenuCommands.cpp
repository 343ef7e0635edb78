#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/System/FileManagerScripting.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"

namespace quaymark::platform {

namespace {
const QString kNewWindow = QStringLiteral("newWindow");
const QString kNewTab = QStringLiteral("newTab");
const QString kCloseTab = QStringLiteral("closeTab");

QString freeTabID(const SimulatedApplication& app)
{
    QSet<QString> taken;
    for (const auto& browserWindow : app.browserWindows) {
        for (const auto& tab : browserWindow.tabs)
            taken.insert(tab.id);
    }
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("new-tab-%1").arg(n);
        if (!taken.contains(id))
            return id;
    }
}
} // namespace

bool SimulatedDesktop::performMenuCommand(qint32 pid, const QString& command)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto* app = runningApplication(pid);
    if (!app)
        return false;
    // A browser's tab commands do what their key equivalents do.
    if ((command == kNewTab || command == kCloseTab) && app->browserKind != SimulatedBrowserKind::None) {
        const quint16 key = command == kNewTab ? VirtualKey::T : VirtualKey::W;
        const auto flags = static_cast<quint64>(KeyModifier::Command);
        return m_browserBehavior->handleKey(pid, KeyEvent{key, true, flags, {}});
    }
    if (command == QLatin1String("putBack") && app->info.bundleIdentifier == fileManagerBundleIdentifier)
        return performFileManagerPutBack();
    if (command != kNewWindow)
        return false;
    if (app->browserKind != SimulatedBrowserKind::None) {
        SimulatedBrowserWindow browserWindow;
        browserWindow.tabs = {SimulatedTab{freeTabID(*app), QStringLiteral("New Tab"), QString(), false}};
        return openBrowserWindow(pid, std::move(browserWindow), QRectF()).has_value();
    }
    SimulatedWindow window;
    window.ownerPid = pid;
    window.title = app->info.bundleIdentifier == QLatin1String("com.apple.finder") ? QStringLiteral("Recents")
                                                                                    : QStringLiteral("Untitled");
    return openWindow(std::move(window)).has_value();
}

} // namespace quaymark::platform
