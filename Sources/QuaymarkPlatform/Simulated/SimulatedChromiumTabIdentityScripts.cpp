// The simulated answers of Chromium-family browsers to the tab identity scripts: the window list
// with the browser's own tab identifiers, and closing or duplicating one tab by identifier.

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::platform {

namespace {

ScriptResult printedValue(const QString& value)
{
    return value + QLatin1Char('\n');
}

const SimulatedApplication* runningChromium(const SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = desktop.installedApplication(request.targetBundleIdentifier);
    return app && app->isRunning && app->browserKind == SimulatedBrowserKind::Chromium ? app : nullptr;
}

QList<const SimulatedBrowserWindow*> windowsFrontToBack(const SimulatedDesktop& desktop, const SimulatedApplication& app)
{
    QList<const SimulatedBrowserWindow*> ordered;
    for (const auto& window : desktop.state().windows) {
        if (window.ownerPid != app.info.pid)
            continue;
        if (const auto* browserWindow = desktop.browserWindowFor(window.number))
            ordered.append(browserWindow);
    }
    return ordered;
}

ScriptResult windowIdentities(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    QJsonArray windows;
    if (const auto* app = runningChromium(desktop, request)) {
        const auto ordered = windowsFrontToBack(desktop, *app);
        for (int i = 0; i < ordered.size(); ++i) {
            const auto& browserWindow = *ordered[i];
            const QRectF bounds = desktop.window(browserWindow.window)->bounds;
            QJsonArray tabs;
            for (int t = 0; t < browserWindow.tabs.size(); ++t) {
                const auto& tab = browserWindow.tabs[t];
                tabs.append(QJsonObject{{QStringLiteral("tabID"), tab.id},
                                        {QStringLiteral("index"), t + 1},
                                        {QStringLiteral("title"), tab.title},
                                        {QStringLiteral("url"), tab.url}});
            }
            windows.append(QJsonObject{
                {QStringLiteral("windowID"), browserWindow.id},
                {QStringLiteral("index"), i + 1},
                {QStringLiteral("activeTabIndex"), browserWindow.activeTabIndex},
                {QStringLiteral("mode"), browserWindow.mode},
                {QStringLiteral("bounds"), QJsonObject{{QStringLiteral("x"), bounds.x()},
                                                       {QStringLiteral("y"), bounds.y()},
                                                       {QStringLiteral("width"), bounds.width()},
                                                       {QStringLiteral("height"), bounds.height()}}},
                {QStringLiteral("tabs"), tabs},
            });
        }
    }
    return printedValue(QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
}

// The window and place of a tab by the browser's identifier.
std::optional<std::pair<quint32, int>> findTab(const SimulatedApplication& app, const QString& tabID)
{
    for (const auto& browserWindow : app.browserWindows) {
        for (int i = 0; i < browserWindow.tabs.size(); ++i) {
            if (browserWindow.tabs[i].id == tabID)
                return std::make_pair(browserWindow.window, i);
        }
    }
    return std::nullopt;
}

ScriptResult closeTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const QString tabID = request.parameters.value(QStringLiteral("tabID")).toString();
    if (!app || !findTab(*app, tabID))
        return printedValue(QStringLiteral("0"));
    return printedValue(desktop.closeTab(app->info.pid, tabID) ? QStringLiteral("1") : QStringLiteral("0"));
}

ScriptResult duplicateTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const QString tabID = request.parameters.value(QStringLiteral("tabID")).toString();
    const auto place = app ? findTab(*app, tabID) : std::nullopt;
    if (!place)
        return printedValue(QStringLiteral("0"));
    SimulatedTab copy = desktop.browserWindowFor(place->first)->tabs.at(place->second);
    copy.id.clear();
    copy.isLoading = false;
    return printedValue(desktop.addTab(place->first, copy, -1, true) ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

void registerChromiumTabIdentityScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::chromiumWindowIdentities, &windowIdentities);
    runner.registerOperation(ScriptOperation::chromiumCloseTab, &closeTab);
    runner.registerOperation(ScriptOperation::chromiumDuplicateTab, &duplicateTab);
}

} // namespace quaymark::platform
