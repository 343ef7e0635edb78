#include "Services/TabHistory/BrowserHistoryMenuSnapshotStore.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

BrowserHistoryMenuSnapshot historyStoreSnapshot(const QString& title, bool withSeparator)
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root.title = title;
    snapshot.root.path = {4};
    BrowserHistoryMenuNode page;
    page.title = title + " page";
    page.path = {4, 0};
    snapshot.root.children = {page};
    if (withSeparator) {
        BrowserHistoryMenuNode separator;
        separator.isSeparator = true;
        separator.isEnabled = false;
        separator.path = {4, 1};
        snapshot.root.children.append(separator);
    }
    return snapshot;
}

RunningAppInfo historyStoreBrowser(qint32 pid = 512)
{
    RunningAppInfo app;
    app.id = "bundle:com.google.Chrome";
    app.pid = pid;
    app.name = "Google Chrome";
    app.bundleIdentifier = "com.google.Chrome";
    app.isRunning = true;
    return app;
}

// Loads stay pending until the test answers them.
class HistoryStore : public ::testing::Test {
protected:
    struct PendingLoad {
        qint32 pid;
        BrowserHistoryTaskPriority priority;
        std::function<void(BrowserHistoryMenuLoadResult)> deliver;
    };

    void SetUp() override
    {
        loads.clear();
        answers.clear();
        BrowserHistoryMenuSnapshotStore::Dependencies deps;
        deps.clock = &clock;
        deps.isAccessibilityTrusted = [this] { return trusted; };
        deps.loader = [this](qint32 pid, BrowserHistoryTaskPriority priority, auto deliver) {
            loads.append({pid, priority, std::move(deliver)});
        };
        store = std::make_unique<BrowserHistoryMenuSnapshotStore>(deps);
    }

    // Answers the oldest pending load.
    void answer(BrowserHistoryMenuLoadResult result)
    {
        ASSERT_FALSE(loads.isEmpty());
        loads.takeFirst().deliver(std::move(result));
    }

    BrowserHistoryMenuSnapshotStore::LoadCompletion record()
    {
        return [this](const BrowserHistoryMenuLoadResult& result) { answers.append(result); };
    }

    ManualClock clock;
    bool trusted = true;
    QList<PendingLoad> loads;
    QList<BrowserHistoryMenuLoadResult> answers;
    std::unique_ptr<BrowserHistoryMenuSnapshotStore> store;
    const RunningAppInfo chrome = historyStoreBrowser();
};

TEST_F(HistoryStore, ConcurrentRequestsShareOneLoadAndItsResultIsStored)
{
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, record());
    store->requestLatest(chrome, false, BrowserHistoryTaskPriority::utility, record());
    store->prefetch(chrome, true);
    ASSERT_EQ(loads.size(), 1);
    EXPECT_EQ(loads[0].priority, BrowserHistoryTaskPriority::userInitiated);

    const auto snapshot = historyStoreSnapshot("History", true);
    answer(snapshot);
    ASSERT_EQ(answers.size(), 2);
    EXPECT_EQ(answers[0], BrowserHistoryMenuLoadResult(snapshot));
    EXPECT_EQ(answers[1], BrowserHistoryMenuLoadResult(snapshot));
    EXPECT_EQ(store->snapshot(chrome), snapshot);
    EXPECT_EQ(store->loadedAt(chrome), clock.now());
    EXPECT_FALSE(store->isLoading(chrome.id, chrome.pid));
    // A relaunched browser is another instance.
    EXPECT_EQ(store->snapshot(historyStoreBrowser(600)), std::nullopt);
}

TEST_F(HistoryStore, AFreshSnapshotIsServedFromMemoryForTwoSeconds)
{
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, {});
    answer(historyStoreSnapshot("History", true));

    clock.advance(Duration(1999));
    store->requestLatest(chrome, false, BrowserHistoryTaskPriority::userInitiated, record());
    store->prefetch(chrome, false);
    EXPECT_TRUE(loads.isEmpty());
    EXPECT_TRUE(answers.isEmpty()); // answered on a later turn of the event loop
    QCoreApplication::processEvents();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0]->root.title, QString("History"));

    store->requestLatest(chrome, true, BrowserHistoryTaskPriority::userInitiated, record());
    EXPECT_EQ(loads.size(), 1); // forced
    answer(historyStoreSnapshot("History", true));
    clock.advance(Duration(2000));
    store->prefetch(chrome, false);
    ASSERT_EQ(loads.size(), 1); // stale now
    EXPECT_EQ(loads[0].priority, BrowserHistoryTaskPriority::utility);
}

