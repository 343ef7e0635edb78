// Restoring the last location when the drawer shows again: within 1800 s of the visit on the
// manual clock, under the root that holds it (the longest), as a recent pseudo root outside every
// root, the suppression, the selection rules and the preparation before the window shows.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

namespace quaymark {
namespace {

class FinderDrawerRestoreTest : public FinderDrawerNavigationTest {
protected:
    void SetUp() override
    {
        FinderDrawerNavigationTest::SetUp();
        if (HasFatalFailure())
            return;
        view->foldersAreTiled = true;
    }
    // The drawer shows: before the window, then after it.
    void show()
    {
        view->handleWillShow(std::nullopt, std::nullopt);
        view->handleDidShow();
        runPool();
    }
};

TEST_F(FinderDrawerRestoreTest, TheLastVisitIsRestoredOnlyWithinHalfAnHour)
{
    const QString target = makeFolder(QStringLiteral("home/Projects"));
    struct Case {
        const char* name;
        double secondsAgo;
        bool restores;
    };
    const QList<Case> cases = {
        {"29 minutes ago", 29 * 60, true},
        {"exactly 1800 s ago", 1800, true},
        {"31 minutes ago", 31 * 60, false},
    };
    for (const Case& c : cases) {
        view->exitFocusedMode();
        storeVisits({target}, c.secondsAgo);
        show();
        EXPECT_EQ(view->focusedRootFolderID.has_value(), c.restores) << c.name;
        if (c.restores) {
            EXPECT_EQ(view->visibleFolder(view->folders.first()).url, QUrl::fromLocalFile(target)) << c.name;
        }
    }
    // Time passes on the clock with the drawer closed: the same visit is no longer restored.
    storeVisits({target}, 0);
    show();
    ASSERT_TRUE(view->focusedRootFolderID);
    scheduler.advance(std::chrono::seconds(1801));
    show();
    EXPECT_FALSE(view->focusedRootFolderID) << "1801 s later";
}

TEST_F(FinderDrawerRestoreTest, TheRestoredFolderSitsUnderItsRootWithPlaceholdersBetween)
{
    const QString deep = makeFolder(QStringLiteral("home/a/b/c"));
    makeFile(QStringLiteral("home/a/b/c/in.txt"));
    storeVisits({deep}, 60);
    view->handleWillShow(std::nullopt, std::nullopt);
    EXPECT_EQ(view->focusedRootFolderID, home) << "prepared before the window shows";
    EXPECT_EQ(ids(view->navigationStacks.value(home)), QStringList({home, home + "/a", home + "/a/b", deep}));
    EXPECT_TRUE(view->loadingFolderPaths.contains(deep)) << "the target shows as loading";
    EXPECT_EQ(widthCalls.last(), QStringLiteral("unprotected on"));
    view->handleDidShow();
    runPool();
    EXPECT_FALSE(view->loadingFolderPaths.contains(deep));
    const QList<FinderDrawerFolder> stack = view->navigationStacks.value(home);
    ASSERT_EQ(stack.size(), 4);
    EXPECT_TRUE(stack.at(1).items.isEmpty()) << "placeholders stay empty";
    ASSERT_EQ(stack.last().items.size(), 1) << "the target is listed";
    EXPECT_EQ(stack.last().items.first().name, QStringLiteral("in.txt"));
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.first(), FinderDrawerView::estimatedFocusedHeight(1, view->searchFieldHeight, true))
        << "the window takes the target's estimated height";
}

TEST_F(FinderDrawerRestoreTest, ARootItselfAndAFolderOutsideEveryRoot)
{
    storeVisits({home}, 10);
    show();
    EXPECT_EQ(view->focusedRootFolderID, home);
    EXPECT_FALSE(view->navigationStacks.contains(home)) << "the root itself: no stack";

    const QString outside = makeFolder(QStringLiteral("volume/data"));
    storeVisits({outside}, 10);
    view->exitFocusedMode();
    show();
    const QString pseudo = QStringLiteral("recent:") + outside;
    EXPECT_EQ(view->focusedRootFolderID, pseudo);
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, pseudo) << "the pseudo root is the recent column";
}

