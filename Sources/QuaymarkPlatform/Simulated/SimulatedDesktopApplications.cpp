#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

namespace quaymark::platform {

namespace {
using quaymark::platform::ax::kApplicationHidden;
using quaymark::platform::ax::kApplicationShown;
} // namespace

void SimulatedDesktop::installApplication(SimulatedApplication application)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    if (application.isRunning && application.info.pid <= 0)
        application.info.pid = freePid();
    const bool running = application.isRunning;
    const qint32 pid = application.info.pid;
    m_state.applications.append(std::move(application));
    if (running)
        Q_EMIT m_workspace->applicationLaunched(*m_workspace->application(pid));
}

bool SimulatedDesktop::setMenuBar(qint32 pid, QList<SimulatedMenuItem> menuBar)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    app->menuBar = std::move(menuBar);
    return true;
}

std::optional<qint32> SimulatedDesktop::launch(const QString& bundleIdentifier, bool activates, bool withWindow)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    const auto* installed = installedApplication(bundleIdentifier);
    if (!installed)
        return std::nullopt;
    if (installed->isRunning) {
        if (activates)
            activate(installed->info.pid);
        return installed->info.pid;
    }
    // A launched application joins the end of the workspace's list.
    const auto index = installed - m_state.applications.constData();
    SimulatedApplication app = m_state.applications.takeAt(index);
    app.isRunning = true;
    app.info.pid = freePid();
    app.info.launchDate = m_clock.now();
    app.info.isActive = false;
    app.info.isHidden = false;
    app.browserWindows.clear();
    const qint32 pid = app.info.pid;
    m_state.applications.append(std::move(app));
    Q_EMIT m_workspace->applicationLaunched(*m_workspace->application(pid));
    if (withWindow && m_state.applications.last().info.activationPolicy == ActivationPolicy::Regular) {
        SimulatedWindow window;
        window.ownerPid = pid;
        window.title = m_state.applications.last().info.name;
        openWindow(window);
    }
    if (activates)
        activate(pid);
    return pid;
}

bool SimulatedDesktop::quit(qint32 pid, bool force)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app || (!force && (app->refusesToQuit || defersQuit(*app))))
        return false;
    m_pendingQuits.remove(pid);
    const FocusSnapshot before = focusSnapshot();
    const bool wasFrontmost = app->info.isActive;
    RunningApplication ended = *m_workspace->application(pid);
    app->isRunning = false;
    app->info.isActive = false;
    app->info.isHidden = false;
    app->browserWindows.clear();
    QList<quint32> closed;
    m_state.windows.removeIf([&](const SimulatedWindow& window) {
        if (window.ownerPid != pid)
            return false;
        closed.append(window.number);
        return true;
    });
    app->info.pid = 0;
    ended.isActive = false;
    if (!closed.isEmpty())
        windowListChanged();
    for (const quint32 number : std::as_const(closed))
        postWindowServerEvent(WindowServerEventKind::windowDestroyed, number);
    Q_EMIT m_workspace->applicationTerminated(ended);
    if (wasFrontmost) {
        // The owner of the front-most remaining window comes forward.
        for (const auto& window : m_state.windows) {
            if (isWindowOnScreen(window) && window.layer == 0) {
                mutableRunning(window.ownerPid)->info.isActive = true;
                break;
            }
        }
    }
    FocusSnapshot withoutEnded = before;
    if (withoutEnded.frontmost == pid)
        withoutEnded.frontmost.reset(); // an ended application is not deactivated
    announceFocusChanges(withoutEnded);
    return true;
}

bool SimulatedDesktop::activate(qint32 pid, ActivationOption options)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    const FocusSnapshot before = focusSnapshot();
    if (app->info.isHidden) {
        app->info.isHidden = false;
        postAccessibility(m_accessibility->applicationElement(pid), kApplicationShown);
        Q_EMIT m_workspace->applicationUnhidden(*m_workspace->application(pid));
    }
    QList<SimulatedWindow> front;
    QList<SimulatedWindow> rest;
    bool movedOne = false;
    for (const auto& window : std::as_const(m_state.windows)) {
        const bool bringForward = window.ownerPid == pid
            && (options == ActivationOption::AllWindows || (!movedOne && focusedWindow(pid) == &window));
        if (bringForward) {
            front.append(window);
            movedOne = true;
        } else {
            rest.append(window);
        }
    }
    const bool orderChanged = !front.isEmpty() && m_state.windows.first().number != front.first().number;
    m_state.windows = front + rest;
    for (auto& other : m_state.applications)
        other.info.isActive = other.isRunning && other.info.pid == pid;
    if (orderChanged)
        windowListChanged();
    announceFocusChanges(before);
    return true;
}

bool SimulatedDesktop::setHidden(qint32 pid, bool hidden)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app)
        return false;
    if (app->info.isHidden == hidden)
        return true;
    const FocusSnapshot before = focusSnapshot();
    app->info.isHidden = hidden;
    if (hidden && app->info.isActive) {
        app->info.isActive = false;
        for (const auto& window : m_state.windows) {
            if (window.ownerPid != pid && isWindowOnScreen(window) && window.layer == 0) {
                mutableRunning(window.ownerPid)->info.isActive = true;
                break;
            }
        }
    }
    windowListChanged();
    postAccessibility(m_accessibility->applicationElement(pid), hidden ? kApplicationHidden : kApplicationShown);
    const RunningApplication info = *m_workspace->application(pid);
    if (hidden)
        Q_EMIT m_workspace->applicationHidden(info);
    else
        Q_EMIT m_workspace->applicationUnhidden(info);
    announceFocusChanges(before);
    return true;
}

} // namespace quaymark::platform
