#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityModel.hpp"

#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include <gtest/gtest.h>

#include <deque>

using namespace quaymark;
using namespace std::chrono_literals;

// Named, not anonymous: the test sources are compiled together.
namespace recent_activity_model_tests {

using Kind = WindowPreviewRecentActivityKind;

BrowserHistoryMenuNode leaf(const QString& title, QList<int> path)
{
    BrowserHistoryMenuNode node;
    node.title = title;
    node.path = std::move(path);
    return node;
}

// A History menu whose items are the given titles, at paths 7.0, 7.1, ...
BrowserHistoryMenuSnapshot history(const QStringList& titles)
{
    BrowserHistoryMenuSnapshot snapshot;
    snapshot.root = leaf(QStringLiteral("History"), {7});
    for (int i = 0; i < titles.size(); ++i)
        snapshot.root.children.append(leaf(titles[i], {7, i}));
    return snapshot;
}

AppMenuItem menuItem(const QString& title, QList<int> path, QList<AppMenuItem> children = {})
{
    AppMenuItem item;
    item.id = AppMenuItem::idForPath(path);
    item.title = title;
    item.path = std::move(path);
    item.children = std::move(children);
    return item;
}

// Finder's menu bar with one menu of recent folders at index 5.
QList<AppMenuItem> finderMenus(const QStringList& folders)
{
    QList<AppMenuItem> children;
    for (int i = 0; i < folders.size(); ++i)
        children.append(menuItem(folders[i], {5, i}));
    return {menuItem(QStringLiteral("Go"), {5}, children)};
}

// Small stand-ins for the extractors: every History item is a recent visit, every item of a
// top-level Finder menu a recent folder, every sidebar folder a sidebar entry; tabs match by title.
WindowPreviewRecentActivityRules testRules()
{
    WindowPreviewRecentActivityRules rules;
    rules.browserSections = [](const BrowserHistoryMenuSnapshot& snapshot, BrowserRecentActivityFamily) {
        WindowPreviewRecentActivitySection section{Kind::recentVisit, {}};
        for (const auto& child : snapshot.root.children)
            section.items.append({QStringLiteral("browser:recentVisit:%1").arg(child.path.last()), child.title, Kind::recentVisit,
                                  child.path, std::nullopt});
        return section.items.isEmpty() ? QList<WindowPreviewRecentActivitySection>{} : QList{section};
    };
    rules.finderSections = [](const QList<AppMenuItem>& menus, const QList<FinderDrawerFolder>& folders,
                              const QSet<QString>& excluded) {
        QList<WindowPreviewRecentActivitySection> sections;
        WindowPreviewRecentActivitySection recent{Kind::recentFolder, {}};
        for (const auto& menu : menus)
            for (const auto& item : menu.children)
                if (!excluded.contains(item.title))
                    recent.items.append({QStringLiteral("finder:") + item.id, item.title, Kind::recentFolder, item.path, std::nullopt});
        WindowPreviewRecentActivitySection sidebar{Kind::sidebarFolder, {}};
        for (const auto& folder : folders)
            if (!excluded.contains(folder.name))
                sidebar.items.append({QStringLiteral("finder-sidebar:") + folder.id, folder.name, Kind::sidebarFolder, {}, folder.url});
        if (!recent.items.isEmpty())
            sections.append(recent);
        if (!sidebar.items.isEmpty())
            sections.append(sidebar);
        return sections;
    };
    rules.faviconMatches = [](const QList<WindowPreviewRecentActivityItem>& items, const QList<BrowserTabPreviewTarget>& targets) {
        QHash<QString, BrowserTabPreviewTarget> matches;
        for (const auto& item : items)
            for (const auto& target : targets)
                if (!target.isPrivate && target.title == item.title)
                    matches.insert(item.id, target);
        return matches;
    };
    rules.privateTitleItemIDs = [](const QList<WindowPreviewRecentActivityItem>& items, const QList<BrowserTabPreviewTarget>& targets) {
        QSet<QString> ids;
        for (const auto& item : items)
            for (const auto& target : targets)
                if (target.isPrivate && target.title == item.title)
                    ids.insert(item.id);
        return ids;
    };
    rules.finderLineage = [](const QList<int>& path, const QList<AppMenuItem>& menus) -> std::optional<QList<AppMenuItem>> {
        for (const auto& menu : menus) {
            if (path.size() != 2 || menu.path != QList<int>{path[0]} || path[1] >= menu.children.size())
                continue;
            return QList<AppMenuItem>{menu, menu.children[path[1]]};
        }
        return std::nullopt;
    };
    rules.finderItemStillMatches = [](const AppMenuItem& listed, const QList<AppMenuItem>&, const QList<AppMenuItem>& current) {
        for (const auto& menu : current)
            for (const auto& item : menu.children)
                if (item.path == listed.path)
                    return item.title == listed.title;
        return false;
    };
    return rules;
}

RunningAppInfo app(const QString& id, qint32 pid, const QString& bundle)
{
    RunningAppInfo info;
    info.id = id;
    info.pid = pid;
    info.name = id;
    info.bundleIdentifier = bundle;
    return info;
}

const RunningAppInfo kChrome = app(QStringLiteral("bundle:com.google.Chrome"), 500, QStringLiteral("com.google.Chrome"));
const RunningAppInfo kSafari = app(QStringLiteral("bundle:com.apple.Safari"), 600, QStringLiteral("com.apple.Safari"));
const RunningAppInfo kFinder = app(QStringLiteral("bundle:com.apple.finder"), 401, QStringLiteral("com.apple.finder"));
constexpr auto kChromium = BrowserRecentActivityFamily::chromium;

BrowserTabPreviewTarget tab(const QString& title, const QString& url, std::optional<QByteArray> favicon, bool fallback = false)
{
    BrowserTabPreviewTarget target;
    target.id = QStringLiteral("chrome:1:") + title;
    target.title = title;
    target.url = url;
    target.faviconData = std::move(favicon);
    target.faviconIsFallback = fallback;
    target.bundleIdentifier = QStringLiteral("com.google.Chrome");
    return target;
}

struct PendingLoad {
    QString appID;
    bool force = false;
    std::function<void(BrowserHistoryMenuLoadResult)> completion;
};

class RecentActivityModelTest : public ::testing::Test {
protected:
    void SetUp() override { makeModel(); }

