// The simulated answers of Chromium-family browsers to the tab identity scripts: the window list
// with the browser's own tab identifiers, closing or duplicating one tab by identifier, and the
// check of where a moved tab stands.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::platform {

namespace {

using namespace SimulatedChromiumScriptSupport;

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
                {QStringLiteral("bounds"), boundsRecord(bounds)},
                {QStringLiteral("tabs"), tabs},
            });
        }
    }
    return printed(QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
}

// The window and place of the one tab with the browser's identifier; none when no tab or more
// than one has it (the scripts act only on exactly one).
std::optional<std::pair<quint32, int>> findTab(const SimulatedApplication& app, const QString& tabID)
{
    std::optional<std::pair<quint32, int>> found;
    for (const auto& browserWindow : app.browserWindows) {
        for (int i = 0; i < browserWindow.tabs.size(); ++i) {
            if (browserWindow.tabs[i].id != tabID)
                continue;
            if (found)
                return std::nullopt;
            found = std::make_pair(browserWindow.window, i);
        }
    }
    return found;
}

ScriptResult closeTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const QString tabID = request.parameters.value(QStringLiteral("tabID")).toString();
    if (!app || !findTab(*app, tabID))
        return printed(QStringLiteral("0"));
    return printed(desktop.closeTab(app->info.pid, tabID) ? QStringLiteral("1") : QStringLiteral("0"));
}

ScriptResult duplicateTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    const QString tabID = request.parameters.value(QStringLiteral("tabID")).toString();
    const auto place = app ? findTab(*app, tabID) : std::nullopt;
    if (!place)
        return printed(QStringLiteral("0"));
    SimulatedTab copy = desktop.browserWindowFor(place->first)->tabs.at(place->second);
    copy.id.clear();
    copy.isLoading = false;
    return printed(desktop.addTab(place->first, copy, -1, true) ? QStringLiteral("1") : QStringLiteral("0"));
}

// Where the verification finds a moved tab: by its id, else by title and address (one match only).
ScriptResult verifyTabLocation(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("0"));
    const auto value = [&](const char* name) { return request.parameters.value(QLatin1String(name)).toString(); };
    const QString stableTabID = value("stableTabID");
    const QString expectedTitle = value("expectedTitle");
    const QString expectedURL = value("expectedURL");
    const int expectedIndex = request.parameters.value(QStringLiteral("expectedIndex")).toInt();
    const auto matchesIdentity = [&](const SimulatedTab& tab) {
        if (!expectedURL.isEmpty())
            return tab.url == expectedURL && (expectedTitle.isEmpty() || tab.title == expectedTitle);
        return !expectedTitle.isEmpty() && tab.title == expectedTitle;
    };
    struct Location {
        QString windowID;
        int index = 0;
        bool matches = false;
    };
    QList<Location> stable;
    QList<Location> identity;
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        for (int i = 0; i < browserWindow->tabs.size(); ++i) {
            const auto& tab = browserWindow->tabs[i];
            const Location location{browserWindow->id, i + 1, matchesIdentity(tab)};
            if (tab.id == stableTabID)
                stable.append(location);
            if (location.matches)
                identity.append(location);
        }
    }
    std::optional<Location> current;
    if (stable.size() == 1)
        current = stable.front();
    else if (stable.isEmpty() && identity.size() == 1)
        current = identity.front();
    const bool verified = current && current->matches && current->windowID == value("destinationWindowID")
        && current->index == expectedIndex;
    return printed(verified ? QStringLiteral("1") : QStringLiteral("0"));
}

} // namespace

void registerChromiumTabIdentityScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::chromiumWindowIdentities, &windowIdentities);
    runner.registerOperation(ScriptOperation::chromiumCloseTab, &closeTab);
    runner.registerOperation(ScriptOperation::chromiumDuplicateTab, &duplicateTab);
    runner.registerOperation(ScriptOperation::chromiumVerifyTabLocation, &verifyTabLocation);
}

} // namespace quaymark::platform
