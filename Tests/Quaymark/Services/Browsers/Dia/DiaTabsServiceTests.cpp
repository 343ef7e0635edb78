#include "Services/Browsers/Dia/DiaTabsService.hpp"

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/Dia/DiaProcessExecutionRegistry.hpp"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <atomic>
#include <future>
#include <mutex>

using namespace quaymark;
using namespace std::chrono_literals;

namespace dia_tabs_service_tests {

// Answers each script by its operation and keeps every call.
struct FakeDia {
    struct Call {
        DiaScript script;
        Duration timeout;
        bool javaScript = true;
    };
    std::mutex lock;
    QList<Call> calls;
    QHash<QString, QList<std::optional<QByteArray>>> answers; // by operation, taken in turn
    QList<qint32> activated;
    QHash<QString, quint32> accessibilityIDs;

    std::optional<DiaProcessResult> answer(const DiaScript& script, Duration timeout, bool javaScript)
    {
        const std::lock_guard guard(lock);
        calls.append({script, timeout, javaScript});
        auto& queue = answers[script.operation];
        if (queue.isEmpty())
            return std::nullopt;
        const auto next = queue.size() > 1 ? queue.takeFirst() : queue.first();
        if (!next)
            return std::nullopt;
        return DiaProcessResult{*next};
    }

    DiaTabsService service(std::shared_ptr<DiaWindowMappingCache> cache = {},
                           std::shared_ptr<GenericTabIconLookup> icons = {})
    {
        DiaTabsService::Dependencies deps;
        deps.javaScriptRunner = [this](const DiaScript& s, Duration t) { return answer(s, t, true); };
        deps.appleScriptRunner = [this](const DiaScript& s, Duration t) { return answer(s, t, false); };
        deps.processActivator = [this](qint32 pid) {
            const std::lock_guard guard(lock);
            activated.append(pid);
        };
        deps.accessibilityWindowIDProvider = [this](qint32) { return accessibilityIDs; };
        deps.mappingCache = std::move(cache);
        deps.iconService = std::move(icons);
        return DiaTabsService(std::move(deps));
    }

    QStringList operations()
    {
        const std::lock_guard guard(lock);
        QStringList names;
        for (const Call& call : calls)
            names << call.script.operation;
        return names;
    }
};

// Favicons for every address it knows; keeps the addresses asked for.
class FakeIcons final : public GenericTabIconLookup {
public:
    QHash<QString, QByteArray> icons;
    QList<QStringList> asked;
    QHash<QString, QByteArray> iconDataByTitle(const QStringList&, const GenericTabIconContext&,
                                               const QList<GenericTabHistoryRecord>&, bool) override
    {
        return {};
    }
    QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext&, bool forceRefresh) override
    {
        EXPECT_FALSE(forceRefresh);
        asked.append(urls);
        QHash<QString, QByteArray> found;
        for (const QString& url : urls)
            if (icons.contains(url))
                found.insert(url, icons.value(url));
        return found;
    }
};

QJsonObject diaTab(const QString& id, const QString& title, const QString& url, int index, bool selected,
                   std::optional<bool> loading = std::nullopt)
{
    QJsonObject tab{{"id", id}, {"title", title}, {"url", url}, {"index", index}, {"selected", selected}};
    if (loading)
        tab.insert("loading", *loading);
    return tab;
}

QJsonObject diaWindow(const QString& id, const QString& name, const QJsonArray& tabs)
{
    return QJsonObject{{"id", id}, {"name", name}, {"tabs", tabs}};
}

QByteArray listing(const QJsonArray& windows)
{
    return QJsonDocument(windows).toJson(QJsonDocument::Compact);
}

WindowInfo systemWindow(quint32 id, qint32 pid, const QString& title, QRectF frame = QRectF(10, 20, 800, 600))
{
    return WindowInfo{id, pid, QStringLiteral("Dia"), DiaTabsService::bundleIdentifier, title, frame};
}

GenericTabInfo diaTabInfo(const QString& id, qint32 pid = 77)
{
    GenericTabInfo tab;
    tab.id = id;
    tab.ownerPID = pid;
    tab.bundleIdentifier = DiaTabsService::bundleIdentifier;
    return tab;
}

} // namespace dia_tabs_service_tests

