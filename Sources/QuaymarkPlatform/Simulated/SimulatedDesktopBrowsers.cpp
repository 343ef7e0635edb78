#include "Simulated/SimulatedDesktop.hpp"

#include "Platform/Accessibility/AccessibilityNames.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <algorithm>

namespace quaymark::platform {

namespace {
using quaymark::platform::ax::kCreated;
using quaymark::platform::ax::kTitleChanged;
using quaymark::platform::ax::kUIElementDestroyed;
} // namespace

std::optional<quint32> SimulatedDesktop::openBrowserWindow(qint32 pid, SimulatedBrowserWindow browserWindow, QRectF bounds)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto* app = mutableRunning(pid);
    if (!app || app->browserKind == SimulatedBrowserKind::None || browserWindow.tabs.isEmpty())
        return std::nullopt;
    if (browserWindow.id.isEmpty()) {
        qint64 highest = 0;
        for (const auto& existing : app->browserWindows)
            highest = std::max(highest, existing.id.toLongLong());
        browserWindow.id = QString::number(highest + 1);
    }
    browserWindow.activeTabIndex = std::clamp(browserWindow.activeTabIndex, 1, int(browserWindow.tabs.size()));
    SimulatedWindow window;
    window.ownerPid = pid;
    window.bounds = bounds;
    window.title = browserWindow.tabs.at(browserWindow.activeTabIndex - 1).title + browserWindow.titleSuffix;
    // Register the browser window first so that observers of the new window see its tabs.
    window.number = freeWindowNumber();
    browserWindow.window = window.number;
    app->browserWindows.append(browserWindow);
    return openWindow(window);
}

bool SimulatedDesktop::addTab(quint32 windowNumber, SimulatedTab tab, int position, bool select)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    SimulatedApplication* app = nullptr;
    auto* browserWindow = mutableBrowserWindow(windowNumber, &app);
    if (!browserWindow)
        return false;
    if (tab.id.isEmpty()) {
        qint64 highest = 0;
        for (const auto& w : app->browserWindows)
            for (const auto& t : w.tabs)
                highest = std::max(highest, t.id.toLongLong());
        tab.id = QString::number(highest + 1);
    } else if (findTab(app->info.pid, tab.id).first) {
        return false;
    }
    const QString previousTitle = window(windowNumber)->title;
    const int at = (position < 0 || position > browserWindow->tabs.size()) ? int(browserWindow->tabs.size()) : position;
    browserWindow->tabs.insert(at, tab);
    if (select)
        browserWindow->activeTabIndex = at + 1;
    else if (at < browserWindow->activeTabIndex)
        ++browserWindow->activeTabIndex;
    postAccessibility(m_accessibility->tabElement(app->info.pid, tab.id), kCreated);
    browserWindowChanged(windowNumber, previousTitle);
    return true;
}

bool SimulatedDesktop::closeTab(qint32 pid, const QString& tabId)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    const quint32 windowNumber = browserWindow->window;
    // The browser remembers the tab for reopening it.
    if (auto* app = mutableRunning(pid))
        app->closedTabs.append({windowNumber, index, browserWindow->tabs.at(index)});
    if (browserWindow->tabs.size() == 1)
        return closeWindow(windowNumber); // the last tab takes its window along
    const QString previousTitle = window(windowNumber)->title;
    const auto element = m_accessibility->tabElement(pid, tabId);
    browserWindow->tabs.removeAt(index);
    if (index + 1 < browserWindow->activeTabIndex)
        --browserWindow->activeTabIndex;
    postAccessibility(element, kUIElementDestroyed);
    browserWindowChanged(windowNumber, previousTitle);
    return true;
}

bool SimulatedDesktop::moveTab(qint32 pid, const QString& tabId, quint32 toWindowNumber, int position)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [source, index] = findTab(pid, tabId);
    SimulatedApplication* targetOwner = nullptr;
    auto* target = mutableBrowserWindow(toWindowNumber, &targetOwner);
    if (!source || !target || targetOwner->info.pid != pid)
        return false;
    const quint32 sourceNumber = source->window;
    const QString sourceTitle = window(sourceNumber)->title;
    const QString targetTitle = window(toWindowNumber)->title;
    const SimulatedTab tab = source->tabs.takeAt(index);
    if (source == target) {
        const int at = (position < 0 || position > target->tabs.size()) ? int(target->tabs.size()) : position;
        target->tabs.insert(at, tab);
        target->activeTabIndex = at + 1;
        browserWindowChanged(toWindowNumber, targetTitle);
        return true;
    }
    if (index + 1 < source->activeTabIndex)
        --source->activeTabIndex;
    const int at = (position < 0 || position > target->tabs.size()) ? int(target->tabs.size()) : position;
    target->tabs.insert(at, tab);
    target->activeTabIndex = at + 1; // a tab dropped into a window becomes its active one
    const bool sourceEmpty = source->tabs.isEmpty();
    browserWindowChanged(toWindowNumber, targetTitle);
    if (sourceEmpty)
        closeWindow(sourceNumber);
    else
        browserWindowChanged(sourceNumber, sourceTitle);
    return true;
}

bool SimulatedDesktop::selectTab(qint32 pid, const QString& tabId)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    if (browserWindow->activeTabIndex == index + 1)
        return true;
    const QString previousTitle = window(browserWindow->window)->title;
    browserWindow->activeTabIndex = index + 1;
    browserWindowChanged(browserWindow->window, previousTitle);
    return true;
}

bool SimulatedDesktop::updateTab(qint32 pid, const QString& tabId, const QString& title, const QString& url)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    const QString previousTitle = window(browserWindow->window)->title;
    browserWindow->tabs[index].title = title;
    browserWindow->tabs[index].url = url;
    postAccessibility(m_accessibility->tabElement(pid, tabId), kTitleChanged);
    browserWindowChanged(browserWindow->window, previousTitle);
    return true;
}

bool SimulatedDesktop::setTabMedia(qint32 pid, const QString& tabId, std::optional<SimulatedTabMedia> media)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    browserWindow->tabs[index].media = std::move(media);
    return true;
}

bool SimulatedDesktop::setTabLoading(qint32 pid, const QString& tabId, bool loading)
{
    const ChangeNote changeNote(*this);
    const auto guard = lock();
    auto [browserWindow, index] = findTab(pid, tabId);
    if (!browserWindow)
        return false;
    browserWindow->tabs[index].isLoading = loading;
    return true;
}

} // namespace quaymark::platform
