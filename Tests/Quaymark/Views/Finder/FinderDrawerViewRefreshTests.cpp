// The drawer's reloads on the view itself: the whole drawer (newest request wins, pruning, the
// recent column and stored list, focus and restore) and one folder (selection, rename, clearing,
// the one retry on the scheduler clock, the place it lands, and the folder found through symlinks).
#include "Foundation/Scheduler.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

FinderDrawerFileItem refreshItem(const QString& path, bool directory = false)
{
    FinderDrawerFileItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = item.url.fileName();
    item.isDirectory = directory;
    return item;
}

FinderDrawerFolder refreshFolderAt(const QString& path, QList<FinderDrawerFileItem> items = {}, QString id = {})
{
    FinderDrawerFolder folder;
    folder.id = id.isEmpty() ? path : id;
    folder.name = QUrl::fromLocalFile(path).fileName();
    folder.url = QUrl::fromLocalFile(path);
    folder.items = std::move(items);
    return folder;
}

QString refreshJSON(const QStringList& texts)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

class FinderDrawerViewRefreshTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        view = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        view->lister = [this](const QString& path) {
            ++listings[path];
            return listed.value(path);
        };
        view->executor = [this](QObject*, std::function<QList<FinderDrawerFileItem>()> work,
                                std::function<void(QList<FinderDrawerFileItem>)> deliver) {
            pendingListings.append([work = std::move(work), deliver = std::move(deliver)] { deliver(work()); });
        };
        FinderDrawerView::RefreshSeams& seams = view->refreshSeams;
        seams.readRootFolders = [this](bool tiled, const QStringList&, const QStringList&, bool external) {
            lastTiled = tiled;
            lastExternal = external;
            QList<FinderDrawerFolder> result = roots;
            if (!tiled)
                for (FinderDrawerFolder& folder : result)
                    folder.items.clear();
            return result;
        };
        seams.includesExternalVolumes = [this] { return externalVolumes; };
        seams.readRecentAccessText = [this] { return recentText; };
        seams.writeRecentAccessText = [this](const QString& text) {
            recentText = text;
            ++recentWrites;
        };
        seams.readRecentAccessSuppressionText = [] { return QString(); };
        seams.validEntries = [this](const QList<FinderDrawerRecentVisit>& visits) {
            QList<FinderDrawerRecentVisit> valid;
            for (const FinderDrawerRecentVisit& visit : visits)
                if (!gonePaths.contains(visit.path))
                    valid.append(visit);
            return valid;
        };
        seams.folderSnapshot = [](const QString& path, const QString& id) {
            return std::optional<FinderDrawerFolder>(refreshFolderAt(path, {refreshItem(path + "/inside.txt")}, id));
        };
        seams.applySidebarMetrics = [this](double height, const QStringList& names, double) {
            sidebarHeight = height;
            sidebarNames = names;
        };
        seams.restoreRecentAccess = [this](const FinderDrawerRecentVisit& visit) { restored.append(visit.path); };
        // Reloads finish only when the test says so, in any order.
        seams.runInBackground = [this](std::function<void()> work) { pendingReloads.append(std::move(work)); };
        view->setFocusedFolderWidth = [this](bool on) { folderWidth.append(on); };
        view->setFocusedPreviewWidth = [this](bool on, bool) { previewWidth.append(on); };
        roots = {refreshFolderAt(QStringLiteral("/h"), {refreshItem(QStringLiteral("/h/a.txt"))}),
                 refreshFolderAt(QStringLiteral("/h/Documents"))};
    }
    void TearDown() override { SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2)); }

    // Runs the reload `index` (in start order) and hands its result to the main thread.
    void finishReload(qsizetype index)
    {
        ASSERT_LT(index, pendingReloads.size());
        pendingReloads.at(index)();
        QCoreApplication::processEvents();
    }
    void finishListings()
    {
        const auto due = std::exchange(pendingListings, {});
        for (const auto& run : due)
            run();
    }
    void storeRecent(const QList<std::pair<QString, QDateTime>>& visits)
    {
        QList<FinderDrawerRecentAccessEntry> entries;
        for (const auto& [path, at] : visits)
            entries.append({path, finderDrawerReferenceSeconds(at)});
        recentText = FinderDrawerRecentAccessStore::text(entries);
    }
    QStringList storedRecentPaths() const
    {
        QStringList paths;
        for (const FinderDrawerRecentAccessEntry& entry : FinderDrawerRecentAccessStore::entries(recentText))
            paths.append(entry.path);
        return paths;
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    ManualScheduler scheduler;
    std::unique_ptr<FinderDrawerView> view;
    QList<FinderDrawerFolder> roots;
    QHash<QString, QList<FinderDrawerFileItem>> listed;
    QHash<QString, int> listings;
    QList<std::function<void()>> pendingListings;
    QList<std::function<void()>> pendingReloads;
    QString recentText;
    int recentWrites = 0;
    QSet<QString> gonePaths;
    QStringList restored;
    bool externalVolumes = true;
    std::optional<bool> lastTiled;
    std::optional<bool> lastExternal;
    double sidebarHeight = 0;
    QStringList sidebarNames;
    QList<bool> folderWidth;
    QList<bool> previewWidth;
};

