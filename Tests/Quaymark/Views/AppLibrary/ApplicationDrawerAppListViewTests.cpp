#include "Quaymark/Views/AppLibrary/ApplicationDrawerSectionGridFakes.hpp"

#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using Role = ApplicationDrawerSection::Role;

class ApplicationDrawerAppListViewTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    IconDragController controller;
    QuaymarkDragSession session;
    QPointF pointer;
    int menusBegun = 0, menusEnded = 0, hoverHides = 0, scrollNotes = 0, toggles = 0;
    QList<QStringList> allOrders;
    QList<QStringList> pinnedOrders;
    QWidget window;
    ApplicationDrawerAppListView::DrawerScrollView* view = nullptr;

    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(true);
        ApplicationDrawerDocumentEnvironment environment;
        environment.makeGrid = [](QWidget* parent) { return std::make_unique<PaintedSectionGrid>(parent); };
        environment.scheduler = &scheduler;
        environment.dragController = &controller;
        environment.dragSession = &session;
        environment.hideHoverActions = [this] { ++hoverHides; };
        environment.beginContextMenu = [this] { ++menusBegun; };
        environment.endContextMenu = [this] { ++menusEnded; };
        environment.pointerLocation = [this] { return pointer; };
        window.resize(320, 400);
        view = value({}).make(&window, environment);
        view->setGeometry(0, 0, 320, 400);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    void TearDown() override
    {
        controller.cancelImmediately();
        quaymark::testing::forceReduceMotion(std::nullopt);
    }

    ApplicationDrawerAppListView value(QList<ApplicationDrawerSection> sections)
    {
        ApplicationDrawerAppListView list = drawerListValue(std::move(sections));
        list.gridApp = [](const LaunchpadAppInfo& app) { return ApplicationDrawerGridApp{app, std::nullopt, false, false}; };
        list.makeBlankMenu = [] {
            ActionMenu menu;
            menu.items << ActionMenuItem::action("Icon Size", [] {});
            return menu;
        };
        list.noteScrollActivity = [this] { ++scrollNotes; };
        list.toggleRecentExpansion = [this] { ++toggles; };
        list.commitAllOrder = [this](const QStringList& ids) { allOrders << ids; };
        list.commitPinnedOrder = [this](const QStringList& ids) { pinnedOrders << ids; };
        return list;
    }
    static QList<LaunchpadAppInfo> apps(const QString& prefix, int count)
    {
        QList<LaunchpadAppInfo> result;
        for (int i = 1; i <= count; ++i)
            result << drawerApp(QStringLiteral("bundle:%1%2").arg(prefix).arg(i));
        return result;
    }
    ApplicationDrawerAppListView::DocumentView& document() { return view->document(); }
    PaintedSectionGrid& grid(const QString& id)
    {
        return *static_cast<PaintedSectionGrid*>(document().model().grid(id));
    }
    void moveTo(QWidget* widget, QPoint point)
    {
        pointer = widget->mapToGlobal(QPointF(point));
        QTest::mouseMove(widget, point);
    }
    static QPoint cellCentre(PaintedSectionGrid& grid, int index) { return grid.rectForItem(index).center().toPoint(); }
};

TEST_F(ApplicationDrawerAppListViewTest, APressedAndMovedIconReordersTheAllSectionAndCommitsTheOrder)
{
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 2), {}},
           ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 5), {}}})
        .update(*view);
    PaintedSectionGrid& all = grid("all");
    ASSERT_EQ(all.parentWidget(), &document());
    EXPECT_EQ(all.geometry(), document().model().layout(Role::all)->gridRect.toAlignedRect());

    pointer = all.mapToGlobal(QPointF(cellCentre(all, 0)));
    QTest::mousePress(&all, Qt::LeftButton, {}, cellCentre(all, 0));
    moveTo(&all, cellCentre(all, 0) + QPoint(8, 0));
    ASSERT_TRUE(controller.session);
    EXPECT_TRUE(session.launchpadAppPayload());
    moveTo(&all, cellCentre(all, 3));
    EXPECT_EQ(all.ids(), QStringList({"bundle:a2", "bundle:a3", "bundle:a4", "bundle:a1", "bundle:a5"}));
    EXPECT_EQ(all.activeID, std::optional<QString>("bundle:a1"));
    QTest::mouseRelease(&all, Qt::LeftButton, {}, cellCentre(all, 3));

    EXPECT_FALSE(controller.session);
    ASSERT_EQ(allOrders.size(), 1);
    EXPECT_EQ(allOrders[0], QStringList({"bundle:a2", "bundle:a3", "bundle:a4", "bundle:a1", "bundle:a5"}));
    EXPECT_EQ(all.activeID, std::nullopt);
    EXPECT_FALSE(session.launchpadAppPayload());
    EXPECT_TRUE(pinnedOrders.isEmpty());
}

