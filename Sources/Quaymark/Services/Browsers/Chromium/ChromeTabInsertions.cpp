// New tabs, copies and incognito tabs in Google Chrome, each reporting where the tab landed.

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"

#include <QStringList>

namespace quaymark {

namespace chrome_tab_insertions_detail {

QString addressOrNewTab(const QString& url)
{
    return url.isEmpty() ? ChromeTabsService::newTabAddress : url;
}

// The lookup of a tab's current position by its id. With a fallback the cached position is used,
// clamped to the window, when the id is gone; without one the answer is 0.
QStringList tabIndexHandler(bool withFallback)
{
    QStringList lines{
        withFallback ? QStringLiteral("on tabIndexForID(targetWindow, targetTabID, fallbackIndex)")
                     : QStringLiteral("on tabIndexForID(targetWindow, targetTabID)"),
        QStringLiteral("    tell application id \"com.google.Chrome\""),
        QStringLiteral("        set tabCount to count tabs of targetWindow"),
        QStringLiteral("        repeat with currentTabIndex from 1 to tabCount"),
        QStringLiteral("            if id of tab currentTabIndex of targetWindow as text is targetTabID then"),
        QStringLiteral("                return currentTabIndex"),
        QStringLiteral("            end if"),
        QStringLiteral("        end repeat"),
        QStringLiteral("    end tell"),
    };
    if (withFallback)
        lines << QStringLiteral("    if fallbackIndex < 1 then return 1") << QStringLiteral("    if fallbackIndex > tabCount then return tabCount")
              << QStringLiteral("    return fallbackIndex");
    else
        lines << QStringLiteral("    return 0");
    lines << QStringLiteral("end tabIndexForID");
    return lines;
}

QStringList windowLookup(qint64 windowNumber)
{
    return {
        QStringLiteral("tell application id \"com.google.Chrome\""),
        QStringLiteral("    if it is not running then return"),
        QStringLiteral("    try"),
        QStringLiteral("        set targetWindow to first window whose id is %1").arg(windowNumber),
        QStringLiteral("    on error"),
        QStringLiteral("        return \"window-not-found\""),
        QStringLiteral("    end try"),
    };
}

} // namespace chrome_tab_insertions_detail

std::optional<ChromeTabInsertionResult> ChromeTabsService::parseInsertionResult(const QString& answer)
{
    return ChromeTabInsertionResult::parse(answer);
}

QString ChromeTabsService::appendTabBody(const QString& chromeWindowID, const QString& url)
{
    return QStringList{
        QStringLiteral("    if (!chrome.running()) return \"\";"),
        QStringLiteral("    const targetWindow = findWindow(%1);").arg(ScriptLiteral::javaScript(chromeWindowID)),
        QStringLiteral("    if (!targetWindow) return \"\";"),
        QStringLiteral("    targetWindow.tabs.push(chrome.Tab({url: %1}));").arg(ScriptLiteral::javaScript(url)),
        QStringLiteral("    const tabCount = targetWindow.tabs.length;"),
        QStringLiteral("    const newTabID = String(targetWindow.tabs[tabCount - 1].id());"),
        QStringLiteral("    targetWindow.activeTabIndex = tabCount;"),
        QStringLiteral("    targetWindow.index = 1;"),
        QStringLiteral("    chrome.activate();"),
        QStringLiteral("    return String(targetWindow.id()) + \"|\" + newTabID + \"|\" + String(tabCount);"),
    }
        .join(QLatin1Char('\n'));
}

std::optional<ChromeTabInsertionResult> ChromeTabsService::appendTab(const QString& chromeWindowID, const QString& url) const
{
    const auto answer = runJXAAction(appendTabBody(chromeWindowID, url), platform::ScriptOperation::chromiumAppendTab,
                                     {{QStringLiteral("chromeWindowID"), chromeWindowID}, {QStringLiteral("url"), url}});
    return answer ? parseInsertionResult(*answer) : std::nullopt;
}

std::optional<ChromeTabInsertionResult> ChromeTabsService::newTab(const ChromeWindowTabsInfo& window) const
{
    if (!isValidWindowID(window.chromeWindowID))
        return std::nullopt;
    return appendTab(window.chromeWindowID, newTabAddress);
}

std::optional<QString> ChromeTabsService::newTabAfterScript(const ChromeTabInfo& tab)
{
    using namespace chrome_tab_insertions_detail;
    if (!isValidWindowID(tab.chromeWindowID) || tab.index < 1)
        return std::nullopt;
    QStringList lines = windowLookup(tab.chromeWindowID.toLongLong());
    lines << QStringLiteral("    set targetTabIndex to my tabIndexForID(targetWindow, %1, %2)")
                 .arg(ScriptLiteral::appleScript(tab.chromeTabID))
                 .arg(tab.index)
          << QStringLiteral("    set newTab to make new tab at after tab targetTabIndex of targetWindow with properties {URL:\"chrome://newtab/\"}")
          << QStringLiteral("    set active tab index of targetWindow to targetTabIndex + 1")
          << QStringLiteral("    set index of targetWindow to 1") << QStringLiteral("    activate")
          << QStringLiteral("    return (id of targetWindow as text) & \"|\" & (id of newTab as text) & \"|\" & ((targetTabIndex + 1) as text)")
          << QStringLiteral("end tell") << QString() << tabIndexHandler(true);
    return lines.join(QLatin1Char('\n'));
}

std::optional<QString> ChromeTabsService::duplicateScript(const ChromeTabInfo& tab)
{
    using namespace chrome_tab_insertions_detail;
    if (!isValidWindowID(tab.chromeWindowID) || tab.chromeTabID.isEmpty() || tab.index < 1)
        return std::nullopt;
    QStringList lines = windowLookup(tab.chromeWindowID.toLongLong());
    lines << QStringLiteral("    set targetTabIndex to my tabIndexForID(targetWindow, %1)").arg(ScriptLiteral::appleScript(tab.chromeTabID))
          << QStringLiteral("    if targetTabIndex is 0 then return \"\"")
          << QStringLiteral("    set newTab to make new tab at after tab targetTabIndex of targetWindow with properties {URL:%1}")
                 .arg(ScriptLiteral::appleScript(addressOrNewTab(tab.url)))
          << QStringLiteral("    set resultText to (id of targetWindow as text) & \"|\" & (id of newTab as text) & \"|\" & ((targetTabIndex + 1) as text)")
          << QStringLiteral("    try") << QStringLiteral("        set active tab index of targetWindow to targetTabIndex + 1")
          << QStringLiteral("        set index of targetWindow to 1") << QStringLiteral("        activate") << QStringLiteral("    end try")
          << QStringLiteral("    return resultText") << QStringLiteral("end tell") << QString() << tabIndexHandler(false);
    return lines.join(QLatin1Char('\n'));
}

std::optional<ChromeTabInsertionResult> ChromeTabsService::newTabAfter(const ChromeTabInfo& tab) const
{
    const auto script = newTabAfterScript(tab);
    if (!script)
        return std::nullopt;
    const auto answer = runOsascript(platform::ScriptLanguage::AppleScript, *script, platform::ScriptOperation::chromiumNewTabAfter,
                                     {{QStringLiteral("windowNumber"), tab.chromeWindowID.toLongLong()},
                                      {QStringLiteral("chromeTabID"), tab.chromeTabID},
                                      {QStringLiteral("tabIndex"), tab.index}});
    if (!answer)
        return std::nullopt;
    if (answer->trimmed() == QLatin1String("window-not-found"))
        return appendTab(tab.chromeWindowID, newTabAddress);
    return parseInsertionResult(*answer);
}

std::optional<ChromeTabInsertionResult> ChromeTabsService::duplicate(const ChromeTabInfo& tab) const
{
    const auto script = duplicateScript(tab);
    if (!script)
        return std::nullopt;
    const QString url = chrome_tab_insertions_detail::addressOrNewTab(tab.url);
    const auto answer = runOsascript(platform::ScriptLanguage::AppleScript, *script,
                                     platform::ScriptOperation::chromiumDuplicateTabAfter,
                                     {{QStringLiteral("windowNumber"), tab.chromeWindowID.toLongLong()},
                                      {QStringLiteral("chromeTabID"), tab.chromeTabID},
                                      {QStringLiteral("url"), url}});
    if (!answer)
        return std::nullopt;
    if (answer->trimmed() == QLatin1String("window-not-found"))
        return appendTab(tab.chromeWindowID, url);
    return parseInsertionResult(*answer);
}

QString ChromeTabsService::openInIncognitoBody(const ChromeTabInfo& tab)
{
    const QString url = ScriptLiteral::javaScript(chrome_tab_insertions_detail::addressOrNewTab(tab.url));
    return QStringList{
        QStringLiteral("    if (!chrome.running()) return \"0\";"),
        QStringLiteral("    let targetWindow = chrome.windows().find(window => String(window.mode()) === \"incognito\");"),
        QStringLiteral("    if (!targetWindow) {"),
        QStringLiteral("      targetWindow = chrome.Window({mode: \"incognito\"}).make();"),
        QStringLiteral("      targetWindow.activeTab.url = %1;").arg(url),
        QStringLiteral("    } else {"),
        QStringLiteral("      targetWindow.tabs.push(chrome.Tab({url: %1}));").arg(url),
        QStringLiteral("      targetWindow.activeTabIndex = targetWindow.tabs.length;"),
        QStringLiteral("    }"),
        QStringLiteral("    targetWindow.minimized = false;"),
        QStringLiteral("    targetWindow.index = 1;"),
        QStringLiteral("    chrome.activate();"),
        QStringLiteral("    return \"1\";"),
    }
        .join(QLatin1Char('\n'));
}

bool ChromeTabsService::openInIncognito(const ChromeTabInfo& tab) const
{
    const auto answer = runJXAAction(openInIncognitoBody(tab), platform::ScriptOperation::chromiumOpenInIncognito,
                                     {{QStringLiteral("url"), chrome_tab_insertions_detail::addressOrNewTab(tab.url)}});
    return answeredSuccess(answer);
}

std::optional<QString> ChromeTabsService::frontWindowID() const
{
    static const QString script = QStringList{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("chrome.running() && chrome.windows().length > 0 ? String(chrome.windows()[0].id()) : \"\";"),
    }.join(QLatin1Char('\n'));
    const auto answer = runOsascript(platform::ScriptLanguage::JavaScript, script, platform::ScriptOperation::chromiumFrontWindowID);
    if (!answer || !isValidWindowID(answer->trimmed()))
        return std::nullopt;
    return answer->trimmed();
}

} // namespace quaymark
