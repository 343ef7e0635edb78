// The simulated answer of Safari to the tab-address script.

#include "Simulated/SimulatedChromiumScriptSupport.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedScriptRunner.hpp"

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

} // namespace

void registerSafariScriptOperations(SimulatedScriptRunner& runner)
{
    runner.registerOperation(ScriptOperation::safariTabURLs, &simSafariTabURLs);
}

} // namespace quaymark::platform
