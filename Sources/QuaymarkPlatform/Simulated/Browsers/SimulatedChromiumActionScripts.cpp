// The simulated answers of Chromium-family browsers to the tab and window action scripts: stable
// tab activation, closing windows and tabs, address searches, reloads, one window's record and
// the batches over several tabs of a window.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>

namespace quaymark::platform {

namespace simulated_chromium_action_scripts {

using namespace SimulatedChromiumScriptSupport;

// Titles in a window record are clipped to this many UTF-16 code units.
constexpr int recordTitleLimit = 300;
// The interpreter's "Can't get object." when a script names a window that is not there.
constexpr int objectNotFound = -1728;

QString parameter(const ScriptRequest& request, const char* name)
{
    return request.parameters.value(QLatin1String(name)).toString();
}

QString joinedAnswer(const QStringList& ids)
{
    return ids.join(QLatin1Char('|'));
}

// The browser's windows with that id text, front to back.
QList<const SimulatedBrowserWindow*> windowsWithID(const SimulatedDesktop& desktop, const SimulatedApplication& app,
                                                   const QString& windowID)
{
    QList<const SimulatedBrowserWindow*> matches;
    for (const auto* browserWindow : windowsFrontToBack(desktop, app))
        if (browserWindow->id == windowID)
            matches.append(browserWindow);
    return matches;
}

// The window only when exactly one has the id, as the scripts' window lookup accepts it.
const SimulatedBrowserWindow* onlyWindowWithID(const SimulatedDesktop& desktop, const SimulatedApplication& app,
                                               const QString& windowID)
{
    const auto matches = windowsWithID(desktop, app, windowID);
    return matches.size() == 1 ? matches.first() : nullptr;
}

// 1-based position of the first tab with the id, 0 when none has it.
int positionOfTab(const SimulatedBrowserWindow& browserWindow, const QString& tabID)
{
    for (int i = 0; i < browserWindow.tabs.size(); ++i)
        if (browserWindow.tabs[i].id == tabID)
            return i + 1;
    return 0;
}

// The address normaliser of the search scripts: scheme and authority lower-cased, the default
// port of http and https dropped, an empty path made "/"; other text stays as it is.
QString normalizedAddress(const QString& value)
{
    static const QRegularExpression form(QStringLiteral(R"(^([A-Za-z][A-Za-z0-9+.-]*)://([^/?#]*)([^?#]*)(\?[^#]*)?(#.*)?\z)"));
    const auto parts = form.match(value);
    if (!parts.hasMatch())
        return value;
    const QString scheme = parts.captured(1).toLower();
    QString authority = parts.captured(2).toLower();
    if (scheme == QLatin1String("http") && authority.endsWith(QLatin1String(":80")))
        authority.chop(3);
    if (scheme == QLatin1String("https") && authority.endsWith(QLatin1String(":443")))
        authority.chop(4);
    const QString path = parts.captured(3).isEmpty() ? QStringLiteral("/") : parts.captured(3);
    return scheme + QStringLiteral("://") + authority + path + parts.captured(4) + parts.captured(5);
}

// "index = 1" and "activate": the window comes to the front and the browser forward.
void bringToFront(SimulatedDesktop& desktop, qint32 pid, quint32 windowNumber, bool unminimizes)
{
    desktop.raiseWindow(windowNumber, unminimizes);
    desktop.activate(pid, ActivationOption::None);
}

ScriptResult activateTabStable(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("0"));
    const QString tabID = parameter(request, "chromeTabID");
    const auto* browserWindow = onlyWindowWithID(desktop, *app, parameter(request, "chromeWindowID"));
    if (!browserWindow)
        return printed(QStringLiteral("0"));
    const int cached = request.parameters.value(QStringLiteral("cachedTabIndex")).toInt();
    int position = 0;
    if (cached >= 1 && cached <= browserWindow->tabs.size() && browserWindow->tabs[cached - 1].id == tabID) {
        position = cached;
    } else {
        for (int i = 0; i < browserWindow->tabs.size(); ++i) {
            if (browserWindow->tabs[i].id != tabID)
                continue;
            if (position != 0)
                return printed(QStringLiteral("0")); // the id is not unique in the window
            position = i + 1;
        }
    }
    if (position == 0)
        return printed(QStringLiteral("0"));
    const qint32 pid = app->info.pid;
    const quint32 number = browserWindow->window;
    desktop.selectTab(pid, tabID);
    bringToFront(desktop, pid, number, true);
    const auto* after = desktop.browserWindowFor(number);
    const bool selected = after && after->activeTabIndex >= 1 && after->activeTabIndex <= after->tabs.size()
                       && after->tabs[after->activeTabIndex - 1].id == tabID;
    return printed(selected ? QStringLiteral("1") : QStringLiteral("0"));
}

ScriptResult closeWindow(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("1"));
    const QString windowID = parameter(request, "chromeWindowID");
    const auto* browserWindow = onlyWindowWithID(desktop, *app, windowID);
    if (!browserWindow)
        return printed(QStringLiteral("1"));
    desktop.closeWindow(browserWindow->window);
    return printed(onlyWindowWithID(desktop, *app, windowID) ? QStringLiteral("0") : QStringLiteral("1"));
}