TEST_F(FinderDrawerViewRefreshTest, OnlyTheNewestOfTwoReloadsIsAppliedAndLoadingLastsUntilIt)
{
    view->isLoading = false;
    view->refresh(false);
    const QUuid first = view->refreshRequestID;
    roots.removeLast();
    view->refresh(false);
    EXPECT_NE(view->refreshRequestID, first);
    ASSERT_EQ(pendingReloads.size(), 2);

    finishReload(1);
    EXPECT_FALSE(view->isLoading);
    EXPECT_EQ(view->folders.size(), 1);
    // The older one lands late: dropped, and loading stays as the newer one left it.
    roots.append(refreshFolderAt(QStringLiteral("/late")));
    view->isLoading = true;
    finishReload(0);
    EXPECT_EQ(view->folders.size(), 1) << "a stale result never replaces the folders";
    EXPECT_TRUE(view->isLoading);
}

TEST_F(FinderDrawerViewRefreshTest, ABurstKeepsLoadingOnUntilTheLastLands)
{
    view->refresh(false);
    view->refresh(false);
    finishReload(0);
    EXPECT_TRUE(view->isLoading) << "the first of the burst is stale";
    EXPECT_TRUE(view->folders.isEmpty());
    finishReload(1);
    EXPECT_FALSE(view->isLoading);
    EXPECT_EQ(view->folders.size(), 2);
}

TEST_F(FinderDrawerViewRefreshTest, WithoutTheTiledLayoutRootsComeUnlistedAndNoRecentColumnOrRestore)
{
    view->foldersAreTiled = false;
    storeRecent({{QStringLiteral("/elsewhere/Recent"), scheduler.clock().now().addSecs(-60)}});
    view->refresh(true);
    finishReload(0);
    EXPECT_EQ(lastTiled, false);
    ASSERT_EQ(view->folders.size(), 2);
    EXPECT_TRUE(view->folders.first().items.isEmpty());
    EXPECT_FALSE(view->recentAccessFolder);
    EXPECT_TRUE(restored.isEmpty());
    EXPECT_EQ(sidebarHeight, FinderDrawerView::sidebarContentHeight(view->panelFontSize.value()));
    EXPECT_EQ(sidebarNames, QStringList({"h", "Documents"}));
}

TEST_F(FinderDrawerViewRefreshTest, SidebarHeightFollowsTheFontSizeWithAFloor)
{
    const struct {
        double fontSize;
        double height;
    } cases[] = {{14, 42 * 7 + 148}, {18, 42 * 7 + 148}, {20, 44 * 7 + 148}, {0, 42 * 7 + 148}};
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerView::sidebarContentHeight(c.fontSize), c.height) << c.fontSize;
}