    void makeModel()
    {
        WindowPreviewRecentActivityModel::Dependencies deps;
        deps.browserLoader = [this](const RunningAppInfo& a, bool force, std::function<void(BrowserHistoryMenuLoadResult)> done) {
            loads.push_back({a.id, force, std::move(done)});
        };
        deps.browserSnapshotReader = [this](const RunningAppInfo& a) -> std::optional<BrowserHistoryMenuSnapshot> {
            const auto found = storeSnapshots.constFind(a.id);
            return found == storeSnapshots.constEnd() ? std::nullopt : std::optional(*found);
        };
        deps.browserPerformer = [this](const BrowserHistoryMenuNode& node, const BrowserHistoryMenuSnapshot&, qint32,
                                       std::function<void(BrowserHistoryMenuActionResult)> done) {
            presses.append(node.title);
            pressCompletions.push_back(std::move(done));
        };
        deps.faviconLoader = [this](const QList<BrowserTabFaviconKey>& keys,
                                    std::function<void(QHash<BrowserTabFaviconKey, QByteArray>)> done) {
            ++faviconKeyCalls;
            QHash<BrowserTabFaviconKey, QByteArray> found;
            for (const auto& key : keys)
                if (cachedByURL.contains(key.normalizedURL))
                    found.insert(key, cachedByURL.value(key.normalizedURL));
            done(found);
        };
        deps.faviconTitleLoader = [this](const QString&, const QStringList& titles, std::function<void(QHash<QString, QByteArray>)> done) {
            ++faviconTitleCalls;
            QHash<QString, QByteArray> found;
            for (const auto& title : titles)
                if (cachedByTitle.contains(title))
                    found.insert(title, cachedByTitle.value(title));
            done(found);
        };
        deps.missingFaviconLoader = [this](const RunningAppInfo&, const QStringList& titles,
                                           std::function<void(QHash<QString, QByteArray>)> done) {
            missingTitles.append(titles);
            missingCompletions.push_back(std::move(done));
        };
        deps.finderMenuReader = [this](const RunningAppInfo&) {
            ++finderMenuReads;
            return currentFinderMenus;
        };
        deps.finderMenuPerformer = [this](const AppMenuItem& item, const RunningAppInfo&) {
            presses.append(item.title);
            return finderPressSucceeds;
        };
        deps.finderAppActivator = [this](const RunningAppInfo&) { events.append(QStringLiteral("activate")); };
        deps.finderSidebarReader = [this] { return sidebar; };
        deps.layoutDidChange = [this] { ++layoutChanges; };
        deps.rules = testRules();
        deps.isAccessibilityTrusted = [this] { return trusted; };
        deps.openFolder = [this](const QUrl& url, std::function<void(bool)> done) {
            opened.append(url);
            if (opensLater)
                openDone.push_back(std::move(done));
            else
                done(openSucceeds);
        };
        deps.showAlert = [this](WindowPreviewRecentActivityAlertKind kind) {
            events.append(kind == WindowPreviewRecentActivityAlertKind::menuChanged ? QStringLiteral("alert menuChanged")
                                                                                    : QStringLiteral("alert unavailable"));
        };
        deps.submitPermissionRequest = [this](PermissionActionRequest request) { permissionRequests.append(std::move(request)); };
        deps.rememberedFavicon = [this](const QString& key) -> std::optional<QByteArray> {
            return remembered.contains(key) ? std::optional(remembered.value(key)) : std::nullopt;
        };
        deps.rememberFavicon = [this](const QByteArray& bytes, const QString& key) { remembered.insert(key, bytes); };
        deps.executor = [this](std::function<void()> work, std::function<void()> resume) {
            jobs.push_back({std::move(work), std::move(resume)});
        };
        deps.scheduler = &scheduler;
        model = std::make_unique<WindowPreviewRecentActivityModel>(std::move(deps));
    }

    void selectBrowser(const RunningAppInfo& a, QList<BrowserTabPreviewTarget> targets = {})
    {
        model->select(a, kChromium, targets, {});
    }
    void selectFinder(QSet<QString> titles = {}) { model->select(kFinder, std::nullopt, {}, titles); }

    // Answers the oldest waiting History read.
    void answer(BrowserHistoryMenuLoadResult result)
    {
        ASSERT_FALSE(loads.empty());
        PendingLoad load = std::move(loads.front());
        loads.pop_front();
        load.completion(std::move(result));
    }
    // Runs the off-main jobs (Finder reads, Finder presses) in order, and what they queue.
    void runJobs()
    {
        while (!jobs.empty()) {
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job.first();
            job.second();
        }
    }
    // Answers every waiting central-state favicon lookup with nothing.
    void finishFaviconLookups()
    {
        while (!missingCompletions.empty()) {
            auto done = std::move(missingCompletions.front());
            missingCompletions.pop_front();
            done({});
        }
    }
    // The initial load of a browser to its end: the first read, the settle reload, the second read.
    void completeInitialLoad(const BrowserHistoryMenuSnapshot& snapshot)
    {
        answer(snapshot);
        scheduler.advance(120ms);
        answer(snapshot);
    }
    QStringList titles(int section = 0) const
    {
        QStringList out;
        const auto shown = model->displayedSections();
        if (section < shown.size())
            for (const auto& item : shown[section].items)
                out.append(item.title);
        return out;
    }

