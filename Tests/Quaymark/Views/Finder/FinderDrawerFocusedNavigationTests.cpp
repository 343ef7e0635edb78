// Focused-folder navigation: the back and forward stacks, the focused bar's home and back buttons,
// a tiled title's back-or-exit, and returning to the default folders.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include "Views/Finder/Columns/FinderDrawerFolderHeader.hpp"

#include <QLabel>
#include <QTest>
#include <QToolButton>

namespace quaymark {
namespace {

class FinderDrawerFocusedNavigationTest : public FinderDrawerNavigationTest {
protected:
    void SetUp() override
    {
        FinderDrawerNavigationTest::SetUp();
        a = makeFolder(QStringLiteral("home/A"));
        b = makeFolder(QStringLiteral("home/A/B"));
        root = rootAt(home, {itemAt(a, true)});
        view->folders = {root};
    }
    // Enters A, then B from A's listing.
    void enterAThenB()
    {
        view->enter(itemAt(a, true), root);
        runPool();
        ASSERT_EQ(view->visibleFolder(root).items.size(), 1);
        view->enter(view->visibleFolder(root).items.first(), root);
        runPool();
        ASSERT_EQ(view->visibleFolder(root).id, b);
    }
    QStringList forwardIDs() const { return ids(view->focusedForwardStacks.value(root.id)); }
    QStringList stackIDs() const { return ids(view->navigationStacks.value(root.id)); }

    QString a;
    QString b;
    FinderDrawerFolder root;
};

TEST_F(FinderDrawerFocusedNavigationTest, BackAndForwardMoveFoldersBetweenTheStacks)
{
    ASSERT_NO_FATAL_FAILURE(enterAThenB());
    view->goBackInFocusedFolder(root);
    EXPECT_EQ(view->visibleFolder(root).id, a);
    EXPECT_TRUE(view->canGoForward(root));
    view->goForwardInFocusedFolder(root);
    EXPECT_EQ(view->visibleFolder(root).id, b);
    EXPECT_FALSE(view->canGoForward(root)) << "Forward goes away";
    EXPECT_TRUE(view->focusedForwardStacks.contains(root.id)) << "an emptied array stays stored";

    view->goBackInFocusedFolder(root);
    view->goBackInFocusedFolder(root);
    EXPECT_EQ(view->visibleFolder(root).id, home);
    EXPECT_EQ(forwardIDs(), QStringList({b, a})) << "the next folder forward is last";
    EXPECT_FALSE(view->navigationStacks.contains(root.id)) << "only the root left: no entry";
    view->goForwardInFocusedFolder(root);
    EXPECT_EQ(stackIDs(), QStringList({home, a})) << "forward re-enters A first";
    EXPECT_EQ(recentPaths().first(), a) << "the visit is recorded";
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());

