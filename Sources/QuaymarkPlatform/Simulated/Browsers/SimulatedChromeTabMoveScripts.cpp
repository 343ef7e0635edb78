// The simulated answers of Google Chrome to its tab move scripts (the snapshot that brings the
// source tab forward, the location check, the destination-index wait and the reopen across
// private and normal windows), and of every scriptable Chromium browser to the reopen script.
// The waits of the real scripts end at once here: the simulated browser changes only when told.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::platform {

namespace simulated_chrome_tab_move_scripts {

using namespace SimulatedChromiumScriptSupport;

QString textParameter(const ScriptRequest& request, const char* name)
{
    return request.parameters.value(QLatin1String(name)).toString();
}

const SimulatedBrowserWindow* firstWindowWithID(const SimulatedDesktop& desktop, const SimulatedApplication& app,
                                                const QString& windowID)
{
    for (const auto* browserWindow : windowsFrontToBack(desktop, app))
        if (browserWindow->id == windowID)
            return browserWindow;
    return nullptr;
}

// 1-based position of the first tab with the id, 0 for none (the scripts' tabIndexForID).
int tabIndexForID(const SimulatedBrowserWindow& browserWindow, const QString& tabID)
{
    for (int i = 0; i < browserWindow.tabs.size(); ++i)
        if (browserWindow.tabs[i].id == tabID)
            return i + 1;
    return 0;
}

QJsonObject identityRecord(const SimulatedDesktop& desktop, const SimulatedBrowserWindow& browserWindow, int index,
                           const QSet<QString>& describedTabs)
{
    QJsonArray tabs;
    for (int t = 0; t < browserWindow.tabs.size(); ++t) {
        const auto& tab = browserWindow.tabs[t];
        const bool described = describedTabs.contains(tab.id) || t + 1 == browserWindow.activeTabIndex;
        tabs.append(QJsonObject{{QStringLiteral("tabID"), tab.id},
                                {QStringLiteral("index"), t + 1},
                                {QStringLiteral("title"), described ? tab.title : QString()},
                                {QStringLiteral("url"), described ? tab.url : QString()}});
    }
    return QJsonObject{{QStringLiteral("windowID"), browserWindow.id},
                       {QStringLiteral("index"), index},
                       {QStringLiteral("activeTabIndex"), browserWindow.activeTabIndex},
                       {QStringLiteral("mode"), browserWindow.mode},
                       {QStringLiteral("bounds"), boundsRecord(desktop.window(browserWindow.window)->bounds)},
                       {QStringLiteral("tabs"), tabs}};
}

ScriptResult moveSnapshot(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const QString none = QStringLiteral("[]");
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(none);
    const QString sourceTabID = textParameter(request, "sourceTabID");
    const QString sourceWindowID = textParameter(request, "sourceWindowID");
    const QString destinationWindowID = textParameter(request, "destinationWindowID");
    const auto* source = firstWindowWithID(desktop, *app, sourceWindowID);
    const auto* destination = firstWindowWithID(desktop, *app, destinationWindowID);
    if (!source || !destination)
        return printed(none);
    int occurrences = 0;
    for (const auto& tab : source->tabs)
        occurrences += tab.id == sourceTabID;
    if (occurrences != 1)
        return printed(none);
    const qint32 pid = app->info.pid;
    const quint32 sourceNumber = source->window;
    const quint32 destinationNumber = destination->window;
    desktop.selectTab(pid, sourceTabID);
    desktop.raiseWindow(sourceNumber, true);
    desktop.activate(pid, ActivationOption::None);

    const QSet<QString> described{sourceTabID, textParameter(request, "targetTabID")};
    const auto ordered = windowsFrontToBack(desktop, *app);
    const auto record = [&](quint32 number) {
        for (int i = 0; i < ordered.size(); ++i)
            if (ordered[i]->window == number)
                return identityRecord(desktop, *ordered[i], i + 1, described);
        return QJsonObject();
    };
    QJsonArray windows{record(sourceNumber)};
    if (sourceWindowID != destinationWindowID)
        windows.append(record(destinationNumber));
    return printed(QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
}

ScriptResult tabAtExpectedLocation(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const auto* browserWindow = app ? firstWindowWithID(desktop, *app, textParameter(request, "windowID")) : nullptr;
    if (!browserWindow)
        return printed(QStringLiteral("0"));
    const int position = tabIndexForID(*browserWindow, textParameter(request, "tabID"));
    const int expectedIndex = request.parameters.value(QStringLiteral("expectedIndex")).toInt();
    bool verified = false;
    if (position >= 1 && position == expectedIndex) {
        const auto& tab = browserWindow->tabs[position - 1];
        verified = tab.title == textParameter(request, "expectedTitle") && tab.url == textParameter(request, "expectedURL");
    }
    return printed(verified ? QStringLiteral("1") : QStringLiteral("0"));
}

ScriptResult destinationIndex(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const auto* browserWindow = app ? firstWindowWithID(desktop, *app, textParameter(request, "windowID")) : nullptr;
    const int position = browserWindow ? tabIndexForID(*browserWindow, textParameter(request, "tabID")) : 0;
    return printed(QString::number(position));
}

// Opens a tab with the address before the 1-based insertion index (at the end past the last tab);
// answers the new tab's id, empty when none was made.
QString openTabAt(SimulatedDesktop& desktop, quint32 windowNumber, int insertionIndex, const QString& url)
{
    const auto* before = desktop.browserWindowFor(windowNumber);
    if (!before)
        return {};
    QSet<QString> existing;
    for (const auto& tab : before->tabs)
        existing.insert(tab.id);
    const int position = insertionIndex > before->tabs.size() ? -1 : insertionIndex - 1;
    SimulatedTab tab;
    tab.title = url;
    tab.url = url;
    if (!desktop.addTab(windowNumber, tab, position, false))
        return {};
    for (const auto& added : desktop.browserWindowFor(windowNumber)->tabs)
        if (!existing.contains(added.id))
            return added.id;
    return {};
}

ScriptResult reopenAcrossPrivacy(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const QString failed = QStringLiteral("failed");
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(failed);
    const qint32 pid = app->info.pid;
    const QString sourceTabID = textParameter(request, "sourceTabID");
    int sourceMatches = 0;
    quint32 sourceNumber = 0;
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        if (tabIndexForID(*browserWindow, sourceTabID) > 0) {
            ++sourceMatches;
            sourceNumber = browserWindow->window;
        }
    }
    if (sourceMatches != 1)
        return printed(failed);
    const auto* target = firstWindowWithID(desktop, *app, textParameter(request, "destinationWindowID"));
    if (!target || target->mode != textParameter(request, "mode"))
        return printed(failed);
    const quint32 targetNumber = target->window;
    const int insertionIndex = std::max(1, request.parameters.value(QStringLiteral("expectedIndex")).toInt());
    const QString url = textParameter(request, "expectedURL");
    const QString newTabID = openTabAt(desktop, targetNumber, insertionIndex, url);
    if (newTabID.isEmpty())
        return printed(failed);
    const auto* after = desktop.browserWindowFor(targetNumber);
    const int newIndex = tabIndexForID(*after, newTabID);
    const bool landed = newIndex == insertionIndex && after->tabs[newIndex - 1].url == url
        && !desktop.scriptRunner().failsAt(request.operation, QStringLiteral("checkNewTab"));
    if (!landed) {
        desktop.closeTab(pid, newTabID);
        return printed(failed);
    }
    const auto* sourceWindow = desktop.browserWindowFor(sourceNumber);
    if (!sourceWindow || tabIndexForID(*sourceWindow, sourceTabID) == 0)
        return printed(QStringLiteral("openedOnly"));
    if (desktop.scriptRunner().failsAt(request.operation, QStringLiteral("closeSource")) || !desktop.closeTab(pid, sourceTabID))
        return printed(QStringLiteral("openedOnly"));
    return printed(QStringLiteral("reopened"));
}

ScriptResult reopenTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const QString failed = QStringLiteral("failed");
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(failed);
    const qint32 pid = app->info.pid;
    const QString stableTabID = textParameter(request, "stableTabID");
    quint32 sourceNumber = 0;
    int sourceTabIndex = 0;
    QString sourceWindowID;
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        if (const int position = tabIndexForID(*browserWindow, stableTabID); position > 0) {
            sourceNumber = browserWindow->window;
            sourceTabIndex = position;
            sourceWindowID = browserWindow->id;
            break;
        }
    }
    if (sourceNumber == 0)
        return printed(failed);
    const auto* target = firstWindowWithID(desktop, *app, textParameter(request, "destinationWindowID"));
    if (!target)
        return printed(failed);
    const quint32 targetNumber = target->window;
    int insertionIndex = request.parameters.value(QStringLiteral("expectedIndex")).toInt();
    if (target->id == sourceWindowID && sourceTabIndex <= insertionIndex)
        ++insertionIndex;
    insertionIndex = std::max(1, insertionIndex);
    const QString newTabID = openTabAt(desktop, targetNumber, insertionIndex, textParameter(request, "url"));
    if (newTabID.isEmpty())
        return printed(failed);
    // The whole body runs in one try block: an error from here on closes the new tab again.
    if (desktop.scriptRunner().failsAt(request.operation, QStringLiteral("activateNewTab"))) {
        desktop.closeTab(pid, newTabID);
        return printed(failed);
    }
    desktop.selectTab(pid, newTabID);
    const auto* sourceWindow = desktop.browserWindowFor(sourceNumber);
    if (!sourceWindow || tabIndexForID(*sourceWindow, stableTabID) == 0)
        return printed(QStringLiteral("openedOnly"));
    if (desktop.scriptRunner().failsAt(request.operation, QStringLiteral("closeSource")) || !desktop.closeTab(pid, stableTabID))
        return printed(QStringLiteral("openedOnly"));
    return printed(QStringLiteral("reopened"));
}

} // namespace simulated_chrome_tab_move_scripts

void registerChromeTabMoveScriptOperations(SimulatedScriptRunner& runner)
{
    namespace ops = simulated_chrome_tab_move_scripts;
    runner.registerOperation(ScriptOperation::chromeMoveSnapshot, &ops::moveSnapshot);
    runner.registerOperation(ScriptOperation::chromeTabAtExpectedLocation, &ops::tabAtExpectedLocation);
    runner.registerOperation(ScriptOperation::chromeDestinationIndex, &ops::destinationIndex);
    runner.registerOperation(ScriptOperation::chromeReopenAcrossPrivacy, &ops::reopenAcrossPrivacy);
    runner.registerOperation(ScriptOperation::chromiumReopenTab, &ops::reopenTab);
}

} // namespace quaymark::platform