TEST_F(HistoryStore, AFailedLoadKeepsTheLastGoodSnapshotAndItsDate)
{
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, {});
    answer(historyStoreSnapshot("Good", true));
    const auto date = store->loadedAt(chrome);
    clock.advance(Duration(5000));
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, record());
    answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers[0].error(), BrowserHistoryMenuFailure::menuUnavailable);
    EXPECT_EQ(store->snapshot(chrome)->root.title, QString("Good"));
    EXPECT_EQ(store->loadedAt(chrome), date);
}

TEST_F(HistoryStore, ASnapshotWithoutSeparatorsDoesNotReplaceOneWithThem)
{
    struct Case {
        bool previousHasSeparator;
        bool loadedHasSeparator;
        const char* kept;
    };
    const Case cases[] = {{false, false, "New"}, {true, false, "Old"}, {true, true, "New"}, {false, true, "New"}};
    for (const auto& c : cases) {
        SetUp();
        store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, {});
        answer(historyStoreSnapshot("Old", c.previousHasSeparator));
        clock.advance(Duration(3000));
        store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, record());
        answer(historyStoreSnapshot("New", c.loadedHasSeparator));
        EXPECT_EQ(answers.last()->root.title, QString(c.kept)) << c.previousHasSeparator << c.loadedHasSeparator;
        EXPECT_EQ(store->snapshot(chrome)->root.title, QString(c.kept));
        EXPECT_EQ(store->loadedAt(chrome), clock.now()); // recorded again either way
    }
}

TEST_F(HistoryStore, PruningForgetsAQuitBrowserAndItsRunningLoadStoresNothing)
{
    const RunningAppInfo safari = [] {
        RunningAppInfo app = historyStoreBrowser(845);
        app.id = "bundle:com.apple.Safari";
        return app;
    }();
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, {});
    answer(historyStoreSnapshot("Chrome", true));
    store->request(safari.id, safari.pid, BrowserHistoryTaskPriority::userInitiated, {});
    answer(historyStoreSnapshot("Safari", true));
    clock.advance(Duration(3000));
    store->request(chrome.id, chrome.pid, BrowserHistoryTaskPriority::userInitiated, record());

    RunningAppInfo quitChrome = chrome;
    quitChrome.isRunning = false;
    store->prune({safari, quitChrome});
    EXPECT_EQ(store->snapshot(chrome), std::nullopt);
    EXPECT_EQ(store->loadedAt(chrome), std::nullopt);
    EXPECT_FALSE(store->isLoading(chrome.id, chrome.pid));
    EXPECT_TRUE(store->snapshot(safari).has_value());

    // The load that was running answers its caller, but the quit browser is not stored again.
    answer(historyStoreSnapshot("Chrome", true));
    EXPECT_EQ(answers.size(), 1);
    EXPECT_EQ(store->snapshot(chrome), std::nullopt);
    EXPECT_EQ(store->loadedAt(chrome), std::nullopt);
}

TEST_F(HistoryStore, PrefetchLoadsOnlyRunningSupportedBrowsersWhileTrusted)
{
    struct Case {
        const char* name;
        std::function<void(RunningAppInfo&, bool& trusted)> change;
        bool loads;
    };
    const Case cases[] = {
        {"browser", [](RunningAppInfo&, bool&) {}, true},
        {"notRunning", [](RunningAppInfo& app, bool&) { app.isRunning = false; }, false},
        {"assistant", [](RunningAppInfo& app, bool&) { app.bundleIdentifier = "com.openai.dived"; }, false},
        {"notABrowser", [](RunningAppInfo& app, bool&) { app.bundleIdentifier = "com.apple.TextEdit"; }, false},
        {"untrusted", [](RunningAppInfo&, bool& trusted) { trusted = false; }, false},
    };
    for (const auto& c : cases) {
        SetUp();
        trusted = true;
        RunningAppInfo app = chrome;
        c.change(app, trusted);
        store->prefetch(app, true);
        EXPECT_EQ(loads.size(), c.loads ? 1 : 0) << c.name;
    }
}

} // namespace
