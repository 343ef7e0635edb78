#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Browsers/SimulatedScriptRunner.hpp"

#include <gtest/gtest.h>

// Chrome's tab and window actions: the exact script texts with every spliced value escaped, and
// what each action does to the simulated browser.

using namespace quaymark;

namespace {

// A value spliced into a script and the literal the script must carry for it.
struct Splice {
    const char* name;
    QString raw;
    QString literal;
};

const QList<Splice>& hostileValues()
{
    static const QList<Splice> values{
        {"plain", QStringLiteral("12"), QStringLiteral(R"("12")")},
        {"quote", QStringLiteral(R"(a"b)"), QStringLiteral(R"("a\"b")")},
        {"backslash", QStringLiteral(R"(back\slash)"), QStringLiteral(R"("back\\slash")")},
        {"lineBreaks", QStringLiteral("line\nfeed\rreturn"), QStringLiteral(R"("line\nfeed\rreturn")")},
        {"breakout", QStringLiteral(R"("); chrome.quit(); (")"), QStringLiteral(R"("\"); chrome.quit(); (\"")")},
        {"controlAndSeparator", QStringLiteral("a\tb") + QChar(0x2028), QStringLiteral(R"("a\tb\u2028")")},
        {"unicode", QStringLiteral("Café — 東京"), QStringLiteral("\"Café — 東京\"")},
    };
    return values;
}

QString filled(QString text, const QList<std::pair<QString, QString>>& slots)
{
    for (const auto& [slot, value] : slots)
        text.replace(slot, value);
    return text;
}

const QString stableActivationTemplate = QStringLiteral(R"js(const chrome = Application("Google Chrome");
const targetWindowID = «w»;
const targetTabID = «t»;
const cachedTabIndex = «i»;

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

const QString normalizerText = QStringLiteral(R"js(const normalizeURL = value => {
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
};)js");

const QString firstTabSearchTemplate = QStringLiteral(R"js(const chrome = Application("Google Chrome");
const targetURL = «u»;
«normalizer»

if (!chrome.running()) {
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

const QString activateTabTemplate = QStringLiteral(R"js(const chrome = Application(«b»);
const targetWindowID = «w»;
const targetTabID = «t»;
const fallbackURL = «u»;
«normalizer»

if (!chrome.running()) {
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

const QString windowSnapshotTemplate = QStringLiteral(R"js(const chrome = Application("Google Chrome");
const targetWindowID = «w»;
if (!chrome.running()) {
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

const QString activateWindowTemplate = QStringLiteral(R"js(    if (!chrome.running()) return "0";
    const targetWindow = findWindow(«w»);
    if (!targetWindow) return "0";
    targetWindow.minimized = false;
    targetWindow.index = 1;
    chrome.activate();
    return "1";)js");

const QString closeWindowTemplate = QStringLiteral(R"js(    if (!chrome.running()) return "1";
    const targetWindow = findWindow(«w»);
    if (!targetWindow) return "1";
    chrome.close(targetWindow);
    return findWindow(«w») ? "0" : "1";)js");

// The close and reload bodies differ only in what they do to the tab.
const QString tabActionTemplate = QStringLiteral(R"js(    if (!chrome.running()) return "0";
    const targetWindow = findWindow(«w»);
    if (!targetWindow) return "0";
    const targetTabIndex = tabIndexForID(targetWindow, «t»);
    if (targetTabIndex === 0) return "0";
    chrome.«verb»(targetWindow.tabs[targetTabIndex - 1]);
    return "1";)js");

ChromeTabInfo tabOf(const QString& windowID, const QString& tabID, int index)
{
    ChromeTabInfo tab;
    tab.id = windowID + QLatin1Char(':') + tabID;
    tab.chromeWindowID = windowID;
    tab.chromeTabID = tabID;
    tab.index = index;
    return tab;
}

} // namespace

TEST(ChromeTabActionScripts, SpliceEveryValueAsAnEscapedLiteralIntoTheExactScript)
{
    const QString normalizer = normalizerText;
    EXPECT_EQ(ChromeTabsService::addressNormalizerLines().join(QLatin1Char('\n')), normalizer);
    EXPECT_EQ(ChromeTabsService::addressNormalizerLines().size(), 19);
    for (const Splice& value : hostileValues()) {
        SCOPED_TRACE(value.name);
        const QString windowSlot = QStringLiteral("«w»");
        const ChromeTabInfo tab = tabOf(value.raw, value.raw, 2);
        EXPECT_EQ(ChromeTabsService::stableTabActivationScript(tab),
                  filled(stableActivationTemplate, {{windowSlot, value.literal}, {"«t»", value.literal}, {"«i»", "2"}}));
        EXPECT_EQ(ChromeTabsService::activateWindowBody(value.raw), filled(activateWindowTemplate, {{windowSlot, value.literal}}));
        EXPECT_EQ(ChromeTabsService::closeWindowBody(value.raw), filled(closeWindowTemplate, {{windowSlot, value.literal}}));
        EXPECT_EQ(ChromeTabsService::closeTabBody(tab),
                  filled(tabActionTemplate, {{windowSlot, value.literal}, {"«t»", value.literal}, {"«verb»", "close"}}));
        EXPECT_EQ(ChromeTabsService::reloadTabBody(tab),
                  filled(tabActionTemplate, {{windowSlot, value.literal}, {"«t»", value.literal}, {"«verb»", "reload"}}));
        EXPECT_EQ(ChromeTabsService::windowSnapshotScript(value.raw), filled(windowSnapshotTemplate, {{windowSlot, value.literal}}));
        EXPECT_EQ(ChromeTabsService::activateTabScript(value.raw, value.raw, std::nullopt, value.raw),
                  filled(activateTabTemplate, {{"«b»", value.literal}, {windowSlot, value.literal}, {"«t»", value.literal},
                                               {"«u»", R"("")"}, {"«normalizer»", normalizer}}));
    }
}

TEST(ChromeTabActionScripts, WriteAddressesAsTheirEncodedFormAndPositionsAsPlainIntegers)
{
    struct Case {
        const char* name;
        QUrl url;
        QString literal;
    };
    const QList<Case> cases{
        {"plain", QUrl(QStringLiteral("https://example.org/a?b=c#d")), QStringLiteral(R"("https://example.org/a?b=c#d")")},
        {"quoteInQuery", QUrl(QStringLiteral(R"(https://example.org/?q=a"b)")), QStringLiteral(R"("https://example.org/?q=a%22b")")},
        {"spaceAndUnicode", QUrl(QStringLiteral("https://example.org/caf\u00e9 menu")),
         QStringLiteral(R"("https://example.org/caf%C3%A9%20menu")")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChromeTabsService::firstTabSearchScript(c.url),
                  filled(firstTabSearchTemplate, {{"«u»", c.literal}, {"«normalizer»", normalizerText}}));
        EXPECT_EQ(ChromeTabsService::activateTabScript("7", "70", c.url, "Google Chrome"),
                  filled(activateTabTemplate, {{"«b»", R"("Google Chrome")"}, {"«w»", R"("7")"}, {"«t»", R"("70")"},
                                               {"«u»", c.literal}, {"«normalizer»", normalizerText}}));
    }

    // Cached positions below 1 are sent as 1.
    for (const auto& [index, written] : QList<std::pair<int, QString>>{{0, "1"}, {-4, "1"}, {1, "1"}, {12, "12"}})
        EXPECT_EQ(ChromeTabsService::stableTabActivationScript(tabOf("7", "70", index)),
                  filled(stableActivationTemplate, {{"«w»", R"("7")"}, {"«t»", R"("70")"}, {"«i»", written}}))
            << index;

    EXPECT_EQ(ChromeTabsService::activateChromeTabScript(-12, 3), QStringLiteral(R"js(const chrome = Application("Google Chrome");
let result = "0";
if (chrome.running()) {
  const targetWindow = chrome.windows.byId(-12);
  if (3 <= targetWindow.tabs.length) {
    targetWindow.activeTabIndex = 3;
    targetWindow.index = 1;
    chrome.activate();
    result = "1";
  }
}
result;)js"));
}

TEST(ChromeTabActionScripts, ReadATabMatchAsAWindowIDAndAPositiveTabPosition)
{
    using Match = std::optional<std::pair<qint64, int>>;
    const QList<std::pair<QString, Match>> cases{
        {"12|3", std::pair<qint64, int>{12, 3}},
        {"  12|3\n", std::pair<qint64, int>{12, 3}},
        {"-5|2", std::pair<qint64, int>{-5, 2}},
        {"+9|1", std::pair<qint64, int>{9, 1}},
        {"12|0", std::nullopt},
        {"12|-1", std::nullopt},
        {"12|3|4", std::nullopt},
        {"12||3", std::nullopt},
        {"abc|3", std::nullopt},
        {"12| 3", std::nullopt},
        {"12|3x", std::nullopt},
        {"12|99999999999", std::nullopt},
        {"99999999999999999999|1", std::nullopt},
        {"", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& [answer, expected] : cases)
        EXPECT_EQ(ChromeTabsService::parseTabMatch(answer), expected) << qPrintable(answer);
}

// --- Against the simulated browser ---------------------------------------------------------------

namespace {

class ChromeTabActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        runner = std::shared_ptr<platform::ScriptRunner>(desktop, &desktop->scriptRunner());
        service = std::make_unique<ChromeTabsService>(runner);
    }

    const platform::SimulatedBrowserWindow& window(quint32 number) const { return *desktop->browserWindowFor(number); }
    QString activeTabID(quint32 number) const
    {
        const auto& w = window(number);
        return w.tabs.at(w.activeTabIndex - 1).id;
    }
    QStringList tabIDs(quint32 number) const
    {
        QStringList ids;
        for (const auto& tab : window(number).tabs)
            ids.append(tab.id);
        return ids;
    }
    qsizetype scriptCount() const { return desktop->scriptRunner().requests().size(); }
    quint32 frontWindow() const { return desktop->state().windows.first().number; }

    // Window "7" (201): tabs 70, 71 (active), 72. Window "8" (202, incognito): tab 80.
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<platform::ScriptRunner> runner;
    std::unique_ptr<ChromeTabsService> service;
};

} // namespace

TEST_F(ChromeTabActions, ActivationFindsTheTabByItsIDsWhereverItMovedInItsWindow)
{
    struct Case {
        const char* name;
        ChromeTabInfo tab;
        bool succeeds;
        QString activeIn201;
    };
    const QList<Case> cases{
        {"cachedPositionHolds", tabOf("7", "70", 1), true, "70"},
        {"cachedPositionStale", tabOf("7", "72", 1), true, "72"},
        {"cachedPositionBeyondTheTabs", tabOf("7", "70", 9), true, "70"},
        {"positionZeroSentAsOne", tabOf("7", "70", 0), true, "70"},
        {"tabOfAnotherWindow", tabOf("7", "80", 1), false, "71"},
        {"unknownWindow", tabOf("99", "70", 1), false, "71"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(desktop->raiseWindow(202));
        EXPECT_EQ(service->activate(c.tab), c.succeeds);
        EXPECT_EQ(activeTabID(201), c.activeIn201);
        EXPECT_EQ(frontWindow(), c.succeeds ? 201u : 202u);
        const auto& request = desktop->scriptRunner().requests().constLast();
        EXPECT_EQ(request.source, ChromeTabsService::stableTabActivationScript(c.tab));
        EXPECT_EQ(request.timeout, std::optional<Duration>(seconds(2)));
    }
}

TEST_F(ChromeTabActions, ActivationUnminimisesTheWindowRefusesEmptyIDsAndGoesThroughItsHook)
{
    ASSERT_TRUE(desktop->setWindowMinimized(202, true));
    EXPECT_TRUE(service->activate(tabOf("8", "80", 1)));
    EXPECT_FALSE(desktop->window(202)->isMinimized);
    EXPECT_EQ(frontWindow(), 202u);

    const qsizetype before = scriptCount();
    EXPECT_FALSE(service->activate(tabOf("", "70", 1)));
    EXPECT_FALSE(service->activate(tabOf("7", "", 1)));
    EXPECT_EQ(scriptCount(), before) << "no script for empty ids";

    // With the hook set the script goes to it, and its trimmed answer decides.
    QStringList seen;
    std::optional<QString> answer = QStringLiteral(" 1 \n");
    service->stableTabScriptRunner = [&](const QString& script) {
        seen.append(script);
        return answer;
    };
    EXPECT_TRUE(service->activate(tabOf("7", "72", 3)));
    answer.reset();
    EXPECT_FALSE(service->activate(tabOf("7", "72", 3)));
    EXPECT_EQ(seen, QStringList(2, ChromeTabsService::stableTabActivationScript(tabOf("7", "72", 3))));
    EXPECT_EQ(activeTabID(201), QStringLiteral("71")) << "only the hook saw the script";
    EXPECT_EQ(scriptCount(), before) << "the hook runs the script instead of the runner";
}

TEST_F(ChromeTabActions, WindowActionsCheckTheWindowIDAndChangeTheBrowsersWindows)
{
    const qsizetype before = scriptCount();
    for (const QString& invalid : {QString(), QStringLiteral("abc"), QStringLiteral("7a"), QStringLiteral("-"),
                                   QStringLiteral("99999999999999999999")}) {
        EXPECT_FALSE(service->activateWindow(invalid)) << qPrintable(invalid);
        EXPECT_FALSE(service->closeWindow(invalid)) << qPrintable(invalid);
    }
    EXPECT_EQ(scriptCount(), before);

    ASSERT_TRUE(desktop->setWindowMinimized(202, true));
    EXPECT_TRUE(service->activateWindow(QStringLiteral("8")));
    EXPECT_FALSE(desktop->window(202)->isMinimized);
    EXPECT_EQ(frontWindow(), 202u);
    EXPECT_EQ(desktop->scriptRunner().requests().constLast().source,
              ChromeTabsService::jxaActionScript(ChromeTabsService::activateWindowBody(QStringLiteral("8"))));
    EXPECT_FALSE(service->activateWindow(QStringLiteral("99")));

    EXPECT_TRUE(service->closeWindow(QStringLiteral("8")));
    EXPECT_EQ(desktop->browserWindowFor(202), nullptr);
    EXPECT_EQ(desktop->scriptRunner().requests().constLast().timeout, std::optional<Duration>(seconds(2)));
    EXPECT_TRUE(service->closeWindow(QStringLiteral("8"))) << "a window that is gone counts as closed";
    ASSERT_TRUE(desktop->quit(500, true));
    EXPECT_TRUE(service->closeWindow(QStringLiteral("7"))) << "so does every window of a browser that is not running";
    EXPECT_FALSE(service->activateWindow(QStringLiteral("7")));
}

TEST_F(ChromeTabActions, TheFirstTabWithAMatchingAddressIsFoundAcrossCaseAndDefaultPorts)
{
    struct Case {
        const char* name;
        QString address;
        bool found;
        QString activeIn201;
        qsizetype scripts;
    };
    const QList<Case> cases{
        {"exact", "https://docs.example.org/", true, "71", 2},
        {"caseAndPort", "HTTPS://Git.Example.ORG:443/issues", true, "70", 2},
        {"emptyPath", "https://slow.example.org", true, "72", 2},
        {"pathCaseMatters", "https://git.example.org/ISSUES", false, "71", 1},
        {"noMatch", "https://elsewhere.example.org/", false, "71", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_TRUE(desktop->raiseWindow(202));
        EXPECT_EQ(service->activateFirstTab(QUrl(c.address)), c.found);
        EXPECT_EQ(activeTabID(201), c.activeIn201);
        EXPECT_EQ(scriptCount(), c.scripts);
        EXPECT_EQ(frontWindow(), c.found ? 201u : 202u);
    }
}

TEST_F(ChromeTabActions, AnyChromiumBrowserSwitchesByIDsOrElseByTheFallbackAddress)
{
    EXPECT_TRUE(service->activateTab("7", "72", std::nullopt, "Google Chrome"));
    EXPECT_EQ(activeTabID(201), QStringLiteral("72"));
    const auto& request = desktop->scriptRunner().requests().constLast();
    EXPECT_EQ(request.targetBundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(request.timeout, std::optional<Duration>(seconds(3)));

    EXPECT_TRUE(service->activateTab("7", "gone", QUrl("https://git.example.org/issues"), "Google Chrome"));
    EXPECT_EQ(activeTabID(201), QStringLiteral("70"));
    EXPECT_FALSE(service->activateTab("7", "gone", std::nullopt, "Google Chrome"));
    EXPECT_FALSE(service->activateTab("7", "70", std::nullopt, "No Such Browser"));
}

TEST_F(ChromeTabActions, ClosingAndReloadingActOnTheTabOfThatWindowOnly)
{
    const qsizetype before = scriptCount();
    EXPECT_EQ(service->close(tabOf("7", "70", 0)), ChromeTabCloseResult{});
    EXPECT_EQ(service->close(tabOf("x", "70", 1)), ChromeTabCloseResult{});
    EXPECT_FALSE(service->reload(tabOf("7", "70", 0)));
    EXPECT_FALSE(service->performCloseForShortcut(tabOf("7", "abc", 1)));
    EXPECT_EQ(scriptCount(), before) << "invalid input runs nothing";

    // A tab named with the wrong window is not closed.
    EXPECT_EQ(service->close(tabOf("8", "70", 1)), ChromeTabCloseResult{});
    EXPECT_EQ(tabIDs(201), QStringList({"70", "71", "72"}));

    const ChromeTabCloseResult closed = service->close(tabOf("7", "70", 1));
    EXPECT_TRUE(closed.didRun);
    ASSERT_TRUE(closed.windowSnapshot);
    EXPECT_EQ(closed.windowSnapshot->chromeWindowID, QStringLiteral("7"));
    QStringList remaining;
    for (const ChromeTabInfo& tab : closed.windowSnapshot->tabs)
        remaining.append(tab.id);
    EXPECT_EQ(remaining, QStringList({"7:71", "7:72"}));
    EXPECT_EQ(tabIDs(201), QStringList({"71", "72"}));

    // The last tab takes its window along: nothing to re-read.
    const ChromeTabCloseResult last = service->close(tabOf("8", "80", 1));
    EXPECT_TRUE(last.didRun);
    EXPECT_FALSE(last.windowSnapshot);
    EXPECT_EQ(desktop->browserWindowFor(202), nullptr);

    EXPECT_TRUE(service->performCloseForShortcut(tabOf("7", "72", 2)));
    EXPECT_EQ(desktop->scriptRunner().requests().constLast().timeout, std::optional<Duration>(seconds(2)));
    EXPECT_EQ(tabIDs(201), QStringList({"71"}));

    EXPECT_FALSE(window(201).tabs.at(0).isLoading);
    EXPECT_TRUE(service->reload(tabOf("7", "71", 5)));
    EXPECT_TRUE(window(201).tabs.at(0).isLoading);
    EXPECT_FALSE(service->reload(tabOf("7", "72", 1))) << "a closed tab is not reloaded";
}

TEST_F(ChromeTabActions, AWindowReadAfterAnActionCarriesItsTabsWithTheirDisplayTitles)
{
    ASSERT_TRUE(desktop->updateTab(500, QStringLiteral("70"), QString(QChar(0x200B)) + QStringLiteral("  "),
                                   QStringLiteral("https://git.example.org/issues")));
    ASSERT_TRUE(desktop->updateTab(500, QStringLiteral("72"), QString(500, QLatin1Char('t')), QStringLiteral("about:blank")));

    const auto snapshot = service->windowSnapshot(QStringLiteral("7"));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->chromeWindowID, QStringLiteral("7"));
    EXPECT_EQ(snapshot->activeTabIndex, 2);
    ASSERT_EQ(snapshot->tabs.size(), 3);
    EXPECT_EQ(snapshot->tabs[0].title, QStringLiteral("git.example.org")) << "an invisible title shows the host";
    EXPECT_EQ(snapshot->tabs[1].title, QStringLiteral("Docs"));
    EXPECT_EQ(snapshot->tabs[2].title.size(), 300);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(snapshot->tabs[i].isActive, i == 1);
        EXPECT_EQ(snapshot->tabs[i].index, i + 1);
        EXPECT_FALSE(snapshot->tabs[i].isIncognito);
        EXPECT_FALSE(snapshot->tabs[i].faviconData);
    }
    EXPECT_EQ(snapshot->tabs[0].id, QStringLiteral("7:70"));

    const auto incognito = service->windowSnapshot(QStringLiteral("8"));
    ASSERT_TRUE(incognito);
    EXPECT_TRUE(incognito->tabs.at(0).isIncognito);
    EXPECT_FALSE(service->windowSnapshot(QStringLiteral("99")));

    // Answers the record decoder refuses.
    const QList<std::pair<const char*, QString>> refused{
        {"missingBounds", R"({"chromeWindowID":"7","index":1,"activeTabIndex":1,"activeTitle":"a","tabs":[]})"},
        {"numericWindowID", R"({"chromeWindowID":7,"index":1,"activeTabIndex":1,"activeTitle":"a","bounds":{"x":0,"y":0,"width":1,"height":1},"tabs":[]})"},
        {"tabWithoutURL", R"({"chromeWindowID":"7","index":1,"activeTabIndex":1,"activeTitle":"a","bounds":{"x":0,"y":0,"width":1,"height":1},"tabs":[{"chromeTabID":"1","index":1,"title":"t"}]})"},
        {"fractionalIndex", R"({"chromeWindowID":"7","index":1.5,"activeTabIndex":1,"activeTitle":"a","bounds":{"x":0,"y":0,"width":1,"height":1},"tabs":[]})"},
        {"null", "null"},
        {"notJSON", "execution error"},
    };
    for (const auto& entry : refused) {
        const QString text = entry.second;
        desktop->scriptRunner().registerOperation(platform::ScriptOperation::chromiumWindowSnapshot,
                                                  [text](platform::SimulatedDesktop&, const platform::ScriptRequest&) {
                                                      return platform::ScriptResult(text + QLatin1Char('\n'));
                                                  });
        EXPECT_FALSE(service->windowSnapshot(QStringLiteral("7"))) << entry.first;
    }
}

TEST_F(ChromeTabActions, AnUnansweredOrFailedScriptIsAFailure)
{
    // The tab switch after the search fails as a script error when the window went meanwhile.
    desktop->scriptRunner().registerOperation(platform::ScriptOperation::chromiumFirstTabMatching,
                                              [](platform::SimulatedDesktop&, const platform::ScriptRequest&) {
                                                  return platform::ScriptResult(QStringLiteral("99|1\n"));
                                              });
    EXPECT_FALSE(service->activateFirstTab(QUrl("https://docs.example.org/")));
    EXPECT_EQ(activeTabID(201), QStringLiteral("71"));

    ASSERT_TRUE(desktop->quit(500, true));
    EXPECT_FALSE(service->activate(tabOf("7", "70", 1)));
    EXPECT_FALSE(service->reload(tabOf("7", "70", 1)));
    EXPECT_FALSE(service->windowSnapshot(QStringLiteral("7")));
    EXPECT_EQ(service->close(tabOf("7", "70", 1)), ChromeTabCloseResult{});

    const ChromeTabsService detached(nullptr);
    EXPECT_FALSE(detached.activateWindow(QStringLiteral("7")));
}
