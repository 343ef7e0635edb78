// The simulated answers of Safari to the tab-address, tab-close and tab-move scripts.

#include "Simulated/Browsers/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <QSet>

namespace quaymark::platform {

namespace {

// Line breaks become spaces, as the script's oneLine handler writes them.
QString simSafariOneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

// Safari's scripting window id is the window's number.
ScriptResult simSafariTabURLs(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = desktop.installedApplication(request.targetBundleIdentifier);
    if (!app || !app->isRunning)
        return SimulatedChromiumScriptSupport::printed(QString());
    QSet<qint64> requested;
    for (const QVariant& id : request.parameters.value(QStringLiteral("windowIDs")).toList())
        requested.insert(id.toLongLong());
    const QChar field(0x1F);
    const QChar record(0x1E);
    QString output;
    for (const auto* browserWindow : SimulatedChromiumScriptSupport::windowsFrontToBack(desktop, *app)) {
        if (!requested.contains(qint64(browserWindow->window)))
            continue;
        for (int i = 0; i < browserWindow->tabs.size(); ++i) {
            const auto& tab = browserWindow->tabs[i];
            const QString address = simSafariOneLine(tab.url);
            if (address.isEmpty())
                continue;
            output += QString::number(browserWindow->window) + field + QString::number(i + 1) + field
                + simSafariOneLine(tab.title) + field + address + record;
        }
    }
    return SimulatedChromiumScriptSupport::printed(output);
}

// Safari's window with this scripting id (its window number), among the running Safari's windows.
const SimulatedBrowserWindow* simSafariWindow(SimulatedDesktop& desktop, const SimulatedApplication& app, qint64 id)
{
    for (const auto* browserWindow : SimulatedChromiumScriptSupport::windowsFrontToBack(desktop, app)) {
        if (qint64(browserWindow->window) == id)
            return browserWindow;
    }
    return nullptr;
}

const SimulatedApplication* simRunningSafari(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = desktop.installedApplication(request.targetBundleIdentifier);
    return app && app->isRunning ? app : nullptr;
}

// The script's comparisons consider case; a title is matched as Safari reports it.
bool simSafariIs(const SimulatedTab& tab, const QString& title, const std::optional<QString>& url)
{
    return tab.title == title && (!url || tab.url == *url);
}

int simSafariCount(const SimulatedBrowserWindow& window, const QString& title, const std::optional<QString>& url)
{
    int count = 0;
    for (const auto& tab : window.tabs)
        count += simSafariIs(tab, title, url) ? 1 : 0;
    return count;
}

std::optional<QString> simSafariOptional(const ScriptRequest& request, const char* name)
{
    const QVariant value = request.parameters.value(QLatin1String(name));
    return value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt;
}

const ScriptResult simSafariDeclined = SimulatedChromiumScriptSupport::printed(QStringLiteral("0"));

ScriptResult simSafariCloseTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simRunningSafari(desktop, request);
    const auto* window = app ? simSafariWindow(desktop, *app, request.parameters.value(QStringLiteral("windowID")).toLongLong())
                             : nullptr;
    const int number = request.parameters.value(QStringLiteral("tabNumber")).toInt();
    if (!window || number < 1 || window->tabs.size() < number)
        return simSafariDeclined;
    const SimulatedTab& tab = window->tabs.at(number - 1);
    if (!simSafariIs(tab, request.parameters.value(QStringLiteral("expectedTitle")).toString(),
                     simSafariOptional(request, "expectedURL")))
        return simSafariDeclined;
    const bool closed = desktop.closeTab(app->info.pid, tab.id);
    return SimulatedChromiumScriptSupport::printed(closed ? QStringLiteral("1") : QStringLiteral("0"));
}

ScriptResult simSafariMoveTab(SimulatedDesktop& desktop, const ScriptRequest& request)
{
    const auto* app = simRunningSafari(desktop, request);
    if (!app)
        return simSafariDeclined;
    const auto& p = request.parameters;
    const auto* source = simSafariWindow(desktop, *app, p.value(QStringLiteral("sourceWindowID")).toLongLong());
    const auto* destination = simSafariWindow(desktop, *app, p.value(QStringLiteral("destinationWindowID")).toLongLong());
    const int sourceNumber = p.value(QStringLiteral("sourceTabNumber")).toInt();
    if (!source || !destination || sourceNumber < 1 || source->tabs.size() < sourceNumber)
        return simSafariDeclined;
    const QString title = p.value(QStringLiteral("expectedSourceTitle")).toString();
    const SimulatedTab sourceTab = source->tabs.at(sourceNumber - 1);
    if (sourceTab.title != title)
        return simSafariDeclined;
    const auto givenURL = simSafariOptional(request, "sourceURL");
    if (givenURL && sourceTab.url != *givenURL)
        return simSafariDeclined;
    if (simSafariCount(*source, title, givenURL ? std::optional<QString>(sourceTab.url) : std::nullopt) != 1)
        return simSafariDeclined;
    const qsizetype oldDestinationCount = destination->tabs.size();

    std::optional<QString> targetID;
    if (p.contains(QStringLiteral("targetTabNumber"))) {
        const int targetNumber = p.value(QStringLiteral("targetTabNumber")).toInt();
        if (targetNumber < 1 || destination->tabs.size() < targetNumber)
            return simSafariDeclined;
        const SimulatedTab& target = destination->tabs.at(targetNumber - 1);
        const QString targetTitle = p.value(QStringLiteral("expectedTargetTitle")).toString();
        const auto targetURL = simSafariOptional(request, "targetURL");
        if (!simSafariIs(target, targetTitle, targetURL) || simSafariCount(*destination, targetTitle, targetURL) != 1)
            return simSafariDeclined;
        targetID = target.id;
    }
    const QString placement = p.value(QStringLiteral("placement")).toString();
    if (placement != QLatin1String("end") && !targetID)
        return simSafariDeclined; // the statement names a target that was never set: a script error

    // Where "move ... to before/after targetTab" or "to end of tabs" puts it: in the destination's
    // list once the tab has left its place.
    QStringList order;
    for (const auto& tab : destination->tabs)
        order << tab.id;
    order.removeAll(sourceTab.id);
    int position = int(order.size());
    if (targetID)
        position = int(order.indexOf(*targetID)) + (placement == QLatin1String("after") ? 1 : 0);
    const quint32 destinationNumber = destination->window;
    const bool sameWindow = source->window == destinationNumber;
    if (!desktop.moveTab(app->info.pid, sourceTab.id, destinationNumber, position))
        return simSafariDeclined;

    const ScriptResult unverified = SimulatedChromiumScriptSupport::printed(QStringLiteral("2"));
    const auto* after = desktop.browserWindowFor(destinationNumber);
    const qsizetype expectedCount = sameWindow ? oldDestinationCount : oldDestinationCount + 1;
    const int expectedNumber = p.value(QStringLiteral("expectedTabNumber")).toInt();
    if (!after || after->tabs.size() != expectedCount || expectedNumber < 1 || after->tabs.size() < expectedNumber)
        return unverified;
    const SimulatedTab& landed = after->tabs.at(expectedNumber - 1);
    if (landed.title != title || landed.url != sourceTab.url)
        return unverified;
    return SimulatedChromiumScriptSupport::printed(QStringLiteral("1"));
}

} // namespace

void registerSafariScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::safariTabURLs, &simSafariTabURLs);
    runner.markReadOnly(ScriptOperation::safariTabURLs);
    runner.registerOperation(ScriptOperation::safariCloseTab, &simSafariCloseTab);
    runner.registerOperation(ScriptOperation::safariMoveTab, &simSafariMoveTab);
}

} // namespace quaymark::platform