TEST_F(FinderDrawerViewRefreshTest, TiledRefreshBuildsTheRecentColumnButNotWhileUnfolding)
{
    view->foldersAreTiled = true;
    storeRecent({{QStringLiteral("/elsewhere/Recent"), scheduler.clock().now().addSecs(-60)}});
    view->loadingFolderPaths = {QStringLiteral("recent:/elsewhere/Recent"), QStringLiteral("/elsewhere/Recent"),
                                QStringLiteral("/h/keep")};
    view->refresh(false);
    finishReload(0);
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, QStringLiteral("recent:/elsewhere/Recent"));
    EXPECT_EQ(view->loadingFolderPaths, QSet<QString>({QStringLiteral("/h/keep")}));
    EXPECT_TRUE(restored.isEmpty()) << "no restore without being asked";

    view->isUnfolding = true;
    view->refresh(false);
    finishReload(1);
    EXPECT_FALSE(view->recentAccessFolder);
}

TEST_F(FinderDrawerViewRefreshTest, AReloadAskedToRestoresTheFreshVisitAndAStaleOneLeavesFocus)
{
    view->foldersAreTiled = true;
    storeRecent({{QStringLiteral("/h/Documents/Work"), scheduler.clock().now().addSecs(-29 * 60)}});
    view->refresh(true);
    finishReload(0);
    EXPECT_EQ(restored, QStringList({"/h/Documents/Work"}));

    restored.clear();
    storeRecent({{QStringLiteral("/h/Documents/Work"), scheduler.clock().now().addSecs(-31 * 60)}});
    view->refresh(true);
    finishReload(1);
    EXPECT_TRUE(restored.isEmpty()) << "older than 1800 s";
}

TEST_F(FinderDrawerViewRefreshTest, RecentListChangedMeanwhileIsLeftAloneAndNothingIsRestored)
{
    view->foldersAreTiled = true;
    gonePaths = {QStringLiteral("/gone")};
    storeRecent({{QStringLiteral("/elsewhere/Recent"), scheduler.clock().now().addSecs(-10)},
                 {QStringLiteral("/gone"), scheduler.clock().now().addSecs(-20)}});
    view->refresh(true);
    // The user visits another folder while the reload runs.
    storeRecent({{QStringLiteral("/elsewhere/New"), scheduler.clock().now()}});
    const QString changed = recentText;
    finishReload(0);
    EXPECT_EQ(recentText, changed);
    EXPECT_EQ(recentWrites, 0);
    EXPECT_FALSE(view->recentAccessFolder);
    EXPECT_TRUE(restored.isEmpty());
}

TEST_F(FinderDrawerViewRefreshTest, ADeletedRecentLocationLeavesTheStoredList)
{
    view->foldersAreTiled = true;
    gonePaths = {QStringLiteral("/gone")};
    storeRecent({{QStringLiteral("/elsewhere/Recent"), scheduler.clock().now().addSecs(-10)},
                 {QStringLiteral("/gone"), scheduler.clock().now().addSecs(-20)}});
    view->refresh(false);
    finishReload(0);
    EXPECT_EQ(storedRecentPaths(), QStringList({"/elsewhere/Recent"}));
    EXPECT_EQ(recentWrites, 1);
    view->refresh(false);
    finishReload(1);
    EXPECT_EQ(recentWrites, 1) << "an unchanged list is not written again";
}

TEST_F(FinderDrawerViewRefreshTest, PruningTheSavedOrder)
{
    const struct {
        bool custom;
        QStringList saved;
        QStringList visible;
        QString stored;
        bool writes;
    } cases[] = {
        {false, {"b", "a"}, {"a", "b"}, "[]", true},
        {true, {"b", "x", "a"}, {"a", "b", "c"}, refreshJSON({"b", "a", "c"}), true},
        {true, {"b", "a"}, {"a", "b"}, refreshJSON({"b", "a"}), false},
    };
    for (const auto& c : cases) {
        view->hasCustomSidebarOrder = c.custom;
        view->sidebarOrderData = refreshJSON(c.saved);
        int writes = 0;
        QObject watcher;
        view->sidebarOrderData.observe(&watcher, [&writes] { ++writes; });
        view->pruneSavedOrder(c.visible);
        EXPECT_EQ(view->sidebarOrderData.value(), c.stored) << c.saved.join(u',').toStdString();
        EXPECT_EQ(writes > 0, c.writes) << c.saved.join(u',').toStdString();
    }
}

