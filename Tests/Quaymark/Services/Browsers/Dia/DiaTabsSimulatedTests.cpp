// The Dia tab service against the simulated Dia of the demo desktop, and through a stand-in
// interpreter run as a child process.

#include "Services/Browsers/Dia/DiaTabsService.hpp"

#include "Processes/OsascriptScriptRunner.hpp"
#include "Platform/System/Permissions.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <functional>
#include <vector>

using namespace quaymark;

namespace dia_tabs_simulated_tests {

constexpr qint32 diaPID = 1520;

class DiaOnTheDemoDesktop : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(loaded.has_value()) << qPrintable(loaded.error().message());
        desktop = *loaded;
        const platform::Platform platform = desktop->platform();
        service = std::make_unique<DiaTabsService>(
            DiaTabsService::Dependencies{platform.scriptRunner, platform.workspace, platform.accessibility, {}, {}, {}, {}, {}, {}});
    }

    QList<WindowInfo> diaWindows() const
    {
        QList<WindowInfo> windows;
        for (const auto* window : desktop->windowsOf(diaPID))
            windows << WindowInfo{window->number, diaPID, QStringLiteral("Dia"), DiaTabsService::bundleIdentifier, window->title,
                                  window->bounds};
        return windows;
    }

    DiaTabsSnapshot read() const { return service->snapshot({DiaTabScanTarget{diaPID, diaWindows(), QByteArray("dia"), {}}}); }

    QStringList tabIDs(quint32 windowNumber) const
    {
        QStringList ids;
        for (const auto& tab : desktop->browserWindowFor(windowNumber)->tabs)
            ids << tab.id;
        return ids;
    }

    GenericTabInfo listedTab(const DiaTabsSnapshot& snapshot, const QString& id) const
    {
        for (const GenericWindowTabsInfo& window : snapshot.tabsByWindowID)
            for (const GenericTabInfo& tab : window.allTabs())
                if (tab.id == id)
                    return tab;
        ADD_FAILURE() << "no tab " << id.toStdString();
        return {};
    }

    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<DiaTabsService> service;
};

} // namespace dia_tabs_simulated_tests

using namespace dia_tabs_simulated_tests;

TEST_F(DiaOnTheDemoDesktop, TheSnapshotListsEveryWindowWithItsPrivateWindowAndLoadingTab)
{
    const DiaTabsSnapshot snapshot = read();
    ASSERT_TRUE(snapshot.succeeded);
    EXPECT_EQ(snapshot.scannedWindowIDs, (QSet<quint32>{10101, 10102, 10103}));
    EXPECT_EQ(snapshot.loadingTabIDs, QSet<QString>{"dia:4F2A:13"});
    EXPECT_TRUE(snapshot.tabsByWindowID[10103].isPrivate);
    EXPECT_FALSE(snapshot.tabsByWindowID[10101].isPrivate);
    EXPECT_FALSE(snapshot.tabsByWindowID[10102].isPrivate);
    for (const quint32 number : snapshot.scannedWindowIDs) {
        const auto* browserWindow = desktop->browserWindowFor(number);
        const QList<GenericTabInfo> tabs = snapshot.tabsByWindowID[number].allTabs();
        ASSERT_EQ(tabs.size(), browserWindow->tabs.size());
        for (int i = 0; i < tabs.size(); ++i) {
            EXPECT_EQ(tabs[i].id, DiaTabsService::tabID(browserWindow->id, browserWindow->tabs[i].id));
            EXPECT_EQ(tabs[i].index, i);
            EXPECT_EQ(tabs[i].url, std::optional<QString>(browserWindow->tabs[i].url));
            EXPECT_EQ(tabs[i].isSelected, i + 1 == browserWindow->activeTabIndex);
            EXPECT_EQ(tabs[i].isPrivate, number == 10103);
        }
    }
    // Accessibility names each window after Dia's id, so every window was paired and remembered.
    EXPECT_EQ(service->mappingCache()->entries(),
              (QMap<QString, quint32>{{"1520:4F2A", 10101}, {"1520:7C19", 10102}, {"1520:9D03", 10103}}));
}