    view->enter(view->visibleFolder(root).items.first(), root);
    EXPECT_FALSE(view->canGoForward(root)) << "entering a folder empties the forward array";
}

TEST_F(FinderDrawerFocusedNavigationTest, AStoredButEmptyForwardArrayCannotGoForward)
{
    EXPECT_FALSE(view->canGoForward(root)) << "no entry";
    view->focusedForwardStacks.insert(root.id, {});
    EXPECT_FALSE(view->canGoForward(root));
    view->goForwardInFocusedFolder(root);
    EXPECT_FALSE(view->navigationStacks.contains(root.id)) << "nothing happens";
}

TEST_F(FinderDrawerFocusedNavigationTest, TheBarsBackAtTheTopReturnsToTheColumnsLikeHome)
{
    const QString elsewhere = makeFolder(QStringLiteral("elsewhere"));
    for (const char* button : {"home", "back"}) {
        storeVisits({elsewhere}, 10);
        runtime->setData(QByteArray(), FinderDrawerRecentAccessStore::suppressionKey);
        view->enter(itemAt(a, true), root);
        runPool();
        view->goBackInFocusedFolder(root);
        ASSERT_EQ(view->focusedRootFolderID, root.id);
        storeVisits({elsewhere}, 10);
        FinderDrawerFolderHeader bar(*view, root, view->visibleFolder(root), true, {});
        QTest::mouseClick(qstrcmp(button, "home") == 0 ? bar.homeButton() : bar.backButton(), Qt::LeftButton);
        EXPECT_FALSE(view->focusedRootFolderID) << button;
        EXPECT_TRUE(view->focusedForwardStacks.isEmpty()) << button << ": focused mode is left with its paths";
        const std::optional<FinderDrawerRecentAccessSuppression> suppressed = view->recentAccessSuppression();
        ASSERT_TRUE(suppressed) << button;
        EXPECT_EQ(suppressed->path, elsewhere) << button << ": the newest visit is not restored";
    }
}

TEST_F(FinderDrawerFocusedNavigationTest, TheBarsBackBelowTheTopGoesUpOneFolder)
{
    ASSERT_NO_FATAL_FAILURE(enterAThenB());
    FinderDrawerFolderHeader bar(*view, root, view->visibleFolder(root), true, {});
    EXPECT_EQ(bar.titleLabel()->toolTip(), b) << "the name's tip is the folder's path";
    QTest::mouseClick(bar.backButton(), Qt::LeftButton);
    EXPECT_EQ(view->visibleFolder(root).id, a);
    EXPECT_EQ(forwardIDs(), QStringList({b}));
}

TEST_F(FinderDrawerFocusedNavigationTest, ReturningWithAnEmptyHistoryWritesNoSuppression)
{
    view->enter(itemAt(a, true), root);
    runPool();
    runtime->setData(QByteArray(), FinderDrawerRecentAccessStore::foldersKey);
    const QString older = FinderDrawerRecentAccessStore::text(std::optional(FinderDrawerRecentAccessSuppression{a, 5}));
    runtime->setData(older.toUtf8(), FinderDrawerRecentAccessStore::suppressionKey);
    view->returnToDefaultFolders();
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_EQ(storedSuppressionText(), older) << "nothing is written";
}

TEST_F(FinderDrawerFocusedNavigationTest, BackOrExitLeavesFocusKeepingThePathsButNotInLinkMode)
{
    ASSERT_NO_FATAL_FAILURE(enterAThenB());
    view->goBackInFocusedFolder(root);
    view->goBackInFocusedFolder(root);
    ASSERT_FALSE(view->canGoBack(root));
    ASSERT_EQ(view->focusedRootFolderID, root.id);
    const auto stacks = view->navigationStacks;
    const auto forward = view->focusedForwardStacks;
    const auto starts = view->focusedPathStartURLs;

    view->linkFolder = rootAt(QStringLiteral("link:/x"));
    widthCalls.clear();
    view->goBackOrExitFocus(root);
    EXPECT_EQ(view->focusedRootFolderID, root.id) << "link mode: nothing changes";
    EXPECT_TRUE(widthCalls.isEmpty());

    view->linkFolder.reset();
    view->selectedItemIDs = {a};
    view->goBackOrExitFocus(root);
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_EQ(widthCalls, QStringList({"folder off", "preview off"}));
    EXPECT_EQ(view->navigationStacks, stacks);
    EXPECT_EQ(view->focusedForwardStacks, forward) << "the forward array is kept";
    EXPECT_EQ(view->focusedPathStartURLs, starts);
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
}

TEST_F(FinderDrawerFocusedNavigationTest, BackOrExitBelowTheTopGoesUpWithoutTouchingForward)
{
    ASSERT_NO_FATAL_FAILURE(enterAThenB());
    view->goBackOrExitFocus(root);
    EXPECT_EQ(view->visibleFolder(root).id, a);
    EXPECT_FALSE(view->canGoForward(root)) << "a column's back is no focused back";
    view->goBackOrExitFocus(root);
    EXPECT_FALSE(view->focusedRootFolderID) << "only the root would remain: focus ends";
}

TEST_F(FinderDrawerFocusedNavigationTest, ForwardInARecentRootRecordsTheVisitWithoutMovingTheColumn)
{
    const QString shown = makeFolder(QStringLiteral("shown"));
    FinderDrawerFolder recent = rootAt(a);
    recent.id = FinderDrawerView::recentPrefix + a;
    FinderDrawerFolder column = rootAt(shown);
    column.id = FinderDrawerView::recentPrefix + shown;
    view->recentAccessFolder = column;
    view->focusedRootFolderID = recent.id;
    view->focusedForwardStacks.insert(recent.id, {rootAt(b)});
    view->goForwardInFocusedFolder(recent);
    runPool();
    EXPECT_EQ(recentPaths().value(0), b);
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->id, column.id) << "the shown recent location stays";
}

} // namespace
} // namespace quaymark