    ManualScheduler scheduler;
    std::unique_ptr<WindowPreviewRecentActivityModel> model;
    std::deque<PendingLoad> loads;
    QHash<QString, BrowserHistoryMenuSnapshot> storeSnapshots;
    QStringList presses;
    std::deque<std::function<void(BrowserHistoryMenuActionResult)>> pressCompletions;
    QHash<QString, QByteArray> cachedByURL;
    QHash<QString, QByteArray> cachedByTitle;
    int faviconKeyCalls = 0;
    int faviconTitleCalls = 0;
    QList<QStringList> missingTitles;
    std::deque<std::function<void(QHash<QString, QByteArray>)>> missingCompletions;
    QList<AppMenuItem> currentFinderMenus;
    QList<FinderDrawerFolder> sidebar;
    int finderMenuReads = 0;
    bool finderPressSucceeds = true;
    bool trusted = true;
    bool openSucceeds = true;
    // Folder opens answer only when the test says so.
    bool opensLater = false;
    std::deque<std::function<void(bool)>> openDone;
    QList<QUrl> opened;
    QStringList events;
    QList<PermissionActionRequest> permissionRequests;
    QHash<QString, QByteArray> remembered;
    std::deque<std::pair<std::function<void()>, std::function<void()>>> jobs;
    int layoutChanges = 0;
};

// --- selection ----------------------------------------------------------------------------------

class RecentActivityFinderSpelling : public RecentActivityModelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(RecentActivityFinderSpelling, FinderIsFinderInAnyCapitalisationEvenWithABrowserFamily)
{
    RunningAppInfo finder = kFinder;
    finder.bundleIdentifier = QString::fromLatin1(GetParam());
    currentFinderMenus = finderMenus({QStringLiteral("Projects")});
    model->select(finder, kChromium, {}, {});
    EXPECT_TRUE(model->isFinderSelected());
    EXPECT_TRUE(loads.empty()) << "no History read for Finder";
    runJobs();
    EXPECT_EQ(finderMenuReads, 1);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Projects")});
    EXPECT_TRUE(model->isInitialLoadComplete());
}

INSTANTIATE_TEST_SUITE_P(Spellings, RecentActivityFinderSpelling, ::testing::Values("com.apple.finder", "COM.APPLE.FINDER", "Com.Apple.Finder"));

TEST_F(RecentActivityModelTest, AnApplicationWithoutRecentActivityClearsTheModel)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("A")}));
    model->setExpanded(true);
    ASSERT_FALSE(model->sections().isEmpty());
    model->select(app(QStringLiteral("bundle:com.apple.Terminal"), 700, QStringLiteral("com.apple.Terminal")), std::nullopt, {}, {});
    EXPECT_TRUE(model->sections().isEmpty());
    EXPECT_TRUE(model->isInitialLoadComplete());
    EXPECT_FALSE(model->isExpanded());
    EXPECT_FALSE(model->selectedAppID().has_value());
}

TEST_F(RecentActivityModelTest, TheSameBrowserAgainOnlyTakesOverNewTabsWithoutALoad)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("Docs")}));
    const quint64 generation = model->generation();
    selectBrowser(kChrome);
    EXPECT_TRUE(loads.empty());
    EXPECT_EQ(model->generation(), generation);

    selectBrowser(kChrome, {tab(QStringLiteral("Docs"), QStringLiteral("https://docs.example/"), QByteArray("D"))});
    EXPECT_TRUE(loads.empty()) << "new tabs bring favicons, not a reload";
    EXPECT_EQ(model->faviconDataByItemID().value(QStringLiteral("browser:recentVisit:0")), QByteArray("D"));

    // A new process of the same application is a new selection.
    RunningAppInfo relaunched = kChrome;
    relaunched.pid = 501;
    selectBrowser(relaunched);
    EXPECT_GT(model->generation(), generation);
    EXPECT_EQ(loads.size(), 1u);
    EXPECT_TRUE(model->sections().isEmpty());
}

// --- browser loading --------------------------------------------------------------------------

