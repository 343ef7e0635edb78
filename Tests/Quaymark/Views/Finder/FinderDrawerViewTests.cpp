// The Finder drawer's state without a display: widths, orders, root folders, presentations,
// navigation stacks, columns and the search, over a temporary configuration.
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace quaymark {
namespace {

FinderDrawerFileItem viewItem(const QString& path, bool directory = false, const QString& name = QString())
{
    FinderDrawerFileItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = name.isEmpty() ? item.url.fileName() : name;
    item.iconURL = item.url;
    item.isDirectory = directory;
    return item;
}

FinderDrawerFolder viewFolder(const QString& path, QList<FinderDrawerFileItem> items = {})
{
    FinderDrawerFolder folder;
    folder.id = path;
    folder.name = QUrl::fromLocalFile(path).fileName();
    folder.url = QUrl::fromLocalFile(path);
    folder.items = std::move(items);
    return folder;
}

QStringList viewIDs(const QList<FinderDrawerFolder>& folders)
{
    QStringList ids;
    for (const FinderDrawerFolder& folder : folders)
        ids.append(folder.id);
    return ids;
}

class FinderDrawerViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        view = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        view->recentAccessStore = runtime.get();
        // Other pool work waits here and never runs unless a test runs it.
        view->poolResults.runner = [this](std::function<void()> job) { poolJobs.append(std::move(job)); };
        view->lister = [this](const QString& path) {
            ++listings[path];
            return listed.value(path);
        };
        // Listings finish only when the test says so.
        view->executor = [this](QObject*, std::function<QList<FinderDrawerFileItem>()> work,
                                std::function<void(QList<FinderDrawerFileItem>)> deliver) {
            pending.append([work = std::move(work), deliver = std::move(deliver)] { deliver(work()); });
        };
    }
    void finishListings()
    {
        const auto due = std::exchange(pending, {});
        for (const auto& run : due)
            run();
    }

    // The recorded visits' paths, newest first.
    QStringList recentPaths() const
    {
        QStringList paths;
        for (const FinderDrawerRecentAccessEntry& entry : view->recentAccessEntries())
            paths.append(entry.path);
        return paths;
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    QList<std::function<void()>> poolJobs;
    ManualScheduler scheduler;
    std::unique_ptr<FinderDrawerView> view;
    QHash<QString, QList<FinderDrawerFileItem>> listed;
    QHash<QString, int> listings;
    QList<std::function<void()>> pending;
};

// --- widths ---------------------------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, TheSharedColumnWidthIsTheStoredStarWidthClampedAndLimitedByTheScreen)
{
    struct Case {
        std::optional<double> stored;
        std::optional<double> screenLimit;
        double expected;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, 180}, {90, std::nullopt, 140}, {500, std::nullopt, 420},
        {260, std::nullopt, 260},          {500, 300.0, 300},       {std::nullopt, 150.0, 150},
    };
    for (const Case& c : cases) {
        QMap<QString, double> widths{{QStringLiteral("other"), 999}};
        if (c.stored)
            widths.insert(QStringLiteral("*"), *c.stored);
        view->columnWidths = widths;
        view->maxTiledColumnWidth = c.screenLimit ? std::function<double()>([limit = *c.screenLimit] { return limit; })
                                                  : std::function<double()>();
        EXPECT_EQ(view->sharedColumnWidth(), c.expected) << c.stored.value_or(-1);
    }
}

TEST_F(FinderDrawerViewTest, ResizingOneColumnStoresTheWidthEveryColumnShares)
{
    view->saveColumnWidth(233);
    EXPECT_EQ(view->columnWidths.value().value(QStringLiteral("*")), 233);
    EXPECT_EQ(view->sharedColumnWidth(), 233);
}

TEST_F(FinderDrawerViewTest, TheFocusedListWidthIsTheStoredWidthClamped)
{
    const std::pair<std::optional<double>, double> cases[] = {{std::nullopt, 300}, {100, 240}, {1000, 600}, {450, 450}};
    for (const auto& [stored, expected] : cases) {
        view->savedFocusedListWidth = stored.value_or(300);
        EXPECT_EQ(view->focusedListWidth(), expected) << stored.value_or(-1);
    }
}

