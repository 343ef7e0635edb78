// The Dia tab read of the central state: Dia's windows read through the Dia service's scripts on
// a simulated desktop, merged under their windows, with the loading marks Dia reports, the
// one-second interval, the forced rerun and the access checks of the read.

#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Services/Apps/SkyLightSpaceAPI.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <gtest/gtest.h>


using namespace quaymark;
using namespace appstatetest;

namespace {

constexpr qint32 diaPid = 1520;

platform::SimulatedTab diaTab(const QString& id, const QString& title, bool loading = false)
{
    platform::SimulatedTab tab;
    tab.id = id;
    tab.title = title;
    tab.url = QStringLiteral("https://%1.example/").arg(id);
    tab.isLoading = loading;
    return tab;
}

// The desktop's own script runner that counts Dia's listings and tells its answer generations only
// when asked to (otherwise it cannot tell, as a real interpreter, and every read runs).
class CountingListingRunner final : public platform::ScriptRunner {
public:
    explicit CountingListingRunner(std::shared_ptr<platform::ScriptRunner> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<platform::ScriptResult> run(platform::ScriptRequest request) override
    {
        if (request.operation == platform::ScriptOperation::diaWindowsAndTabs)
            ++listings;
        co_return co_await m_inner->run(std::move(request));
    }
    std::optional<quint64> answerGeneration(const QString& operation) const override
    {
        return tellsGenerations ? m_inner->answerGeneration(operation) : std::nullopt;
    }
    std::atomic<bool> tellsGenerations{false};
    std::atomic<int> listings{0};

private:
    std::shared_ptr<platform::ScriptRunner> m_inner;
};

std::shared_ptr<platform::SimulatedDesktop> diaDesktop()
{
    auto state = desktopbuilder::trustedState();
    state.displays.first().spaces = {platform::Space{1, state.displays.first().display.id, platform::SpaceType::User}};
    state.displays.first().currentSpace = 1;
    state.permissions.fullDiskAccess = platform::PermissionStatus::Allowed;
    auto dia = desktopbuilder::app(diaPid, DiaTabsService::bundleIdentifier, QStringLiteral("Dia"));
    dia.browserKind = platform::SimulatedBrowserKind::Other;
    state.applications = {dia};
    return desktopbuilder::make(std::move(state));
}

class DiaTabRefresh : public ::testing::Test {
public:
    DiaTabRefresh() : h(diaDesktop()) {}

