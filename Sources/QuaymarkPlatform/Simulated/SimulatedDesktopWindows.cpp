#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace {
using quaymark::platform::ax::kTitleChanged;
using quaymark::platform::ax::kUIElementDestroyed;
using quaymark::platform::ax::kWindowCreated;
using quaymark::platform::ax::kWindowDeminiaturized;
using quaymark::platform::ax::kWindowMiniaturized;
using quaymark::platform::ax::kWindowMoved;
using quaymark::platform::ax::kWindowResized;
} // namespace

std::optional<quint32> SimulatedDesktop::openWindow(SimulatedWindow window, bool inFront)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (!runningApplication(window.ownerPid))
        return std::nullopt;
    if (window.number == 0)
        window.number = freeWindowNumber();
    else if (this->window(window.number))
        return std::nullopt;
    if (window.bounds.isEmpty())
        window.bounds = defaultWindowBounds();
    if (window.space == 0)
        window.space = spaceForNewWindow(window.bounds);
    const FocusSnapshot before = focusSnapshot();
    const quint32 number = window.number;
    if (inFront)
        m_state.windows.prepend(std::move(window));
    else
        m_state.windows.append(std::move(window));
    windowListChanged();
    postWindowServerEvent(WindowServerEventKind::windowCreated, number);
    postWindowNotification(number, kWindowCreated);
    announceFocusChanges(before);
    return number;
}

bool SimulatedDesktop::closeWindow(quint32 number)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto* existing = window(number);
    if (!existing)
        return false;
    const FocusSnapshot before = focusSnapshot();
    const auto element = m_accessibility->windowElement(number);
    if (auto* app = mutableRunning(existing->ownerPid))
        app->browserWindows.removeIf([&](const SimulatedBrowserWindow& w) { return w.window == number; });
    m_state.windows.removeIf([&](const SimulatedWindow& w) { return w.number == number; });
    windowListChanged();
    postWindowServerEvent(WindowServerEventKind::windowDestroyed, number);
    postAccessibility(element, kUIElementDestroyed);
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::moveWindow(quint32 number, const QRectF& bounds)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window || bounds.width() < 0 || bounds.height() < 0)
        return false;
    const QRectF old = window->bounds;
    window->bounds = QRectF(bounds.topLeft(), bounds.size().expandedTo(window->minimumSize));
    if (old == window->bounds)
        return true;
    windowListChanged();
    if (old.topLeft() != window->bounds.topLeft())
        postWindowNotification(number, kWindowMoved);
    if (old.size() != window->bounds.size())
        postWindowNotification(number, kWindowResized);
    return true;
}

bool SimulatedDesktop::retitleWindow(quint32 number, const QString& title)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (window->title == title)
        return true;
    window->title = title;
    windowListChanged();
    postWindowNotification(number, kTitleChanged);
    return true;
}

bool SimulatedDesktop::setWindowMinimized(quint32 number, bool minimized)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (window->isMinimized == minimized)
        return true;
    const FocusSnapshot before = focusSnapshot();
    window->isMinimized = minimized;
    windowListChanged();
    postWindowNotification(number, minimized ? kWindowMiniaturized : kWindowDeminiaturized);
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::raiseWindow(quint32 number, bool unminimizes)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto index = std::find_if(m_state.windows.cbegin(), m_state.windows.cend(),
                                    [&](const SimulatedWindow& w) { return w.number == number; })
        - m_state.windows.cbegin();
    if (index >= m_state.windows.size())
        return false;
    const FocusSnapshot before = focusSnapshot();
    if (unminimizes && m_state.windows[index].isMinimized)
        m_state.windows[index].isMinimized = false;
    if (index != 0) {
        m_state.windows.move(index, 0);
        windowListChanged();
    }
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::moveWindowToSpace(quint32 number, quint64 space)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* window = mutableWindow(number);
    if (!window)
        return false;
    if (space != 0) {
        const auto spaces = m_windowServer->spaces();
        if (std::none_of(spaces.cbegin(), spaces.cend(), [&](const Space& s) { return s.id == space; }))
            return false;
    }
    const FocusSnapshot before = focusSnapshot();
    const quint64 previousSpace = window->space;
    window->space = space;
    windowListChanged();
    if (previousSpace != space) {
        if (previousSpace != 0)
            postWindowServerEvent(WindowServerEventKind::windowRemovedFromSpace, number);
        if (space != 0)
            postWindowServerEvent(WindowServerEventKind::windowAddedToSpace, number);
    }
    announceFocusChanges(before);
    return true;
}

} // namespace quaymark::platform