TEST_F(FinderDrawerViewTest, TheFocusedPanesTakeTheListWidthAndAPreviewOf310)
{
    struct Case {
        double stored;
        bool preview;
        FinderDrawerView::FocusedWidths expected;
    };
    const double notFinite = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {700, true, {600, 310}}, {200, false, {240, 0}}, {notFinite, false, {300, 0}},
        {450, true, {450, 310}}, {240, true, {240, 310}}, {std::numeric_limits<double>::infinity(), true, {300, 310}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderDrawerView::focusedWidths(c.stored, c.preview), c.expected) << c.stored << " " << c.preview;
}

// --- orders and root folders ------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, AnOrderPutsItsFoldersFirstAndKeepsTheRestInPlace)
{
    const QList<FinderDrawerFolder> folders{viewFolder("/a"), viewFolder("/b"), viewFolder("/c"), viewFolder("/d")};
    const std::pair<QStringList, QStringList> cases[] = {
        {{"/b", "/a"}, {"/b", "/a", "/c", "/d"}},
        {{"/x"}, {"/a", "/b", "/c", "/d"}},
        {{}, {"/a", "/b", "/c", "/d"}},
        {{"/d", "/x", "/b"}, {"/d", "/b", "/a", "/c"}},
        // An id listed twice counts where it first appears.
        {{"/c", "/a", "/c"}, {"/c", "/a", "/b", "/d"}},
        {{"/d", "/d", "/a"}, {"/d", "/a", "/b", "/c"}},
    };
    for (const auto& [order, expected] : cases)
        EXPECT_EQ(viewIDs(FinderDrawerView::applyOrder(order, folders)), expected) << order.join(u',').toStdString();
}

TEST_F(FinderDrawerViewTest, TheSavedOrderAppliesOnlyWhileTheCustomOrderFlagIsOnAndADragDraftWins)
{
    view->folders = {viewFolder("/a"), viewFolder("/b"), viewFolder("/c")};
    view->sidebarOrderData = QStringLiteral(R"(["/c","/a"])");
    EXPECT_EQ(viewIDs(view->orderedFolders()), QStringList({"/a", "/b", "/c"})) << "flag off: the sidebar order";
    view->hasCustomSidebarOrder = true;
    EXPECT_EQ(viewIDs(view->orderedFolders()), QStringList({"/c", "/a", "/b"}));
    view->folderReorderDraft = QStringList{"/b", "/c", "/a"};
    EXPECT_EQ(viewIDs(view->orderedFolders()), QStringList({"/b", "/c", "/a"})) << "the drag's draft";
    view->folderReorderDraft.reset();
    EXPECT_EQ(viewIDs(view->orderedFolders()), QStringList({"/c", "/a", "/b"}));
}

