// Recent locations in the program on the demo desktop: a folder the user visited in the unfolded
// drawer comes back as the recent-location column, and a subfolder entered there continues under
// the root folder that holds it. Every click goes through XTest on a real X server
// (FinderDrawerRecentLocationsOnX11 under Xvfb).
#include "Quaymark/App/Finder/FinderDrawerOnX11Fixture.hpp"

#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderDrawerRecentLocationsOnX11 : public FinderDrawerOnX11Fixture {
protected:
    void prepareHome() override
    {
        ASSERT_TRUE(QDir(home.path()).mkpath(QStringLiteral("Projects/Quaymark")));
        QFile plan(home.filePath(QStringLiteral("Projects/Quaymark/plan.md")));
        ASSERT_TRUE(plan.open(QIODevice::WriteOnly));
    }
    // Steps until the condition holds: the pool hands results on to further pool work.
    bool settleUntil(const std::function<bool()>& done) { return stepUntil(done); }
    using FinderDrawerOnX11Fixture::click;
    // A click on the row of an entry of the column's list, through the server.
    void click(FinderDrawerViewWidget* view, const QString& column, const QString& name)
    {
        FinderDrawerTableView* list = view->entryList(column);
        ASSERT_NE(list, nullptr) << column.toStdString();
        const int row = int(view->entryNames(column).indexOf(name));
        ASSERT_GE(row, 0) << name.toStdString();
        ASSERT_TRUE(click(list->viewport(), list->visualRowRect(row).center()));
    }
};

TEST_F(FinderDrawerRecentLocationsOnX11, AVisitedFolderBecomesTheRecentColumnAndLeadsBackUnderItsRoot)
{
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_TRUE(view->columnTitles().contains(homeName)) << view->columnTitles().join(u", ").toStdString();
    EXPECT_FALSE(view->columnTitles().contains(QStringLiteral("Projects"))) << "no visit yet, no recent column";

    // The user opens Projects and comes back to the columns.
    ASSERT_NO_FATAL_FAILURE(click(view, homeName, QStringLiteral("Projects")));
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle() == QStringLiteral("Projects"); }));
    ASSERT_TRUE(click(view->backButton()));
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle() == homeName; })) << "back to the root folder";
    ASSERT_TRUE(click(view->backButton()));
    ASSERT_TRUE(settleUntil([&] { return view->columnTitles().value(0) == QStringLiteral("Projects"); }))
        << view->columnTitles().join(u", ").toStdString();
    EXPECT_EQ(view->columnTitles().mid(1, 1), QStringList({homeName})) << "then the root folders";
    ASSERT_TRUE(settleUntil([&] { return view->entryNames(QStringLiteral("Projects")) == QStringList({"Quaymark"}); }))
        << "the column lists the folder";

    // Entering a subfolder there focuses the root folder that holds it.
    ASSERT_NO_FATAL_FAILURE(click(view, QStringLiteral("Projects"), QStringLiteral("Quaymark")));
    ASSERT_TRUE(settleUntil([&] { return view->entryNames() == QStringList({"plan.md"}); }))
        << view->focusedTitle().toStdString();
    EXPECT_EQ(view->focusedTitle(), QStringLiteral("Quaymark"));
    const FinderDrawerView& state = view->state();
    ASSERT_TRUE(state.focusedRootFolderID);
    const QString homePath = QDir(home.path()).canonicalPath();
    const QList<FinderDrawerFolder> stack = state.navigationStacks.value(*state.focusedRootFolderID);
    QStringList paths;
    for (const FinderDrawerFolder& folder : stack)
        paths.append(QFileInfo(folder.url.toLocalFile()).canonicalFilePath());
    EXPECT_EQ(paths, QStringList({homePath, homePath + "/Projects", homePath + "/Projects/Quaymark"}));
    EXPECT_TRUE(view->backButton()->isVisible());
}

} // namespace
} // namespace quaymark

namespace quaymark {
namespace {

// The drawer reopened soon after a visit opens on the visited folder again.
TEST_F(FinderDrawerRecentLocationsOnX11, ReopeningSoonAfterAVisitRestoresTheVisitedFolder)
{
    FinderDrawerController& finder = drawers->finder();
    FinderDrawerViewWidget* view = showUnfolded();
    ASSERT_NE(view, nullptr);
    const QString homeName = QFileInfo(home.path()).fileName();
    ASSERT_NO_FATAL_FAILURE(click(view, homeName, QStringLiteral("Projects")));
    ASSERT_TRUE(settleUntil([&] { return view->focusedTitle() == QStringLiteral("Projects"); }));
    // Back on the overview without asking not to restore, and closed.
    view->state().exitFocusedMode();
    ASSERT_TRUE(settleUntil([&] { return view->columnTitles().contains(homeName); }));
    finder.close();
    settle();

    ASSERT_NE(showFilesAndEnter(), nullptr);
    ASSERT_TRUE(finder.isVisible());
    EXPECT_TRUE(settleUntil([&] { return view->focusedTitle() == QStringLiteral("Projects"); }))
        << view->columnTitles().join(u", ").toStdString();
    ASSERT_TRUE(settleUntil([&] { return view->entryNames() == QStringList({"Quaymark"}); }));
    EXPECT_TRUE(view->backButton()->isVisible());
}

} // namespace
} // namespace quaymark
