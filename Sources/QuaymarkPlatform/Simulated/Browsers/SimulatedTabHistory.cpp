#include "Simulated/SimulatedDesktop.hpp"

namespace quaymark::platform {

bool SimulatedDesktop::navigateTab(qint32 pid, const QString& tabId, const QString& title, const QString& url)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    SimulatedTab& tab = browserWindow->tabs[index];
    tab.backPages.append({tab.title, tab.url});
    tab.forwardPages.clear();
    return updateTab(pid, tabId, title, url);
}

bool SimulatedDesktop::goBackInTab(qint32 pid, const QString& tabId)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow || browserWindow->tabs.at(index).backPages.isEmpty())
        return false;
    SimulatedTab& tab = browserWindow->tabs[index];
    const SimulatedPage previous = tab.backPages.takeLast();
    tab.forwardPages.prepend({tab.title, tab.url});
    return updateTab(pid, tabId, previous.title, previous.url);
}

bool SimulatedDesktop::goForwardInTab(qint32 pid, const QString& tabId)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow || browserWindow->tabs.at(index).forwardPages.isEmpty())
        return false;
    SimulatedTab& tab = browserWindow->tabs[index];
    const SimulatedPage next = tab.forwardPages.takeFirst();
    tab.backPages.append({tab.title, tab.url});
    return updateTab(pid, tabId, next.title, next.url);
}

bool SimulatedDesktop::reopenClosedTab(qint32 pid)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app || app->closedTabs.isEmpty())
        return false;
    SimulatedClosedTab closed = app->closedTabs.takeLast();
    // A reopened tab is a new tab to the browser: it gets an id of its own.
    closed.tab.id.clear();
    if (browserWindowFor(closed.window))
        return addTab(closed.window, closed.tab, closed.position, true);
    SimulatedBrowserWindow window;
    window.tabs = {closed.tab};
    window.tabs.first().id = QStringLiteral("reopened-%1").arg(app->closedTabs.size() + 1);
    return openBrowserWindow(pid, std::move(window), QRectF()).has_value();
}

} // namespace quaymark::platform