using namespace dia_tabs_service_tests;

// --- Static helpers ------------------------------------------------------------------------------

TEST(DiaTabsService, TabLocatorsNeedExactlyThreePiecesWithBothIDs)
{
    struct Case {
        const char* id;
        std::optional<DiaTabsService::TabLocator> expected;
    };
    const Case cases[] = {
        {"dia:4F2A:11", DiaTabsService::TabLocator{"4F2A", "11"}},
        {"dia:1:2", DiaTabsService::TabLocator{"1", "2"}},
        {"dia::11", std::nullopt},
        {"dia:4F2A:", std::nullopt},
        {"dia:4F2A", std::nullopt},
        {"dia:4F2A:11:extra", std::nullopt},
        {"chrome:4F2A:11", std::nullopt},
        {"Dia:4F2A:11", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiaTabsService::tabLocator(QString::fromUtf8(c.id)), c.expected) << c.id;
    EXPECT_EQ(DiaTabsService::tabLocator(DiaTabsService::tabID("w", "t")), (DiaTabsService::TabLocator{"w", "t"}));
}

TEST(DiaTabsService, OnlyATrimmedUTF8OkCountsAsSuccess)
{
    struct Case {
        std::optional<QByteArray> output;
        bool ok;
    };
    const Case cases[] = {
        {QByteArray("ok\n"), true},
        {QByteArray("  ok \r\n"), true},
        {QByteArray("OK\n"), false},
        {QByteArray("failed\n"), false},
        {QByteArray(""), false},
        {QByteArray("ok\xff"), false},
        {QByteArray("\xffok"), false},
        {std::nullopt, false},
    };
    for (const Case& c : cases) {
        const auto result = c.output ? std::optional<DiaProcessResult>(DiaProcessResult{*c.output}) : std::nullopt;
        EXPECT_EQ(DiaTabsService::isOK(result), c.ok) << (c.output ? c.output->toStdString() : "none");
    }
}

// --- Script texts ----------------------------------------------------------------------------------

TEST(DiaTabsService, TheFocusScriptFindsTheTabByItsIDInItsWindow)
{
    const DiaScript script = DiaTabsService::focusTabScript(QStringLiteral("4F2A"), QStringLiteral("11"));
    EXPECT_EQ(script.source, QStringLiteral("const browser = Application(\"company.thebrowser.dia\");\n"
                                            "const windows = browser.running() ? browser.windows() : [];\n"
                                            "const windowID = \"4F2A\";\n"
                                            "const tabID = \"11\";\n"
                                            "let focused = false;\n"
                                            "for (const window of windows) {\n"
                                            "  if (String(window.id()) !== windowID) continue;\n"
                                            "  const position = window.tabs.id().map(String).indexOf(tabID);\n"
                                            "  if (position < 0) continue;\n"
                                            "  window.tabs[position].focus();\n"
                                            "  focused = true;\n"
                                            "}\n"
                                            "focused ? \"ok\" : \"failed\";"));
    EXPECT_EQ(script.operation, platform::ScriptOperation::diaFocusTab);
    EXPECT_EQ(script.parameters, (QVariantMap{{"windowID", "4F2A"}, {"tabID", "11"}}));
}

TEST(DiaTabsService, TheCloseWindowScriptIsOneAppleScriptBlockThatGivesUpWhenDiaIsNotRunning)
{
    EXPECT_EQ(DiaTabsService::closeWindowScript(QStringLiteral("7C19")).source,
              QStringLiteral("tell application id \"company.thebrowser.dia\"\n"
                             "\tif it is not running then return \"failed\"\n"
                             "\trepeat with candidateWindow in windows\n"
                             "\t\tif (id of candidateWindow as text) is \"7C19\" then\n"
                             "\t\t\tclose candidateWindow\n"
                             "\t\t\treturn \"ok\"\n"
                             "\t\tend if\n"
                             "\tend repeat\n"
                             "\treturn \"failed\"\n"
                             "end tell"));
}

TEST(DiaTabsService, SplicedValuesAreEscapedOnceAndLineBreaksBecomeSpaces)
{
    // A window title holding every character that could end a literal early.
    const QString title = QStringLiteral("Say \"hi\" \\ there\nnext\rline") + QChar(0x2028) + QStringLiteral("end");
    const QString jsLiteral = QStringLiteral("\"Say \\\"hi\\\" \\\\ there next line\\u2028end\"");
    const QString asLiteral = QStringLiteral("\"Say \\\"hi\\\" \\\\ there next line") + QChar(0x2028) + QStringLiteral("end\"");

    struct Case {
        DiaScript script;
        QString line;
    };
    const Case cases[] = {
        {DiaTabsService::focusWindowByTitleScript(title), QStringLiteral("const title = ") + jsLiteral + QLatin1Char(';')},
        {DiaTabsService::closeWindowByTitleScript(title), QStringLiteral("const title = ") + jsLiteral + QLatin1Char(';')},
        {DiaTabsService::focusTabScript(title, title), QStringLiteral("const tabID = ") + jsLiteral + QLatin1Char(';')},
        {DiaTabsService::newTabByTitleScript(title),
         QStringLiteral("\t\tif (name of candidateWindow as text) is ") + asLiteral
             + QStringLiteral(" then set end of matchingWindows to contents of candidateWindow")},
        {DiaTabsService::duplicateScript(title, QStringLiteral("5")),
         QStringLiteral("\t\tif (id of candidateWindow as text) is ") + asLiteral + QStringLiteral(" then")},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(c.script.source.split(QLatin1Char('\n')).contains(c.line))
            << c.script.operation.toStdString() << "\n" << c.script.source.toStdString();
        // The parameters carry the value as the script compares it.
        for (const QVariant& value : c.script.parameters) {
            EXPECT_FALSE(value.toString().contains(QLatin1Char('\n')));
            EXPECT_FALSE(value.toString().contains(QLatin1Char('\r')));
        }
    }
    EXPECT_EQ(DiaTabsService::focusWindowByTitleScript(title).parameters.value("title").toString(),
              QStringLiteral("Say \"hi\" \\ there next line") + QChar(0x2028) + QStringLiteral("end"));
}

TEST(DiaTabsService, TheListingReadsEachTabPropertyAsOneColumn)
{
    const QString& source = DiaTabsService::listingScript().source;
    for (const char* column : {"tabs.id()", "tabs.title()", "tabs.url()", "tabs.loading()"})
        EXPECT_EQ(source.count(QLatin1String(column)), 1) << column;
    EXPECT_TRUE(source.endsWith(QLatin1String("JSON.stringify(output);")));
    EXPECT_EQ(DiaTabsService::listingScript().operation, platform::ScriptOperation::diaWindowsAndTabs);
}

// --- Snapshot ------------------------------------------------------------------------------------

TEST(DiaTabsService, NoTargetsSucceedAtOnceWithoutAScript)
{
    FakeDia dia;
    const DiaTabsSnapshot snapshot = dia.service().snapshot({});
    EXPECT_EQ(snapshot, (DiaTabsSnapshot{true, {}, {}, {}}));
    EXPECT_TRUE(dia.calls.isEmpty());
}

TEST(DiaTabsService, TheSnapshotBuildsTabsWithIDsTitlesAddressesIconsAndZeroBasedIndexes)
{
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({diaWindow(
        "W1", "Design review",
        {diaTab("11", "Inbox", "https://mail.example.com/", 1, false),
         diaTab("12", "Old title", " https://docs.example.com/d \n", 2, true, true),
         diaTab("13", "Bare path", "/just/a/path", 0, false),
         diaTab("14", "Control", QStringLiteral("https://x.example.com/") + QChar(0x7) + "a", 4, false, false),
         diaTab("", "No id", "https://skip.example.com/", 5, false)})})};
    dia.accessibilityIDs = {{"W1", 501}};
    auto icons = std::make_shared<FakeIcons>();
    icons->icons.insert("https://mail.example.com/", "mail-icon");
    DiaTabScanTarget target{77, {systemWindow(501, 77, "Design review")}, QByteArray("app-icon"),
                            GenericTabIconContext{"dia", {"Dia"}, std::nullopt, DiaTabsService::bundleIdentifier}};

    const DiaTabsSnapshot snapshot = dia.service({}, icons).snapshot({target});

    ASSERT_TRUE(snapshot.succeeded);
    EXPECT_EQ(snapshot.scannedWindowIDs, QSet<quint32>{501});
    EXPECT_EQ(snapshot.loadingTabIDs, QSet<QString>{"dia:W1:12"});
    ASSERT_TRUE(snapshot.tabsByWindowID.contains(501));
    const GenericWindowTabsInfo& window = snapshot.tabsByWindowID[501];
    EXPECT_FALSE(window.isPrivate);
    EXPECT_FALSE(window.singleTab);
    ASSERT_EQ(window.tabs.size(), 4);

    struct Expected {
        const char* id;
        int index;
        const char* title;
        std::optional<QString> url;
        QByteArray icon;
        bool fallback;
        bool selected;
    };
    const Expected expected[] = {
        {"dia:W1:11", 0, "Inbox", QStringLiteral("https://mail.example.com/"), "mail-icon", false, false},
        {"dia:W1:12", 1, "Design review", QStringLiteral("https://docs.example.com/d"), "app-icon", true, true},
        {"dia:W1:13", 2, "Bare path", std::nullopt, "app-icon", true, false},
        {"dia:W1:14", 3, "Control", std::nullopt, "app-icon", true, false},
    };
    for (int i = 0; i < 4; ++i) {
        const GenericTabInfo& tab = window.tabs[i];
        EXPECT_EQ(tab.id, QString::fromUtf8(expected[i].id));
        EXPECT_EQ(tab.index, expected[i].index) << expected[i].id;
        EXPECT_EQ(tab.title, QString::fromUtf8(expected[i].title)) << expected[i].id;
        EXPECT_EQ(tab.url, expected[i].url) << expected[i].id;
        EXPECT_EQ(tab.iconData, std::optional<QByteArray>(expected[i].icon)) << expected[i].id;
        EXPECT_EQ(tab.iconIsFallback, expected[i].fallback) << expected[i].id;
        EXPECT_EQ(tab.isSelected, expected[i].selected) << expected[i].id;
        EXPECT_EQ(tab.ownerPID, 77);
        EXPECT_EQ(tab.windowID, 501u);
        EXPECT_EQ(tab.windowFrame, QRectF(10, 20, 800, 600));
        EXPECT_EQ(tab.bundleIdentifier, DiaTabsService::bundleIdentifier);
    }
    // Only real addresses are looked up, once each.
    ASSERT_EQ(icons->asked.size(), 1);
    EXPECT_EQ(icons->asked[0], (QStringList{"https://mail.example.com/", "https://docs.example.com/d"}));
    EXPECT_EQ(dia.calls.size(), 1);
    EXPECT_EQ(dia.calls[0].timeout, DiaTabsService::listingTimeout);
}