TEST_F(FinderDrawerViewRefreshTest, AHiddenFocusedRootEndsFocusAndPrunesItsNavigation)
{
    view->focusedRootFolderID = QStringLiteral("/h/Gone");
    view->focusedPathStartURLs = {{QStringLiteral("/h/Gone"), QUrl::fromLocalFile("/h/Gone")},
                                  {QStringLiteral("/h"), QUrl::fromLocalFile("/h")}};
    view->navigationStacks = {{QStringLiteral("/h/Gone"), {refreshFolderAt("/h/Gone")}},
                              {QStringLiteral("/h"), {refreshFolderAt("/h"), refreshFolderAt("/h/Sub")}}};
    view->refresh(false);
    finishReload(0);
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_EQ(view->focusedPathStartURLs.keys(), QStringList({"/h"}));
    EXPECT_EQ(view->navigationStacks.keys(), QStringList({"/h"}));
    EXPECT_EQ(folderWidth, QList<bool>({false}));
    EXPECT_EQ(previewWidth, QList<bool>({false}));
}

TEST_F(FinderDrawerViewRefreshTest, ExternalVolumesFollowTheAccessState)
{
    for (const bool effective : {true, false}) {
        externalVolumes = effective;
        view->refresh(false);
        finishReload(pendingReloads.size() - 1);
        EXPECT_EQ(lastExternal, effective);
    }
}

// --- one folder ----------------------------------------------------------------------------------

TEST_F(FinderDrawerViewRefreshTest, ANewFolderIsSelectedAndItsRenameArmed)
{
    view->folders = roots;
    const QString created = QStringLiteral("/h/untitled folder");
    listed[QStringLiteral("/h")] = {refreshItem(QStringLiteral("/h/a.txt")), refreshItem(created, true)};
    view->refreshFolder(roots.first(), QStringLiteral("/h"), QUrl::fromLocalFile(created), QUrl::fromLocalFile(created));
    EXPECT_TRUE(view->loadingFolderPaths.contains(QStringLiteral("/h")));
    finishListings();
    EXPECT_FALSE(view->loadingFolderPaths.contains(QStringLiteral("/h")));
    EXPECT_EQ(view->folders.first().items.size(), 2);
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({created}));
    EXPECT_EQ(view->selection, QList<QUrl>({QUrl::fromLocalFile(created)}));
    EXPECT_EQ(view->pendingRenameItemID, created);
}

TEST_F(FinderDrawerViewRefreshTest, AMissingItemIsLookedForOnceMore0Point6SecondsLater)
{
    view->folders = roots;
    const QString created = QStringLiteral("/h/new.txt");
    listed[QStringLiteral("/h")] = {refreshItem(QStringLiteral("/h/a.txt"))};
    view->refreshFolder(roots.first(), QStringLiteral("/h"), QUrl::fromLocalFile(created), std::nullopt);
    finishListings();
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_EQ(listings.value(QStringLiteral("/h")), 1);

    scheduler.advance(Duration(599));
    finishListings();
    EXPECT_EQ(listings.value(QStringLiteral("/h")), 1) << "not before 0.6 s";
    listed[QStringLiteral("/h")].append(refreshItem(created));
    scheduler.advance(Duration(1));
    finishListings();
    EXPECT_EQ(listings.value(QStringLiteral("/h")), 2);
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({created}));
}

TEST_F(FinderDrawerViewRefreshTest, AnItemStillMissingAfterTheRetryLeavesTheSelectionAndIsNotLookedForAgain)
{
    view->folders = roots;
    view->selectedItemIDs = {QStringLiteral("/h/a.txt")};
    view->selection = {QUrl::fromLocalFile("/h/a.txt")};
    listed[QStringLiteral("/h")] = {refreshItem(QStringLiteral("/h/a.txt"))};
    view->refreshFolder(roots.first(), QStringLiteral("/h"), QUrl::fromLocalFile("/h/never.txt"), std::nullopt);
    finishListings();
    scheduler.advance(Duration(600));
    finishListings();
    scheduler.advance(std::chrono::seconds(5));
    finishListings();
    EXPECT_EQ(listings.value(QStringLiteral("/h")), 2) << "one retry at most";
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({"/h/a.txt"}));
}