TEST_F(RecentActivityModelTest, ABrowserShowsItsFirstResultAndCompletesOnlyAfterTheForcedReload120msLater)
{
    selectBrowser(kChrome);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_FALSE(loads.front().force);
    EXPECT_TRUE(model->sections().isEmpty());
    EXPECT_FALSE(model->isInitialLoadComplete());

    answer(history({QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_FALSE(model->isInitialLoadComplete());
    EXPECT_EQ(faviconTitleCalls, 0) << "favicons wait for the settle reload";

    scheduler.advance(119ms);
    EXPECT_TRUE(loads.empty());
    scheduler.advance(1ms);
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads.front().force);
    const int fitsBefore = layoutChanges;
    answer(history({QStringLiteral("One"), QStringLiteral("Two")}));
    EXPECT_TRUE(model->isInitialLoadComplete());
    EXPECT_EQ(layoutChanges, fitsBefore + 1) << "an unchanged list re-fits only for the completed load";
    EXPECT_EQ(faviconTitleCalls, 1);
    EXPECT_FALSE(model->isSettleReloadScheduled());
}

TEST_F(RecentActivityModelTest, AHistoryMenuThatKeepsFailingIsReadAgainABoundedNumberOfTimes)
{
    selectBrowser(kChrome);
    answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    int forcedReads = 0;
    for (int i = 0; i < 50 && !model->isInitialLoadComplete(); ++i) {
        scheduler.advance(120ms);
        if (loads.empty())
            continue;
        EXPECT_TRUE(loads.front().force);
        ++forcedReads;
        answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    }
    EXPECT_EQ(forcedReads, WindowPreviewRecentActivityModel::kMaximumSettleRetries);
    EXPECT_TRUE(model->isInitialLoadComplete());
    scheduler.advance(10s);
    EXPECT_TRUE(loads.empty()) << "nothing more is read once the retries are spent";
}

TEST_F(RecentActivityModelTest, ClosingTheDrawerEndsTheRetriesOfAFailingInitialLoad)
{
    selectBrowser(kChrome);
    answer(std::unexpected(BrowserHistoryMenuFailure::menuChanged));
    scheduler.advance(120ms);
    answer(std::unexpected(BrowserHistoryMenuFailure::menuChanged));
    ASSERT_TRUE(model->isSettleReloadScheduled());
    model->drawerDidClose();
    EXPECT_FALSE(model->isSettleReloadScheduled());
    EXPECT_TRUE(model->isInitialLoadComplete());
    scheduler.advance(5s);
    EXPECT_TRUE(loads.empty());

    // A read in flight when the drawer closes ends the load when it fails, without a retry.
    selectBrowser(kSafari);
    model->drawerDidClose();
    answer(std::unexpected(BrowserHistoryMenuFailure::menuUnavailable));
    EXPECT_TRUE(model->isInitialLoadComplete());
    scheduler.advance(1s);
    EXPECT_TRUE(loads.empty());
}

TEST_F(RecentActivityModelTest, AResultForAnApplicationLeftMeanwhileIsDropped)
{
    selectBrowser(kChrome);
    selectBrowser(kSafari);
    ASSERT_EQ(loads.size(), 2u);
    answer(history({QStringLiteral("Chrome page")}));
    EXPECT_TRUE(model->sections().isEmpty());
    answer(history({QStringLiteral("Safari page")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Safari page")});
}

TEST_F(RecentActivityModelTest, PermissionRequiredEmptiesTheListForgetsTheRememberedDisplayAndCompletes)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("A")}));
    selectBrowser(kSafari); // remembers Chrome's display
    selectBrowser(kChrome);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("A")}) << "the remembered display shows at once";
    loads.clear();
    selectBrowser(kSafari);
    selectBrowser(kChrome);
    ASSERT_EQ(loads.size(), 2u);
    loads.pop_front(); // Safari's, no longer wanted
    answer(std::unexpected(BrowserHistoryMenuFailure::permissionRequired));
    EXPECT_TRUE(model->sections().isEmpty());
    EXPECT_TRUE(model->isInitialLoadComplete());
    selectBrowser(kSafari);
    selectBrowser(kChrome);
    EXPECT_TRUE(model->sections().isEmpty()) << "the display was forgotten";
}

TEST_F(RecentActivityModelTest, ComingBackShowsTheRememberedDisplayWithItsFaviconsUnlessTheStoreHoldsAnotherMenu)
{
    selectBrowser(kChrome, {tab(QStringLiteral("A"), QStringLiteral("https://a.example/"), QByteArray("icon-a"))});
    completeInitialLoad(history({QStringLiteral("A")}));
    ASSERT_EQ(model->faviconDataByItemID().value(QStringLiteral("browser:recentVisit:0")), QByteArray("icon-a"));
    selectBrowser(kSafari);
    selectBrowser(kChrome);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("A")});
    EXPECT_EQ(model->faviconDataByItemID().value(QStringLiteral("browser:recentVisit:0")), QByteArray("icon-a"));

    storeSnapshots.insert(kChrome.id, history({QStringLiteral("B")}));
    selectBrowser(kSafari);
    selectBrowser(kChrome);
    EXPECT_EQ(titles(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(model->faviconDataByItemID().isEmpty());
}

TEST_F(RecentActivityModelTest, AStoredMenuShowsWithTheOpenTabsOwnIconsWithinTheSelection)
{
    storeSnapshots.insert(kChrome.id, history({QStringLiteral("Docs"), QStringLiteral("Mail")}));
    selectBrowser(kChrome, {tab(QStringLiteral("Docs"), QStringLiteral("https://docs.example/"), QByteArray("D")),
                            tab(QStringLiteral("Mail"), QStringLiteral("https://mail.example/"), QByteArray("M"), true)});
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Docs"), QStringLiteral("Mail")}));
    EXPECT_EQ(model->faviconDataByItemID().value(QStringLiteral("browser:recentVisit:0")), QByteArray("D"));
    EXPECT_FALSE(model->faviconDataByItemID().contains(QStringLiteral("browser:recentVisit:1"))) << "a fallback icon is not the page's";
    EXPECT_EQ(faviconTitleCalls + faviconKeyCalls, 0) << "no favicon pass has run yet";
}

TEST_F(RecentActivityModelTest, LeavingANinthBrowserEmptiesTheRememberedDisplays)
{
    for (int i = 0; i < 9; ++i) {
        selectBrowser(app(QStringLiteral("bundle:b%1").arg(i), 800 + i, QStringLiteral("b%1").arg(i)));
        answer(history({QStringLiteral("page %1").arg(i)}));
    }
    selectBrowser(kSafari); // leaving the ninth: the cache held eight
    loads.clear();
    selectBrowser(app(QStringLiteral("bundle:b8"), 808, QStringLiteral("b8")));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("page 8")});
    selectBrowser(app(QStringLiteral("bundle:b0"), 800, QStringLiteral("b0")));
    EXPECT_TRUE(model->sections().isEmpty()) << "the first eight were forgotten";
}