TEST(DiaTabsService, PrivateWindowsAreMarkedAndTheirAddressesNeverReachTheIconLookup)
{
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({
        diaWindow("P", "Gifts — Private Window", {diaTab("1", "Gifts", "https://shop.example.com/", 1, true)}),
        diaWindow("N", "Work", {diaTab("2", "Work", "https://work.example.com/", 1, true)}),
    })};
    dia.accessibilityIDs = {{"P", 601}, {"N", 602}};
    auto icons = std::make_shared<FakeIcons>();
    icons->icons = {{"https://shop.example.com/", "shop"}, {"https://work.example.com/", "work"}};
    DiaTabScanTarget target{77, {systemWindow(601, 77, "x"), systemWindow(602, 77, "y")}, QByteArray("app"), GenericTabIconContext{}};

    const DiaTabsSnapshot snapshot = dia.service({}, icons).snapshot({target});

    ASSERT_EQ(snapshot.tabsByWindowID.size(), 2);
    const GenericWindowTabsInfo& privateWindow = snapshot.tabsByWindowID[601];
    EXPECT_TRUE(privateWindow.isPrivate);
    ASSERT_TRUE(privateWindow.singleTab);
    EXPECT_TRUE(privateWindow.singleTab->isPrivate);
    EXPECT_EQ(privateWindow.singleTab->iconData, std::optional<QByteArray>("app"));
    EXPECT_TRUE(privateWindow.singleTab->iconIsFallback);
    EXPECT_FALSE(snapshot.tabsByWindowID[602].isPrivate);
    EXPECT_EQ(snapshot.tabsByWindowID[602].singleTab->iconData, std::optional<QByteArray>("work"));
    for (const QStringList& asked : icons->asked)
        EXPECT_FALSE(asked.contains("https://shop.example.com/"));
}