TEST_F(FinderDrawerViewRefreshTest, ARenameOfAnItemNotAmongTheSelectedOnesSelectsItAlone)
{
    view->folders = roots;
    listed[QStringLiteral("/h")] = {refreshItem(QStringLiteral("/h/a.txt")), refreshItem(QStringLiteral("/h/b.txt"))};
    view->refreshFolder(roots.first(), QStringLiteral("/h"), {QUrl::fromLocalFile("/h/missing.txt")},
                        QUrl::fromLocalFile("/h/b.txt"), {}, false);
    finishListings();
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({"/h/b.txt"}));
    EXPECT_EQ(view->pendingRenameItemID, QStringLiteral("/h/b.txt"));
    EXPECT_TRUE(scheduler.pendingCount() == 0) << "no retry was asked for";
}

TEST_F(FinderDrawerViewRefreshTest, ClearingDropsOnlyASelectionOfTheItemsGone)
{
    const struct {
        QList<QUrl> selected;
        bool cleared;
    } cases[] = {{{QUrl::fromLocalFile("/h/moved.txt")}, true},
                 {{QUrl::fromLocalFile("/h/a.txt"), QUrl::fromLocalFile("/h/moved.txt")}, true},
                 {{QUrl::fromLocalFile("/h/a.txt")}, false},
                 {{}, false}};
    for (const auto& c : cases) {
        view->folders = roots;
        view->selection = c.selected;
        view->selectedItemIDs.clear();
        for (const QUrl& url : c.selected)
            view->selectedItemIDs.insert(url.toLocalFile());
        listed[QStringLiteral("/h")] = {refreshItem(QStringLiteral("/h/a.txt"))};
        view->refreshFolder(roots.first(), QStringLiteral("/h"), {}, std::nullopt,
                            {QUrl::fromLocalFile("/h/./moved.txt")}, true);
        finishListings();
        EXPECT_EQ(view->selection.isEmpty(), c.cleared || c.selected.isEmpty()) << c.selected.size();
        EXPECT_EQ(view->selectedItemIDs.isEmpty(), c.cleared || c.selected.isEmpty()) << c.selected.size();
    }
}

TEST_F(FinderDrawerViewRefreshTest, TheListingLandsInTheFirstPlaceThatShowsTheFolder)
{
    const FinderDrawerFolder sub = refreshFolderAt(QStringLiteral("/h/Sub"));
    view->folders = roots;
    view->navigationStacks[QStringLiteral("/h")] = {roots.first(), sub};
    view->recentAccessFolder = FinderDrawerView::recentAccessFolderCopy(sub);
    listed[QStringLiteral("/h/Sub")] = {refreshItem(QStringLiteral("/h/Sub/x"))};
    view->refreshFolder(sub, QStringLiteral("/h"));
    finishListings();
    EXPECT_EQ(view->navigationStacks[QStringLiteral("/h")].last().items.size(), 1);
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, QStringLiteral("recent:/h/Sub"));
    EXPECT_EQ(view->recentAccessFolder->items, view->navigationStacks[QStringLiteral("/h")].last().items)
        << "the stack entry, and the recent column of the same folder follows it";

    // Shown nowhere else: the root folders; the recent column of the root's path follows too.
    view->recentAccessFolder = FinderDrawerView::recentAccessFolderCopy(roots.last());
    listed[QStringLiteral("/h/Documents")] = {refreshItem(QStringLiteral("/h/Documents/y"))};
    view->refreshFolder(roots.last(), QStringLiteral("/h/Documents"));
    finishListings();
    EXPECT_EQ(view->folders.last().items.size(), 1);
    EXPECT_EQ(view->recentAccessFolder->items, view->folders.last().items);

    // Shown nowhere: nothing changes.
    const QList<FinderDrawerFolder> before = view->folders;
    view->refreshFolder(refreshFolderAt(QStringLiteral("/nowhere")), QStringLiteral("/nowhere"));
    finishListings();
    EXPECT_EQ(view->folders, before);
}

