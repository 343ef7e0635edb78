// Recent locations: visits recorded (five, newest first), the recent-location column, opening a
// location and the alert when it is gone, removal, and a subfolder opened in the column, over a
// temporary folder tree and a manual clock.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

namespace quaymark {
namespace {

class FinderDrawerRecentLocationsTest : public FinderDrawerNavigationTest {
};

TEST_F(FinderDrawerRecentLocationsTest, FiveVisitsAreKeptNewestFirstWithoutRepeats)
{
    QStringList folders;
    for (int i = 1; i <= 6; ++i)
        folders.append(makeFolder(QStringLiteral("home/f%1").arg(i)));
    view->rememberRecentAccess(QUrl::fromLocalFile(folders.at(0)), true);
    scheduler.advance(std::chrono::seconds(5));
    view->rememberRecentAccess(QUrl::fromLocalFile(folders.at(1)), true);
    view->rememberRecentAccess(QUrl::fromLocalFile(folders.at(0) + "/."), true);
    EXPECT_EQ(recentPaths(), QStringList({folders.at(0), folders.at(1)})) << "a second visit moves it to the front";
    EXPECT_EQ(view->recentAccessEntries().first().visitedAt, finderDrawerReferenceSeconds(scheduler.clock().now()))
        << "visited at the clock's now";
    for (int i = 2; i < 6; ++i)
        view->rememberRecentAccess(QUrl::fromLocalFile(folders.at(i)), true);
    EXPECT_EQ(recentPaths(), QStringList({folders.at(5), folders.at(4), folders.at(3), folders.at(2), folders.at(0)}))
        << "the sixth distinct visit drops the oldest";
}

TEST_F(FinderDrawerRecentLocationsTest, AVisitClearsTheSuppressionButNotInLinkMode)
{
    const QString a = makeFolder(QStringLiteral("home/a"));
    view->rememberRecentAccess(QUrl::fromLocalFile(a), false);
    view->returnToDefaultFolders();
    ASSERT_TRUE(view->recentAccessSuppression());
    const QString b = makeFolder(QStringLiteral("elsewhere/b"));

    view->linkFolder = rootAt(QStringLiteral("link:") + b);
    view->rememberRecentAccess(QUrl::fromLocalFile(b), true);
    EXPECT_EQ(recentPaths(), QStringList({a})) << "link mode records nothing";
    EXPECT_TRUE(view->recentAccessSuppression()) << "and keeps the suppression";

    view->linkFolder.reset();
    view->rememberRecentAccess(QUrl::fromLocalFile(b), false);
    EXPECT_EQ(recentPaths(), QStringList({b, a}));
    EXPECT_FALSE(view->recentAccessSuppression());
    EXPECT_EQ(storedSuppressionText(), QString()) << "cleared as the empty text";
}

TEST_F(FinderDrawerRecentLocationsTest, TheColumnShowsTheNewestLocationThatIsNoRootFolder)
{
    view->rememberRecentAccess(QUrl::fromLocalFile(home), true);
    runPool();
    EXPECT_FALSE(view->recentAccessFolder) << "only root folders: no column";

    const QString projects = makeFolder(QStringLiteral("home/Projects"));
    makeFile(QStringLiteral("home/Projects/plan.md"));
    view->rememberRecentAccess(QUrl::fromLocalFile(projects), true);
    view->rememberRecentAccess(QUrl::fromLocalFile(home), true);
    // Which locations still exist is asked first; then a placeholder shows while the folder is read.
    const auto checks = std::exchange(poolJobs, {});
    for (const auto& job : checks)
        job();
    QCoreApplication::processEvents();
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_TRUE(view->recentAccessFolder->items.isEmpty());
    EXPECT_EQ(view->recentAccessFolder->id, QStringLiteral("recent:") + projects);
    EXPECT_TRUE(view->loadingFolderPaths.contains(QStringLiteral("recent:") + projects)) << "shown as loading";
    runPool();
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, QStringLiteral("recent:") + projects);
    ASSERT_EQ(view->recentAccessFolder->items.size(), 1);
    EXPECT_EQ(view->recentAccessFolder->items.first().name, QStringLiteral("plan.md"));
    EXPECT_FALSE(view->loadingFolderPaths.contains(QStringLiteral("recent:") + projects));
    EXPECT_EQ(ids(view->displayedRootFolders()).first(), QStringLiteral("recent:") + projects) << "the column comes first";
}

TEST_F(FinderDrawerRecentLocationsTest, AVisitUnderAFocusedRecentRootLeavesTheColumn)
{
    const QString outside = makeFolder(QStringLiteral("outside"));
    const QString other = makeFolder(QStringLiteral("other"));
    view->recentAccessFolder = rootAt(QStringLiteral("recent:") + outside);
    view->recentAccessFolder->url = QUrl::fromLocalFile(outside);
    view->focusedRootFolderID = QStringLiteral("recent:") + outside;
    view->rememberRecentAccess(QUrl::fromLocalFile(other), true);
    runPool();
    EXPECT_EQ(recentPaths(), QStringList({other}));
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->url, QUrl::fromLocalFile(outside)) << "not replaced under the user";
}

