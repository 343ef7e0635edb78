// Duplicating, reloading or closing several tabs of one Chrome window with one script.

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"

#include <QVariantList>

#include <algorithm>

namespace quaymark {

namespace chrome_tab_batch_detail {

using platform::ScriptLanguage;
namespace Operation = platform::ScriptOperation;

const QString newTabAddress = QStringLiteral("chrome://newtab/");

QString quotedList(const QStringList& items, QString (*literal)(const QString&), QLatin1Char open, QLatin1Char close)
{
    QStringList quoted;
    quoted.reserve(items.size());
    for (const QString& item : items)
        quoted.append(literal(item));
    return QString(open) + quoted.join(QStringLiteral(", ")) + QString(close);
}

QStringList tabIDs(const QList<ChromeTabInfo>& tabs)
{
    QStringList ids;
    ids.reserve(tabs.size());
    for (const ChromeTabInfo& tab : tabs)
        ids.append(tab.chromeTabID);
    return ids;
}

// A copy of an empty address opens the new-tab page.
QStringList copyAddresses(const QList<ChromeTabInfo>& tabs)
{
    QStringList urls;
    urls.reserve(tabs.size());
    for (const ChromeTabInfo& tab : tabs)
        urls.append(tab.url.isEmpty() ? newTabAddress : tab.url);
    return urls;
}

ChromeTabBatchResult allFailed(const QSet<QString>& requested)
{
    return ChromeTabBatchResult{{}, requested};
}

} // namespace chrome_tab_batch_detail

using namespace chrome_tab_batch_detail;

Duration ChromeTabsService::batchTimeout(qsizetype tabCount)
{
    const Duration scaled = defaultScriptTimeout + batchTimeoutPerTab * std::max<qsizetype>(tabCount, 0);
    return std::min(scaled, maximumBatchTimeout);
}

QString ChromeTabsService::appleScriptList(const QStringList& items)
{
    return quotedList(items, &ScriptLiteral::appleScript, QLatin1Char('{'), QLatin1Char('}'));
}

QString ChromeTabsService::javaScriptList(const QStringList& items)
{
    return quotedList(items, &ScriptLiteral::javaScript, QLatin1Char('['), QLatin1Char(']'));
}

QString ChromeTabsService::batchDuplicateScript(const QList<ChromeTabInfo>& tabs, qint64 windowID)
{
    QStringList indexes;
    indexes.reserve(tabs.size());
    for (const ChromeTabInfo& tab : tabs)
        indexes.append(QString::number(tab.index));
    QStringList lines{
        QStringLiteral("tell application id \"com.google.Chrome\""),
        QStringLiteral("    if it is not running then return \"\""),
        QStringLiteral("    try"),
        QStringLiteral("        set targetWindow to first window whose id is ") + QString::number(windowID),
        QStringLiteral("    on error"),
        QStringLiteral("        return \"window-not-found\""),
        QStringLiteral("    end try"),
        QStringLiteral("    set targetTabIDs to ") + appleScriptList(tabIDs(tabs)),
        QStringLiteral("    set targetURLs to ") + appleScriptList(copyAddresses(tabs)),
        QStringLiteral("    set targetIndexes to {") + indexes.join(QStringLiteral(", ")) + QLatin1Char('}'),
    };
    lines << QStringLiteral(R"as(    set succeededTabIDs to {}
    set lastNewTabID to ""

    repeat with itemIndex from 1 to count targetTabIDs
        set targetTabID to item itemIndex of targetTabIDs as text
        set fallbackIndex to item itemIndex of targetIndexes as integer
        set targetTabIndex to my tabIndexForID(targetWindow, targetTabID, fallbackIndex)
        if targetTabIndex > 0 then
            try
        set targetURL to item itemIndex of targetURLs
        set newTab to make new tab at after tab targetTabIndex of targetWindow with properties {URL:targetURL}
        set lastNewTabID to id of newTab as text
        set end of succeededTabIDs to targetTabID
            end try
        end if
    end repeat

    if lastNewTabID is not "" then
        set active tab index of targetWindow to my tabIndexForID(targetWindow, lastNewTabID, 0)
        set index of targetWindow to 1
        activate
    end if
    return my joinedText(succeededTabIDs, "|")
end tell

on tabIndexForID(targetWindow, targetTabID, fallbackIndex)
    tell application id "com.google.Chrome"
        set tabCount to count tabs of targetWindow
        if fallbackIndex > 0 and fallbackIndex ≤ tabCount then
            if id of tab fallbackIndex of targetWindow as text is targetTabID then
                return fallbackIndex
            end if
        end if
        repeat with currentTabIndex from 1 to tabCount
            if id of tab currentTabIndex of targetWindow as text is targetTabID then
                return currentTabIndex
            end if
        end repeat
    end tell
    return 0
end tabIndexForID

on joinedText(itemsToJoin, delimiterText)
    set oldDelimiters to AppleScript's text item delimiters
    set AppleScript's text item delimiters to delimiterText
    set resultText to itemsToJoin as text
    set AppleScript's text item delimiters to oldDelimiters
    return resultText
end joinedText)as");
    return lines.join(QLatin1Char('\n'));
}

QString ChromeTabsService::jxaBatchScript(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs,
                                          const QString& chromeWindowID)
{
    QString operation;
    QString afterLoop;
    switch (action) {
    case BrowserTabBatchAction::duplicate:
        operation = QStringLiteral("targetWindow.tabs.push(chrome.Tab({url: targetURLs[itemIndex]}));\n"
                                   "          lastNewTabIndex = targetWindow.tabs.length;");
        afterLoop = QStringLiteral("    if (lastNewTabIndex > 0) {\n"
                                   "      targetWindow.activeTabIndex = lastNewTabIndex;\n"
                                   "      targetWindow.index = 1;\n"
                                   "      chrome.activate();\n"
                                   "    }");
        break;
    case BrowserTabBatchAction::reload:
        operation = QStringLiteral("chrome.reload(targetWindow.tabs[targetTabIndex - 1]);");
        break;
    case BrowserTabBatchAction::close:
        operation = QStringLiteral("chrome.close(targetWindow.tabs[targetTabIndex - 1]);");
        break;
    }
    const QStringList body{
        QStringLiteral("    if (!chrome.running()) return \"\";"),
        QStringLiteral("    const targetWindow = findWindow(") + ScriptLiteral::javaScript(chromeWindowID) + QStringLiteral(");"),
        QStringLiteral("    if (!targetWindow) return \"\";"),
        QStringLiteral("    const targetTabIDs = ") + javaScriptList(tabIDs(tabs)) + QLatin1Char(';'),
        QStringLiteral("    const targetURLs = ") + javaScriptList(copyAddresses(tabs)) + QLatin1Char(';'),
        QStringLiteral("    const succeededTabIDs = [];"),
        QStringLiteral("    let lastNewTabIndex = 0;"),
        QStringLiteral("    targetTabIDs.forEach((targetTabID, itemIndex) => {"),
        QStringLiteral("      const targetTabIndex = tabIndexForID(targetWindow, targetTabID);"),
        QStringLiteral("      if (targetTabIndex === 0) return;"),
        QStringLiteral("      try {"),
        QStringLiteral("        ") + operation,
        QStringLiteral("        succeededTabIDs.push(targetTabID);"),
        QStringLiteral("      } catch (error) {}"),
        QStringLiteral("    });"),
        afterLoop,
        QStringLiteral("    return succeededTabIDs.join(\"|\");"),
    };
    return jxaActionScript(body.join(QLatin1Char('\n')));
}

ChromeTabBatchResult ChromeTabsService::performBatch(BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs) const
{
    QSet<QString> requested;
    QSet<QString> windowIDs;
    for (const ChromeTabInfo& tab : tabs) {
        requested.insert(tab.id);
        windowIDs.insert(tab.chromeWindowID);
    }
    if (tabs.isEmpty())
        return {};
    if (windowIDs.size() != 1 || !isValidWindowID(*windowIDs.cbegin()))
        return allFailed(requested);
    const QString chromeWindowID = *windowIDs.cbegin();
    const QList<ChromeTabInfo> ordered
        = BrowserTabBatchOrder::ordered(action, tabs, [](const ChromeTabInfo& tab) { return tab.index; });
    const Duration timeout = batchTimeout(ordered.size());
    const QStringList orderedIDs = tabIDs(ordered);
    const QStringList addresses = copyAddresses(ordered);

    auto run = [&](ScriptLanguage language, const QString& script, const QString& operationName,
                   const QVariantMap& parameters) -> std::optional<QString> {
        if (batchScriptRunner)
            return batchScriptRunner(script);
        return runOsascript(language, script, operationName, parameters, timeout);
    };
    auto runJXABatch = [&] {
        return run(ScriptLanguage::JavaScript, jxaBatchScript(action, ordered, chromeWindowID), Operation::chromiumBatchTabs,
                   {{QStringLiteral("action"), toRaw(action)},
                    {QStringLiteral("chromeWindowID"), chromeWindowID},
                    {QStringLiteral("tabIDs"), orderedIDs},
                    {QStringLiteral("urls"), addresses}});
    };

    std::optional<QString> output;
    if (action == BrowserTabBatchAction::duplicate) {
        const qint64 windowNumber = chromeWindowID.toLongLong(nullptr, 10);
        QVariantList indexes;
        for (const ChromeTabInfo& tab : ordered)
            indexes.append(tab.index);
        output = run(ScriptLanguage::AppleScript, batchDuplicateScript(ordered, windowNumber), Operation::chromiumBatchDuplicate,
                     {{QStringLiteral("windowNumber"), windowNumber},
                      {QStringLiteral("tabIDs"), orderedIDs},
                      {QStringLiteral("urls"), addresses},
                      {QStringLiteral("indexes"), indexes}});
        if (output && output->trimmed() == QLatin1String("window-not-found"))
            output = runJXABatch();
    } else {
        output = runJXABatch();
    }
    if (!output)
        return allFailed(requested);

    const QStringList reported = output->trimmed().split(QLatin1Char('|'), Qt::SkipEmptyParts);
    const QSet<QString> done(reported.cbegin(), reported.cend());
    ChromeTabBatchResult result;
    for (const ChromeTabInfo& tab : tabs)
        if (done.contains(tab.chromeTabID))
            result.succeededTabIDs.insert(tab.id);
    result.failedTabIDs = requested - result.succeededTabIDs;
    return result;
}

} // namespace quaymark