    void SetUp() override
    {
        platform::SimulatedBrowserWindow first;
        first.id = QStringLiteral("4F2A");
        first.tabs = {diaTab("11", "Inbox"), diaTab("12", "Review", true)};
        first.activeTabIndex = 1;
        firstWindow = *h.desktop->openBrowserWindow(diaPid, first, QRectF(0, 30, 1200, 800));
        platform::SimulatedBrowserWindow second;
        second.id = QStringLiteral("7C19");
        second.tabs = {diaTab("21", "Timetable"), diaTab("22", "Webcam")};
        second.activeTabIndex = 1;
        secondWindow = *h.desktop->openBrowserWindow(diaPid, second, QRectF(100, 100, 900, 700));
        h.desktop->activate(diaPid);

        const platform::Platform served = h.desktop->platform();
        runner = std::make_shared<CountingListingRunner>(served.scriptRunner);
        h.beforeCreate = [served, runner = runner](AppState::Environment& env) {
            env.browserWindowInventory = std::make_shared<BrowserWindowInventoryService>(BrowserWindowInventoryService::standard(
                served.windowServer, served.permissions, env.accessibilityService,
                std::make_shared<SkyLightSpaceAPI>(served.windowServer)));
            env.browserWindowRegistry = std::make_shared<BrowserWindowRegistry>(nullptr);
            DiaTabsService::Dependencies dia;
            dia.scriptRunner = runner;
            dia.workspace = served.workspace;
            dia.accessibility = served.accessibility;
            env.diaTabsService = std::make_shared<DiaTabsService>(std::move(dia));
        };
        state = &h.create(false);
        state->seams().panel = h.panel;
        h.panel->shown = true;
        h.panel->onScreen = true;
        FullDiskAccessSnapshot fullDiskAccess;
        fullDiskAccess.systemStatus = platform::PermissionStatus::Allowed;
        fullDiskAccess.effectiveState = FullDiskAccessEffectiveState::effective;
        fullDiskAccess.generation = 1;
        state->updateFullDiskAccessSnapshot(fullDiskAccess);
        state->refreshRunningApps(false, false);
        EXPECT_TRUE(h.settleAccessProbes());
        h.deliver();
        unlock(1);
        state->refreshBrowserWindowInventory(false, std::nullopt);
        h.deliver();
        ASSERT_EQ(dia().windows.size(), 2) << "the window scan lists Dia's windows";
        // The scan's end read the tabs once; the tests start from an empty list, that read's
        // interval past.
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingDiaTabs(); }));
        h.deliver();
        state->pruneGenericTabs({});
        h.scheduler.advance(std::chrono::seconds(2));
    }

    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }

    RunningAppInfo dia() const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == DiaTabsService::bundleIdentifier)
                return app;
        ADD_FAILURE() << "Dia is not in the running list";
        return {};
    }

    void unlock(quint64 accessGeneration)
    {
        const RunningAppInfo app = dia();
        auto snapshots = state->browserProgramAccessByID();
        BrowserProgramAccessSnapshot snapshot = snapshots.value(app.id);
        snapshot.programID = app.id;
        snapshot.processID = app.pid;
        snapshot.kind = BrowserProgramKind::otherBrowser;
        snapshot.state = BrowserProgramAccessState::unlocked;
        snapshot.accessGeneration = accessGeneration;
        snapshots.insert(app.id, snapshot);
        state->applyBrowserProgramAccessSnapshots(std::move(snapshots));
    }

    void finishRead()
    {
        ASSERT_TRUE(waitUntil([&] { return !state->isRefreshingDiaTabs(); }));
        h.deliver();
    }
    void read(bool force = true)
    {
        state->refreshDiaTabs(state->runningApps(), force, false);
        finishRead();
    }

    QStringList ids(quint32 window) const
    {
        QStringList list;
        if (const auto found = state->genericTabsByWindowID().constFind(window); found != state->genericTabsByWindowID().constEnd())
            for (const GenericTabInfo& tab : found->allTabs())
                list << tab.id;
        return list;
    }

    Harness h;
    std::shared_ptr<CountingListingRunner> runner;
    AppState* state = nullptr;
    quint32 firstWindow = 0;
    quint32 secondWindow = 0;
};

} // namespace

TEST_F(DiaTabRefresh, ReadsDiasTabsUnderTheirWindowsWithTheLoadingOnes)
{
    ASSERT_TRUE(state->genericTabsByWindowID().isEmpty());
    read();
    EXPECT_EQ(ids(firstWindow), (QStringList{"dia:4F2A:11", "dia:4F2A:12"}));
    EXPECT_EQ(ids(secondWindow), (QStringList{"dia:7C19:21", "dia:7C19:22"}));
    EXPECT_EQ(state->tabValues().diaLoadingTabIDs, (QSet<QString>{"dia:4F2A:12"}));

    // The tab finishes loading and another is opened: one read later both show.
    ASSERT_TRUE(h.desktop->addTab(secondWindow, diaTab("23", "Charts", true)));
    h.scheduler.advance(std::chrono::seconds(2));
    read();
    EXPECT_EQ(ids(secondWindow), (QStringList{"dia:7C19:21", "dia:7C19:22", "dia:7C19:23"}));
    EXPECT_TRUE(state->tabValues().diaLoadingTabIDs.contains("dia:7C19:23"));
}