TEST_F(FinderDrawerViewRefreshTest, AnOpenedFolderIsListedIntoItsStackAndALateListingIsDropped)
{
    view->folders = roots;
    const FinderDrawerFolder home = roots.first();
    listed[QStringLiteral("/h/Sub")] = {refreshItem(QStringLiteral("/h/Sub/x"))};
    view->enter(refreshItem(QStringLiteral("/h/Sub"), true), home);
    EXPECT_TRUE(view->loadingFolderPaths.contains(QStringLiteral("/h/Sub")));
    finishListings();
    EXPECT_FALSE(view->loadingFolderPaths.contains(QStringLiteral("/h/Sub")));
    ASSERT_EQ(view->navigationStacks.value(QStringLiteral("/h")).size(), 2);
    EXPECT_EQ(view->navigationStacks.value(QStringLiteral("/h")).last().items, listed.value(QStringLiteral("/h/Sub")));

    // Documents, also a root folder, opened from the home and left before its listing lands.
    view->goBack(home);
    listed[QStringLiteral("/h/Documents")] = {refreshItem(QStringLiteral("/h/Documents/y"))};
    view->enter(refreshItem(QStringLiteral("/h/Documents"), true), home);
    view->goBack(home);
    finishListings();
    EXPECT_FALSE(view->loadingFolderPaths.contains(QStringLiteral("/h/Documents")));
    EXPECT_TRUE(view->folders.last().items.isEmpty()) << "the late listing goes nowhere, not into the root folder";
    EXPECT_FALSE(view->navigationStacks.contains(QStringLiteral("/h")));
}

TEST_F(FinderDrawerViewRefreshTest, SelectionContainsAnyComparesStandardizedPaths)
{
    view->selection = {QUrl::fromLocalFile("/h/a.txt"), QUrl::fromLocalFile("/h/b.txt")};
    EXPECT_TRUE(view->selectionContainsAny({QStringLiteral("/h/b.txt")}));
    EXPECT_FALSE(view->selectionContainsAny({QStringLiteral("/h/c.txt")}));
    EXPECT_FALSE(view->selectionContainsAny({}));
    view->selection.clear();
    EXPECT_FALSE(view->selectionContainsAny({QStringLiteral("/h/a.txt")}));
}

// Real folders: a root shown through a symlink holds a file reached by its real path.
TEST_F(FinderDrawerViewRefreshTest, TheFolderHoldingAFileIsFoundThroughResolvedSymlinks)
{
    view->refreshSeams.resolvePaths = nullptr;
    const QString real = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(QDir().mkpath(real));
    const QString link = dir.filePath(QStringLiteral("link"));
    ASSERT_TRUE(QFile::link(real, link));
    QFile file(real + QStringLiteral("/note.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    view->folders = {refreshFolderAt(QStringLiteral("/h")), refreshFolderAt(link)};
    listed[link] = {refreshItem(link + QStringLiteral("/note.txt"))};

    view->refreshFolderContaining(QUrl::fromLocalFile(real + QStringLiteral("/note.txt")),
                                  QUrl::fromLocalFile(link + QStringLiteral("/note.txt")));
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    ASSERT_EQ(pendingListings.size(), 1) << "the symlinked root is listed again";
    EXPECT_TRUE(pendingReloads.isEmpty());
    finishListings();
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({link + QStringLiteral("/note.txt")}));

    // No shown folder holds it: the whole drawer, without a restore.
    view->refreshFolderContaining(QUrl::fromLocalFile(dir.filePath(QStringLiteral("other/file"))), std::nullopt);
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
    QCoreApplication::processEvents();
    EXPECT_TRUE(pendingListings.isEmpty());
    EXPECT_EQ(pendingReloads.size(), 1);
}

TEST_F(FinderDrawerViewRefreshTest, ShownFolderIndexFindsTheFirstMatch)
{
    const QStringList shown{"/a", "/b", "/b"};
    EXPECT_EQ(FinderDrawerView::shownFolderIndex("/b", shown), 1);
    EXPECT_EQ(FinderDrawerView::shownFolderIndex("/c", shown), std::nullopt);
    EXPECT_EQ(FinderDrawerView::shownFolderIndex("/a", {}), std::nullopt);
}

} // namespace
} // namespace quaymark
