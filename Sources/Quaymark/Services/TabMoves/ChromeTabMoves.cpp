// Moving a Chrome tab to another position of its window or into another window.

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"

namespace quaymark {

std::optional<QString> ChromeTabsService::moveTabBody(const ChromeTabInfo& tab, const QString& destinationWindowID,
                                                      int destinationIndex)
{
    if (!isValidWindowID(tab.chromeWindowID) || !isValidWindowID(destinationWindowID) || tab.chromeTabID.isEmpty())
        return std::nullopt;
    const auto js = [](const QString& value) { return ScriptLiteral::javaScript(value); };
    return QStringList{
        QStringLiteral("    const sourceWindow = findWindow(") + js(tab.chromeWindowID) + QStringLiteral(");"),
        QStringLiteral("    const destinationWindow = findWindow(") + js(destinationWindowID) + QStringLiteral(");"),
        QStringLiteral("    if (!sourceWindow || !destinationWindow) return \"0\";"),
        QStringLiteral("    const position = tabIndexForID(sourceWindow, ") + js(tab.chromeTabID) + QStringLiteral(");"),
        QStringLiteral("    if (position < 1) return \"0\";"),
        QStringLiteral("    const tab = sourceWindow.tabs[position - 1];"),
        QStringLiteral("    const sameWindow = String(sourceWindow.id()) === String(destinationWindow.id());"),
        QStringLiteral("    const others = destinationWindow.tabs().filter((_, i) => !(sameWindow && i === position - 1));"),
        QStringLiteral("    const index = Math.max(0, Math.min(") + QString::number(destinationIndex)
            + QStringLiteral(", others.length));"),
        QStringLiteral("    if (index < others.length) chrome.move(tab, {to: others[index], positioned: \"before\"});"),
        QStringLiteral("    else if (others.length > 0) chrome.move(tab, {to: others[others.length - 1], positioned: \"after\"});"),
        QStringLiteral("    else chrome.move(tab, {to: destinationWindow});"),
        QStringLiteral("    return \"1\";"),
    }
        .join(QLatin1Char('\n'));
}

bool ChromeTabsService::moveTab(const ChromeTabInfo& tab, const QString& destinationWindowID, int destinationIndex) const
{
    const auto body = moveTabBody(tab, destinationWindowID, destinationIndex);
    if (!body)
        return false;
    return answeredSuccess(runJXAAction(*body, platform::ScriptOperation::chromiumMoveTab,
                                        {{QStringLiteral("chromeWindowID"), tab.chromeWindowID},
                                         {QStringLiteral("chromeTabID"), tab.chromeTabID},
                                         {QStringLiteral("destinationWindowID"), destinationWindowID},
                                         {QStringLiteral("destinationIndex"), destinationIndex}}));
}

} // namespace quaymark
