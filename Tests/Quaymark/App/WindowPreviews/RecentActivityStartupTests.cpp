#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QThread>

#include <functional>

// The started program's window-preview drawer lists the recent activity of the application the
// pointer rests on: a browser's History-menu entries, Finder's recent and sidebar folders. The
// pointer's moves and clicks go through XTest to where the server shows them
// (RecentActivityStartupOnX11 under Xvfb and openbox; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace recent_activity_startup_tests {

class RecentActivityOnX11 : public DemoDesktopStartup {
protected:
    // The panel stays up while the menus are read, though the drawer's window takes the keyboard
    // focus under the test's window system.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("recent-activity-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("recent-activity-test")); }
    };

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as RecentActivityStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        // The screens and the pointer are the X server's.
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
        model = previews->recentActivityModel();
        ASSERT_NE(model, nullptr) << "start-up gives the drawer its recent-activity model";
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        DemoDesktopStartup::TearDown();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // Menu reads run on worker threads: each step of the program's clock waits for the jobs it
    // started (the pause leaves room for what comes from outside them).
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            settle(20ms);
            if (!settleWork(done))
                QThread::msleep(5);
        }
        return done();
    }
    void restOn(const QString& bundleIdentifier)
    {
        int index = -1;
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == bundleIdentifier)
                index = i;
        ASSERT_GE(index, 0) << bundleIdentifier.toStdString();
        ASSERT_TRUE(quaymark::testing::hoverOn(user, strip, strip->tileFrame(index).center()))
            << "the pointer came onto the tile";
    }
    // The drawer's window, and its recent-activity list once it lists rows.
    QWidget* drawerWindow() const { return dynamic_cast<QWidget*>(previews->drawer().panel()); }
    QStringList shownTitles(WindowPreviewRecentActivityKind kind) const
    {
        QStringList titles;
        for (const auto& section : model->displayedSections())
            if (section.kind == kind)
                for (const auto& item : section.items)
                    titles.append(item.title);
        return titles;
    }

    KeepPanelUp keepPanelUp;
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    WindowPreviewRecentActivityModel* model = nullptr;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(RecentActivityOnX11, HoveringABrowserListsItsHistoryMenuEntriesAndSizesTheDrawerForThem)
{
    int changes = 0;
    QObject context;
    QObject::connect(model, &WindowPreviewRecentActivityModel::changed, &context, [&] { ++changes; });
    ASSERT_NO_FATAL_FAILURE(restOn(QStringLiteral("com.google.Chrome")));
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && model->isInitialLoadComplete()
                                         && !model->displayedSections().isEmpty(); }))
        << "shown " << previews->isDrawerShowing() << " complete " << model->isInitialLoadComplete() << " selected "
        << model->selectedAppID().value_or("none").toStdString() << " requested "
        << previews->requestedAppID().value_or("none").toStdString() << " sections " << model->sections().size();
    EXPECT_EQ(model->selectedAppID(), previews->requestedAppID());
    EXPECT_EQ(shownTitles(WindowPreviewRecentActivityKind::recentlyClosed),
              (QStringList{QStringLiteral("GitHub · Where software is built"), QStringLiteral("Hacker News")}));
    EXPECT_EQ(shownTitles(WindowPreviewRecentActivityKind::recentVisit),
              (QStringList{QStringLiteral("The Rust Programming Language"), QStringLiteral("Qt Widgets 6.4")}));
    EXPECT_GT(changes, 0) << "the view hears of the change";
    // The drawer's own view lists them under the cards.
    auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
    ASSERT_NE(window, nullptr);
    QStringList rows;
    ASSERT_TRUE(settleUntil([&] {
        rows.clear();
        for (auto* row : window->findChildren<WindowPreviewRecentActivityRow*>())
            if (row->isVisibleTo(window))
                rows.append(row->item().title);
        return rows.size() == 4;
    })) << rows.join(", ").toStdString();
    EXPECT_EQ(rows, (QStringList{QStringLiteral("GitHub · Where software is built"), QStringLiteral("Hacker News"),
                                 QStringLiteral("The Rust Programming Language"), QStringLiteral("Qt Widgets 6.4")}));
    // The drawer is tall enough for the grid and the list.
    ASSERT_TRUE(previews->recentActivity);
    const auto extent = previews->recentActivity(*model->selectedAppID());
    ASSERT_TRUE(extent);
    EXPECT_DOUBLE_EQ(extent(1), WindowPreviewRecentActivityLayoutPolicy::naturalHeight(model->metrics(), 1));
}