TEST_F(RecentActivityModelTest, AMenuThatChangedUnderThePointerIsNotApplied)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("A")}));
    model->refreshIfNeeded();
    EXPECT_TRUE(loads.empty()) << "the favicon pass runs first";
    finishFaviconLookups();
    ASSERT_EQ(loads.size(), 1u) << "the reload asked for meanwhile runs when the favicons are done";
    answer(history({QStringLiteral("A")}));
    finishFaviconLookups();
    model->setInteractingWithList(true);
    model->refreshIfNeeded();
    EXPECT_TRUE(loads.empty()) << "no reload while the pointer is over the list";
    model->setInteractingWithList(false);
    model->refreshIfNeeded();
    model->setInteractingWithList(true);
    answer(history({QStringLiteral("B")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("A")});
    model->setInteractingWithList(false);
    model->refreshIfNeeded();
    answer(history({QStringLiteral("B")}));
    EXPECT_EQ(titles(), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(model->isInitialLoadComplete());
}

// --- Finder -----------------------------------------------------------------------------------

TEST_F(RecentActivityModelTest, FinderShowsItsCacheAtOnceAndEmptiesItWhenTrustIsWithdrawn)
{
    currentFinderMenus = finderMenus({QStringLiteral("Projects")});
    selectFinder();
    runJobs();
    ASSERT_TRUE(model->hasFinderCache());
    model->clearSelection();
    trusted = false;
    selectFinder();
    // Shown within select, then the untrusted load empties it and completes.
    EXPECT_TRUE(model->sections().isEmpty());
    EXPECT_TRUE(model->isInitialLoadComplete());

    trusted = true;
    model->clearSelection();
    int shownAtSelect = -1;
    QObject context;
    QObject::connect(model.get(), &WindowPreviewRecentActivityModel::changed, &context, [&] {
        if (shownAtSelect < 0 && !model->sections().isEmpty())
            shownAtSelect = int(model->sections().first().items.size());
    });
    selectFinder();
    EXPECT_EQ(shownAtSelect, 1) << "the cached menus are shown before any read";
}

TEST_F(RecentActivityModelTest, FinderWindowTitlesRebuildTheListWithoutReadingFinderAgain)
{
    currentFinderMenus = finderMenus({QStringLiteral("Projects"), QStringLiteral("Screenshots")});
    selectFinder();
    runJobs();
    ASSERT_EQ(finderMenuReads, 1);
    selectFinder({QStringLiteral("Projects")});
    EXPECT_EQ(titles(), QStringList{QStringLiteral("Screenshots")});
    EXPECT_EQ(finderMenuReads, 1);
    EXPECT_TRUE(jobs.empty());
}

TEST_F(RecentActivityModelTest, FinderReadsAreSharedCachedFor2SecondsAndASupersededReadLeavesTheCache)
{
    currentFinderMenus = finderMenus({QStringLiteral("First")});
    QStringList answers;
    const auto record = [&](const WindowPreviewFinderSnapshot& s) { answers.append(s.menus.first().children.first().title); };
    model->requestFinderMenus(kFinder, false, record);
    model->requestFinderMenus(kFinder, true, record); // joins the read in flight
    ASSERT_EQ(jobs.size(), 1u);
    runJobs();
    EXPECT_EQ(answers, (QStringList{QStringLiteral("First"), QStringLiteral("First")}));

    currentFinderMenus = finderMenus({QStringLiteral("Second")});
    scheduler.advance(1999ms);
    model->requestFinderMenus(kFinder, false, record);
    EXPECT_TRUE(jobs.empty()) << "answered from the cache";
    scheduler.runDue();
    EXPECT_EQ(answers.last(), QStringLiteral("First"));
    scheduler.advance(1ms);
    model->requestFinderMenus(kFinder, false, record);
    EXPECT_EQ(jobs.size(), 1u) << "a 2 s old cache no longer answers";
    runJobs();
    EXPECT_EQ(answers.last(), QStringLiteral("Second"));

    // A read for another process starts while the first runs; the first, finishing late, answers
    // its caller but leaves the cache to the newer read.
    RunningAppInfo other = kFinder;
    other.pid = 402;
    model->requestFinderMenus(kFinder, true, record);
    model->requestFinderMenus(other, true, {});
    ASSERT_EQ(jobs.size(), 2u);
    currentFinderMenus = finderMenus({QStringLiteral("Old")});
    auto first = std::move(jobs.front());
    jobs.pop_front();
    first.first();
    currentFinderMenus = finderMenus({QStringLiteral("New")});
    runJobs();
    first.second();
    EXPECT_EQ(answers.last(), QStringLiteral("Old"));
    model->requestFinderMenus(other, false, record);
    scheduler.runDue();
    EXPECT_EQ(answers.last(), QStringLiteral("New"));
}

// --- displayed sections -------------------------------------------------------------------------

struct CollapseCase {
    const char* name;
    int visits;
    int folders;
    bool expanded;
    QList<int> shown;
    bool canExpand;
};

class RecentActivityCollapse : public RecentActivityModelTest, public ::testing::WithParamInterface<CollapseCase> {};

TEST_P(RecentActivityCollapse, ShowsFivePerSectionCollapsedTwentyExpandedAndSidebarFoldersWhole)
{
    const CollapseCase& c = GetParam();
    QStringList folders;
    for (int i = 0; i < c.visits; ++i)
        folders.append(QStringLiteral("recent %1").arg(i));
    currentFinderMenus = finderMenus(folders);
    for (int i = 0; i < c.folders; ++i)
        sidebar.append(FinderDrawerFolder{QStringLiteral("/f%1").arg(i), QStringLiteral("folder %1").arg(i),
                                          QUrl::fromLocalFile(QStringLiteral("/f%1").arg(i)), {}, {}, {}, false, 0, {}});
    selectFinder();
    runJobs();
    model->setExpanded(c.expanded);
    EXPECT_EQ(model->metrics().sectionItemCounts, c.shown);
    EXPECT_EQ(model->canExpand(), c.canExpand);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentActivityCollapse,
                         ::testing::Values(CollapseCase{"SevenVisitsCollapsed", 7, 30, false, {5, 30}, true},
                                         CollapseCase{"SevenVisitsExpanded", 7, 30, true, {7, 30}, true},
                                         CollapseCase{"FiveVisitsCannotExpand", 5, 30, false, {5, 30}, false},
                                         CollapseCase{"TwentyFiveExpandedShowTwenty", 25, 0, true, {20}, true},
                                         CollapseCase{"Empty", 0, 0, false, {}, false}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- favicons ---------------------------------------------------------------------------------

TEST_F(RecentActivityModelTest, FaviconsComeFromTheTabThenTheCacheByKeyByTitleAndLastTheCentralState)
{
    cachedByURL.insert(QStringLiteral("https://fallback.example/"), QByteArray("cached-by-key"));
    cachedByTitle.insert(QStringLiteral("Titled"), QByteArray("cached-by-title"));
    const QList<BrowserTabPreviewTarget> tabs{
        tab(QStringLiteral("Own"), QStringLiteral("https://own.example/"), QByteArray("own")),
        tab(QStringLiteral("Fallback"), QStringLiteral("https://fallback.example/"), QByteArray("generic"), true)};
    selectBrowser(kChrome, tabs);
    completeInitialLoad(history({QStringLiteral("Own"), QStringLiteral("Fallback"), QStringLiteral("Titled"),
                                 QStringLiteral("Missing")}));
    ASSERT_EQ(missingTitles.size(), 1);
    EXPECT_EQ(missingTitles.first(), QStringList{QStringLiteral("Missing")});
    missingCompletions.front()({{QStringLiteral("Missing"), QByteArray("from-state")}});
    const auto& icons = model->faviconDataByItemID();
    EXPECT_EQ(icons.value(QStringLiteral("browser:recentVisit:0")), QByteArray("own"));
    EXPECT_EQ(icons.value(QStringLiteral("browser:recentVisit:1")), QByteArray("cached-by-key"))
        << "a fallback icon is not used; its key is asked of the cache";
    EXPECT_EQ(icons.value(QStringLiteral("browser:recentVisit:2")), QByteArray("cached-by-title"));
    EXPECT_EQ(icons.value(QStringLiteral("browser:recentVisit:3")), QByteArray("from-state"));
    EXPECT_EQ(remembered.value(WindowPreviewRecentActivityModel::rememberedFaviconKey(kChrome.id, QStringLiteral("Own"))),
              QByteArray("own"));
    EXPECT_FALSE(model->isLoadingFavicons());

    // Shown from the remembered icons when the map has none (after the display was replaced).
    storeSnapshots.insert(kChrome.id, history({QStringLiteral("Own")}));
    selectBrowser(kSafari);
    selectBrowser(kChrome);
    const WindowPreviewRecentActivityItem own = model->sections().first().items.first();
    model->clearSelection();
    EXPECT_FALSE(model->faviconData(own).has_value()) << "no selection, no remembered icon";
    storeSnapshots.insert(kChrome.id, history({QStringLiteral("Own"), QStringLiteral("x")}));
    selectBrowser(kChrome);
    EXPECT_EQ(model->faviconData(own), QByteArray("own"));
}

TEST_F(RecentActivityModelTest, NewTargetsReplaceTheTabsOwnIconsAtOnceAndAClosedTabKeepsItsIconAndKey)
{
    const QString url = QStringLiteral("https://own.example/");
    cachedByTitle.insert(QStringLiteral("Own"), QByteArray("cached-by-title"));
    selectBrowser(kChrome, {tab(QStringLiteral("Own"), url, QByteArray("own-1"))});
    completeInitialLoad(history({QStringLiteral("Own")}));
    finishFaviconLookups();
    const QString id = QStringLiteral("browser:recentVisit:0");
    ASSERT_EQ(model->faviconDataByItemID().value(id), QByteArray("own-1"));

    selectBrowser(kChrome, {tab(QStringLiteral("Own"), url, QByteArray("own-2"))});
    EXPECT_EQ(model->faviconDataByItemID().value(id), QByteArray("own-2")) << "the tab's new icon wins at once";
    finishFaviconLookups();

    // The tab closes: its icon stays, and the key learnt from it is asked again, not the title.
    const int titleCalls = faviconTitleCalls;
    const int keyCalls = faviconKeyCalls;
    selectBrowser(kChrome, {});
    finishFaviconLookups();
    EXPECT_EQ(model->faviconDataByItemID().value(id), QByteArray("own-2"));
    EXPECT_EQ(faviconKeyCalls, keyCalls + 1);
    EXPECT_EQ(faviconTitleCalls, titleCalls);
    cachedByURL.insert(url, QByteArray("cached-by-key"));
    model->refreshFavicons();
    finishFaviconLookups();
    EXPECT_EQ(model->faviconDataByItemID().value(id), QByteArray("cached-by-key"));
    EXPECT_FALSE(model->isLoadingFavicons());
}

TEST_F(RecentActivityModelTest, LearntFaviconKeysAreBounded)
{
    const int limit = WindowPreviewRecentActivityModel::kRememberedFaviconKeys;
    QStringList titles;
    QList<BrowserTabPreviewTarget> tabs;
    for (int i = 0; i <= limit; ++i) {
        titles.append(QStringLiteral("Page %1").arg(i));
        tabs.append(tab(titles.last(), QStringLiteral("https://p%1.example/").arg(i), QByteArray("icon")));
    }
    selectBrowser(kChrome, tabs);
    completeInitialLoad(history(titles));
    finishFaviconLookups();
    EXPECT_GT(model->rememberedFaviconKeyCount(), 0);
    EXPECT_LE(model->rememberedFaviconKeyCount(), limit);
}

TEST_F(RecentActivityModelTest, APrivateTabsTitleIsNeitherRememberedNorLookedUpBeyondTheCache)
{
    BrowserTabPreviewTarget secret = tab(QStringLiteral("Secret"), QStringLiteral("https://secret.example/"), QByteArray("s"));
    secret.isPrivate = true;
    cachedByTitle.insert(QStringLiteral("Secret"), QByteArray("cached"));
    selectBrowser(kChrome, {secret, tab(QStringLiteral("Open"), QStringLiteral("https://open.example/"), QByteArray("o"))});
    completeInitialLoad(history({QStringLiteral("Secret"), QStringLiteral("Open"), QStringLiteral("Other")}));
    EXPECT_EQ(model->faviconDataByItemID().value(QStringLiteral("browser:recentVisit:0")), QByteArray("cached"))
        << "the private tab lends nothing; the cache still answers in memory";
    ASSERT_EQ(missingTitles.size(), 1);
    EXPECT_EQ(missingTitles.first(), QStringList{QStringLiteral("Other")});
    EXPECT_FALSE(remembered.contains(WindowPreviewRecentActivityModel::rememberedFaviconKey(kChrome.id, QStringLiteral("Secret"))));
    EXPECT_TRUE(remembered.contains(WindowPreviewRecentActivityModel::rememberedFaviconKey(kChrome.id, QStringLiteral("Open"))));
}

TEST_F(RecentActivityModelTest, RequestsWhileAPassRunsCauseExactlyOneMorePass)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("Missing")}));
    ASSERT_EQ(missingCompletions.size(), 1u);
    model->refreshFavicons();
    model->refreshFavicons();
    model->refreshFavicons();
    missingCompletions.front()({});
    missingCompletions.pop_front();
    ASSERT_EQ(missingCompletions.size(), 1u);
    missingCompletions.front()({});
    missingCompletions.pop_front();
    EXPECT_TRUE(missingCompletions.empty());
    EXPECT_FALSE(model->isLoadingFavicons());
}