TEST_F(DiaTabRefresh, UnforcedReadsKeepOneSecondBetweenStartsAndRunOnlyWhileThePanelShows)
{
    read(false);
    const quint64 first = state->diaTabsRefreshGeneration();
    ASSERT_FALSE(ids(firstWindow).isEmpty()) << "an unforced read with the panel shown runs";

    state->refreshDiaTabs(state->runningApps(), false, false);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), first) << "less than a second since the last start";
    h.scheduler.advance(std::chrono::milliseconds(1000));
    read(false);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), first + 1);

    h.scheduler.advance(std::chrono::seconds(2));
    h.panel->shown = false;
    state->refreshDiaTabs(state->runningApps(), false, false);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), first + 1) << "the panel is hidden";
    read(true);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), first + 2) << "a forced read runs with the panel hidden";

    state->notePanelScrollActivity();
    state->refreshDiaTabs(state->runningApps(), true, false);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), first + 2) << "the list scrolled just now";
}

TEST_F(DiaTabRefresh, ForcedRequestsDuringAReadBecomeExactlyOneMoreRead)
{
    const quint64 before = state->diaTabsRefreshGeneration();
    state->refreshDiaTabs(state->runningApps(), true, false);
    ASSERT_TRUE(state->isRefreshingDiaTabs());
    for (int i = 0; i < 3; ++i)
        state->refreshDiaTabs(state->runningApps(), true, false);
    state->refreshDiaTabs(state->runningApps(), false, false);
    finishRead();
    finishRead();
    EXPECT_EQ(state->diaTabsRefreshGeneration(), before + 2);
    EXPECT_FALSE(state->isRefreshingDiaTabs());
}

TEST_F(DiaTabRefresh, WindowsWhoseAccessChangedDuringTheReadAreNotPublished)
{
    state->refreshDiaTabs(state->runningApps(), true, false);
    ASSERT_TRUE(state->isRefreshingDiaTabs());
    unlock(2);
    finishRead();
    EXPECT_TRUE(state->genericTabsByWindowID().isEmpty()) << "read under the old access check";
    read();
    EXPECT_EQ(ids(firstWindow).size(), 2);
}

TEST_F(DiaTabRefresh, WithoutFullDiskAccessInForceNothingIsRead)
{
    FullDiskAccessSnapshot lapsed;
    lapsed.systemStatus = platform::PermissionStatus::Denied;
    lapsed.effectiveState = FullDiskAccessEffectiveState::unavailable;
    lapsed.generation = 2;
    state->updateFullDiskAccessSnapshot(lapsed);
    unlock(3);
    const quint64 before = state->diaTabsRefreshGeneration();
    state->refreshDiaTabs(state->runningApps(), true, false);
    EXPECT_EQ(state->diaTabsRefreshGeneration(), before);
    EXPECT_FALSE(state->isRefreshingDiaTabs());
    EXPECT_TRUE(state->genericTabsByWindowID().isEmpty());
}