TEST_F(RecentActivityOnX11, TheDrawersListTellsTheModelOfThePointerAndExpandsOnlyWhenItCan)
{
    ASSERT_NO_FATAL_FAILURE(restOn(QStringLiteral("com.google.Chrome")));
    const auto window = [&]() -> QWidget* { return dynamic_cast<QWidget*>(previews->drawer().panel()); };
    WindowPreviewRecentActivityList* list = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QWidget* shown = window();
        list = shown ? shown->findChild<WindowPreviewRecentActivityList*>() : nullptr;
        return previews->isDrawerShowing() && model->isInitialLoadComplete() && list && !list->rows().isEmpty();
    }));

    // The pointer onto the list's first row, then up off the list into the cards' part of the drawer.
    WindowPreviewRecentActivityRow* first = list->rows().first();
    ASSERT_TRUE(quaymark::testing::hoverOn(user, first, first->rect().center())) << "the pointer came onto the list";
    EXPECT_TRUE(user.stepUntil([&] { return model->isInteractingWithList(); }))
        << "the list holds the model back while the pointer is on it";
    // Two entries per group: nothing to expand, so the list offers no toggle under the pointer.
    ASSERT_FALSE(model->canExpand());
    EXPECT_TRUE(!list->expandButton() || !list->expandButton()->isVisible()) << "a toggle with nothing to expand";
    EXPECT_FALSE(model->isExpanded());
    const std::optional<QPoint> above = user.onScreen(list, QPoint(list->width() / 2, -12));
    ASSERT_TRUE(above.has_value());
    ASSERT_TRUE(user.moveOnto(*above)) << "the pointer left the list";
    EXPECT_TRUE(user.stepUntil([&] { return !list->underMouse() && !model->isInteractingWithList(); }));
    EXPECT_FALSE(model->isExpanded());
}

TEST_F(RecentActivityOnX11, HoveringFinderListsTheGoMenusRecentFoldersAndAClickPressesTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(restOn(QStringLiteral("com.apple.finder")));
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && model->isInitialLoadComplete()
                                         && !shownTitles(WindowPreviewRecentActivityKind::recentFolder).isEmpty(); }))
        << "shown " << previews->isDrawerShowing() << " complete " << model->isInitialLoadComplete();
    // "Projects" is open as a Finder window, so only the other two are offered.
    EXPECT_EQ(shownTitles(WindowPreviewRecentActivityKind::recentFolder),
              (QStringList{QStringLiteral("Screenshots"), QStringLiteral("Invoices 2026")}));

    // The first folder's row of the drawer's list clicked: Finder's menu item of that folder is pressed.
    const QString folder = model->displayedSections().first().items.first().title;
    QStringList pressed;
    QObject context;
    QObject::connect(desktop.get(), &platform::SimulatedDesktop::menuItemPressed, &context,
                     [&](qint32 pid, const QStringList& titlePath) {
                         if (pid == 401)
                             pressed << titlePath.join(QStringLiteral(" > "));
                     });
    WindowPreviewRecentActivityRow* row = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        row = nullptr;
        QWidget* window = drawerWindow();
        for (auto* each : window ? window->findChildren<WindowPreviewRecentActivityRow*>() : QList<WindowPreviewRecentActivityRow*>{})
            if (each->isVisibleTo(window) && each->item().title == folder)
                row = each;
        return row != nullptr;
    })) << "the drawer's list shows " << folder.toStdString();
    ASSERT_TRUE(user.clickOn(row, row->rect().center())) << "the click reached the folder's row";
    EXPECT_TRUE(settleUntil([&] { return !pressed.isEmpty() && pressed.last().endsWith(folder); }))
        << "the recent folder's menu item was pressed: " << pressed.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == std::optional<qint32>(401); })) << "Finder came forward";
}

} // namespace recent_activity_startup_tests