TEST_F(RecentActivityModelTest, MissingIconsFoundAfterTheSelectionMovedOnAreOnlyRemembered)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("Late")}));
    ASSERT_EQ(missingCompletions.size(), 1u);
    selectBrowser(kSafari);
    missingCompletions.front()({{QStringLiteral("Late"), QByteArray("late-icon")}});
    EXPECT_EQ(remembered.value(WindowPreviewRecentActivityModel::rememberedFaviconKey(kChrome.id, QStringLiteral("Late"))),
              QByteArray("late-icon"));
    EXPECT_TRUE(model->faviconDataByItemID().isEmpty());
}

TEST_F(RecentActivityModelTest, FinderAndEmptyListsStartNoFaviconPass)
{
    selectBrowser(kChrome);
    answer(history({}));
    scheduler.advance(120ms);
    answer(history({}));
    model->refreshFavicons();
    EXPECT_FALSE(model->isLoadingFavicons());
    model->refreshIfNeeded();
    EXPECT_EQ(loads.size(), 1u) << "no pending favicon work holds the reload back";

    currentFinderMenus = finderMenus({QStringLiteral("Projects")});
    selectFinder();
    runJobs();
    model->refreshFavicons();
    EXPECT_FALSE(model->isLoadingFavicons());
    EXPECT_TRUE(missingTitles.isEmpty());
}