ScriptResult firstTabMatching(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const QString target = parameter(request, "targetURL");
    const QStringList candidates{target, normalizedAddress(target)};
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        for (int i = 0; i < browserWindow->tabs.size(); ++i)
            if (candidates.contains(normalizedAddress(browserWindow->tabs[i].url)))
                return printed(browserWindow->id + QLatin1Char('|') + QString::number(i + 1));
    }
    return printed(QString());
}

ScriptResult activateTabAtIndex(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("0"));
    const qint64 windowID = request.parameters.value(QStringLiteral("windowID")).toLongLong();
    const int tabIndex = request.parameters.value(QStringLiteral("tabIndex")).toInt();
    const SimulatedBrowserWindow* browserWindow = nullptr;
    for (const auto* candidate : windowsFrontToBack(desktop, *app)) {
        bool ok = false;
        if (candidate->id.toLongLong(&ok) == windowID && ok) {
            browserWindow = candidate;
            break;
        }
    }
    if (!browserWindow) // outside any try: the script itself fails
        return std::unexpected(ScriptError{ScriptErrorKind::ExitStatus, 1,
                                           QStringLiteral("execution error: Error: Can't get object. (%1)").arg(objectNotFound)});
    if (tabIndex < 1 || tabIndex > browserWindow->tabs.size())
        return printed(QStringLiteral("0"));
    const qint32 pid = app->info.pid;
    const quint32 number = browserWindow->window;
    desktop.selectTab(pid, browserWindow->tabs[tabIndex - 1].id);
    bringToFront(desktop, pid, number, false);
    return printed(QStringLiteral("1"));
}

// The tab of that window a close or reload acts on; none answers "0".
const SimulatedTab* tabInWindow(const SimulatedDesktop& desktop, const SimulatedApplication& app, const ScriptRequest& request)
{
    const auto* browserWindow = onlyWindowWithID(desktop, app, parameter(request, "chromeWindowID"));
    if (!browserWindow)
        return nullptr;
    const int position = positionOfTab(*browserWindow, parameter(request, "chromeTabID"));
    return position == 0 ? nullptr : &browserWindow->tabs[position - 1];
}

ScriptResult closeTabInWindow(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const SimulatedTab* tab = app ? tabInWindow(desktop, *app, request) : nullptr;
    if (!tab)
        return printed(QStringLiteral("0"));
    const QString tabID = tab->id;
    desktop.closeTab(app->info.pid, tabID); // the last tab takes its window along
    return printed(QStringLiteral("1"));
}

ScriptResult reloadTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const SimulatedTab* tab = app ? tabInWindow(desktop, *app, request) : nullptr;
    if (!tab)
        return printed(QStringLiteral("0"));
    const QString tabID = tab->id;
    desktop.setTabLoading(app->info.pid, tabID, true); // a reload starts loading the page again
    return printed(QStringLiteral("1"));
}

