// Link-folder mode: a pinned shortcut's folder alone in focused mode, a linked file selected, the
// second showing of the same link, the normal showing after it, and the rules link mode changes.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

namespace quaymark {
namespace {

class FinderDrawerLinkModeTest : public FinderDrawerNavigationTest {
protected:
    void SetUp() override
    {
        FinderDrawerNavigationTest::SetUp();
        if (HasFatalFailure())
            return;
        linked = makeFolder(QStringLiteral("linked"));
        sub = makeFolder(QStringLiteral("linked/sub"));
        file = makeFile(QStringLiteral("linked/report.pdf"));
        view->foldersAreTiled = true;
        view->searchFieldHeight = 30;
    }
    QString linkID() const { return QStringLiteral("link:") + linked; }

    QString linked;
    QString sub;
    QString file;
};

TEST_F(FinderDrawerLinkModeTest, AFolderLinkShowsThatFolderAloneInFocusedMode)
{
    view->handleWillShow(QUrl::fromLocalFile(linked + "/."), std::nullopt);
    ASSERT_TRUE(view->isLinkMode());
    EXPECT_EQ(view->linkFolder->id, linkID());
    EXPECT_EQ(view->linkFolder->url, QUrl::fromLocalFile(linked));
    EXPECT_EQ(view->focusedRootFolderID, linkID());
    EXPECT_EQ(view->focusedPathStartURLs.value(linkID()), QUrl::fromLocalFile(linked));
    EXPECT_EQ(ids(view->displayedRootFolders()), QStringList({linkID()}));
    EXPECT_EQ(widthCalls.last(), QStringLiteral("unprotected on"));
    view->handleDidShow();
    runPool();
    ASSERT_EQ(view->linkFolder->items.size(), 2) << "listed once shown";
    // sub and report.pdf: the link folder's height has no folder bar.
    EXPECT_EQ(heights.first(), 30 + 52 + 0 + (28 * 2 + 80) + 12);
}

TEST_F(FinderDrawerLinkModeTest, TheSameLinkAgainKeepsItsListingButResetsTheRest)
{
    view->handleWillShow(QUrl::fromLocalFile(linked), std::nullopt);
    view->handleDidShow();
    runPool();
    const FinderDrawerFolder listedLink = *view->linkFolder;
    ASSERT_FALSE(listedLink.items.isEmpty());
    view->enter(itemAt(sub, true), listedLink);
    runPool();
    view->searchText = QStringLiteral("rep");
    view->selectedItemIDs = {file};
    ASSERT_TRUE(view->navigationStacks.contains(linkID()));

    view->handleWillShow(QUrl::fromLocalFile(linked), std::nullopt);
    EXPECT_EQ(view->linkFolder->items, listedLink.items) << "the listed link folder is kept";
    EXPECT_TRUE(view->navigationStacks.isEmpty());
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_TRUE(view->searchText.isEmpty());
    EXPECT_EQ(view->focusedRootFolderID, linkID());
}

TEST_F(FinderDrawerLinkModeTest, AFileLinkSelectsTheFileInItsFolder)
{
    view->handleWillShow(QUrl::fromLocalFile(linked), QUrl::fromLocalFile(file));
    EXPECT_EQ(view->linkFileURL, QUrl::fromLocalFile(file));
    EXPECT_EQ(view->selectedItemIDs, QSet<QString>({file})) << "selected before the listing arrives";
    EXPECT_EQ(view->selection, QList<QUrl>({QUrl::fromLocalFile(file)}));
    EXPECT_EQ(view->presentation(), FinderDrawerView::Presentation::linkFile);
}

TEST_F(FinderDrawerLinkModeTest, ANormalShowingAfterALinkShowsTheRootFoldersAgain)
{
    view->handleWillShow(QUrl::fromLocalFile(linked), QUrl::fromLocalFile(file));
    view->searchText = QStringLiteral("x");
    view->handleWillShow(std::nullopt, std::nullopt);
    EXPECT_FALSE(view->isLinkMode());
    EXPECT_FALSE(view->linkFileURL);
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_TRUE(view->searchText.isEmpty());
    EXPECT_EQ(ids(view->displayedRootFolders()), QStringList({home}));
}

TEST_F(FinderDrawerLinkModeTest, FoldersOpenedInTheLinkFolderAreNoRecentLocations)
{
    view->handleWillShow(QUrl::fromLocalFile(linked), std::nullopt);
    view->handleDidShow();
    runPool();
    heights.clear();
    view->enter(itemAt(sub, true), *view->linkFolder);
    runPool();
    EXPECT_EQ(ids(view->navigationStacks.value(linkID())), QStringList({linkID(), sub}));
    EXPECT_TRUE(recentPaths().isEmpty());
    EXPECT_FALSE(view->recentAccessSuppression());
    ASSERT_FALSE(heights.isEmpty());
    EXPECT_EQ(heights.first(), 30 + 52 + 0 + 96 + 12) << "an empty subfolder, no folder bar in link mode";
    view->goBack(*view->linkFolder);
    EXPECT_TRUE(recentPaths().isEmpty());
}

TEST_F(FinderDrawerLinkModeTest, ALinkCancelsARestoreStillBeingBuilt)
{
    const QString target = makeFolder(QStringLiteral("home/Projects"));
    storeVisits({target}, 10);
    view->handleWillShow(std::nullopt, std::nullopt);
    view->handleDidShow();
    // The restore is still read when the next showing is for a link.
    view->handleWillShow(QUrl::fromLocalFile(linked), std::nullopt);
    runPool();
    EXPECT_EQ(view->focusedRootFolderID, linkID());
    EXPECT_TRUE(view->isLinkMode());
}

} // namespace
} // namespace quaymark
