// Selecting, closing and reloading Chrome tabs and windows, and re-reading one window afterwards.

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Foundation/ScriptLiteral.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserCapabilityCatalog.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <limits>

namespace quaymark {

namespace chrome_tab_actions_detail {

using platform::ScriptLanguage;
namespace Operation = platform::ScriptOperation;

QString js(const QString& value)
{
    return ScriptLiteral::javaScript(value);
}

QString joinedLines(const QStringList& lines)
{
    return lines.join(QLatin1Char('\n'));
}

// A whole decimal integer: an optional sign and digits only, within range.
std::optional<qint64> strictInteger(const QString& text)
{
    if (!ChromeTabsService::isValidWindowID(text))
        return std::nullopt;
    return text.toLongLong(nullptr, 10);
}

// The record decoder's rules: a JSON number that is a whole value in range.
std::optional<int> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const double number = value.toDouble();
    if (std::floor(number) != number || number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(number);
}

std::optional<QString> jsonText(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// One window record of the single-window read; none when a required key is missing or mistyped.
std::optional<ChromeTabOperationResult> decodedWindowRecord(const QString& answer)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(answer.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject record = document.object();
    const auto windowID = jsonText(record.value(QLatin1String("chromeWindowID")));
    const auto activeTabIndex = jsonInteger(record.value(QLatin1String("activeTabIndex")));
    const QJsonValue mode = record.value(QLatin1String("mode"));
    const QJsonValue bounds = record.value(QLatin1String("bounds"));
    const QJsonValue tabs = record.value(QLatin1String("tabs"));
    if (!windowID || !activeTabIndex || !jsonInteger(record.value(QLatin1String("index")))
        || !jsonText(record.value(QLatin1String("activeTitle"))) || !(mode.isUndefined() || mode.isString())
        || !bounds.isObject() || !tabs.isArray())
        return std::nullopt;
    for (const char* side : {"x", "y", "width", "height"})
        if (!bounds.toObject().value(QLatin1String(side)).isDouble())
            return std::nullopt;
    const bool incognito = mode.toString() == QLatin1String("incognito");

    ChromeTabOperationResult result;
    result.chromeWindowID = *windowID;
    result.activeTabIndex = *activeTabIndex;
    for (const QJsonValue& value : tabs.toArray()) {
        if (!value.isObject())
            return std::nullopt;
        const QJsonObject tabRecord = value.toObject();
        const auto tabID = jsonText(tabRecord.value(QLatin1String("chromeTabID")));
        const auto index = jsonInteger(tabRecord.value(QLatin1String("index")));
        const auto title = jsonText(tabRecord.value(QLatin1String("title")));
        const auto url = jsonText(tabRecord.value(QLatin1String("url")));
        const QJsonValue loading = tabRecord.value(QLatin1String("loading"));
        if (!tabID || !index || !title || !url || !(loading.isUndefined() || loading.isBool()))
            return std::nullopt;
        ChromeTabInfo tab;
        tab.id = *windowID + QLatin1Char(':') + *tabID;
        tab.chromeWindowID = *windowID;
        tab.chromeTabID = *tabID;
        tab.index = *index;
        tab.title = ChromeTabsService::displayTitle(*title, *url);
        tab.url = *url;
        tab.isIncognito = incognito;
        tab.isActive = *index == *activeTabIndex;
        result.tabs.append(std::move(tab));
    }
    return result;
}

QString absoluteString(const QUrl& url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace chrome_tab_actions_detail

using namespace chrome_tab_actions_detail;

// --- Script texts --------------------------------------------------------------------------------

QString ChromeTabsService::stableTabActivationScript(const ChromeTabInfo& tab)
{
    QStringList lines{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("const targetWindowID = ") + js(tab.chromeWindowID) + QLatin1Char(';'),
        QStringLiteral("const targetTabID = ") + js(tab.chromeTabID) + QLatin1Char(';'),
        QStringLiteral("const cachedTabIndex = ") + QString::number(std::max(tab.index, 1)) + QLatin1Char(';'),
    };
    lines << QStringLiteral(R"js(
(() => {
  try {
    if (!chrome.running()) {
      return "0";
    }

    const windows = chrome.windows();
    const windowMatches = windows.filter(window => String(window.id()) === targetWindowID);
    if (windowMatches.length !== 1) {
      return "0";
    }

    const targetWindow = windowMatches[0];
    let targetTabIndex = 0;
    const tabs = targetWindow.tabs();
    const cachedTab = cachedTabIndex <= tabs.length ? tabs[cachedTabIndex - 1] : null;
    if (cachedTab && String(cachedTab.id()) === targetTabID) {
      targetTabIndex = cachedTabIndex;
    } else {
      const tabIDs = targetWindow.tabs.id().map(String);
      for (let index = 0; index < tabIDs.length; index += 1) {
        if (tabIDs[index] !== targetTabID) {
          continue;
        }
        if (targetTabIndex !== 0) {
          return "0";
        }
        targetTabIndex = index + 1;
      }
    }

    if (targetTabIndex === 0) {
      return "0";
    }

    targetWindow.minimized = false;
    targetWindow.activeTabIndex = targetTabIndex;
    targetWindow.index = 1;
    chrome.activate();

    return String(targetWindow.activeTab().id()) === targetTabID ? "1" : "0";
  } catch (error) {
    return "0";
  }
})();)js");
    return joinedLines(lines);
}

QString ChromeTabsService::activateWindowBody(const QString& chromeWindowID)
{
    return joinedLines({
        QStringLiteral("    if (!chrome.running()) return \"0\";"),
        QStringLiteral("    const targetWindow = findWindow(") + js(chromeWindowID) + QStringLiteral(");"),
        QStringLiteral("    if (!targetWindow) return \"0\";"),
        QStringLiteral("    targetWindow.minimized = false;"),
        QStringLiteral("    targetWindow.index = 1;"),
        QStringLiteral("    chrome.activate();"),
        QStringLiteral("    return \"1\";"),
    });
}

QString ChromeTabsService::closeWindowBody(const QString& chromeWindowID)
{
    const QString windowID = js(chromeWindowID);
    return joinedLines({
        QStringLiteral("    if (!chrome.running()) return \"1\";"),
        QStringLiteral("    const targetWindow = findWindow(") + windowID + QStringLiteral(");"),
        QStringLiteral("    if (!targetWindow) return \"1\";"),
        QStringLiteral("    chrome.close(targetWindow);"),
        QStringLiteral("    return findWindow(") + windowID + QStringLiteral(") ? \"0\" : \"1\";"),
    });
}

QStringList ChromeTabsService::addressNormalizerLines()
{
    return QStringLiteral(R"js(const normalizeURL = value => {
  const text = String(value || "");
  const parts = text.match(/^([A-Za-z][A-Za-z0-9+.-]*):\/\/([^\/?#]*)([^?#]*)(\?[^#]*)?(#.*)?$/);
  if (!parts) {
    return text;
  }

  const scheme = parts[1].toLowerCase();
  let authority = parts[2].toLowerCase();
  if (scheme === "http" && authority.endsWith(":80")) {
    authority = authority.slice(0, -3);
  }
  if (scheme === "https" && authority.endsWith(":443")) {
    authority = authority.slice(0, -4);
  }

  const path = parts[3] || "/";
  return scheme + "://" + authority + path + (parts[4] || "") + (parts[5] || "");
};)js").split(QLatin1Char('\n'));
}

QString ChromeTabsService::firstTabSearchScript(const QUrl& target)
{
    QStringList lines{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("const targetURL = ") + js(absoluteString(target)) + QLatin1Char(';'),
    };
    lines << addressNormalizerLines() << QString();
    lines << QStringLiteral(R"js(if (!chrome.running()) {
  "";
} else {
  const targetCandidates = [targetURL, normalizeURL(targetURL)];
  let result = "";
  const windows = chrome.windows().sort((left, right) => Number(left.index()) - Number(right.index()));

  for (const window of windows) {
    const tabIndex = window.tabs.url()
      .findIndex(url => targetCandidates.indexOf(normalizeURL(url)) !== -1);
    if (tabIndex >= 0) {
      result = String(window.id()) + "|" + String(tabIndex + 1);
      break;
    }
  }

  result;
})js");
    return joinedLines(lines);
}

QString ChromeTabsService::activateChromeTabScript(qint64 windowID, int tabIndex)
{
    const QString window = QString::number(windowID);
    const QString index = QString::number(tabIndex);
    return joinedLines({
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("let result = \"0\";"),
        QStringLiteral("if (chrome.running()) {"),
        QStringLiteral("  const targetWindow = chrome.windows.byId(") + window + QStringLiteral(");"),
        QStringLiteral("  if (") + index + QStringLiteral(" <= targetWindow.tabs.length) {"),
        QStringLiteral("    targetWindow.activeTabIndex = ") + index + QLatin1Char(';'),
        QStringLiteral("    targetWindow.index = 1;"),
        QStringLiteral("    chrome.activate();"),
        QStringLiteral("    result = \"1\";"),
        QStringLiteral("  }"),
        QStringLiteral("}"),
        QStringLiteral("result;"),
    });
}

QString ChromeTabsService::activateTabScript(const QString& chromeWindowID, const QString& chromeTabID,
                                             const std::optional<QUrl>& fallbackURL, const QString& browserName)
{
    QStringList lines{
        QStringLiteral("const chrome = Application(") + js(browserName) + QStringLiteral(");"),
        QStringLiteral("const targetWindowID = ") + js(chromeWindowID) + QLatin1Char(';'),
        QStringLiteral("const targetTabID = ") + js(chromeTabID) + QLatin1Char(';'),
        QStringLiteral("const fallbackURL = ") + js(fallbackURL ? absoluteString(*fallbackURL) : QString()) + QLatin1Char(';'),
    };
    lines << addressNormalizerLines() << QString();
    lines << QStringLiteral(R"js(if (!chrome.running()) {
  "";
} else {
  let targetWindow = null;
  let targetIndex = -1;
  const targetURL = normalizeURL(fallbackURL);
  try {
    targetWindow = chrome.windows.byId(Number(targetWindowID));
    targetIndex = targetWindow.tabs.id().map(String).indexOf(targetTabID);
  } catch (error) {}

  if (targetIndex < 0 && targetURL) {
    const windows = chrome.windows().sort((left, right) => Number(left.index()) - Number(right.index()));
    for (const window of windows) {
      const tabIndex = window.tabs.url().map(normalizeURL).indexOf(targetURL);
      if (tabIndex >= 0) {
        targetWindow = window;
        targetIndex = tabIndex;
        break;
      }
    }
  }

  if (targetIndex >= 0) {
    targetWindow.activeTabIndex = targetIndex + 1;
    targetWindow.index = 1;
    chrome.activate();
    "1";
  } else {
    "0";
  }
})js");
    return joinedLines(lines);
}

namespace chrome_tab_actions_detail {

// The action body that finds the tab by its ids and hands it to `verb` ("close" or "reload").
QString tabVerbBody(const ChromeTabInfo& tab, const QString& verb)
{
    return joinedLines({
        QStringLiteral("    if (!chrome.running()) return \"0\";"),
        QStringLiteral("    const targetWindow = findWindow(") + js(tab.chromeWindowID) + QStringLiteral(");"),
        QStringLiteral("    if (!targetWindow) return \"0\";"),
        QStringLiteral("    const targetTabIndex = tabIndexForID(targetWindow, ") + js(tab.chromeTabID) + QStringLiteral(");"),
        QStringLiteral("    if (targetTabIndex === 0) return \"0\";"),
        QStringLiteral("    chrome.") + verb + QStringLiteral("(targetWindow.tabs[targetTabIndex - 1]);"),
        QStringLiteral("    return \"1\";"),
    });
}

} // namespace chrome_tab_actions_detail

QString ChromeTabsService::closeTabBody(const ChromeTabInfo& tab)
{
    return chrome_tab_actions_detail::tabVerbBody(tab, QStringLiteral("close"));
}

QString ChromeTabsService::reloadTabBody(const ChromeTabInfo& tab)
{
    return chrome_tab_actions_detail::tabVerbBody(tab, QStringLiteral("reload"));
}

QString ChromeTabsService::windowSnapshotScript(const QString& chromeWindowID)
{
    QStringList lines{
        QStringLiteral("const chrome = Application(\"Google Chrome\");"),
        QStringLiteral("const targetWindowID = ") + js(chromeWindowID) + QLatin1Char(';'),
    };
    lines << QStringLiteral(R"js(if (!chrome.running()) {
  JSON.stringify(null);
} else {
  const clip = value => {
    const text = value == null ? "" : String(value);
    return text.length > 300 ? text.slice(0, 300) : text;
  };
  const text = value => value == null ? "" : String(value);
  const targetWindow = chrome.windows().find(window => String(window.id()) === targetWindowID);
  if (!targetWindow) {
    JSON.stringify(null);
  } else {
    const tabs = targetWindow.tabs;
    const tabIDs = tabs.id();
    const tabTitles = tabs.title();
    const tabURLs = tabs.url();
    JSON.stringify({
      chromeWindowID: String(targetWindow.id()),
      index: Number(targetWindow.index()),
      activeTabIndex: Number(targetWindow.activeTabIndex()),
      activeTitle: clip(targetWindow.activeTab().title()),
      mode: text(targetWindow.mode()),
      bounds: targetWindow.bounds(),
      tabs: tabIDs.map((tabID, index) => ({
        chromeTabID: String(tabID),
        index: index + 1,
        title: clip(tabTitles[index]),
        url: text(tabURLs[index])
      }))
    });
  }
})js");
    return joinedLines(lines);
}

std::optional<std::pair<qint64, int>> ChromeTabsService::parseTabMatch(const QString& answer)
{
    const QStringList pieces = answer.trimmed().split(QLatin1Char('|'), Qt::KeepEmptyParts);
    if (pieces.size() != 2)
        return std::nullopt;
    const auto windowID = strictInteger(pieces[0]);
    const auto position = strictInteger(pieces[1]);
    if (!windowID || !position || *position <= 0 || *position > std::numeric_limits<int>::max())
        return std::nullopt;
    return std::make_pair(*windowID, int(*position));
}

// --- Actions -------------------------------------------------------------------------------------

bool ChromeTabsService::activate(const ChromeTabInfo& tab) const
{
    if (tab.chromeWindowID.isEmpty() || tab.chromeTabID.isEmpty())
        return false;
    const QString script = stableTabActivationScript(tab);
    if (stableTabScriptRunner)
        return answeredSuccess(stableTabScriptRunner(script));
    return answeredSuccess(runOsascript(ScriptLanguage::JavaScript, script, Operation::chromiumActivateTabStable,
                                        {{QStringLiteral("chromeWindowID"), tab.chromeWindowID},
                                         {QStringLiteral("chromeTabID"), tab.chromeTabID},
                                         {QStringLiteral("cachedTabIndex"), std::max(tab.index, 1)}},
                                        seconds(2)));
}

bool ChromeTabsService::activateWindow(const QString& chromeWindowID) const
{
    if (!isValidWindowID(chromeWindowID))
        return false;
    return answeredSuccess(runJXAAction(activateWindowBody(chromeWindowID), Operation::chromiumActivateWindow,
                                        {{QStringLiteral("chromeWindowID"), chromeWindowID}}));
}

bool ChromeTabsService::closeWindow(const QString& chromeWindowID) const
{
    if (!isValidWindowID(chromeWindowID))
        return false;
    return answeredSuccess(runJXAAction(closeWindowBody(chromeWindowID), Operation::chromiumCloseWindow,
                                        {{QStringLiteral("chromeWindowID"), chromeWindowID}}, seconds(2)));
}

bool ChromeTabsService::activateFirstTab(const QUrl& matching) const
{
    const auto answer = runOsascript(ScriptLanguage::JavaScript, firstTabSearchScript(matching),
                                     Operation::chromiumFirstTabMatching,
                                     {{QStringLiteral("targetURL"), absoluteString(matching)}});
    if (!answer)
        return false;
    const auto match = parseTabMatch(*answer);
    if (!match)
        return false;
    return activateChromeTab(match->first, match->second);
}

bool ChromeTabsService::activateChromeTab(qint64 windowID, int tabIndex) const
{
    return answeredSuccess(runOsascript(ScriptLanguage::JavaScript, activateChromeTabScript(windowID, tabIndex),
                                        Operation::chromiumActivateTabAtIndex,
                                        {{QStringLiteral("windowID"), windowID}, {QStringLiteral("tabIndex"), tabIndex}},
                                        seconds(2)));
}

bool ChromeTabsService::activateTab(const QString& chromeWindowID, const QString& chromeTabID,
                                    const std::optional<QUrl>& fallbackURL, const QString& browserName) const
{
    // The script names the browser; the request also carries its bundle identifier where the
    // catalogue knows the name.
    const QString target = BrowserCapabilityCatalog::bundleIdentifierForBrowserName(browserName).value_or(browserName);
    return answeredSuccess(runOsascript(ScriptLanguage::JavaScript,
                                        activateTabScript(chromeWindowID, chromeTabID, fallbackURL, browserName),
                                        Operation::chromiumActivateTab,
                                        {{QStringLiteral("chromeWindowID"), chromeWindowID},
                                         {QStringLiteral("chromeTabID"), chromeTabID},
                                         {QStringLiteral("fallbackURL"), fallbackURL ? absoluteString(*fallbackURL) : QString()}},
                                        seconds(3), target));
}

bool ChromeTabsService::closeTab(const ChromeTabInfo& tab, std::optional<Duration> timeout) const
{
    return answeredSuccess(runJXAAction(closeTabBody(tab), Operation::chromiumCloseTabInWindow,
                                        {{QStringLiteral("chromeWindowID"), tab.chromeWindowID},
                                         {QStringLiteral("chromeTabID"), tab.chromeTabID}},
                                        timeout));
}

ChromeTabCloseResult ChromeTabsService::close(const ChromeTabInfo& tab) const
{
    if (!isValidWindowID(tab.chromeWindowID) || tab.index < 1)
        return {};
    if (!closeTab(tab, std::nullopt))
        return {};
    return ChromeTabCloseResult{true, windowSnapshot(tab.chromeWindowID)};
}

bool ChromeTabsService::performCloseForShortcut(const ChromeTabInfo& tab) const
{
    if (!isValidWindowID(tab.chromeWindowID) || !strictInteger(tab.chromeTabID))
        return false;
    return closeTab(tab, seconds(2));
}

bool ChromeTabsService::reload(const ChromeTabInfo& tab) const
{
    if (!isValidWindowID(tab.chromeWindowID) || tab.index < 1)
        return false;
    return answeredSuccess(runJXAAction(reloadTabBody(tab), Operation::chromiumReloadTab,
                                        {{QStringLiteral("chromeWindowID"), tab.chromeWindowID},
                                         {QStringLiteral("chromeTabID"), tab.chromeTabID}}));
}

std::optional<ChromeTabOperationResult> ChromeTabsService::windowSnapshot(const QString& chromeWindowID) const
{
    const auto answer = runOsascript(ScriptLanguage::JavaScript, windowSnapshotScript(chromeWindowID),
                                     Operation::chromiumWindowSnapshot, {{QStringLiteral("chromeWindowID"), chromeWindowID}});
    if (!answer)
        return std::nullopt;
    return decodedWindowRecord(answer->trimmed());
}

} // namespace quaymark