// A tab of one window into a position of the same or another window of the browser.
ScriptResult moveTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const SimulatedTab* tab = app ? tabInWindow(desktop, *app, request) : nullptr;
    const auto* destination = app ? onlyWindowWithID(desktop, *app, parameter(request, "destinationWindowID")) : nullptr;
    if (!tab || !destination)
        return printed(QStringLiteral("0"));
    const QString tabID = tab->id;
    const bool sameWindow = positionOfTab(*destination, tabID) != 0;
    const int others = int(destination->tabs.size()) - (sameWindow ? 1 : 0);
    const int index = std::clamp(request.parameters.value(QStringLiteral("destinationIndex")).toInt(), 0, others);
    return printed(desktop.moveTab(app->info.pid, tabID, destination->window, index) ? QStringLiteral("1")
                                                                                      : QStringLiteral("0"));
}

QString clipped(const QString& text)
{
    return text.size() > recordTitleLimit ? text.left(recordTitleLimit) : text;
}

ScriptResult windowSnapshot(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("null"));
    const QString windowID = parameter(request, "chromeWindowID");
    const auto ordered = windowsFrontToBack(desktop, *app);
    for (int w = 0; w < ordered.size(); ++w) {
        const auto& browserWindow = *ordered[w];
        if (browserWindow.id != windowID)
            continue;
        QJsonArray tabs;
        for (int i = 0; i < browserWindow.tabs.size(); ++i) {
            const auto& tab = browserWindow.tabs[i];
            tabs.append(QJsonObject{{QStringLiteral("chromeTabID"), tab.id},
                                    {QStringLiteral("index"), i + 1},
                                    {QStringLiteral("title"), clipped(tab.title)},
                                    {QStringLiteral("url"), tab.url}});
        }
        const QJsonObject record{
            {QStringLiteral("chromeWindowID"), browserWindow.id},
            {QStringLiteral("index"), w + 1},
            {QStringLiteral("activeTabIndex"), browserWindow.activeTabIndex},
            {QStringLiteral("activeTitle"), clipped(browserWindow.tabs.at(browserWindow.activeTabIndex - 1).title)},
            {QStringLiteral("mode"), browserWindow.mode},
            {QStringLiteral("bounds"), boundsRecord(desktop.window(browserWindow.window)->bounds)},
            {QStringLiteral("tabs"), tabs},
        };
        return printed(QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    }
    return printed(QStringLiteral("null"));
}

// A copy of a tab that opens on an address: it shows the source's title once loaded.
SimulatedTab copyOf(const SimulatedTab& source, const QString& url)
{
    SimulatedTab copy;
    copy.title = source.title;
    copy.url = url;
    return copy;
}

ScriptResult batchDuplicate(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const qint64 windowNumber = request.parameters.value(QStringLiteral("windowNumber")).toLongLong();
    const SimulatedBrowserWindow* found = nullptr;
    for (const auto* candidate : windowsFrontToBack(desktop, *app)) {
        bool ok = false;
        if (candidate->id.toLongLong(&ok) == windowNumber && ok) {
            found = candidate;
            break;
        }
    }
    if (!found)
        return printed(QStringLiteral("window-not-found"));
    const qint32 pid = app->info.pid;
    const quint32 number = found->window;
    const QStringList tabIDs = request.parameters.value(QStringLiteral("tabIDs")).toStringList();
    const QStringList urls = request.parameters.value(QStringLiteral("urls")).toStringList();
    const QVariantList indexes = request.parameters.value(QStringLiteral("indexes")).toList();
    QStringList succeeded;
    QString lastNewTabID;
    for (qsizetype i = 0; i < tabIDs.size() && i < urls.size() && i < indexes.size(); ++i) {
        const auto* browserWindow = desktop.browserWindowFor(number);
        if (!browserWindow)
            break;
        const int fallback = indexes[i].toInt();
        int position = 0;
        if (fallback > 0 && fallback <= browserWindow->tabs.size() && browserWindow->tabs[fallback - 1].id == tabIDs[i])
            position = fallback;
        else
            position = positionOfTab(*browserWindow, tabIDs[i]);
        if (position == 0)
            continue;
        // The copy opens right after its source.
        if (!desktop.addTab(number, copyOf(browserWindow->tabs[position - 1], urls[i]), position, false))
            continue;
        lastNewTabID = desktop.browserWindowFor(number)->tabs.at(position).id;
        succeeded.append(tabIDs[i]);
    }
    if (!lastNewTabID.isEmpty()) {
        desktop.selectTab(pid, lastNewTabID);
        bringToFront(desktop, pid, number, false);
    }
    return printed(joinedAnswer(succeeded));
}

