// The simulated answers of Chromium-family browsers to the scripts the program sends them.

#include "Simulated/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedScriptRunner.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace quaymark::platform {

namespace SimulatedChromiumScriptSupport {

ScriptResult printed(const QString& value)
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

QJsonObject boundsRecord(const QRectF& bounds)
{
    return QJsonObject{{QStringLiteral("x"), bounds.x()},
                       {QStringLiteral("y"), bounds.y()},
                       {QStringLiteral("width"), bounds.width()},
                       {QStringLiteral("height"), bounds.height()}};
}

} // namespace SimulatedChromiumScriptSupport

namespace {

using namespace SimulatedChromiumScriptSupport;

// Scripts clip titles to this many UTF-16 code units.
constexpr int titleLimit = 300;

QString clip(const QString& text)
{
    return text.size() > titleLimit ? text.left(titleLimit) : text;
}

QJsonObject windowRecord(const SimulatedDesktop& desktop, const SimulatedBrowserWindow& browserWindow, int index)
{
    const QRectF bounds = desktop.window(browserWindow.window)->bounds;
    QJsonArray tabs;
    for (int i = 0; i < browserWindow.tabs.size(); ++i) {
        const auto& tab = browserWindow.tabs[i];
        tabs.append(QJsonObject{{QStringLiteral("chromeTabID"), tab.id},
                                {QStringLiteral("index"), i + 1},
                                {QStringLiteral("title"), clip(tab.title)},
                                {QStringLiteral("url"), tab.url},
                                {QStringLiteral("loading"), tab.isLoading}});
    }
    return QJsonObject{
        {QStringLiteral("chromeWindowID"), browserWindow.id},
        {QStringLiteral("index"), index},
        {QStringLiteral("activeTabIndex"), browserWindow.activeTabIndex},
        {QStringLiteral("activeTitle"), clip(browserWindow.tabs.at(browserWindow.activeTabIndex - 1).title)},
        {QStringLiteral("mode"), browserWindow.mode},
        {QStringLiteral("bounds"), boundsRecord(bounds)},
        {QStringLiteral("tabs"), tabs},
    };
}

// Addresses compare by scheme and host in any case, without a default port or an empty path.
QString normalisedAddress(const QString& address)
{
    QUrl url(address.trimmed());
    if (!url.isValid())
        return address.trimmed();
    url.setScheme(url.scheme().toLower());
    url.setHost(url.host().toLower());
    if ((url.scheme() == QLatin1String("https") && url.port() == 443) || (url.scheme() == QLatin1String("http") && url.port() == 80))
        url.setPort(-1);
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.toString(QUrl::FullyEncoded);
}

// The window becomes the browser's first ("index = 1") and the browser comes forward.
void bringForward(SimulatedDesktop& desktop, qint32 pid, quint32 windowNumber, bool unminimizes)
{
    desktop.raiseWindow(windowNumber, unminimizes);
    desktop.activate(pid, ActivationOption::None);
}

ScriptResult windowsAndTabs(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    QJsonArray windows;
    if (app) {
        const auto ordered = windowsFrontToBack(desktop, *app);
        for (int i = 0; i < ordered.size(); ++i)
            windows.append(windowRecord(desktop, *ordered[i], i + 1));
    }
    return printed(QString::fromUtf8(QJsonDocument(windows).toJson(QJsonDocument::Compact)));
}

ScriptResult windowCount(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    return printed(app ? QString::number(windowsFrontToBack(desktop, *app).size()) : QStringLiteral("-1"));
}

// Selects a tab by identity, else the first tab front to back with the fallback address; the
// window is not un-minimised. Answers "1" or "0"; an empty line when the browser is not running.
ScriptResult activateTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QString());
    const QString windowId = request.parameters.value(QStringLiteral("chromeWindowID")).toString();
    const QString tabId = request.parameters.value(QStringLiteral("chromeTabID")).toString();
    const QString fallback = request.parameters.value(QStringLiteral("fallbackURL")).toString();
    const qint32 pid = app->info.pid;
    const auto ordered = windowsFrontToBack(desktop, *app);
    for (const auto* browserWindow : ordered) {
        if (browserWindow->id != windowId)
            continue;
        for (const auto& tab : browserWindow->tabs) {
            if (tab.id == tabId) {
                const quint32 number = browserWindow->window;
                desktop.selectTab(pid, tab.id);
                bringForward(desktop, pid, number, false);
                return printed(QStringLiteral("1"));
            }
        }
    }
    if (!fallback.isEmpty()) {
        const QString wanted = normalisedAddress(fallback);
        for (const auto* browserWindow : ordered) {
            for (const auto& tab : browserWindow->tabs) {
                if (normalisedAddress(tab.url) == wanted) {
                    const quint32 number = browserWindow->window;
                    const QString id = tab.id;
                    desktop.selectTab(pid, id);
                    bringForward(desktop, pid, number, false);
                    return printed(QStringLiteral("1"));
                }
            }
        }
    }
    return printed(QStringLiteral("0"));
}

// Un-minimises the window and brings it to the front.
ScriptResult activateWindow(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = runningChromium(desktop, request);
    if (!app)
        return printed(QStringLiteral("0"));
    const QString windowId = request.parameters.value(QStringLiteral("chromeWindowID")).toString();
    for (const auto* browserWindow : windowsFrontToBack(desktop, *app)) {
        if (browserWindow->id == windowId) {
            bringForward(desktop, app->info.pid, browserWindow->window, true);
            return printed(QStringLiteral("1"));
        }
    }
    return printed(QStringLiteral("0"));
}

} // namespace

void registerChromiumScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::chromiumWindowsAndTabs, &windowsAndTabs);
    runner.registerOperation(ScriptOperation::chromiumWindowCount, &windowCount);
    runner.registerOperation(ScriptOperation::chromiumActivateTab, &activateTab);
    runner.registerOperation(ScriptOperation::chromiumActivateWindow, &activateWindow);
}

} // namespace quaymark::platform