TEST_F(ApplicationDrawerAppListViewTest, ARunningSectionsIconDoesNotStartADragButAClickOpensIt)
{
    QStringList opened;
    ApplicationDrawerAppListView list = value({ApplicationDrawerSection{"running", "Running", Role::running, apps("r", 2), {}}});
    list.openApp = [&](const LaunchpadAppInfo& app) {
        opened << app.id;
        return true;
    };
    list.update(*view);
    PaintedSectionGrid& running = grid("running");
    QTest::mousePress(&running, Qt::LeftButton, {}, cellCentre(running, 1));
    moveTo(&running, cellCentre(running, 1) + QPoint(0, 40));
    EXPECT_FALSE(controller.session);
    QTest::mouseRelease(&running, Qt::LeftButton, {}, cellCentre(running, 1) + QPoint(0, 40));
    QTest::mouseClick(&running, Qt::LeftButton, {}, cellCentre(running, 0));
    EXPECT_EQ(opened, QStringList({"bundle:r1"}));
}

TEST_F(ApplicationDrawerAppListViewTest, ARightClickOnTheBlankAreaShowsTheDrawerMenuWithinTheContextMenuHold)
{
    value({ApplicationDrawerSection{"search", "Search", Role::search, {}, {}}}).update(*view);
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, QPoint(100, 300));
    QMenu* menu = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (widget->objectName() == "ApplicationDrawerBlankMenu" && widget->isVisible())
            menu = qobject_cast<QMenu*>(widget);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), "Icon Size");
    EXPECT_EQ(menusBegun, 1);
    EXPECT_EQ(menusEnded, 0);
    EXPECT_GE(hoverHides, 1);
    menu->close();
    EXPECT_EQ(menusEnded, 1);
}

TEST_F(ApplicationDrawerAppListViewTest, TheRecentButtonShowsOnlyWhileThePointerIsOverAnExpandableRecentBand)
{
    value({ApplicationDrawerSection{"recent", "Recent", Role::recent, apps("r", 4), {}},
           ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 8), {}}})
        .update(*view);
    QToolButton* button = document().recentExpansionButton();
    const QRectF recentBand = document().model().layout(Role::recent)->bandRect;
    moveTo(&document(), recentBand.center().toPoint());
    EXPECT_TRUE(button->isHidden()); // one row exactly: nothing to expand

    value({ApplicationDrawerSection{"recent", "Recent", Role::recent, apps("r", 5), {}},
           ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 8), {}}})
        .update(*view);
    EXPECT_EQ(grid("recent").ids().size(), 4);
    moveTo(&document(), QPoint(2, int(recentBand.top()) + 2));
    EXPECT_FALSE(button->isHidden());
    EXPECT_EQ(button->text(), "All");
    EXPECT_EQ(button->geometry().right() + 1, qRound(document().model().layout(Role::recent)->headerRect.right()));
    moveTo(&grid("recent"), cellCentre(grid("recent"), 1));
    EXPECT_FALSE(button->isHidden());
    moveTo(&document(), document().model().layout(Role::all)->gridRect.center().toPoint());
    EXPECT_TRUE(button->isHidden());

    moveTo(&document(), QPoint(2, int(recentBand.top()) + 2));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(toggles, 1);
}

TEST_F(ApplicationDrawerAppListViewTest, ScrollSideEffectsAreThrottledAndAResetTokenScrollsToTheTopOnce)
{
    ApplicationDrawerAppListView list = value({ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 60), {}}});
    list.update(*view);
    QScrollBar* bar = view->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(40);
    bar->setValue(80);
    EXPECT_EQ(hoverHides, 1);
    EXPECT_EQ(scrollNotes, 1);
    scheduler.advance(seconds(0.1));
    bar->setValue(120);
    EXPECT_EQ(hoverHides, 2);
    EXPECT_EQ(scrollNotes, 1);
    scheduler.advance(seconds(0.2));
    bar->setValue(130);
    EXPECT_EQ(scrollNotes, 2);

    list.update(*view); // same token
    EXPECT_EQ(bar->value(), 130);
    scheduler.advance(seconds(0.3));
    list.scrollResetToken = 1;
    list.update(*view);
    EXPECT_EQ(bar->value(), 0);
    EXPECT_EQ(scrollNotes, 3);
    list.update(*view);
    EXPECT_EQ(scrollNotes, 3);
}

TEST_F(ApplicationDrawerAppListViewTest, TheHintIsDrawnOnlyInAnEmptyPinnedSection)
{
    const auto hintPixels = [this] {
        const QRect gridRect = document().model().layout(Role::pinned)->gridRect.toAlignedRect();
        QImage image(document().size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        document().render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        int painted = 0;
        for (int x = gridRect.left(); x < gridRect.right(); ++x)
            for (int y = gridRect.top(); y < gridRect.bottom(); ++y)
                painted += qAlpha(image.pixel(x, y)) > 0;
        return painted;
    };
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, {}, {}}}).update(*view);
    EXPECT_EQ(document().model().layout(Role::pinned)->gridRect.height(), 60);
    EXPECT_GT(hintPixels(), 20);
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 1), {}}}).update(*view);
    EXPECT_EQ(hintPixels(), 0);
}

} // namespace