TEST_F(FinderDrawerRecentLocationsTest, AColumnResultForALocationNoLongerFirstIsDropped)
{
    const QString first = makeFolder(QStringLiteral("first"));
    const QString second = makeFolder(QStringLiteral("second"));
    view->rememberRecentAccess(QUrl::fromLocalFile(first), true);
    view->rememberRecentAccess(QUrl::fromLocalFile(second), true);
    // The older request's work finishes last.
    for (int round = 0; round < 5 && !poolJobs.isEmpty(); ++round) {
        auto jobs = std::exchange(poolJobs, {});
        for (qsizetype i = jobs.size() - 1; i >= 0; --i)
            jobs.at(i)();
        QCoreApplication::processEvents();
    }
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->url, QUrl::fromLocalFile(second));
}

TEST_F(FinderDrawerRecentLocationsTest, OpeningAGoneLocationRemovesItAndSaysSo)
{
    const QString gone = makeFolder(QStringLiteral("gone"));
    const QString kept = makeFolder(QStringLiteral("kept"));
    view->rememberRecentAccess(QUrl::fromLocalFile(kept), false);
    view->rememberRecentAccess(QUrl::fromLocalFile(gone), false);
    view->focusedRootFolderID = home;
    const auto stacks = view->navigationStacks;
    ASSERT_TRUE(QDir(gone).removeRecursively());

    view->openRecentAccess(view->recentAccessEntries().first());
    runPool();
    EXPECT_EQ(recentPaths(), QStringList({kept}));
    EXPECT_EQ(view->recentAccessUnavailableMessage,
              QStringLiteral("This recent folder can't be opened and was removed from the list."));
    EXPECT_EQ(view->focusedRootFolderID, home) << "the drawer stays where it was";
    EXPECT_EQ(view->navigationStacks, stacks);
}

TEST_F(FinderDrawerRecentLocationsTest, OpeningALocationUnderARootFocusesThatRoot)
{
    const QString deep = makeFolder(QStringLiteral("home/a/b"));
    makeFile(QStringLiteral("home/a/b/inside.txt"));
    const QString older = makeFolder(QStringLiteral("older"));
    view->rememberRecentAccess(QUrl::fromLocalFile(deep), false);
    scheduler.advance(std::chrono::seconds(1));
    view->rememberRecentAccess(QUrl::fromLocalFile(older), false);
    view->selectedItemIDs = {QStringLiteral("x")};
    view->selection = {QUrl::fromLocalFile(QStringLiteral("/x"))};

    view->openRecentAccess(view->recentAccessEntries().at(1));
    runPool();
    EXPECT_EQ(view->focusedRootFolderID, home);
    EXPECT_EQ(ids(view->navigationStacks.value(home)), QStringList({home, home + "/a", deep}));
    EXPECT_EQ(view->navigationStacks.value(home).last().items.size(), 1) << "the target comes with its listing";
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_TRUE(view->selection.isEmpty());
    EXPECT_EQ(recentPaths().first(), deep) << "the opened folder is the newest visit";
    EXPECT_EQ(widthCalls, QStringList({"protected on"})) << "a user's choice protects the resize";
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, QStringLiteral("recent:") + deep) << "the column follows";
}