TEST_F(DiaOnTheDemoDesktop, AccessibilityGivesDiaWindowIDsOnlyWhileTrusted)
{
    EXPECT_EQ(DiaTabsService::accessibilitySystemWindowIDs(*desktop->platform().accessibility, diaPID),
              (QHash<QString, quint32>{{"4F2A", 10101}, {"7C19", 10102}, {"9D03", 10103}}));
    EXPECT_TRUE(DiaTabsService::accessibilitySystemWindowIDs(*desktop->platform().accessibility, 512).isEmpty());
    desktop->setPermission(platform::PrivacyPermission::Accessibility, platform::PermissionStatus::Denied);
    EXPECT_TRUE(DiaTabsService::accessibilitySystemWindowIDs(*desktop->platform().accessibility, diaPID).isEmpty());
}

// A runner that carries scripts to another one but cannot tell whether an answer would repeat, as
// a real interpreter.
class UntellingRunner final : public platform::ScriptRunner {
public:
    explicit UntellingRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override { return m_inner->run(std::move(request)); }
    // Withheld: the point of this runner.
    std::optional<quint64> answerGeneration(const QString&) const override { return std::nullopt; }

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
};

TEST_F(DiaOnTheDemoDesktop, TheListingGenerationStaysWhileTheListingWouldRepeatAndIsNoneWhereItCannotBeTold)
{
    const std::optional<quint64> generation = service->listingGeneration();
    ASSERT_TRUE(generation.has_value());
    const DiaTabsSnapshot first = read();
    EXPECT_EQ(service->listingGeneration(), generation) << "a read changes nothing";
    const DiaTabsSnapshot again = read();
    EXPECT_EQ(again.tabsByWindowID, first.tabsByWindowID);
    EXPECT_EQ(again.loadingTabIDs, first.loadingTabIDs);

    // What the listing reads changes: the generation moves, and the listing with it.
    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"a tab closed by the service", [&] { EXPECT_TRUE(service->close(listedTab(read(), "dia:4F2A:12"))); }},
        {"a tab done loading", [&] { desktop->setTabLoading(diaPID, QStringLiteral("13"), false); }},
        {"a tab retitled",
         [&] { EXPECT_TRUE(desktop->updateTab(diaPID, QStringLiteral("21"), QStringLiteral("Ferries"), QStringLiteral("https://ferry.example.com/"))); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        const std::optional<quint64> before = service->listingGeneration();
        const DiaTabsSnapshot listed = read();
        change.apply();
        EXPECT_NE(service->listingGeneration(), before);
        const DiaTabsSnapshot after = read();
        EXPECT_TRUE(after.tabsByWindowID != listed.tabsByWindowID || after.loadingTabIDs != listed.loadingTabIDs);
    }

    // Where the service reads through scripts or window ids of its own, or the runner cannot
    // tell, there is none: every read is made.
    const platform::Platform platform = desktop->platform();
    struct Untold {
        const char* name;
        DiaTabsService::Dependencies dependencies;
    };
    DiaTabsService::Dependencies ownRunner{platform.scriptRunner, platform.workspace, platform.accessibility, {}, {}, {}, {}, {}, {}};
    ownRunner.javaScriptRunner = DiaTabsService::runnerOver(platform.scriptRunner, platform::ScriptLanguage::JavaScript);
    DiaTabsService::Dependencies ownWindowIDs{platform.scriptRunner, platform.workspace, platform.accessibility, {}, {}, {}, {}, {}, {}};
    ownWindowIDs.accessibilityWindowIDProvider = [](qint32) { return QHash<QString, quint32>(); };
    const DiaTabsService::Dependencies untelling{std::make_shared<UntellingRunner>(platform.scriptRunner), platform.workspace,
                                                 platform.accessibility, {}, {}, {}, {}, {}, {}};
    const DiaTabsService::Dependencies noAccessibility{platform.scriptRunner, platform.workspace, nullptr, {}, {}, {}, {}, {}, {}};
    for (const Untold& untold : {Untold{"its own script runner", ownRunner}, Untold{"its own window ids", ownWindowIDs},
                                 Untold{"a runner that cannot tell", untelling}, Untold{"no Accessibility", noAccessibility}}) {
        SCOPED_TRACE(untold.name);
        EXPECT_EQ(DiaTabsService(untold.dependencies).listingGeneration(), std::nullopt);
    }
}

