// The drawer widget's recent-locations menu and alert, and its unfold action behind the
// permission request, over a state of their own.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Views/Finder/Columns/FinderDrawerRecentLocationsButton.hpp"
#include "Support/X11TestServer.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QTest>

namespace quaymark {
namespace {

class FinderDrawerRecentLocationsButtonTest : public FinderDrawerNavigationTest {
};

TEST_F(FinderDrawerRecentLocationsButtonTest, TheMenuListsLocationsOutsideTheRootsAndOpensThem)
{
    const QString projects = makeFolder(QStringLiteral("home/Projects"));
    const QString gone = makeFolder(QStringLiteral("gone"));
    view->rememberRecentAccess(QUrl::fromLocalFile(projects), false);
    view->rememberRecentAccess(QUrl::fromLocalFile(home), false);
    view->rememberRecentAccess(QUrl::fromLocalFile(gone), false);
    FinderDrawerRecentLocationsButton button(*view);
    button.followState();
    EXPECT_FALSE(button.isHidden());
    ASSERT_TRUE(QDir(gone).removeRecursively());
    button.show();
    // A real press opens the menu once the folders were checked off the main thread.
    QTest::mousePress(&button, Qt::LeftButton);
    runPool();
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(shown, nullptr) << "the press must not lose the menu";
    QStringList titles;
    for (QAction* action : shown->actions())
        titles.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(titles, QStringList({"Recent Locations", "-", "Projects", "-", "Show in Finder", "Copy Path", "-", "Delete",
                                   "Clear History"}))
        << "neither the root folder itself nor the gone folder is an entry";
    shown->close();
    QTest::mouseRelease(&button, Qt::LeftButton);

    std::unique_ptr<QMenu> menu(button.makeMenu({FinderDrawerRecentAccessEntry{projects, 0}}));
    menu->actions().at(2)->trigger();
    runPool();
    EXPECT_EQ(view->focusedRootFolderID, home);
    EXPECT_EQ(view->visibleFolder(view->folders.first()).url, QUrl::fromLocalFile(projects));

    // Listed while it was there, gone when chosen: the alert says so.
    std::unique_ptr<QMenu> again(button.makeMenu({FinderDrawerRecentAccessEntry{gone, 0}}));
    again->actions().at(2)->trigger();
    runPool();
    button.followState();
    ASSERT_NE(button.unavailableAlert(), nullptr) << "a gone location says so";
    EXPECT_EQ(button.unavailableAlert()->windowTitle(), QStringLiteral("Recent Folder Unavailable"));
    EXPECT_EQ(button.unavailableAlert()->informativeText(),
              QStringLiteral("This recent folder can't be opened and was removed from the list."));
    EXPECT_EQ(recentPaths(), QStringList({projects, home}));
    const QList<QAbstractButton*> answers = button.unavailableAlert()->buttons();
    ASSERT_EQ(answers.size(), 1);
    EXPECT_EQ(answers.first()->text(), QStringLiteral("Got It"));
    answers.first()->click();
    EXPECT_FALSE(view->recentAccessUnavailableMessage) << "dismissed";

    view->linkFolder = rootAt(QStringLiteral("link:/x"));
    button.followState();
    EXPECT_TRUE(button.isHidden()) << "no recent locations in link mode";
}

TEST_F(FinderDrawerRecentLocationsButtonTest, UnfoldingWaitsForThePermission)
{
    NotificationCenter notifications;
    std::function<void()> allowed;
    view->requestUnfoldPermission = [&allowed](std::function<void()> action) { allowed = std::move(action); };
    view->setFolders({rootAt(home)});
    FinderDrawerView* state = view.get();
    FinderDrawerViewWidget widget(state, nullptr, &notifications);
    widget.resize(584, 600);
    widget.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(state->presentation(), FinderDrawerView::Presentation::folded);
    QTest::mouseClick(widget.unfoldButton(), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(state->foldersAreTiled.value()) << "not before the permission allows it";
    ASSERT_TRUE(allowed);
    allowed();
    // The unfold may animate (on the widget's own scheduler, in real time).
    EXPECT_TRUE(quaymark::testing::processEventsUntil([&] { return state->presentation() == FinderDrawerView::Presentation::browsing; }, 10000));
    EXPECT_TRUE(state->foldersAreTiled.value());
}

} // namespace
} // namespace quaymark