ScriptResult batchTabs(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const auto* found = onlyWindowWithID(desktop, *app, parameter(request, "chromeWindowID"));
    if (!found)
        return printed(QString());
    const qint32 pid = app->info.pid;
    const quint32 number = found->window;
    const QString action = parameter(request, "action");
    const QStringList tabIDs = request.parameters.value(QStringLiteral("tabIDs")).toStringList();
    const QStringList urls = request.parameters.value(QStringLiteral("urls")).toStringList();
    QStringList succeeded;
    int lastNewTabIndex = 0;
    for (qsizetype i = 0; i < tabIDs.size(); ++i) {
        const auto* browserWindow = desktop.browserWindowFor(number);
        if (!browserWindow) // the window closed with its last tab: the next lookup throws
            return printed(QStringLiteral("0"));
        const int position = positionOfTab(*browserWindow, tabIDs[i]);
        if (position == 0)
            continue;
        bool done = false;
        if (action == QLatin1String("duplicate") && i < urls.size()) {
            done = desktop.addTab(number, copyOf(browserWindow->tabs[position - 1], urls[i]), -1, false);
            if (done)
                lastNewTabIndex = int(desktop.browserWindowFor(number)->tabs.size());
        } else if (action == QLatin1String("reload")) {
            done = desktop.setTabLoading(pid, tabIDs[i], true);
        } else if (action == QLatin1String("close")) {
            done = desktop.closeTab(pid, tabIDs[i]);
        }
        if (done)
            succeeded.append(tabIDs[i]);
    }
    if (lastNewTabIndex > 0) {
        const auto* browserWindow = desktop.browserWindowFor(number);
        desktop.selectTab(pid, browserWindow->tabs.at(lastNewTabIndex - 1).id);
        bringToFront(desktop, pid, number, false);
    }
    return printed(joinedAnswer(succeeded));
}

} // namespace simulated_chromium_action_scripts

void registerChromiumActionScriptOperations(SimulatedScriptRunner& runner)
{
    namespace ops = simulated_chromium_action_scripts;
    runner.registerOperation(ScriptOperation::chromiumActivateTabStable, &ops::activateTabStable);
    runner.registerOperation(ScriptOperation::chromiumCloseWindow, &ops::closeWindow);
    runner.registerOperation(ScriptOperation::chromiumFirstTabMatching, &ops::firstTabMatching);
    runner.registerOperation(ScriptOperation::chromiumActivateTabAtIndex, &ops::activateTabAtIndex);
    runner.registerOperation(ScriptOperation::chromiumCloseTabInWindow, &ops::closeTabInWindow);
    runner.registerOperation(ScriptOperation::chromiumReloadTab, &ops::reloadTab);
    runner.registerOperation(ScriptOperation::chromiumMoveTab, &ops::moveTab);
    runner.registerOperation(ScriptOperation::chromiumWindowSnapshot, &ops::windowSnapshot);
    runner.registerOperation(ScriptOperation::chromiumBatchDuplicate, &ops::batchDuplicate);
    runner.registerOperation(ScriptOperation::chromiumBatchTabs, &ops::batchTabs);
}

} // namespace quaymark::platform