TEST_F(DiaOnTheDemoDesktop, TabActionsChangeTheSimulatedDia)
{
    const DiaTabsSnapshot snapshot = read();
    const GenericTabInfo inbox = listedTab(snapshot, "dia:4F2A:11");
    const GenericTabInfo review = listedTab(snapshot, "dia:4F2A:12");

    EXPECT_TRUE(service->isActive(review));
    EXPECT_FALSE(service->isActive(inbox));
    EXPECT_TRUE(service->focus(inbox));
    EXPECT_EQ(desktop->browserWindowFor(10101)->activeTabIndex, 1);
    EXPECT_TRUE(service->isActive(inbox));
    EXPECT_EQ(desktop->frontmostPid(), std::optional<qint32>(diaPID));
    EXPECT_EQ(desktop->windowsOf(diaPID).front()->number, 10101u);

    EXPECT_EQ(service->webURL(review), std::optional<QString>("https://docs.example.com/d/design-review"));
    EXPECT_TRUE(service->close(review));
    EXPECT_EQ(tabIDs(10101), (QStringList{"11", "13"}));
    EXPECT_FALSE(service->close(review)); // already gone

    EXPECT_TRUE(service->newTab(inbox));
    EXPECT_EQ(tabIDs(10101).size(), 3);
    EXPECT_EQ(desktop->browserWindowFor(10101)->tabs[1].url, QStringLiteral("about:blank"));

    const GenericTabInfo ferry = listedTab(snapshot, "dia:7C19:21");
    EXPECT_TRUE(service->duplicate(ferry));
    EXPECT_EQ(desktop->browserWindowFor(10102)->tabs.last().url, QStringLiteral("https://ferry.example.com/timetable"));
    EXPECT_EQ(tabIDs(10102).size(), 3);
}

TEST_F(DiaOnTheDemoDesktop, WindowActionsFindTheirWindowByPairingOrByTitle)
{
    // Before any snapshot there is no pairing: the window is found by its title.
    const QString privateTitle = desktop->window(10103)->title;
    EXPECT_TRUE(service->focus(diaPID, 10103, privateTitle));
    EXPECT_EQ(desktop->windowsOf(diaPID).front()->number, 10103u);
    EXPECT_FALSE(service->focus(diaPID, 10103, QStringLiteral("No such window")));

    read();
    EXPECT_TRUE(service->focus(diaPID, 10102, std::nullopt));
    EXPECT_EQ(desktop->windowsOf(diaPID).front()->number, 10102u);

    const WindowInfo second{10102, diaPID, "Dia", DiaTabsService::bundleIdentifier, QString(), {}};
    EXPECT_TRUE(service->newTab(second));
    EXPECT_EQ(tabIDs(10102).size(), 3);
    EXPECT_TRUE(service->close(second));
    EXPECT_EQ(desktop->window(10102), nullptr);
    EXPECT_FALSE(service->close(second)); // the pairing now points at a closed window and no title is given
}

TEST_F(DiaOnTheDemoDesktop, ADiaThatIsNotRunningListsNothingAndActsOnNothing)
{
    const QList<WindowInfo> windows = diaWindows();
    const GenericTabInfo inbox = listedTab(read(), "dia:4F2A:11");
    desktop->quit(diaPID, true);
    const DiaTabsSnapshot snapshot = service->snapshot({DiaTabScanTarget{diaPID, windows, {}, {}}});
    EXPECT_TRUE(snapshot.tabsByWindowID.isEmpty());
    EXPECT_FALSE(service->focus(inbox));
    EXPECT_FALSE(service->close(inbox));
    EXPECT_FALSE(service->newTab(inbox));
}

TEST_F(DiaOnTheDemoDesktop, TheListingIsPrintedWithItsKeysInTheScriptsOrder)
{
    const auto answer = DiaTabsService::runnerOver(desktop->platform().scriptRunner, platform::ScriptLanguage::JavaScript)(
        DiaTabsService::listingScript(), DiaTabsService::listingTimeout);
    ASSERT_TRUE(answer.has_value());
    const QString text = QString::fromUtf8(answer->data);
    EXPECT_TRUE(text.endsWith(QLatin1Char('\n')));
    // JSON.stringify writes the em dash as it is.
    const QString first = QStringLiteral(R"({"id":"4F2A","name":"Design review notes","tabs":[{"id":"11","title":"Inbox @ )"
                                         R"(Harbour Mail","url":"https://mail.example.com/inbox","index":1,"selected":false,)"
                                         R"("loading":false},)")
                              .replace(QLatin1Char('@'), QChar(0x2014));
    EXPECT_TRUE(text.contains(first)) << text.left(300).toStdString();
    EXPECT_TRUE(text.contains(QLatin1String(R"("index":3,"selected":false,"loading":true})")));
}