TEST_F(FinderDrawerViewTest, AStoredListThatDoesNotDecodeIsTheEmptyList)
{
    const std::pair<QString, QStringList> cases[] = {
        {"", {}}, {"not json", {}}, {R"({"a":1})", {}}, {R"(["/a",1])", {}}, {R"(["/a","/b"])", {"/a", "/b"}}, {"[]", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(FinderDrawerView::decodedTextList(text), expected) << text.toStdString();
}

TEST_F(FinderDrawerViewTest, TheDisplayedRootsAreSpotlightThenRecentThenTheOrderedFolders)
{
    view->folders = {viewFolder("/a"), viewFolder("/b")};
    view->recentAccessFolder = viewFolder("recent:/r");
    struct Case {
        QString text;
        bool link;
        QStringList expected;
    };
    const QString spotlight = FinderDrawerFolder::spotlightID;
    const Case cases[] = {
        {"", false, {"recent:/r", "/a", "/b"}},
        {" a ", false, {"recent:/r", "/a", "/b"}},
        {"ab", false, {spotlight, "recent:/r", "/a", "/b"}},
        {QStringLiteral("文"), false, {spotlight, "recent:/r", "/a", "/b"}},
        {"ab", true, {"link:/l"}},
        {"", true, {"link:/l"}},
    };
    for (const Case& c : cases) {
        view->searchText = c.text;
        if (c.link)
            view->linkFolder = viewFolder("link:/l");
        else
            view->linkFolder.reset();
        EXPECT_EQ(viewIDs(view->displayedRootFolders()), c.expected) << c.text.toStdString() << " " << c.link;
    }
    view->searchText = QStringLiteral("ab");
    view->linkFolder.reset();
    const FinderDrawerFolder shown = view->displayedRootFolders().first();
    EXPECT_EQ(shown.name, QStringLiteral("Other Locations"));
    EXPECT_EQ(shown.url, QUrl::fromLocalFile(QStringLiteral("/")));
    EXPECT_TRUE(shown.items.isEmpty()) << "shown also without results";
}

TEST_F(FinderDrawerViewTest, SpotlightResultsShownInAColumnAreNotRepeatedInTheOtherLocations)
{
    const FinderDrawerFileItem sub = viewItem("/a/sub", true);
    const FinderDrawerFileItem inSub = viewItem("/a/sub/deep.txt");
    const FinderDrawerFileItem inRoot = viewItem("/a/top.txt");
    const FinderDrawerFileItem elsewhere = viewItem("/x/far.txt");
    FinderDrawerFolder root = viewFolder("/a", {sub, inRoot});
    view->folders = {root};
    FinderDrawerFolder entered = viewFolder("/a/sub", {inSub});
    view->navigationStacks.insert("/a", {root, entered});
    view->spotlightItems = {inSub, inRoot, elsewhere};
    view->searchText = QStringLiteral("txt");
    const FinderDrawerFolder shown = view->displayedRootFolders().first();
    ASSERT_EQ(shown.id, FinderDrawerFolder::spotlightID);
    QStringList ids;
    for (const FinderDrawerFileItem& item : shown.items)
        ids.append(item.id);
    EXPECT_EQ(ids, QStringList({"/a/top.txt", "/x/far.txt"})) << "only the shown folder counts";
}

// --- presentations -------------------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, ThePresentationFollowsTheLinkTheTiledFlagAndTheUnfolding)
{
    using P = FinderDrawerView::Presentation;
    struct Case {
        bool linkFile, linkFolder, tiled, unfolding;
        P expected;
    };
    const Case cases[] = {
        {false, false, false, false, P::folded},  {false, false, true, false, P::browsing},
        {false, false, true, true, P::folded},    {true, true, false, false, P::linkFile},
        {true, false, true, false, P::browsing},  {true, false, false, false, P::folded},
        {false, true, false, false, P::browsing}, {false, true, true, true, P::browsing},
    };
    for (const Case& c : cases) {
        view->linkFileURL = c.linkFile ? std::optional<QUrl>(QUrl::fromLocalFile("/l/f.txt")) : std::nullopt;
        view->linkFolder = c.linkFolder ? std::optional<FinderDrawerFolder>(viewFolder("link:/l")) : std::nullopt;
        view->foldersAreTiled = c.tiled;
        view->isUnfolding = c.unfolding;
        EXPECT_EQ(view->presentation(), c.expected) << c.linkFile << c.linkFolder << c.tiled << c.unfolding;
    }
}

TEST_F(FinderDrawerViewTest, TheBrowsingContentIsAPlaceholderBeforeAnyFolderThenFoldersOrTheEmptyView)
{
    using C = FinderDrawerView::BrowsingContent;
    struct Case {
        bool loading;
        bool hasFolders;
        QString search;
        C expected;
    };
    const Case cases[] = {
        {true, false, "", C::loadingPlaceholder}, {true, true, "", C::folderContent},
        {false, false, "", C::emptyView},         {false, false, "ab", C::folderContent},
        {false, true, "", C::folderContent},
    };
    for (const Case& c : cases) {
        view->isLoading = c.loading;
        view->folders = c.hasFolders ? QList<FinderDrawerFolder>{viewFolder("/a")} : QList<FinderDrawerFolder>{};
        view->searchText = c.search;
        EXPECT_EQ(view->browsingContent(), c.expected) << c.loading << c.hasFolders << c.search.toStdString();
    }
}

TEST_F(FinderDrawerViewTest, UnfoldingStoresTheTiledFlagAndListsTheRootsThatHaveNoItems)
{
    listed.insert("/a", {viewItem("/a/one.txt")});
    view->folders = {viewFolder("/a"), viewFolder("/b", {viewItem("/b/kept.txt")})};
    int unfolds = 0;
    view->onUnfold = [&unfolds] { ++unfolds; };
    ASSERT_EQ(view->presentation(), FinderDrawerView::Presentation::folded);
    view->unfoldFinder();
    EXPECT_TRUE(store->value<bool>(FinderDrawerView::tiledKey, false));
    EXPECT_EQ(view->presentation(), FinderDrawerView::Presentation::folded) << "while the unfold plays";
    EXPECT_EQ(unfolds, 1);
    EXPECT_TRUE(view->loadingFolderPaths.contains("/a"));
    finishListings();
    view->finishUnfolding();
    EXPECT_EQ(view->presentation(), FinderDrawerView::Presentation::browsing);
    EXPECT_EQ(view->folders.at(0).items, QList<FinderDrawerFileItem>({viewItem("/a/one.txt")}));
    EXPECT_EQ(listings.value("/b"), 0) << "a listed root is not read again";
    EXPECT_FALSE(view->loadingFolderPaths.contains("/a"));
}

// --- navigation ----------------------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, EnteringAndGoingBackBuildTheStacks)
{
    const FinderDrawerFolder root = viewFolder("/r", {viewItem("/r/A", true), viewItem("/r/f.txt")});
    view->folders = {root};
    listed.insert("/r/A", {viewItem("/r/A/B", true)});

    view->enter(viewItem("/r/f.txt"), root);
    EXPECT_TRUE(view->navigationStacks.isEmpty()) << "a file is not entered";
    EXPECT_FALSE(view->focusedRootFolderID);

    view->navigationStacks.insert("/r", {viewFolder("/other")});
    view->enter(viewItem("/r/A", true), root);
    EXPECT_EQ(view->focusedPathStartURLs.value("/r"), QUrl::fromLocalFile("/other")) << "where the path began";
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/r")), QStringList({"/r", "/r/A"})) << "a stack of another start resets";
    EXPECT_EQ(view->focusedRootFolderID, QStringLiteral("/r"));
    EXPECT_TRUE(view->loadingFolderPaths.contains("/r/A"));
    finishListings();
    EXPECT_FALSE(view->loadingFolderPaths.contains("/r/A"));
    EXPECT_EQ(view->visibleFolder(root).items, listed.value("/r/A"));

    view->enter(viewItem("/r/A/B", true), root);
    finishListings();
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/r")), QStringList({"/r", "/r/A", "/r/A/B"}));
    view->goBackInFocusedFolder(root);
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/r")), QStringList({"/r", "/r/A"}));
    EXPECT_EQ(viewIDs(view->focusedForwardStacks.value("/r")), QStringList({"/r/A/B"}));
    EXPECT_TRUE(view->canGoBack(root));
    EXPECT_EQ(listings.value("/r/A"), 1) << "a folder with items is not read again";
    view->goBackInFocusedFolder(root);
    EXPECT_FALSE(view->navigationStacks.contains("/r"));
    EXPECT_FALSE(view->canGoBack(root));
    EXPECT_EQ(view->focusedRootFolderID, QStringLiteral("/r")) << "back stays focused";
    EXPECT_EQ(recentPaths(), QStringList({"/r", "/r/A", "/r/A/B"})) << "every step is a visit, the newest first";
}

TEST_F(FinderDrawerViewTest, AListingThatArrivesAfterItsFolderLeftTheStackIsDropped)
{
    const FinderDrawerFolder root = viewFolder("/r", {viewItem("/r/A", true)});
    view->folders = {root};
    listed.insert("/r/A", {viewItem("/r/A/late.txt")});
    view->enter(viewItem("/r/A", true), root);
    view->goBackInFocusedFolder(root);
    finishListings();
    EXPECT_FALSE(view->navigationStacks.contains("/r"));
    EXPECT_EQ(view->visibleFolder(root).id, QStringLiteral("/r"));
    EXPECT_FALSE(view->loadingFolderPaths.contains("/r/A"));
}

TEST_F(FinderDrawerViewTest, GoingBackToAnEmptyFolderReloadsItUnlessItIsLoading)
{
    const FinderDrawerFolder root = viewFolder("/r");
    for (const bool loading : {false, true}) {
        listings.clear();
        view->navigationStacks.insert("/r", {root, viewFolder("/r/A"), viewFolder("/r/A/B", {viewItem("/r/A/B/x")})});
        view->loadingFolderPaths.clear();
        if (loading)
            view->loadingFolderPaths.insert("/r/A");
        view->goBackInFocusedFolder(root);
        EXPECT_EQ(listings.value("/r/A"), 0);
        finishListings();
        EXPECT_EQ(listings.value("/r/A"), loading ? 0 : 1) << loading;
    }
}

TEST_F(FinderDrawerViewTest, OpeningClosesTheDrawerFirstAndNothingHappensForNoURL)
{
    QStringList calls;
    view->closeDrawer = [&calls] { calls.append("close"); };
    view->openURLs = [&calls](const QList<QUrl>& urls) { calls.append("open " + urls.first().toLocalFile()); };
    view->open({});
    EXPECT_TRUE(calls.isEmpty());
    view->open({QUrl::fromLocalFile("/r/f.txt")});
    EXPECT_EQ(calls, QStringList({"close", "open /r/f.txt"}));
}

TEST_F(FinderDrawerViewTest, FocusingAFolderCutsAppendsOrDropsTheStack)
{
    const FinderDrawerFolder root = viewFolder("/r");
    view->folders = {root};
    view->navigationStacks.insert("/r", {root, viewFolder("/r/A", {viewItem("/r/A/x")}), viewFolder("/r/A/B")});
    view->focusFolder(QUrl::fromLocalFile("/r/A/B/"), root);
    EXPECT_TRUE(recentPaths().isEmpty()) << "the folder on show changes nothing";
    EXPECT_FALSE(view->focusedRootFolderID);

    view->focusFolder(QUrl::fromLocalFile("/r/A"), root);
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/r")), QStringList({"/r", "/r/A"}));
    EXPECT_TRUE(pending.isEmpty()) << "a parent with items is not read again";
    EXPECT_EQ(view->focusedRootFolderID, QStringLiteral("/r"));

    view->focusFolder(QUrl::fromLocalFile("/elsewhere/C"), root);
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/r")), QStringList({"/r", "/r/A", "/elsewhere/C"}));
    EXPECT_TRUE(view->loadingFolderPaths.contains("/elsewhere/C"));

    view->focusFolder(QUrl::fromLocalFile("/r"), root);
    EXPECT_FALSE(view->navigationStacks.contains("/r"));
    EXPECT_EQ(recentPaths(), QStringList({"/r", "/elsewhere/C", "/r/A"}));
}

TEST_F(FinderDrawerViewTest, TheEstimatedFocusedHeightCountsRowsAndTheFolderBar)
{
    EXPECT_EQ(FinderDrawerView::estimatedFocusedHeight(0, 44, true), 44 + 52 + 53 + 96 + 12);
    EXPECT_EQ(FinderDrawerView::estimatedFocusedHeight(3, 44, false), 44 + 52 + 28 * 3 + 80 + 12);
}

// --- columns ---------------------------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, RootsAreCutIntoRowsOfThreeAndTheRowHeightFollowsTheRowCount)
{
    QList<FinderDrawerFolder> roots;
    for (int i = 0; i < 7; ++i)
        roots.append(viewFolder(QStringLiteral("/f%1").arg(i)));
    QList<qsizetype> sizes;
    for (const auto& row : FinderDrawerView::tiledRows(roots))
        sizes.append(row.size());
    EXPECT_EQ(sizes, QList<qsizetype>({3, 3, 1}));
    EXPECT_TRUE(FinderDrawerView::tiledRows({}).isEmpty());
    const std::tuple<double, qsizetype, double> cases[] = {
        {500, 1, 500}, {500, 2, 246}, {500, 3, 484 / 2.3}, {500, 5, 484 / 2.3}, {0, 3, 1}, {4, 2, 1}};
    for (const auto& [height, rows, expected] : cases)
        EXPECT_DOUBLE_EQ(FinderDrawerView::tiledRowHeight(height, rows), expected) << height << " " << rows;
}

TEST_F(FinderDrawerViewTest, ASelectionBelongsToAFolderOnlyWhenEveryPathLiesInsideIt)
{
    const std::pair<QStringList, bool> cases[] = {
        {{}, true},
        {{"/a/b"}, true},
        {{"/a/b/c/d.txt"}, true},
        {{"/a/bc"}, false},
        {{"/a/b/x", "/a/c"}, false},
        {{"/a/b/x", "/a/b/y/z"}, true},
    };
    for (const auto& [paths, expected] : cases) {
        view->selection.clear();
        for (const QString& path : paths)
            view->selection.append(QUrl::fromLocalFile(path));
        EXPECT_EQ(view->selectionBelongs(QUrl::fromLocalFile("/a/b/")), expected) << paths.join(u',').toStdString();
    }
}

TEST_F(FinderDrawerViewTest, AColumnListIsDimmedUnlessSearchingHoveredOrHoldingTheSelection)
{
    const FinderDrawerFolder a = viewFolder("/a");
    struct Case {
        QString search;
        std::optional<QString> hovered;
        QStringList selected;
        bool dimmed;
    };
    const Case cases[] = {
        {"", std::nullopt, {}, true},        {"x", std::nullopt, {}, false},     {"", QString("/a"), {}, false},
        {"", QString("/b"), {}, true},       {"", std::nullopt, {"/a/f"}, false}, {"", std::nullopt, {"/b/f"}, true},
        {"  ", std::nullopt, {"/b/f"}, true},
    };
    for (const Case& c : cases) {
        view->searchText = c.search;
        view->hoveredColumnID = c.hovered;
        view->selection.clear();
        for (const QString& path : c.selected)
            view->selection.append(QUrl::fromLocalFile(path));
        EXPECT_EQ(view->isFileListDimmed(a, a), c.dimmed) << c.search.toStdString() << c.selected.join(u',').toStdString();
    }
}

TEST_F(FinderDrawerViewTest, SectionsFollowTheFolderSortModeAndOneUntitledSectionWithoutGroups)
{
    auto kinded = [](const char* path, const char* kind) {
        FinderDrawerFileItem item = viewItem(QString::fromUtf8(path));
        item.kind = QString::fromUtf8(kind);
        return item;
    };
    const FinderDrawerFolder folder =
        viewFolder("/s", {kinded("/s/a1", "Text"), kinded("/s/b1", "Image"), kinded("/s/a2", "Text"), kinded("/s/c", "")});
    auto titles = [this, &folder] {
        QStringList out;
        for (const auto& section : view->fileSections(folder))
            out.append(QStringLiteral("%1:%2:%3").arg(section.id, section.title).arg(section.items.size()));
        return out;
    };
    EXPECT_EQ(titles(), QStringList({"all::4"})) << "mode none";
    view->sortModesByFolderData = QStringLiteral(R"({"/s":"kind"})");
    EXPECT_EQ(titles(), QStringList({"kind-0-File:File:1", "kind-1-Image:Image:1", "kind-2-Text:Text:2"}));
    view->sortModesByFolderData = QStringLiteral(R"({"/s":"name"})");
    EXPECT_EQ(titles(), QStringList({"all::4"}));
    EXPECT_TRUE(view->fileSections(viewFolder("/s")).size() == 1 && view->fileSections(viewFolder("/s")).first().items.isEmpty());
}

TEST_F(FinderDrawerViewTest, TheFocusedBodyHeightCountsRowsAndTitledSections)
{
    const FinderDrawerFolder root = viewFolder("/r", {viewItem("/r/apple"), viewItem("/r/apricot"), viewItem("/r/berry")});
    EXPECT_EQ(view->focusedListBodyHeight(root, viewFolder("/r")), std::nullopt) << "no rows: no height, not 0";
    EXPECT_EQ(view->focusedListBodyHeight(root, root), 28 * 3);
    view->searchText = QStringLiteral("ap");
    EXPECT_EQ(view->focusedListBodyHeight(root, root), 28 * 2) << "no extras outside focused mode";
    view->focusedRootFolderID = QStringLiteral("/r");
    view->spotlightItems = {viewItem("/far/apex")};
    EXPECT_EQ(view->focusedListBodyHeight(root, root), 28 * 3 + 30);
    view->searchText = QStringLiteral("zz");
    EXPECT_EQ(view->focusedListBodyHeight(root, root), std::nullopt);
}

// --- search ------------------------------------------------------------------------------------------

TEST_F(FinderDrawerViewTest, MatchingIgnoresCaseAndMarksOnTheNameOrTheFileName)
{
    struct Case {
        QString query;
        QString path;
        QString name;
        bool matches;
    };
    const Case cases[] = {
        {"REPORT", "/d/Résumé report.pdf", "", true},
        {"resume", "/d/Résumé report.pdf", "", true},
        {QStringLiteral("RÉSUMÉ"), "/d/resume.pdf", "", true},
        // Decomposed in the name, composed in the query.
        {QStringLiteral("é"), QStringLiteral("/d/Cafe\u0301.txt"), "", true},
        {"   ", "/d/anything", "", true},
        {"docs", "/d/Dokumente", "Docs", true},
        {"dokum", "/d/Dokumente", "Docs", true},
        {"pdf", "/d/notes.txt", "", false},
        {QStringLiteral("报告"), QStringLiteral("/d/年度报告.docx"), "", true},
        {" report ", "/d/Report.pdf", "", true},
    };
    for (const Case& c : cases) {
        view->searchText = c.query;
        EXPECT_EQ(view->matchesSearch(viewItem(c.path, false, c.name)), c.matches)
            << c.query.toStdString() << " in " << c.path.toStdString();
    }
}

TEST_F(FinderDrawerViewTest, SpotlightTakesTwoCharactersOrAnyOutsideAscii)
{
    const std::pair<QString, bool> cases[] = {{"", false}, {"a", false}, {"ab", true}, {QStringLiteral("文"), true},
                                              {QStringLiteral("é"), true}, {"1", false}};
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(FinderDrawerView::spotlightAccepts(text), accepted) << text.toStdString();
}

TEST_F(FinderDrawerViewTest, ResultsRunThroughTheShownFoldersInOrderAndTheIndexIsClamped)
{
    const FinderDrawerFolder a = viewFolder("/a", {viewItem("/a/x1"), viewItem("/a/y"), viewItem("/a/x2")});
    const FinderDrawerFolder b = viewFolder("/b", {viewItem("/b/x3")});
    view->folders = {a, b};
    view->setSearchText(QStringLiteral("x"));
    QStringList ids;
    for (const auto& result : view->searchResults())
        ids.append(result.root.id + u'>' + result.item.id);
    EXPECT_EQ(ids, QStringList({"/a>/a/x1", "/a>/a/x2", "/b>/b/x3"}));
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({"/a/x1"})) << "a new text highlights the first";
    const std::pair<int, QString> cases[] = {{7, "/b/x3"}, {-2, "/a/x1"}, {1, "/a/x2"}};
    for (const auto& [index, expected] : cases) {
        view->selectedSearchIndex = index;
        EXPECT_EQ(view->selectedSearchResult(view->searchResults())->item.id, expected) << index;
    }
    view->focusedRootFolderID = QStringLiteral("/b");
    EXPECT_EQ(view->searchResults().size(), 1) << "focused: its root alone";
    view->setSearchText(QStringLiteral("   "));
    EXPECT_TRUE(view->searchResults().isEmpty());
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
}

// Moving the highlight follows it into the lists; any change of the text, even one that finds the
// same results, brings it back to the first result.
TEST_F(FinderDrawerViewTest, EveryChangeOfTheTextHighlightsTheFirstResultAgain)
{
    view->folders = {viewFolder("/a", {viewItem("/a/x1"), viewItem("/a/x2"), viewItem("/a/x3")})};
    view->setSearchText(QStringLiteral("x"));
    for (const char* text : {"x ", "X", "x"}) {
        SCOPED_TRACE(text);
        view->moveSearchSelection(2);
        ASSERT_EQ(view->selectedItemIDs, QSet<QString>({"/a/x3"}));
        view->setSearchText(QString::fromLatin1(text));
        ASSERT_EQ(view->searchResults().size(), 3);
        EXPECT_EQ(view->selectedSearchIndex, 0);
        EXPECT_EQ(view->selectedItemIDs, QSet<QString>({"/a/x1"}));
    }
}

TEST_F(FinderDrawerViewTest, ReturnEntersAFolderResultWithAnEmptyTextAndOpensAFile)
{
    const FinderDrawerFolder a = viewFolder("/a", {viewItem("/a/plans", true), viewItem("/a/plan.txt")});
    view->folders = {a};
    QList<QUrl> opened;
    view->openURLs = [&opened](const QList<QUrl>& urls) { opened += urls; };
    view->openSelectedSearchResult();
    EXPECT_TRUE(opened.isEmpty()) << "no results: nothing";
    view->setSearchText(QStringLiteral("plan"));
    view->selectedSearchIndex = 1;
    view->openSelectedSearchResult();
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile("/a/plan.txt")}));
    view->selectedSearchIndex = 0;
    view->openSelectedSearchResult();
    EXPECT_TRUE(view->searchText.isEmpty());
    EXPECT_EQ(viewIDs(view->navigationStacks.value("/a")), QStringList({"/a", "/a/plans"}));
}