// A folder found by the search elsewhere: the drawer is held open, the search and the focused
// Spotlight results are left at once, and the location then opens (or is reported gone).
TEST_F(FinderDrawerRecentLocationsTest, ASpotlightFolderResultLeavesTheFocusedResultsFirst)
{
    struct Case {
        const char* name;
        const char* folder;
        bool removedMeanwhile;
    };
    const Case cases[] = {
        {"under a root folder", "home/found", false},
        {"gone before it opened", "elsewhere/gone", true},
    };
    int holds = 0;
    view->holdDrawerOpen = [&holds] { ++holds; };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        holds = 0;
        view->recentAccessUnavailableMessage.reset();
        const QString found = makeFolder(QString::fromLatin1(c.folder));
        const FinderDrawerFileItem result = itemAt(found, true);
        view->searchText = QStringLiteral("found");
        view->spotlightItems = {result};
        view->focusedRootFolderID = FinderDrawerFolder::spotlightID;
        view->navigationStacks.insert(FinderDrawerFolder::spotlightID, {FinderDrawerView::makeSpotlightFolder({result})});
        widthCalls.clear();

        view->enter(result, FinderDrawerView::makeSpotlightFolder({result}));
        EXPECT_EQ(holds, 1) << "the drawer is held before anything changes";
        EXPECT_TRUE(view->searchText.isEmpty());
        EXPECT_FALSE(view->focusedRootFolderID) << "the Spotlight results are no longer shown";
        EXPECT_TRUE(view->navigationStacks.isEmpty());
        EXPECT_EQ(widthCalls, QStringList({"folder off", "preview off"})) << "the drawer leaves its focused width";

        if (c.removedMeanwhile) {
            ASSERT_TRUE(QDir(found).removeRecursively());
        }
        runPool();
        if (c.removedMeanwhile) {
            EXPECT_FALSE(view->focusedRootFolderID) << "the root folders stay on show";
            EXPECT_TRUE(view->recentAccessUnavailableMessage.has_value());
        } else {
            EXPECT_EQ(view->focusedRootFolderID, home);
            EXPECT_EQ(ids(view->navigationStacks.value(home)), QStringList({home, found}));
        }
    }
}

TEST_F(FinderDrawerRecentLocationsTest, RemovingTheShownLocationMovesTheColumnOnOrHidesIt)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    view->rememberRecentAccess(QUrl::fromLocalFile(a), false);
    view->rememberRecentAccess(QUrl::fromLocalFile(b), true);
    runPool();
    ASSERT_TRUE(view->recentAccessFolder);
    ASSERT_EQ(view->recentAccessFolder->url, QUrl::fromLocalFile(b));
    view->removeRecentAccess(b);
    runPool();
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->url, QUrl::fromLocalFile(a));
    view->removeRecentAccess(a);
    runPool();
    EXPECT_FALSE(view->recentAccessFolder);
    EXPECT_TRUE(recentPaths().isEmpty());
}

TEST_F(FinderDrawerRecentLocationsTest, ASubfolderOpenedInTheColumnContinuesUnderItsRoot)
{
    const QString projects = makeFolder(QStringLiteral("home/Projects"));
    const QString sub = makeFolder(QStringLiteral("home/Projects/sub"));
    makeFile(QStringLiteral("home/Projects/sub/file.txt"));
    FinderDrawerFolder column = rootAt(QStringLiteral("recent:") + projects, {itemAt(sub, true)});
    column.url = QUrl::fromLocalFile(projects);
    view->recentAccessFolder = column;
    view->selectedItemIDs = {QStringLiteral("x")};

    view->enter(itemAt(sub, true), column);
    EXPECT_EQ(view->focusedRootFolderID, home);
    EXPECT_EQ(ids(view->navigationStacks.value(home)), QStringList({home, projects, sub}));
    EXPECT_EQ(view->focusedPathStartURLs.value(home), QUrl::fromLocalFile(home));
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_TRUE(view->loadingFolderPaths.contains(sub));
    EXPECT_EQ(recentPaths().first(), sub);
    runPool();
    EXPECT_EQ(view->visibleFolder(view->folders.first()).items.size(), 1) << "listed in the background";

    // With no root folder that holds it, the column opens it itself.
    const QString outside = makeFolder(QStringLiteral("outside"));
    const QString inner = makeFolder(QStringLiteral("outside/inner"));
    FinderDrawerFolder lone = rootAt(QStringLiteral("recent:") + outside, {itemAt(inner, true)});
    lone.url = QUrl::fromLocalFile(outside);
    view->exitFocusedMode();
    EXPECT_FALSE(view->enterRecentAccessItem(itemAt(inner, true), lone));
    view->recentAccessFolder = lone;
    view->enter(itemAt(inner, true), lone);
    EXPECT_EQ(view->focusedRootFolderID, lone.id);
    EXPECT_EQ(ids(view->navigationStacks.value(lone.id)), QStringList({lone.id, inner}));
}

} // namespace
} // namespace quaymark