TEST(DiaTabsService, DiaWindowsArePairedByAccessibilityThenCacheThenTitleThenTheOnlyWindow)
{
    auto cache = std::make_shared<DiaWindowMappingCache>();
    FakeDia dia;
    // A: by Accessibility. B: by the cache. C: by its title, folded. D: two windows share its
    // title, so it is left out.
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({
        diaWindow("A", "Anything", {}),
        diaWindow("B", "Renamed since", {}),
        diaWindow("C", QStringLiteral("  CAFÉ notes "), {}),
        diaWindow("D", "Twin", {}),
    })};
    dia.accessibilityIDs = {{"A", 701}, {"Z", 999}};
    cache->store(77, "B", 702);
    cache->store(77, "Gone", 9999); // pruned: its window is not a candidate
    cache->store(78, "Other", 9999); // another process: left alone
    const QList<WindowInfo> windows{systemWindow(701, 77, "a"), systemWindow(702, 77, "b"),
                                    systemWindow(703, 77, QStringLiteral("café Notes")), systemWindow(704, 77, "Twin"),
                                    systemWindow(705, 77, "Twin")};
    const DiaTabsSnapshot snapshot = dia.service(cache).snapshot({DiaTabScanTarget{77, windows, {}, {}}});

    EXPECT_EQ(snapshot.scannedWindowIDs, (QSet<quint32>{701, 702, 703}));
    // Empty windows are listed too, with neither list filled.
    EXPECT_TRUE(snapshot.tabsByWindowID[701].tabs.isEmpty());
    EXPECT_FALSE(snapshot.tabsByWindowID[701].singleTab);
    EXPECT_EQ(cache->entries(), (QMap<QString, quint32>{{"77:A", 701}, {"77:B", 702}, {"77:C", 703}, {"78:Other", 9999}}));
}