TEST_F(DiaTabRefresh, AReadWhoseAnswerCannotHaveChangedIsNotMadeAgainUntilSomethingItDependsOnChanges)
{
    runner->tellsGenerations = true;
    const auto skipped = [&] { return state->genericTabInventoryValues().settledDiaReadsSkipped; };
    const auto readSeconds = [&](bool force) {
        h.scheduler.advance(std::chrono::seconds(1));
        read(force);
    };
    readSeconds(true);
    ASSERT_EQ(ids(firstWindow).size(), 2);
    const auto settledNow = [&](const char* name) {
        SCOPED_TRACE(name);
        const int listings = runner->listings;
        const int before = skipped();
        readSeconds(true);
        readSeconds(false);
        EXPECT_EQ(runner->listings, listings) << "asked again with nothing changed";
        EXPECT_EQ(skipped(), before + 2);
    };
    settledNow("settled");

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"a tab added in Dia", [&] { ASSERT_TRUE(h.desktop->addTab(secondWindow, diaTab("23", "Charts", true))); }},
        {"a tab done loading", [&] { h.desktop->setTabLoading(diaPid, QStringLiteral("23"), false); }},
        {"a new access check", [&] { unlock(2); }},
        {"the published tabs changed elsewhere", [&] { state->pruneGenericTabs({firstWindow}); }},
        {"the read grew old (a fallback icon is looked for again)", [&] { h.scheduler.advance(AppState::diaSettledReadLifetime); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const int listings = runner->listings;
        readSeconds(true);
        EXPECT_EQ(runner->listings, listings + 1) << "the change was not read";
        settledNow(change.name);
    }
    EXPECT_EQ(ids(secondWindow), (QStringList{"dia:7C19:21", "dia:7C19:22", "dia:7C19:23"}));
    EXPECT_FALSE(state->tabValues().diaLoadingTabIDs.contains("dia:7C19:23"));

    // A tab closed from the panel until Dia drops it, and a runner that cannot tell: always read.
    state->notePendingClosedGenericTabs({QStringLiteral("dia:7C19:22")});
    int listings = runner->listings;
    readSeconds(true);
    readSeconds(true);
    EXPECT_EQ(runner->listings, listings + 2);
    runner->tellsGenerations = false;
    listings = runner->listings;
    readSeconds(true);
    readSeconds(true);
    EXPECT_EQ(runner->listings, listings + 2);
}

TEST_F(DiaTabRefresh, TabsAreReadOfRunningBrowsersOtherThanChromeDiaWithoutAccessTheOthersOnlyWithUnlockedAccess)
{
    // Each case starts from Dia as listed, its access unlocked under its id and process.
    struct Case {
        const char* name;
        std::function<void(RunningAppInfo&)> change;
        bool readable;
    };
    const std::vector<Case> cases{
        {"Dia", [](RunningAppInfo&) {}, true},
        {"Dia under a process the access was not given to", [](RunningAppInfo& app) { app.pid += 1; }, true},
        {"Dia no longer running", [](RunningAppInfo& app) { app.isRunning = false; }, false},
        {"another browser with the unlocked access",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("org.mozilla.firefox"); }, true},
        {"another browser under a process the access was not given to",
         [](RunningAppInfo& app) {
             app.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
             app.pid += 1;
         },
         false},
        {"another browser no longer running",
         [](RunningAppInfo& app) {
             app.bundleIdentifier = QStringLiteral("org.mozilla.firefox");
             app.isRunning = false;
         },
         false},
        {"Chrome with the unlocked access",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("com.google.Chrome"); }, false},
        {"an assistant with the unlocked access",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("com.anthropic.claudefordesktop"); }, false},
        {"the file manager with the unlocked access",
         [](RunningAppInfo& app) { app.bundleIdentifier = QStringLiteral("com.apple.finder"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RunningAppInfo app = dia();
        c.change(app);
        EXPECT_EQ(state->canReadGenericTabs(app), c.readable);
    }
}

TEST_F(DiaTabRefresh, AProgramsKeptFallbackIconGoesOnlyWithTheProgramFromTheListRead)
{
    read();
    const RunningAppInfo app = dia();
    const auto kept = [&] { return state->tabValues().genericTabFallbackIconDataByAppID.contains(app.id); };
    ASSERT_TRUE(kept()) << "the read renders Dia's fallback icon";
    RunningAppInfo other = app;
    other.id = QStringLiteral("another program");
    other.isRunning = false;

    const std::pair<const char*, QList<RunningAppInfo>> lists[] = {
        {"Dia after another program", {other, app}},
        {"Dia alone", {app}},
    };
    for (const auto& [name, apps] : lists) {
        SCOPED_TRACE(name);
        h.scheduler.advance(std::chrono::seconds(2));
        state->refreshDiaTabs(apps, true, false);
        finishRead();
        EXPECT_TRUE(kept());
    }
    h.scheduler.advance(std::chrono::seconds(2));
    state->refreshDiaTabs({other}, true, false);
    finishRead();
    EXPECT_FALSE(kept()) << "Dia left the list";
}
