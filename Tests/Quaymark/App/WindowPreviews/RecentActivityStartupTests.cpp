#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/WindowPreviews/WindowPreviewRecentActivityView.hpp"

#include <QApplication>
#include <QEnterEvent>
#include <QMouseEvent>
#include <QThread>

#include <functional>

// The started program's window-preview drawer lists the recent activity of the application the
// pointer rests on: a browser's History-menu entries, Finder's recent and sidebar folders.

using namespace quaymark;
using namespace std::chrono_literals;

namespace recent_activity_startup_tests {

class RecentActivityStartup : public DemoDesktopStartup {
protected:
    // The panel stays up while the menus are read, though the drawer's window takes the keyboard
    // focus under the test's window system.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("recent-activity-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("recent-activity-test")); }
    };

    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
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
        const QPointF centre = QRectF(strip->tileFrame(index)).center();
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint()))));
        QMouseEvent move(QEvent::MouseMove, centre, strip->mapToGlobal(centre), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &move);
    }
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
};

TEST_F(RecentActivityStartup, HoveringABrowserListsItsHistoryMenuEntriesAndSizesTheDrawerForThem)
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

TEST_F(RecentActivityStartup, TheDrawersListTellsTheModelOfThePointerAndExpandsOnlyWhenItCan)
{
    ASSERT_NO_FATAL_FAILURE(restOn(QStringLiteral("com.google.Chrome")));
    const auto window = [&]() -> QWidget* { return dynamic_cast<QWidget*>(previews->drawer().panel()); };
    WindowPreviewRecentActivityList* list = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        QWidget* shown = window();
        list = shown ? shown->findChild<WindowPreviewRecentActivityList*>() : nullptr;
        return previews->isDrawerShowing() && model->isInitialLoadComplete() && list && !list->rows().isEmpty();
    }));

    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), list->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(list, &enter);
    EXPECT_TRUE(model->isInteractingWithList()) << "the list holds the model back while the pointer is on it";
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(list, &leave);
    EXPECT_FALSE(model->isInteractingWithList());

    // Two entries per group: nothing to expand, so the list's toggle leaves the model alone.
    ASSERT_FALSE(model->canExpand());
    // A copy, as the list's own button runs it: the answer replaces the list's content.
    const std::function<void()> toggle = list->content().toggleExpanded;
    ASSERT_TRUE(toggle);
    toggle();
    EXPECT_FALSE(model->isExpanded());
}

TEST_F(RecentActivityStartup, HoveringFinderListsTheGoMenusRecentFoldersAndAClickPressesTheFolder)
{
    ASSERT_NO_FATAL_FAILURE(restOn(QStringLiteral("com.apple.finder")));
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && model->isInitialLoadComplete()
                                         && !shownTitles(WindowPreviewRecentActivityKind::recentFolder).isEmpty(); }))
        << "shown " << previews->isDrawerShowing() << " complete " << model->isInitialLoadComplete();
    // "Projects" is open as a Finder window, so only the other two are offered.
    EXPECT_EQ(shownTitles(WindowPreviewRecentActivityKind::recentFolder),
              (QStringList{QStringLiteral("Screenshots"), QStringLiteral("Invoices 2026")}));

    const auto item = model->displayedSections().first().items.first();
    bool succeeded = false;
    model->perform(item, {}, [&] { succeeded = true; });
    EXPECT_TRUE(settleUntil([&] { return succeeded; })) << "the recent folder's menu item was pressed";
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == std::optional<qint32>(401); })) << "Finder came forward";
}

} // namespace recent_activity_startup_tests
