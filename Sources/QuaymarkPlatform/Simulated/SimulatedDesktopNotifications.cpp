#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace {
using quaymark::platform::ax::kApplicationActivated;
using quaymark::platform::ax::kApplicationDeactivated;
using quaymark::platform::ax::kFocusedWindowChanged;
using quaymark::platform::ax::kMainWindowChanged;
using quaymark::platform::ax::kTitleChanged;
using quaymark::platform::ax::kValueChanged;
} // namespace

SimulatedDesktop::FocusSnapshot SimulatedDesktop::focusSnapshot() const
{
    const auto guard = lock();
    FocusSnapshot snapshot;
    snapshot.frontmost = frontmostPid();
    for (const auto& window : m_state.windows) {
        if (isWindowOnScreen(window))
            snapshot.onScreen.append(window.number);
    }
    if (const auto* key = snapshot.frontmost ? focusedWindow(*snapshot.frontmost) : nullptr)
        snapshot.keyWindow = key->number;
    for (const auto& app : m_state.applications) {
        if (!app.isRunning)
            continue;
        const auto* focused = focusedWindow(app.info.pid);
        snapshot.focused.insert(app.info.pid, focused ? focused->number : 0);
    }
    return snapshot;
}

void SimulatedDesktop::announceFocusChanges(const FocusSnapshot& before)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    // The window server orders windows out before it orders others in (a destroyed window was
    // announced as such).
    QSet<quint32> onScreenNow;
    for (const auto& window : m_state.windows) {
        if (isWindowOnScreen(window))
            onScreenNow.insert(window.number);
    }
    const QSet<quint32> onScreenBefore(before.onScreen.cbegin(), before.onScreen.cend());
    for (const quint32 number : before.onScreen) {
        if (!onScreenNow.contains(number) && window(number))
            postWindowServerEvent(WindowServerEventKind::windowOrderedOut, number);
    }
    for (const auto& window : m_state.windows) {
        if (onScreenNow.contains(window.number) && !onScreenBefore.contains(window.number))
            postWindowServerEvent(WindowServerEventKind::windowOrderedIn, window.number);
    }
    const auto frontmost = frontmostPid();
    const auto* key = frontmost ? focusedWindow(*frontmost) : nullptr;
    if (key && key->number != before.keyWindow)
        postWindowServerEvent(WindowServerEventKind::windowFocused, key->number);
    if (frontmost != before.frontmost) {
        if (before.frontmost) {
            if (const auto* old = runningApplication(*before.frontmost)) {
                postAccessibility(m_accessibility->applicationElement(old->info.pid), kApplicationDeactivated);
                Q_EMIT m_workspace->applicationDeactivated(*m_workspace->application(old->info.pid));
            }
        }
        if (frontmost) {
            postAccessibility(m_accessibility->applicationElement(*frontmost), kApplicationActivated);
            Q_EMIT m_workspace->applicationActivated(*m_workspace->application(*frontmost));
        }
    }
    for (const auto& app : m_state.applications) {
        if (!app.isRunning)
            continue;
        const auto* focused = focusedWindow(app.info.pid);
        const quint32 now = focused ? focused->number : 0;
        if (now != 0 && before.focused.value(app.info.pid, 0) != now) {
            const auto element = m_accessibility->windowElement(now);
            postAccessibility(element, kMainWindowChanged);
            postAccessibility(element, kFocusedWindowChanged);
        }
    }
}

void SimulatedDesktop::windowListChanged()
{
    const ChangeNote changeNote(*this);
    Q_EMIT m_windowServer->windowListChanged();
}

void SimulatedDesktop::postWindowServerEvent(WindowServerEventKind kind, quint32 windowNumber)
{
    m_windowServer->post(WindowServerEvent{kind, windowNumber});
}

void SimulatedDesktop::postAccessibility(const AccessibilityElement& element, const QString& notification)
{
    m_accessibility->post(element, notification);
}

void SimulatedDesktop::postWindowNotification(quint32 number, const QString& notification)
{
    postAccessibility(m_accessibility->windowElement(number), notification);
}

// A browser window shows its active tab's title.
void SimulatedDesktop::browserWindowChanged(quint32 windowNumber, const QString& previousTitle)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* browserWindow = mutableBrowserWindow(windowNumber);
    auto* window = mutableWindow(windowNumber);
    if (!browserWindow || !window)
        return;
    browserWindow->activeTabIndex = std::clamp(browserWindow->activeTabIndex, 1, int(std::max<qsizetype>(1, browserWindow->tabs.size())));
    window->title = browserWindow->tabs.at(browserWindow->activeTabIndex - 1).title + browserWindow->titleSuffix;
    postAccessibility(m_accessibility->tabGroupElement(windowNumber), kValueChanged);
    if (window->title != previousTitle)
        postWindowNotification(windowNumber, kTitleChanged);
    windowListChanged();
}

} // namespace quaymark::platform
