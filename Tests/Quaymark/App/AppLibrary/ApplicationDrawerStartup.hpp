#pragma once

#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupMenu.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"
#include "Views/AppLibrary/ApplicationDrawerView.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QThread>

namespace quaymark {

// The program on the demo desktop with only the demo's application entries, the application
// drawer opened and its icons' menus chosen from as a user does.
class ApplicationDrawerStartup : public DemoDesktopStartup {
protected:
    static constexpr int demoApplicationCount = 17;

    // Before loading the desktop: the machine's own applications stay out.
    void keepOnlyDemoApplications()
    {
        previousDataDirs.emplace("XDG_DATA_DIRS");
        qputenv("XDG_DATA_DIRS", QFile::encodeName(dir.filePath(QStringLiteral("no-data-dirs"))));
    }
    // After the delegate started: the drawers, without animations.
    void takeDrawers()
    {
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
        previousDataDirs.reset();
    }
    // Moves the program's time on in small steps until `done`, handling the events between.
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
        if (!library || !runUntil([&] { return library->apps().size() == demoApplicationCount; }))
            return nullptr;
        ApplicationDrawerAppGridView* found = nullptr;
        runUntil([&] {
            for (QWidget* widget : QApplication::allWidgets())
                if (auto* grid = qobject_cast<ApplicationDrawerAppGridView*>(widget); grid && grid->isVisible() &&
                    grid->groupID == ApplicationDrawerView::allSectionID && grid->apps().size() == demoApplicationCount)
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
    static QPoint iconCentre(ApplicationDrawerAppGridView& grid, int index)
    {
        return grid.iconRect(grid.rectForItem(index)).center().toPoint();
    }
    static QPointer<QMenu> rightClickForMenu(quaymark::testing::X11StartupUser& user, QWidget* widget, QPoint point)
    {
        return quaymark::testing::rightClickForMenu(user, widget, point);
    }
    // The entry of that title chosen with the pointer in the open menu, or in a submenu reached
    // through its entry; shownTitles and options hold the titles of the menu and of its submenus.
    bool chooseFromOpenMenu(quaymark::testing::X11StartupUser& user, const QPointer<QMenu>& menu, const QString& title)
    {
        shownTitles.clear();
        options.clear();
        if (!menu)
            return false;
        QAction* chosen = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator())
                continue;
            shownTitles << action->text();
            if (action->text() == title)
                chosen = action;
            if (QMenu* submenu = action->menu())
                for (QAction* option : submenu->actions())
                    if (!option->isSeparator()) {
                        options << option->text();
                        if (option->text() == title && !chosen)
                            chosen = option;
                    }
        }
        return quaymark::testing::chooseInOpenMenu(user, menu, chosen);
    }
    // The icon right-clicked through the server and the entry of that title chosen in its menu.
    bool chooseFromIconMenu(quaymark::testing::X11StartupUser& user, ApplicationDrawerAppGridView& grid, int index, const QString& title)
    {
        shownTitles.clear();
        options.clear();
        if (index < 0)
            return false;
        return chooseFromOpenMenu(user, rightClickForMenu(user, &grid, iconCentre(grid, index)), title);
    }

    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousDataDirs;
    HoverDrawerInstances* drawers = nullptr;
    QStringList shownTitles;
    QStringList options;
};

} // namespace quaymark