TEST(DiaTabsService, AWindowFoundNoOtherWayIsTheProcesssOnlyWindowAndIsRemembered)
{
    auto cache = std::make_shared<DiaWindowMappingCache>();
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({diaWindow("Q", "Dia's name", {})})};
    const DiaTabsSnapshot snapshot =
        dia.service(cache).snapshot({DiaTabScanTarget{77, {systemWindow(801, 77, "Server title")}, {}, {}}});
    EXPECT_EQ(snapshot.scannedWindowIDs, QSet<quint32>{801});
    EXPECT_EQ(cache->value(77, "Q", {801}), std::optional<quint32>(801));
}

TEST(DiaTabsService, TargetsOfOneProcessShareOneRunAndTheFirstListingTargetGivesTheIcons)
{
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({
        diaWindow("A", "a", {diaTab("1", "t", "https://a.example.com/", 1, false)}),
        diaWindow("B", "b", {diaTab("2", "t", "https://b.example.com/", 1, false)}),
    })};
    dia.accessibilityIDs = {{"A", 11}, {"B", 12}};
    const QList<DiaTabScanTarget> targets{
        DiaTabScanTarget{77, {systemWindow(11, 77, "a")}, QByteArray("first"), {}},
        DiaTabScanTarget{77, {systemWindow(11, 77, "a"), systemWindow(12, 77, "b")}, QByteArray("second"), {}},
    };
    const DiaTabsSnapshot snapshot = dia.service().snapshot(targets);
    EXPECT_EQ(dia.calls.size(), 1);
    EXPECT_EQ(snapshot.tabsByWindowID[11].singleTab->iconData, std::optional<QByteArray>("first"));
    EXPECT_EQ(snapshot.tabsByWindowID[12].singleTab->iconData, std::optional<QByteArray>("second"));
}