TEST_F(DiaOnTheDemoDesktop, APrivateWindowStaysPrivateWhenAnotherOfItsTabsIsFocused)
{
    const GenericTabInfo flights = listedTab(read(), "dia:9D03:32");
    EXPECT_TRUE(service->focus(flights));
    EXPECT_EQ(desktop->window(10103)->title, QString::fromUtf16(u"Weekend flights \u2014 Private Window"));
    const DiaTabsSnapshot snapshot = read();
    EXPECT_TRUE(snapshot.tabsByWindowID[10103].isPrivate);
    // The selected tab is titled by its window.
    EXPECT_EQ(listedTab(snapshot, "dia:9D03:32").title, QString::fromUtf16(u"Weekend flights \u2014 Private Window"));
    EXPECT_EQ(listedTab(snapshot, "dia:9D03:31").title, QStringLiteral("Gift ideas for Sam"));
}

TEST_F(DiaOnTheDemoDesktop, TitleTargetsNeedOneWindowOfThatNameOrASingleWindow)
{
    // Two windows of one name: no target, until only one Dia window is left.
    ASSERT_TRUE(desktop->retitleWindow(10102, desktop->window(10101)->title));
    const QString shared = desktop->window(10101)->title;
    const WindowInfo unpaired{10101, diaPID, "Dia", DiaTabsService::bundleIdentifier, shared, {}};
    EXPECT_FALSE(service->newTab(unpaired));
    EXPECT_FALSE(service->close(unpaired));
    EXPECT_EQ(desktop->windowsOf(diaPID).size(), 3);

    ASSERT_TRUE(desktop->closeWindow(10102));
    ASSERT_TRUE(desktop->closeWindow(10103));
    const WindowInfo renamed{10101, diaPID, "Dia", DiaTabsService::bundleIdentifier, QStringLiteral("Some other name"), {}};
    EXPECT_TRUE(service->newTab(renamed)); // the only window
    EXPECT_EQ(tabIDs(10101).size(), 4);
    EXPECT_TRUE(service->close(renamed));
    EXPECT_TRUE(desktop->windowsOf(diaPID).isEmpty());
}

TEST(DiaTabsProcesses, AListingLargerThanAPipeHoldsIsReadWhileTheInterpreterRuns)
{
    // 1,500 tabs, well over 64 KiB of JSON, printed by a stand-in interpreter.
    QJsonArray tabs;
    for (int i = 1; i <= 1500; ++i)
        tabs.append(QJsonObject{{"id", QString::number(i)},
                                {"title", QStringLiteral("A tab with a reasonably long title, number %1").arg(i)},
                                {"url", QStringLiteral("https://example.com/a/fairly/long/path/to/page/%1").arg(i)},
                                {"index", i},
                                {"selected", i == 1}});
    const QByteArray json =
        QJsonDocument(QJsonArray{QJsonObject{{"id", "W"}, {"name", "Big"}, {"tabs", tabs}}}).toJson(QJsonDocument::Compact);
    ASSERT_GT(json.size(), 128 * 1024);

    QTemporaryDir dir;
    QFile listing(dir.filePath("listing.json"));
    ASSERT_TRUE(listing.open(QIODevice::WriteOnly));
    listing.write(json + '\n');
    listing.close();
    QFile interpreter(dir.filePath("osascript"));
    ASSERT_TRUE(interpreter.open(QIODevice::WriteOnly));
    interpreter.write("#!/bin/sh\ncat \"$(dirname \"$0\")/listing.json\"\n");
    interpreter.close();
    interpreter.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    DiaTabsService::Dependencies deps;
    deps.scriptRunner = std::make_shared<platform::OsascriptScriptRunner>(interpreter.fileName());
    deps.processActivator = [](qint32) {};
    deps.accessibilityWindowIDProvider = [](qint32) { return QHash<QString, quint32>(); };
    const DiaTabsService service(std::move(deps));
    const WindowInfo window{42, 9001, "Dia", DiaTabsService::bundleIdentifier, "Big", {}};
    const DiaTabsSnapshot snapshot = service.snapshot({DiaTabScanTarget{9001, {window}, {}, {}}});
    ASSERT_TRUE(snapshot.succeeded);
    ASSERT_EQ(snapshot.tabsByWindowID[42].tabs.size(), 1500);
    EXPECT_EQ(snapshot.tabsByWindowID[42].tabs.last().url, std::optional<QString>("https://example.com/a/fairly/long/path/to/page/1500"));
}