// A query outlives a close for a while: 0.23 s after a file result was opened from it (at once
// when the drawer shows again first), 5 s otherwise (kept when the drawer shows again first).
TEST_F(FinderDrawerViewTest, AQueryIsClearedSoonAfterTheDrawerClosesAndSoonerAfterAFileWasOpened)
{
    struct Case {
        const char* name;
        bool opensFile;
        std::optional<int> showsAgainAfterMilliseconds;
        int keptForMilliseconds; // -1: never cleared in the run
    };
    const Case cases[] = {
        {"a file result opened", true, std::nullopt, 230},
        {"nothing opened", false, std::nullopt, 5000},
        {"a file result opened, shown again first", true, 100, 100},
        {"nothing opened, shown again first", false, 1000, -1},
    };
    view->folders = {viewFolder("/a", {viewItem("/a/plan.txt")})};
    view->openURLs = [](const QList<QUrl>&) {};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->setSearchText(QStringLiteral("plan"));
        if (c.opensFile) {
            view->openSelectedSearchResult();
        }
        view->searchDrawerDidClose();
        int elapsed = 0;
        if (c.showsAgainAfterMilliseconds) {
            scheduler.advance(std::chrono::milliseconds(*c.showsAgainAfterMilliseconds));
            elapsed = *c.showsAgainAfterMilliseconds;
            EXPECT_EQ(view->searchText, QStringLiteral("plan")) << "not before the drawer shows";
            view->searchDrawerDidShow();
        }
        if (c.keptForMilliseconds < 0) {
            scheduler.advance(std::chrono::seconds(10));
            EXPECT_EQ(view->searchText, QStringLiteral("plan"));
            continue;
        }
        if (c.keptForMilliseconds > elapsed) {
            scheduler.advance(std::chrono::milliseconds(c.keptForMilliseconds - elapsed - 1));
            EXPECT_EQ(view->searchText, QStringLiteral("plan"));
            scheduler.advance(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(view->searchText.isEmpty());
    }
}

TEST_F(FinderDrawerViewTest, SpotlightRunsOncePerQuietPauseAndALateAnswerIsDropped)
{
    QStringList queries;
    QList<std::function<void(QList<FinderDrawerFileItem>)>> answers;
    view->spotlightSearch = [&](const QString& text, std::function<void(QList<FinderDrawerFileItem>)> deliver) {
        queries.append(text);
        answers.append(std::move(deliver));
    };
    view->setSearchText(QStringLiteral("a"));
    scheduler.advance(seconds(1));
    EXPECT_TRUE(queries.isEmpty()) << "one ASCII letter asks nothing";
    view->setSearchText(QStringLiteral("ab"));
    EXPECT_TRUE(view->loadingFolderPaths.contains(FinderDrawerFolder::spotlightID));
    scheduler.advance(seconds(0.1));
    view->setSearchText(QStringLiteral("abc"));
    scheduler.advance(seconds(0.1));
    EXPECT_TRUE(queries.isEmpty()) << "still typing";
    scheduler.advance(seconds(0.05));
    ASSERT_EQ(queries, QStringList({"abc"}));
    view->setSearchText(QStringLiteral("abcd"));
    scheduler.advance(seconds(0.15));
    ASSERT_EQ(queries, QStringList({"abc", "abcd"}));
    answers.at(1)({viewItem("/far/abcd.txt")});
    answers.at(0)({viewItem("/far/abc-stale.txt")});
    ASSERT_EQ(view->spotlightItems.size(), 1);
    EXPECT_EQ(view->spotlightItems.first().id, QStringLiteral("/far/abcd.txt")) << "the older query's answer came late";
    EXPECT_FALSE(view->loadingFolderPaths.contains(FinderDrawerFolder::spotlightID));
    view->setSearchText(QStringLiteral("a"));
    EXPECT_TRUE(view->spotlightItems.isEmpty()) << "a rejected text clears the results";
}

TEST_F(FinderDrawerViewTest, ShorteningTheQueryLeavesFocusOnTheOtherLocations)
{
    view->setSearchText(QStringLiteral("ab"));
    view->focusedRootFolderID = FinderDrawerFolder::spotlightID;
    view->setSearchText(QStringLiteral("a"));
    EXPECT_FALSE(view->focusedRootFolderID);
    view->linkFolder = viewFolder("link:/l");
    view->setSearchText(QStringLiteral("abc"));
    scheduler.advance(seconds(1));
    EXPECT_FALSE(view->loadingFolderPaths.contains(FinderDrawerFolder::spotlightID)) << "no run in link mode";
}

} // namespace
} // namespace quaymark