TEST(DiaTabsService, AnAnswerThatDoesNotDecodeSkipsItsProcess)
{
    const QByteArray good = listing({diaWindow("A", "a", {diaTab("1", "t", "https://a.example.com/", 1, false)})});
    const QList<std::optional<QByteArray>> failures{
        std::nullopt,
        QByteArray("not json"),
        QByteArray("{\"id\":\"A\"}"),
        listing({QJsonObject{{"id", "A"}, {"tabs", QJsonArray{}}}}),                          // no name
        listing({QJsonObject{{"id", 5}, {"name", "a"}, {"tabs", QJsonArray{}}}}),              // id not text
        listing({diaWindow("A", "a", {QJsonObject{{"id", "1"}, {"title", "t"}, {"url", "u"}, {"index", 1}}})}), // no selected
        listing({diaWindow("A", "a", {QJsonObject{{"id", "1"}, {"title", "t"}, {"url", "u"}, {"index", 1.5}, {"selected", false}}})}),
        listing({diaWindow("A", "a", {QJsonObject{{"id", "1"}, {"title", "t"}, {"url", "u"}, {"index", 1}, {"selected", false}, {"loading", "yes"}}})}),
    };
    for (const auto& failure : failures) {
        FakeDia dia;
        dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {failure};
        dia.accessibilityIDs = {{"A", 11}};
        const DiaTabsSnapshot snapshot = dia.service().snapshot({DiaTabScanTarget{77, {systemWindow(11, 77, "a")}, {}, {}}});
        EXPECT_EQ(snapshot, DiaTabsSnapshot{}) << (failure ? failure->toStdString() : "no result");
    }
    // One process failing does not spoil another's answer; an empty list still succeeds.
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {QByteArray("[]\n"), QByteArray("garbage")};
    const DiaTabsSnapshot snapshot = dia.service().snapshot(
        {DiaTabScanTarget{77, {systemWindow(11, 77, "a")}, {}, {}}, DiaTabScanTarget{78, {systemWindow(12, 78, "b")}, {}, {}}});
    EXPECT_TRUE(snapshot.succeeded);
    EXPECT_TRUE(snapshot.tabsByWindowID.isEmpty());
    EXPECT_EQ(good.isEmpty(), false);
}

TEST(DiaTabsService, TheSnapshotSkipsAProcessBusyWithAnotherScriptAndReadsTheOthers)
{
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaWindowsAndTabs] = {listing({diaWindow("A", "a", {})})};
    std::promise<void> started;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    DiaTabsService::Dependencies deps;
    deps.javaScriptRunner = [&](const DiaScript& script, Duration timeout) -> std::optional<DiaProcessResult> {
        if (script.operation == platform::ScriptOperation::diaFocusTab) {
            started.set_value();
            released.wait();
            return DiaProcessResult{"ok"};
        }
        return dia.answer(script, timeout, true);
    };
    deps.processActivator = [](qint32) {};
    deps.accessibilityWindowIDProvider = [](qint32) { return QHash<QString, quint32>(); };
    const DiaTabsService service(std::move(deps));

    // An action on process 4101 holds its lock until released.
    auto action = std::async(std::launch::async, [&] { return service.focus(diaTabInfo("dia:A:1", 4101)); });
    started.get_future().wait();
    const DiaTabsSnapshot busy = service.snapshot({DiaTabScanTarget{4101, {systemWindow(11, 4101, "a")}, {}, {}}});
    EXPECT_EQ(busy, DiaTabsSnapshot{});
    EXPECT_TRUE(dia.operations().isEmpty());
    // Another process is read while the first one is busy.
    const DiaTabsSnapshot other = service.snapshot({DiaTabScanTarget{4102, {systemWindow(12, 4102, "a")}, {}, {}}});
    EXPECT_TRUE(other.succeeded);
    EXPECT_EQ(other.scannedWindowIDs, QSet<quint32>{12});
    release.set_value();
    EXPECT_TRUE(action.get());
}

// --- Actions -------------------------------------------------------------------------------------

