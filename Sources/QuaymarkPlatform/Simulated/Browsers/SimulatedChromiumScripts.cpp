// The simulated answers of Chromium-family browsers to the scripts the program sends them.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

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

// One value as JSON.stringify writes it.
QString jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

// An object with its keys in the order given, as the tab script's object literals keep them.
QString orderedObject(std::initializer_list<std::pair<const char*, QString>> members)
{
    QStringList parts;
    for (const auto& [key, text] : members)
        parts << jsonText(QString::fromLatin1(key)) + QLatin1Char(':') + text;
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

// One window record as the tab script prints it: the keys in the script's order.
QString windowRecord(const SimulatedDesktop& desktop, const SimulatedBrowserWindow& browserWindow, int index)
{
    const QRectF bounds = desktop.window(browserWindow.window)->bounds;
    QStringList tabs;
    for (int i = 0; i < browserWindow.tabs.size(); ++i) {
        const auto& tab = browserWindow.tabs[i];
        tabs << orderedObject({{"chromeTabID", jsonText(tab.id)},
                               {"index", jsonText(i + 1)},
                               {"title", jsonText(clip(tab.title))},
                               {"url", jsonText(tab.url)},
                               {"loading", jsonText(tab.isLoading)}});
    }
    const int active = browserWindow.activeTabIndex;
    const QString activeTitle = active >= 1 && active <= browserWindow.tabs.size() ? browserWindow.tabs.at(active - 1).title : QString();
    const QString boundsText = orderedObject({{"x", jsonText(bounds.x())},
                                              {"y", jsonText(bounds.y())},
                                              {"width", jsonText(bounds.width())},
                                              {"height", jsonText(bounds.height())}});
    return orderedObject({
        {"chromeWindowID", jsonText(browserWindow.id)},
        {"index", jsonText(index)},
        {"activeTabIndex", jsonText(active)},
        {"activeTitle", jsonText(clip(activeTitle))},
        {"mode", jsonText(browserWindow.mode)},
        {"bounds", boundsText},
        {"tabs", QLatin1Char('[') + tabs.join(QLatin1Char(',')) + QLatin1Char(']')},
    });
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
    QStringList windows;
    if (app) {
        const auto ordered = windowsFrontToBack(desktop, *app);
        for (int i = 0; i < ordered.size(); ++i)
            windows << windowRecord(desktop, *ordered[i], i + 1);
    }
    return printed(QLatin1Char('[') + windows.join(QLatin1Char(',')) + QLatin1Char(']'));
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
    runner.markReadOnly(ScriptOperation::chromiumWindowsAndTabs);
    runner.registerOperation(ScriptOperation::chromiumWindowCount, &windowCount);
    runner.registerOperation(ScriptOperation::chromiumActivateTab, &activateTab);
    runner.registerOperation(ScriptOperation::chromiumActivateWindow, &activateWindow);
}

} // namespace quaymark::platform
