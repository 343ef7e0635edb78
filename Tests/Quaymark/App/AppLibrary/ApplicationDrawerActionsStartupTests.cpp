// The drawer's app menu and hover bar as a user meets them on the demo desktop: the menu's Quit
// ends a running application, its Quit and Reopen brings it back, and the hover bar's Quit button,
// clicked with the mouse, ends another.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class ApplicationDrawerActionsStartupTest : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        previousDataDirs = qgetenv("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
        loadDemoDesktop();
        startDelegate();
        ASSERT_NE(delegate->mainPanel(), nullptr);
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        for (auto* owner : drawers->owners())
            owner->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        ApplicationDrawerHoverActionWindowService::shared().hide(false);
        DemoDesktopStartup::TearDown();
        if (previousDataDirs.isNull())
            qunsetenv("XDG_DATA_DIRS");
        else
            qputenv("XDG_DATA_DIRS", previousDataDirs);
    }
    bool runUntil(const std::function<bool()>& done)
    {
        QDeadlineTimer deadline(std::chrono::seconds(30));
        while (!done()) {
            if (deadline.hasExpired())
                return false;
            scheduler.advance(std::chrono::milliseconds(50));
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QThread::msleep(2);
        }
        return true;
    }
    // The drawer opened, with the library's applications in its "all" grid.
    ApplicationDrawerAppGridView* openAllGrid()
    {
        PanelController& panel = delegate->mainPanel()->panel();
        const QPointF anchor = panel.applicationDrawerAnchor();
        desktop->movePointer(anchor);
        drawers->application().show(anchor, false);
        QCoreApplication::processEvents();
        ApplicationLibraryService* library = delegate->applicationLibrary();
        if (!library || !runUntil([&] { return library->apps().size() == 17; }))
            return nullptr;
        ApplicationDrawerAppGridView* found = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget);
                    grid && grid->isVisible() && grid->groupID == ApplicationDrawerView::allSectionID && grid->apps().size() == 17)
                    found = grid;
            return found != nullptr;
        });
        return found;
    }
    static int indexOf(const ApplicationDrawerAppGridView& grid, const QString& name)
    {
        for (int i = 0; i < grid.apps().size(); ++i)
            if (grid.apps().at(i).app.name == name)
                return i;
        return -1;
    }
    std::optional<qint32> runningPid(const QString& bundleIdentifier) const
    {
        for (const platform::RunningApplication& running : platform.workspace->runningApplications())
            if (running.bundleIdentifier == bundleIdentifier)
                return running.pid;
        return std::nullopt;
    }
    // Right-clicks the icon and chooses the item titled `title` in its menu (or a submenu).
    bool chooseFromMenu(ApplicationDrawerAppGridView& grid, int index, const QString& title)
    {
        const QPoint centre = grid.iconRect(grid.rectForItem(index)).center().toPoint();
        QTest::mousePress(&grid, Qt::RightButton, {}, centre);
        QContextMenuEvent context(QContextMenuEvent::Mouse, centre, grid.mapToGlobal(centre));
        QCoreApplication::sendEvent(&grid, &context);
        QMenu* menu = nullptr;
        if (!runUntil([&] {
                for (QWidget* widget : QApplication::topLevelWidgets())
                    if (auto* shown = qobject_cast<QMenu*>(widget); shown && shown->isVisible())
                        menu = shown;
                return menu != nullptr;
            }))
            return false;
        shownTitles.clear();
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            shownTitles << action->text();
            if (action->text() == title)
                chosen = action;
        }
        menu->close();
        QTest::mouseRelease(&grid, Qt::RightButton, {}, centre); // later moves carry no button
        if (!chosen)
            return false;
        chosen->trigger();
        return true;
    }

    QByteArray previousDataDirs;
    HoverDrawerInstances* drawers = nullptr;
    QStringList shownTitles;
};

TEST_F(ApplicationDrawerActionsStartupTest, TheAppMenusQuitEndsTheAppAndQuitAndReopenBringsItBack)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    const int code = indexOf(*all, QStringLiteral("Visual Studio Code"));
    ASSERT_GE(code, 0);
    const std::optional<qint32> before = runningPid(QStringLiteral("com.microsoft.VSCode"));
    ASSERT_TRUE(before);

    ASSERT_TRUE(chooseFromMenu(*all, code, QStringLiteral("Quit and Reopen"))) << shownTitles.join(", ").toStdString();
    EXPECT_EQ(shownTitles, (QStringList{"Options", "Quit and Reopen", "Quit", "Uninstall"})) << "the uninstaller is joined";
    ASSERT_TRUE(runUntil([&] {
        const std::optional<qint32> now = runningPid(QStringLiteral("com.microsoft.VSCode"));
        return now && *now != *before;
    })) << "the application quit and runs again under a new process";

    all = openAllGrid();
    ASSERT_NE(all, nullptr);
    ASSERT_TRUE(chooseFromMenu(*all, indexOf(*all, QStringLiteral("Visual Studio Code")), QStringLiteral("Quit")));
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.microsoft.VSCode")); })) << "the simulated desktop ended it";
}

TEST_F(ApplicationDrawerActionsStartupTest, TheHoverBarsQuitButtonEndsTheApp)
{
    ApplicationDrawerAppGridView* all = openAllGrid();
    ASSERT_NE(all, nullptr);
    const int slack = indexOf(*all, QStringLiteral("Slack"));
    ASSERT_GE(slack, 0);
    ASSERT_TRUE(runningPid(QStringLiteral("com.tinyspeck.slackmacgap")));
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();

    // A pointer over an application that does not run shows no bar.
    const int notion = indexOf(*all, QStringLiteral("Notion"));
    if (notion >= 0) {
        QTest::mouseMove(all, all->iconRect(all->rectForItem(notion)).center().toPoint());
        QCoreApplication::processEvents();
        EXPECT_FALSE(bar.isVisible());
    }

    ASSERT_TRUE(all->callbacks.hoverActions);
    EXPECT_EQ(all->callbacks.hoverActions(all->apps().at(slack).app).size(), 1) << "a running application has its quit";
    const QPoint onSlack = all->iconRect(all->rectForItem(slack)).center().toPoint();
    QWidget* under = all->window()->childAt(all->window()->mapFromGlobal(all->mapToGlobal(onSlack)));
    EXPECT_TRUE(under == all || all->isAncestorOf(under)) << "the icon is in view";
    QTest::mouseMove(all, onSlack);
    ASSERT_TRUE(runUntil([&] { return bar.isVisible(); })) << "the bar comes up over the running application";
    ASSERT_EQ(bar.visibleActionIDs().size(), 1);
    const QString id = bar.visibleActionIDs().first();
    EXPECT_TRUE(id.endsWith(QStringLiteral(":quit")));
    EXPECT_TRUE(drawers->application().isHoverActionActive()) << "the bar holds the drawer open";
    QWidget* button = bar.window()->button(id);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(bar.isVisible()) << "a click hides the bar first";
    ASSERT_TRUE(runUntil([&] { return !runningPid(QStringLiteral("com.tinyspeck.slackmacgap")); })) << "Slack quit";
}

} // namespace
} // namespace quaymark