TEST_F(FinderDrawerRestoreTest, TheLongestContainingRootWinsByComponents)
{
    const QList<FinderDrawerFolder> roots = {rootAt("/Users/a"), rootAt("/Users/a/b"), rootAt("/Users/ab"), rootAt("/")};
    struct Case {
        const char* target;
        const char* expected;
    };
    const QList<Case> cases = {
        {"/Users/a/b/c", "/Users/a/b"},
        {"/Users/a/x", "/Users/a"},
        {"/Users/abc", "/"},
        {"/Users/ab", "/Users/ab"},
    };
    for (const Case& c : cases) {
        const auto root = FinderDrawerView::homepageRootFolder(QUrl::fromLocalFile(c.target), roots);
        ASSERT_TRUE(root) << c.target;
        EXPECT_EQ(root->id, QString::fromUtf8(c.expected)) << c.target;
    }
    EXPECT_FALSE(FinderDrawerView::homepageRootFolder(QUrl::fromLocalFile("/Users/abc"), {rootAt("/Users/ab")}));
}

TEST_F(FinderDrawerRestoreTest, AShownTargetOnlyTakesTheWidthAndASelectionInsideSurvives)
{
    const QString target = makeFolder(QStringLiteral("home/Projects"));
    const QString file = makeFile(QStringLiteral("home/Projects/keep.txt"));
    FinderDrawerFolder listed = rootAt(target, {itemAt(file, false)});
    view->navigationStacks.insert(home, {view->folders.first(), listed});
    view->focusedRootFolderID = home;
    view->selectedItemIDs = {file};
    view->selection = {QUrl::fromLocalFile(file)};
    storeVisits({target}, 5);
    widthCalls.clear();
    view->handleWillShow(std::nullopt, std::nullopt);
    EXPECT_EQ(widthCalls, QStringList({"unprotected on"}));
    EXPECT_EQ(view->navigationStacks.value(home).last(), listed) << "the stack stays";
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({file}));
    view->handleDidShow();
    runPool();
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({file})) << "a selection inside the restored folder survives";

    const QString elsewhere = makeFile(QStringLiteral("home/elsewhere.txt"));
    view->selectedItemIDs = {elsewhere};
    view->selection = {QUrl::fromLocalFile(elsewhere)};
    view->exitFocusedMode();
    view->selectedItemIDs = {elsewhere};
    view->selection = {QUrl::fromLocalFile(elsewhere)};
    show();
    EXPECT_TRUE(view->selectedItemIDs.isEmpty()) << "a selection elsewhere is cleared";
}

TEST_F(FinderDrawerRestoreTest, ReturningToTheDefaultFoldersSuppressesUntilTheNextVisit)
{
    const QString a = makeFolder(QStringLiteral("home/a"));
    const QString b = makeFolder(QStringLiteral("home/b"));
    storeVisits({a}, 30);
    show();
    ASSERT_TRUE(view->focusedRootFolderID);
    view->returnToDefaultFolders();
    EXPECT_FALSE(view->focusedRootFolderID);
    show();
    EXPECT_FALSE(view->focusedRootFolderID) << "the suppressed visit is not restored";
    view->rememberRecentAccess(QUrl::fromLocalFile(b), false);
    view->exitFocusedMode();
    show();
    EXPECT_EQ(view->focusedRootFolderID, home);
    EXPECT_EQ(view->visibleFolder(view->folders.first()).url, QUrl::fromLocalFile(b)) << "a new visit restores again";
}

TEST_F(FinderDrawerRestoreTest, NoRestoreFoldedNorFromUndecodableTexts)
{
    const QString a = makeFolder(QStringLiteral("home/a"));
    storeVisits({a}, 30);
    view->foldersAreTiled = false;
    show();
    EXPECT_FALSE(view->focusedRootFolderID) << "tiled setting off";
    EXPECT_TRUE(view->navigationStacks.isEmpty());

    view->foldersAreTiled = true;
    runtime->setData(QByteArray("{not json"), FinderDrawerRecentAccessStore::foldersKey);
    runtime->setData(QByteArray("[1,2"), FinderDrawerRecentAccessStore::suppressionKey);
    EXPECT_TRUE(view->recentAccessEntries().isEmpty());
    EXPECT_FALSE(view->recentAccessSuppression());
    show();
    EXPECT_FALSE(view->focusedRootFolderID);
}

TEST_F(FinderDrawerRestoreTest, APreparedRestoreOfAFolderGoneSinceLeavesFocusedMode)
{
    const QString gone = makeFolder(QStringLiteral("home/gone"));
    storeVisits({gone}, 30);
    view->handleWillShow(std::nullopt, std::nullopt);
    ASSERT_EQ(view->focusedRootFolderID, home);
    ASSERT_TRUE(QDir(gone).removeRecursively());
    view->handleDidShow();
    runPool();
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_TRUE(view->navigationStacks.isEmpty());
}

} // namespace
} // namespace quaymark