TEST(DiaTabsService, ClosingATabCountsOnlyWhenTheCheckFindsItGone)
{
    struct Case {
        std::optional<QByteArray> close;
        std::optional<QByteArray> presence;
        bool closed;
        int runs;
    };
    const Case cases[] = {
        {QByteArray("ok\n"), QByteArray("absent\n"), true, 2},
        {QByteArray("ok\n"), QByteArray("present\n"), false, 2},
        {QByteArray("ok\n"), std::nullopt, false, 2},
        {QByteArray("ok\n"), QByteArray("\xff"), false, 2},
        {QByteArray("failed\n"), QByteArray("absent\n"), false, 1},
        {std::nullopt, QByteArray("absent\n"), false, 1},
    };
    for (const Case& c : cases) {
        FakeDia dia;
        dia.answers[platform::ScriptOperation::diaCloseTab] = {c.close};
        dia.answers[platform::ScriptOperation::diaTabPresence] = {c.presence};
        EXPECT_EQ(dia.service().close(diaTabInfo("dia:W:T")), c.closed);
        ASSERT_EQ(dia.calls.size(), c.runs);
        EXPECT_EQ(dia.calls[0].timeout, DiaTabsService::actionTimeout);
        EXPECT_EQ(dia.calls[0].script.parameters, (QVariantMap{{"windowID", "W"}, {"tabID", "T"}}));
        if (c.runs == 2) {
            EXPECT_EQ(dia.calls[1].timeout, DiaTabsService::readTimeout);
        }
    }
}

TEST(DiaTabsService, TabActionsRefuseOtherBrowsersAndUnlocatableIDsWithoutAScript)
{
    GenericTabInfo chromeTab = diaTabInfo("dia:W:T");
    chromeTab.bundleIdentifier = QStringLiteral("com.google.Chrome");
    GenericTabInfo noBundle = diaTabInfo("dia:W:T");
    noBundle.bundleIdentifier.reset();
    const GenericTabInfo badID = diaTabInfo("77:501:0:Inbox");
    GenericTabInfo upperCase = diaTabInfo("dia:W:T");
    upperCase.bundleIdentifier = QStringLiteral("COMPANY.theBrowser.DIA");

    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaFocusTab] = {QByteArray("ok")};
    dia.answers[platform::ScriptOperation::diaActiveTabID] = {QByteArray("T\n")};
    const DiaTabsService service = dia.service();
    for (const GenericTabInfo& tab : {chromeTab, noBundle, badID}) {
        EXPECT_FALSE(service.focus(tab)) << tab.id.toStdString();
        EXPECT_FALSE(service.close(tab));
        EXPECT_FALSE(service.isActive(tab));
    }
    EXPECT_FALSE(service.duplicate(badID));
    EXPECT_FALSE(service.newTab(badID));
    EXPECT_EQ(service.webURL(badID), std::nullopt);
    EXPECT_TRUE(dia.calls.isEmpty());
    EXPECT_TRUE(dia.activated.isEmpty());

    // The bundle test ignores case; focusing activates the process first.
    EXPECT_TRUE(service.focus(upperCase));
    EXPECT_TRUE(service.isActive(upperCase));
    EXPECT_EQ(dia.activated, QList<qint32>{77});
    EXPECT_EQ(dia.operations(), (QStringList{platform::ScriptOperation::diaFocusTab, platform::ScriptOperation::diaActiveTabID}));
}

TEST(DiaTabsService, ReadsAnswerTheTrimmedTextOrNothing)
{
    FakeDia dia;
    dia.answers[platform::ScriptOperation::diaReadURL] = {QByteArray(" https://a.example.com/x \n"), QByteArray("\n")};
    dia.answers[platform::ScriptOperation::diaActiveTabID] = {QByteArray("T2\n")};
    const DiaTabsService service = dia.service();
    EXPECT_EQ(service.webURL(diaTabInfo("dia:W:T")), std::optional<QString>("https://a.example.com/x"));
    EXPECT_EQ(service.webURL(diaTabInfo("dia:W:T")), std::nullopt);
    EXPECT_FALSE(service.isActive(diaTabInfo("dia:W:T")));
    EXPECT_TRUE(service.isActive(diaTabInfo("dia:W:T2")));
}

