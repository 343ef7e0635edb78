// The simulated answers of Dia to the scripts the program sends it: its windows and tabs by
// Dia's own ids, answered in the text the real scripts print.

#include "Simulated/Browsers/SimulatedBrowserBehavior.hpp"
#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>

namespace quaymark::platform {

namespace {

using SimulatedChromiumScriptSupport::printed;
using SimulatedChromiumScriptSupport::windowsFrontToBack;

const QString simDiaOK = QStringLiteral("ok");
const QString simDiaFailed = QStringLiteral("failed");

const SimulatedApplication* simDiaRunning(const SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = desktop.installedApplication(request.targetBundleIdentifier);
    return app && app->isRunning && app->browserKind != SimulatedBrowserKind::None ? app : nullptr;
}

QString simDiaParameter(const ScriptRequest& request, const char* name)
{
    return request.parameters.value(QLatin1String(name)).toString();
}

// The windows whose id is the request's windowID, front to back.
QList<const SimulatedBrowserWindow*> simDiaWindowsWithID(const SimulatedDesktop& desktop, const SimulatedApplication& app,
                                                         const QString& windowID)
{
    QList<const SimulatedBrowserWindow*> found;
    for (const auto* browserWindow : windowsFrontToBack(desktop, app))
        if (browserWindow->id == windowID)
            found.append(browserWindow);
    return found;
}

// The window scripts' target by title: the one window of that name, else the only window.
const SimulatedBrowserWindow* simDiaWindowByTitle(const SimulatedDesktop& desktop, const SimulatedApplication& app,
                                                  const QString& title)
{
    const auto windows = windowsFrontToBack(desktop, app);
    QList<const SimulatedBrowserWindow*> named;
    for (const auto* browserWindow : windows)
        if (desktop.window(browserWindow->window)->title == title)
            named.append(browserWindow);
    if (named.size() == 1)
        return named.front();
    return windows.size() == 1 ? windows.front() : nullptr;
}

const SimulatedTab* simDiaTab(const SimulatedBrowserWindow& browserWindow, const QString& tabID)
{
    for (const auto& tab : browserWindow.tabs)
        if (tab.id == tabID)
            return &tab;
    return nullptr;
}

const SimulatedTab* simDiaActiveTab(const SimulatedBrowserWindow& browserWindow)
{
    const int active = browserWindow.activeTabIndex;
    return active >= 1 && active <= browserWindow.tabs.size() ? &browserWindow.tabs.at(active - 1) : nullptr;
}

// focus() on a tab: it becomes its window's active tab and its window comes to the front.
void simDiaFocus(SimulatedDesktop& desktop, qint32 pid, quint32 windowNumber, const QString& tabID)
{
    desktop.selectTab(pid, tabID);
    desktop.raiseWindow(windowNumber, true);
}

// One value as JSON.stringify writes it.
QString simDiaJSON(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// The listing's objects keep their keys in the order the script writes them.
QString simDiaObject(std::initializer_list<std::pair<const char*, QString>> members)
{
    QStringList parts;
    for (const auto& [key, text] : members)
        parts << simDiaJSON(QString::fromLatin1(key)) + QLatin1Char(':') + text;
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

ScriptResult simDiaWindowsAndTabs(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QStringList windows;
    if (const auto* app = simDiaRunning(desktop, request)) {
        for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
            const auto* active = simDiaActiveTab(*browserWindow);
            QStringList tabs;
            for (int i = 0; i < browserWindow->tabs.size(); ++i) {
                const auto& tab = browserWindow->tabs[i];
                tabs << simDiaObject({{"id", simDiaJSON(tab.id)},
                                      {"title", simDiaJSON(tab.title)},
                                      {"url", simDiaJSON(tab.url)},
                                      {"index", simDiaJSON(i + 1)},
                                      {"selected", simDiaJSON(active && active->id == tab.id)},
                                      {"loading", simDiaJSON(tab.isLoading)}});
            }
            windows << simDiaObject({{"id", simDiaJSON(browserWindow->id)},
                                     {"name", simDiaJSON(desktop.window(browserWindow->window)->title)},
                                     {"tabs", QLatin1Char('[') + tabs.join(QLatin1Char(',')) + QLatin1Char(']')}});
        }
    }
    return printed(QLatin1Char('[') + windows.join(QLatin1Char(',')) + QLatin1Char(']'));
}

ScriptResult simDiaFocusTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const qint32 pid = app->info.pid;
    const QString tabID = simDiaParameter(request, "tabID");
    for (const auto* browserWindow : simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"))) {
        if (simDiaTab(*browserWindow, tabID)) {
            simDiaFocus(desktop, pid, browserWindow->window, tabID);
            return printed(simDiaOK);
        }
    }
    return printed(simDiaFailed);
}

ScriptResult simDiaCloseTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const qint32 pid = app->info.pid;
    const QString tabID = simDiaParameter(request, "tabID");
    for (const auto* browserWindow : simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"))) {
        if (simDiaTab(*browserWindow, tabID)) {
            desktop.closeTab(pid, tabID);
            return printed(simDiaOK);
        }
    }
    return printed(simDiaFailed);
}

ScriptResult simDiaTabPresence(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    if (const auto* app = simDiaRunning(desktop, request)) {
        const QString tabID = simDiaParameter(request, "tabID");
        for (const auto* browserWindow : simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID")))
            if (simDiaTab(*browserWindow, tabID))
                return printed(QStringLiteral("present"));
    }
    return printed(QStringLiteral("absent"));
}

ScriptResult simDiaReadURL(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QString address;
    if (const auto* app = simDiaRunning(desktop, request)) {
        const QString tabID = simDiaParameter(request, "tabID");
        for (const auto* browserWindow : simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID")))
            if (const auto* tab = simDiaTab(*browserWindow, tabID))
                address = tab->url;
    }
    return printed(address);
}

ScriptResult simDiaActiveTabID(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QString active;
    if (const auto* app = simDiaRunning(desktop, request)) {
        for (const auto* browserWindow : simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"))) {
            const auto* tab = simDiaActiveTab(*browserWindow);
            active = tab ? tab->id : QString();
        }
    }
    return printed(active);
}

ScriptResult simDiaFocusWindowTarget(SimulatedDesktop& desktop, const SimulatedApplication& app,
                                     const SimulatedBrowserWindow* target)
{
    if (!target)
        return printed(simDiaFailed);
    const qint32 pid = app.info.pid;
    const quint32 number = target->window;
    if (const auto* tab = simDiaActiveTab(*target)) {
        const QString tabID = tab->id;
        simDiaFocus(desktop, pid, number, tabID);
    }
    return printed(simDiaOK);
}

ScriptResult simDiaFocusWindow(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const auto windows = simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"));
    return simDiaFocusWindowTarget(desktop, *app, windows.isEmpty() ? nullptr : windows.front());
}

ScriptResult simDiaFocusWindowByTitle(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    return simDiaFocusWindowTarget(desktop, *app, simDiaWindowByTitle(desktop, *app, simDiaParameter(request, "title")));
}

ScriptResult simDiaCloseWindowTarget(SimulatedDesktop& desktop, const SimulatedBrowserWindow* target)
{
    if (!target)
        return printed(simDiaFailed);
    desktop.closeWindow(target->window);
    return printed(simDiaOK);
}

ScriptResult simDiaCloseWindow(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const auto windows = simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"));
    return simDiaCloseWindowTarget(desktop, windows.isEmpty() ? nullptr : windows.front());
}

ScriptResult simDiaCloseWindowByTitle(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    return simDiaCloseWindowTarget(desktop, simDiaWindowByTitle(desktop, *app, simDiaParameter(request, "title")));
}

SimulatedTab simDiaBlankTab()
{
    SimulatedTab tab;
    tab.title = SimulatedBrowserBehavior::newTabTitle;
    tab.url = SimulatedBrowserBehavior::newTabURL;
    return tab;
}

ScriptResult simDiaAddTab(SimulatedDesktop& desktop, const SimulatedBrowserWindow* target, SimulatedTab tab, int position)
{
    if (!target)
        return printed(simDiaFailed);
    return printed(desktop.addTab(target->window, std::move(tab), position, true) ? simDiaOK : simDiaFailed);
}

ScriptResult simDiaNewTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const auto windows = simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"));
    return simDiaAddTab(desktop, windows.isEmpty() ? nullptr : windows.front(), simDiaBlankTab(), -1);
}

ScriptResult simDiaNewTabByTitle(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    return simDiaAddTab(desktop, simDiaWindowByTitle(desktop, *app, simDiaParameter(request, "title")), simDiaBlankTab(), -1);
}

ScriptResult simDiaNewTabAfter(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const auto windows = simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"));
    if (windows.isEmpty())
        return printed(simDiaFailed);
    const auto* browserWindow = windows.front();
    const QString tabID = simDiaParameter(request, "tabID");
    for (int i = 0; i < browserWindow->tabs.size(); ++i)
        if (browserWindow->tabs[i].id == tabID)
            return simDiaAddTab(desktop, browserWindow, simDiaBlankTab(), i + 1);
    return printed(simDiaFailed);
}

ScriptResult simDiaDuplicateTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simDiaRunning(desktop, request);
    if (!app)
        return printed(simDiaFailed);
    const auto windows = simDiaWindowsWithID(desktop, *app, simDiaParameter(request, "windowID"));
    if (windows.isEmpty())
        return printed(simDiaFailed);
    const auto* tab = simDiaTab(*windows.front(), simDiaParameter(request, "tabID"));
    if (!tab || tab->url.isEmpty())
        return printed(simDiaFailed);
    SimulatedTab copy;
    copy.title = tab->title;
    copy.url = tab->url;
    return simDiaAddTab(desktop, windows.front(), copy, -1);
}

} // namespace

void registerDiaScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::diaWindowsAndTabs, &simDiaWindowsAndTabs);
    runner.markReadOnly(ScriptOperation::diaWindowsAndTabs);
    runner.registerOperation(ScriptOperation::diaFocusTab, &simDiaFocusTab);
    runner.registerOperation(ScriptOperation::diaCloseTab, &simDiaCloseTab);
    runner.registerOperation(ScriptOperation::diaTabPresence, &simDiaTabPresence);
    runner.registerOperation(ScriptOperation::diaReadURL, &simDiaReadURL);
    runner.registerOperation(ScriptOperation::diaActiveTabID, &simDiaActiveTabID);
    runner.registerOperation(ScriptOperation::diaFocusWindow, &simDiaFocusWindow);
    runner.registerOperation(ScriptOperation::diaFocusWindowByTitle, &simDiaFocusWindowByTitle);
    runner.registerOperation(ScriptOperation::diaCloseWindow, &simDiaCloseWindow);
    runner.registerOperation(ScriptOperation::diaCloseWindowByTitle, &simDiaCloseWindowByTitle);
    runner.registerOperation(ScriptOperation::diaNewTab, &simDiaNewTab);
    runner.registerOperation(ScriptOperation::diaNewTabByTitle, &simDiaNewTabByTitle);
    runner.registerOperation(ScriptOperation::diaNewTabAfter, &simDiaNewTabAfter);
    runner.registerOperation(ScriptOperation::diaDuplicateTab, &simDiaDuplicateTab);
}

} // namespace quaymark::platform