// --- actions ----------------------------------------------------------------------------------

TEST_F(RecentActivityModelTest, BrowserActionsPressOneItemAtATimeAndAnswerEachFailure)
{
    selectBrowser(kChrome);
    completeInitialLoad(history({QStringLiteral("A"), QStringLiteral("B")}));
    const auto items = model->sections().first().items;
    int successes = 0;
    int accessRequests = 0;
    const auto click = [&](int row) {
        model->perform(items[row], [&] { ++accessRequests; }, [&] { ++successes; });
    };
    click(0);
    click(1);
    EXPECT_EQ(presses, QStringList{QStringLiteral("A")}) << "the second click is dropped";
    pressCompletions.front()({});
    pressCompletions.pop_front();
    EXPECT_EQ(successes, 1);

    click(1);
    loads.clear();
    pressCompletions.front()(std::unexpected(BrowserHistoryMenuFailure::menuChanged));
    pressCompletions.pop_front();
    ASSERT_EQ(loads.size(), 1u);
    EXPECT_TRUE(loads.front().force);
    EXPECT_EQ(events, QStringList{QStringLiteral("alert menuChanged")});
    answer(history({QStringLiteral("A"), QStringLiteral("B")}));

    click(1);
    pressCompletions.front()(std::unexpected(BrowserHistoryMenuFailure::permissionRequired));
    pressCompletions.pop_front();
    EXPECT_EQ(accessRequests, 1);
    click(1);
    pressCompletions.front()(std::unexpected(BrowserHistoryMenuFailure::actionFailed));
    pressCompletions.pop_front();
    EXPECT_EQ(events.last(), QStringLiteral("alert unavailable"));

    // Another application selected while the press runs: no callback, no alert.
    click(0);
    selectBrowser(kSafari);
    pressCompletions.front()(std::unexpected(BrowserHistoryMenuFailure::actionFailed));
    EXPECT_EQ(events.size(), 2);
    EXPECT_EQ(successes, 1);
    EXPECT_FALSE(model->isPerformingAction());
}