TEST(DiaTabsService, WindowActionsUseThePairedDiaWindowElseTheTitle)
{
    auto cache = std::make_shared<DiaWindowMappingCache>();
    cache->store(77, "W9", 901);
    FakeDia dia;
    for (const QString& op : {platform::ScriptOperation::diaFocusWindow, platform::ScriptOperation::diaFocusWindowByTitle,
                              platform::ScriptOperation::diaCloseWindow, platform::ScriptOperation::diaCloseWindowByTitle,
                              platform::ScriptOperation::diaNewTab, platform::ScriptOperation::diaNewTabByTitle})
        dia.answers[op] = {QByteArray("ok\n")};
    const DiaTabsService service = dia.service(cache);

    struct Case {
        std::function<bool()> action;
        QString operation;
        bool javaScript;
        QVariantMap parameters;
    };
    const WindowInfo paired = systemWindow(901, 77, "Ignored");
    const WindowInfo unpaired = systemWindow(902, 77, "Plans");
    const Case cases[] = {
        {[&] { return service.focus(77, 901, QStringLiteral("Ignored")); }, platform::ScriptOperation::diaFocusWindow, true, {{"windowID", "W9"}}},
        {[&] { return service.focus(77, 902, QStringLiteral("Plans")); }, platform::ScriptOperation::diaFocusWindowByTitle, true, {{"title", "Plans"}}},
        {[&] { return service.close(paired); }, platform::ScriptOperation::diaCloseWindow, false, {{"windowID", "W9"}}},
        {[&] { return service.close(unpaired); }, platform::ScriptOperation::diaCloseWindowByTitle, true, {{"title", "Plans"}}},
        {[&] { return service.newTab(paired); }, platform::ScriptOperation::diaNewTab, false, {{"windowID", "W9"}}},
        {[&] { return service.newTab(unpaired); }, platform::ScriptOperation::diaNewTabByTitle, false, {{"title", "Plans"}}},
    };
    for (const Case& c : cases) {
        dia.calls.clear();
        EXPECT_TRUE(c.action()) << c.operation.toStdString();
        ASSERT_EQ(dia.calls.size(), 1);
        EXPECT_EQ(dia.calls[0].script.operation, c.operation);
        EXPECT_EQ(dia.calls[0].javaScript, c.javaScript) << c.operation.toStdString();
        EXPECT_EQ(dia.calls[0].script.parameters, c.parameters) << c.operation.toStdString();
    }
    // A pairing counts only for its own process.
    dia.calls.clear();
    EXPECT_FALSE(service.focus(78, 901, std::nullopt));
    EXPECT_TRUE(dia.calls.isEmpty());
}

TEST(DiaTabsService, AnUnpairedWindowWithoutATitleFailsWithoutAScriptButIsStillActivated)
{
    FakeDia dia;
    const DiaTabsService service = dia.service();
    EXPECT_FALSE(service.focus(77, 903, std::nullopt));
    EXPECT_FALSE(service.focus(77, 903, QString()));
    EXPECT_FALSE(service.close(systemWindow(903, 77, QString())));
    EXPECT_FALSE(service.newTab(systemWindow(903, 77, QString())));
    EXPECT_TRUE(dia.calls.isEmpty());
    EXPECT_EQ(dia.activated, (QList<qint32>{77, 77}));
}

// --- Mapping cache and locks ---------------------------------------------------------------------

TEST(DiaWindowMappingCache, StaleEntriesGoAtTheirFirstLookupAndPrunesKeepToTheirProcess)
{
    DiaWindowMappingCache cache;
    cache.store(12, "A", 1);
    cache.store(123, "A", 2);
    cache.store(12, "B", 3);

    EXPECT_EQ(cache.value(12, "A", {1, 2}), std::optional<quint32>(1));
    // Window 1 is gone: the entry is dropped, and stays dropped when 1 counts again.
    EXPECT_EQ(cache.value(12, "A", {2}), std::nullopt);
    EXPECT_EQ(cache.value(12, "A", {1}), std::nullopt);

    EXPECT_EQ(cache.diaWindowID(12, 3, {3}), std::optional<QString>("B"));
    EXPECT_EQ(cache.diaWindowID(12, 3, {4}), std::nullopt);
    EXPECT_EQ(cache.diaWindowID(1, 2, {2}), std::nullopt); // process 1 is not a prefix of 123

    cache.remove(12, {});
    EXPECT_EQ(cache.entries(), (QMap<QString, quint32>{{"123:A", 2}}));
}

TEST(DiaProcessExecutionRegistry, OneLockPerProcessForTheLifeOfTheProgram)
{
    auto& registry = DiaProcessExecutionRegistry::shared();
    EXPECT_EQ(&registry.lock(5001), &registry.lock(5001));
    EXPECT_NE(&registry.lock(5001), &registry.lock(5002));
    EXPECT_EQ(&registry, &DiaProcessExecutionRegistry::shared());
}