TEST_F(RecentActivityModelTest, FinderRecentFoldersArePressedOnlyWhileTheMenuStillHoldsThem)
{
    currentFinderMenus = finderMenus({QStringLiteral("Projects"), QStringLiteral("Screenshots")});
    sidebar.append(FinderDrawerFolder{QStringLiteral("/Users/me/Documents"), QStringLiteral("Documents"),
                                      QUrl::fromLocalFile(QStringLiteral("/Users/me/Documents")), {}, {}, {}, false, 0, {}});
    selectFinder();
    runJobs();
    const auto recent = model->sections()[0].items;
    const auto places = model->sections()[1].items;
    int successes = 0;
    model->perform(recent[0], {}, [&] { ++successes; });
    runJobs();
    EXPECT_EQ(presses, QStringList{QStringLiteral("Projects")});
    EXPECT_EQ(events, QStringList{QStringLiteral("activate")}) << "Finder comes forward before the drawer closes";
    EXPECT_EQ(successes, 1);

    // The place now holds another folder: nothing is pressed; reload and alert.
    currentFinderMenus = finderMenus({QStringLiteral("Elsewhere"), QStringLiteral("Screenshots")});
    model->perform(recent[0], {}, [&] { ++successes; });
    runJobs();
    EXPECT_EQ(presses.size(), 1);
    EXPECT_EQ(events.last(), QStringLiteral("alert menuChanged"));
    runJobs();
    EXPECT_EQ(titles(), (QStringList{QStringLiteral("Elsewhere"), QStringLiteral("Screenshots")})) << "read again";

    // Sidebar folders open directly; a folder that cannot be opened says so.
    model->perform(places[0], {}, [&] { ++successes; });
    EXPECT_EQ(opened, QList<QUrl>{*places[0].folderURL});
    EXPECT_EQ(successes, 2);
    openSucceeds = false;
    model->perform(places[0], {}, [&] { ++successes; });
    EXPECT_EQ(events.last(), QStringLiteral("alert unavailable"));
    WindowPreviewRecentActivityItem unlisted = places[0];
    unlisted.title = QStringLiteral("Gone");
    model->perform(unlisted, {}, {});
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(RecentActivityModelTest, AFinderPressUnderWayDropsEveryClickAndAFailedPressReloads)
{
    currentFinderMenus = finderMenus({QStringLiteral("Projects"), QStringLiteral("Screenshots")});
    sidebar.append(FinderDrawerFolder{QStringLiteral("/d"), QStringLiteral("Documents"), QUrl::fromLocalFile(QStringLiteral("/d")),
                                      {}, {}, {}, false, 0, {}});
    sidebar.append(FinderDrawerFolder{QStringLiteral("/m"), QStringLiteral("Music"), QUrl::fromLocalFile(QStringLiteral("/m")),
                                      {}, {}, {}, false, 0, {}});
    selectFinder();
    runJobs();
    const auto recent = model->sections()[0].items;
    const auto places = model->sections()[1].items;
    finderPressSucceeds = false;
    model->perform(recent[0], {}, {});
    model->perform(recent[1], {}, {});
    model->perform(places[0], {}, {});
    EXPECT_TRUE(opened.isEmpty()) << "a sidebar click waits for nothing but is dropped while a press runs";
    EXPECT_TRUE(model->isPerformingAction());
    const int readsBefore = finderMenuReads;
    runJobs();
    EXPECT_EQ(presses, QStringList{QStringLiteral("Projects")}) << "the second folder click was dropped";
    EXPECT_EQ(events, QStringList{QStringLiteral("alert menuChanged")}) << "a failed press while trusted reloads";
    EXPECT_GE(finderMenuReads, readsBefore + 2) << "the action's own read, then the forced reload";
    EXPECT_FALSE(model->isPerformingAction());

    // Sidebar folders hold no action: two quick clicks open both, the first still unanswered.
    opensLater = true;
    model->perform(places[0], {}, {});
    model->perform(places[1], {}, {});
    EXPECT_EQ(opened, (QList<QUrl>{*places[0].folderURL, *places[1].folderURL}));
    EXPECT_FALSE(model->isPerformingAction());
    while (!openDone.empty()) {
        openDone.front()(true);
        openDone.pop_front();
    }
}

TEST_F(RecentActivityModelTest, AFinderFolderClickedWithoutAccessibilityOpensOnceItIsGranted)
{
    currentFinderMenus = finderMenus({QStringLiteral("Projects")});
    selectFinder();
    runJobs();
    const auto item = model->sections()[0].items[0];
    trusted = false;
    int successes = 0;
    model->perform(item, {}, [&] { ++successes; });
    runJobs();
    ASSERT_EQ(permissionRequests.size(), 1);
    EXPECT_TRUE(presses.isEmpty());
    const PermissionActionRequest request = permissionRequests.first();
    EXPECT_EQ(request.featureName, QStringLiteral("Recent Folders"));
    EXPECT_EQ(request.permissions, QList<QuaymarkPermission>{QuaymarkPermission::accessibility()});
    EXPECT_EQ(request.resumePolicy, PermissionResumePolicy::automaticOnce);
    EXPECT_TRUE(request.isStillValid());
    trusted = true;
    request.action();
    runJobs();
    EXPECT_EQ(presses, QStringList{QStringLiteral("Projects")});
    EXPECT_EQ(successes, 1);
    selectBrowser(kChrome);
    EXPECT_FALSE(request.isStillValid()) << "another application is selected";
}

TEST(RecentActivityBrowserNode, FindsTheNodeAlongItsPathPrefixes)
{
    BrowserHistoryMenuNode root = leaf(QStringLiteral("History"), {7});
    BrowserHistoryMenuNode day = leaf(QStringLiteral("Today"), {7, 2});
    day.children = {leaf(QStringLiteral("Page"), {7, 2, 0}), leaf(QStringLiteral("Other"), {7, 2, 1})};
    root.children = {leaf(QStringLiteral("Back"), {7, 0}), leaf(QStringLiteral("Sep"), {7, 1}), day};
    EXPECT_EQ(WindowPreviewRecentActivityModel::browserNode({7, 2, 1}, root)->title, QStringLiteral("Other"));
    EXPECT_EQ(WindowPreviewRecentActivityModel::browserNode({7}, root)->title, QStringLiteral("History"));
    EXPECT_FALSE(WindowPreviewRecentActivityModel::browserNode({7, 2, 5}, root).has_value());
    EXPECT_FALSE(WindowPreviewRecentActivityModel::browserNode({8, 0}, root).has_value());
}

} // namespace recent_activity_model_tests
