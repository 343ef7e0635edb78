#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerHoverActionWindowService.hpp"

#include "Support/Apps/AppNameTooltip.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QImage solidIcon(const QColor& colour)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

ApplicationDrawerGridApp gridCell(int n, bool withIcon = false)
{
    ApplicationDrawerGridApp cell;
    cell.app.id = QStringLiteral("bundle:app%1").arg(n);
    cell.app.name = QStringLiteral("App %1").arg(n);
    if (withIcon)
        cell.app.icon = solidIcon(QColor(20 * n % 255, 120, 200));
    return cell;
}

QList<ApplicationDrawerGridApp> gridCells(int count, bool withIcons = false)
{
    QList<ApplicationDrawerGridApp> cells;
    for (int i = 0; i < count; ++i)
        cells.append(gridCell(i, withIcons));
    return cells;
}

// Records what the grid hands to the reorder and removal animations.
class RecordingGridMotion final : public ApplicationDrawerGridMotion {
public:
    QList<QHash<QString, QRectF>> reorders;
    QList<QList<ApplicationDrawerGridRemovedCell>> removals;
    void animateReorder(ApplicationDrawerAppGridView&, const QHash<QString, QRectF>& fromFrames) override { reorders.append(fromFrames); }
    void animateRemovedIcons(ApplicationDrawerAppGridView&, const QList<ApplicationDrawerGridRemovedCell>& removed) override
    {
        removals.append(removed);
    }
};

class AppGridViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        AppNameTooltipEnvironment environment;
        environment.scheduler = &scheduler;
        environment.clock = &scheduler.clock();
        environment.pointerLocation = [this] { return pointer; };
        environment.mouseButtonsPressed = [] { return false; };
        environment.dragInProgress = [this] { return iconDrag; };
        AppNameTooltipEnvironment::install(environment);
        auto& bar = ApplicationDrawerHoverActionWindowService::shared();
        bar.setScheduler(&scheduler);
        bar.setActiveHandler([this](bool active, bool protect) { barActivity.append({active, protect}); });

        host = std::make_unique<QWidget>();
        host->resize(420, 320);
        grid = new ApplicationDrawerAppGridView(scheduler, host.get());
        grid->setMotionAllowed([this] { return motion; });
        grid->setIconDragInProgress([this] { return iconDrag; });
        grid->setMotion(&recorder);
        ApplicationDrawerGridMetrics metrics;
        metrics.columnCount = 4;
        grid->setMetrics(metrics);
        grid->setGeometry(10, 10, 400, 300);
        grid->callbacks.openApp = [this](const LaunchpadAppInfo& app) {
            opened.append(app.id);
            return openAnswer;
        };
        grid->callbacks.beginDrag = [this](const LaunchpadAppInfo& app, int index, QPointF, QPointF) { drags.append({app.id, index}); };
        grid->callbacks.hoverActions = [](const LaunchpadAppInfo& app) {
            return QList<ApplicationDrawerHoverAction>{{QStringLiteral("quit:") + app.id, QStringLiteral("xmark"), QStringLiteral("Quit"), true, {}}};
        };
        grid->callbacks.tooltipText = [](const LaunchpadAppInfo& app, const QString& group) { return app.name + QStringLiteral(" in ") + group; };
        grid->callbacks.makeMenu = [this](const LaunchpadAppInfo& app) {
            ActionMenu menu;
            menu.items.append(ActionMenuItem::action(QStringLiteral("Open ") + app.name, [] {}));
            menus.append(app.id);
            return menu;
        };
        grid->callbacks.makeBlankMenu = [this] {
            ActionMenu menu;
            menu.items.append(ActionMenuItem::action(QStringLiteral("Icon Size"), [] {}));
            menus.append(QStringLiteral("blank"));
            return menu;
        };
        grid->callbacks.beginContextMenu = [this] { ++menuHolds; };
        grid->callbacks.endContextMenu = [this] { --menuHolds; ++menuEnds; };
        grid->groupID = QStringLiteral("all");
        host->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(host.get()));
    }

    void TearDown() override
    {
        closePopups();
        host.reset();
        auto& bar = ApplicationDrawerHoverActionWindowService::shared();
        bar.hide(false);
        bar.setScheduler(nullptr);
        bar.setActiveHandler({});
        AppNameTooltipWindowService::shared().hide();
        AppNameTooltipEnvironment::install({});
    }

    static void closePopups()
    {
        while (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    QPointF iconCentre(int index) const { return grid->iconRect(grid->rectForItem(index)).center(); }
    void moveTo(const QPointF& point)
    {
        // Sent directly: the window system drops a move to where its pointer already is.
        pointer = QPointF(grid->mapToGlobal(point));
        QMouseEvent move(QEvent::MouseMove, point, pointer, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(grid, &move);
    }
    void advance(double s) { scheduler.advance(seconds(s)); }

    ManualScheduler scheduler;
    std::unique_ptr<QWidget> host;
    ApplicationDrawerAppGridView* grid = nullptr;
    RecordingGridMotion recorder;
    bool motion = true;
    bool iconDrag = false;
    bool openAnswer = true;
    QPointF pointer;
    QStringList opened;
    QList<std::pair<QString, int>> drags;
    QStringList menus;
    int menuHolds = 0;
    int menuEnds = 0;
    QList<std::pair<bool, bool>> barActivity;
};

TEST_F(AppGridViewTest, SlotsAreSynchronisedOnlyWhenWhatTheyShowChanges)
{
    auto cells = gridCells(3);
    grid->updateApps(cells);
    ASSERT_EQ(grid->slotCount(), 3);
    EXPECT_EQ(grid->slotSyncCount(), 1);
    EXPECT_TRUE(grid->slot(cells[0].app.id)->isShimmering()) << "no icon yet: the shimmer runs";
    EXPECT_EQ(grid->slot(cells[1].app.id)->frame(), QRectF(63, 3, 48, 48));
    EXPECT_EQ(scheduler.pendingCount(), 1) << "one repaint timer for every shimmer";

    cells[0].lightState = RunningStatusLightState::running();
    cells[1].isNew = true;
    grid->updateApps(cells);
    EXPECT_EQ(grid->slotSyncCount(), 1) << "lights and new flags are the grid's own drawing";
    grid->updateApps(cells, {QStringLiteral("bundle:nothing")});
    EXPECT_EQ(grid->slotSyncCount(), 2) << "removal ids always synchronise";

    for (auto& cell : cells)
        cell.app.icon = solidIcon(Qt::green);
    grid->updateApps(cells);
    EXPECT_EQ(grid->slotSyncCount(), 3);
    EXPECT_FALSE(grid->slot(cells[0].app.id)->isShimmering());
    EXPECT_TRUE(grid->slot(cells[0].app.id)->hasPicture());
    advance(0.1);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "with every icon there, the grid keeps no timer";

    cells[2].isLocked = true;
    grid->updateApps(cells);
    EXPECT_TRUE(grid->slot(cells[2].app.id)->isLocked());

    const auto removedRect = grid->rectForItem(1);
    grid->updateApps({cells[0], cells[2]}, {cells[1].app.id});
    EXPECT_EQ(grid->slotCount(), 2);
    EXPECT_EQ(grid->slot(cells[1].app.id), nullptr);
    EXPECT_EQ(grid->slot(cells[2].app.id)->frame(), QRectF(63, 3, 48, 48)) << "the next app moves up";
    ASSERT_EQ(recorder.removals.size(), 1);
    ASSERT_EQ(recorder.removals.front().size(), 1);
    EXPECT_EQ(recorder.removals.front().front().app.app.id, cells[1].app.id);
    EXPECT_EQ(recorder.removals.front().front().rect, removedRect) << "where it was drawn before the update";
    EXPECT_EQ(recorder.reorders.size(), 6) << "every update reaches the reorder animation";
}

TEST_F(AppGridViewTest, ShimmersOfSlotsThreeHundredPointsApartInTheWindowRunHalfAPeriodApart)
{
    ApplicationDrawerGridMetrics metrics;
    metrics.columnCount = 6;
    grid->setMetrics(metrics);
    const auto cells = gridCells(6);
    grid->updateApps(cells);
    const auto first = grid->slot(cells[0].app.id)->shimmerBeginSeconds();
    const auto sixth = grid->slot(cells[5].app.id)->shimmerBeginSeconds();
    ASSERT_TRUE(first && sixth);
    EXPECT_NEAR(*sixth - *first, 0.3, 1e-9);
    // The grid sits 10 points into its window: its first slot's wave starts from x 13 there.
    EXPECT_NEAR(*first, 13.0 / 600 * 0.6, 1e-9);
}

TEST_F(AppGridViewTest, TheDraggedAppsCellIsBlankAndItsSlotHidden)
{
    auto cells = gridCells(2, true);
    grid->setSelectedAppID(cells[0].app.id);
    grid->setActiveAppID(cells[0].app.id);
    grid->updateApps(cells);
    EXPECT_TRUE(grid->slot(cells[0].app.id)->isHidden());
    EXPECT_FALSE(grid->slot(cells[1].app.id)->isHidden());
    const auto renderGrid = [this] {
        QImage image(grid->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        grid->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    const QImage shot = renderGrid();
    const QPoint inSelectionBand(1, 20); // between the icon and the selection's edge
    EXPECT_EQ(shot.pixelColor(inSelectionBand).alpha(), 0) << "no selection drawn for the dragged app";
    EXPECT_FALSE(grid->hoveredIconID(iconCentre(0)).has_value()) << "a hidden slot is not under the pointer";

    grid->setActiveAppID(std::nullopt);
    const QImage selected = renderGrid();
    EXPECT_GT(selected.pixelColor(inSelectionBand).alpha(), 0);
}

TEST_F(AppGridViewTest, AClickWithinThreePointsOpensAndAMovePastThemStartsADrag)
{
    grid->updateApps(gridCells(6, true));
    const QPoint a = iconCentre(1).toPoint();
    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    QTest::mouseMove(grid, a + QPoint(3, 0));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, a + QPoint(3, 0));
    EXPECT_EQ(opened, QStringList{QStringLiteral("bundle:app1")});
    EXPECT_TRUE(drags.isEmpty());

    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    QTest::mouseMove(grid, a + QPoint(4, 0));
    QTest::mouseMove(grid, a + QPoint(20, 0));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, a);
    ASSERT_EQ(drags.size(), 1) << "one drag per press";
    EXPECT_EQ(drags.front(), std::make_pair(QStringLiteral("bundle:app1"), 1));
    EXPECT_EQ(opened.size(), 1) << "a dragged press never opens";
    EXPECT_EQ(grid->press().state(), ApplicationDrawerGridPressTracker::State::idle);

    // Released over another icon, or pressed on the empty area: nothing.
    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    QTest::mouseRelease(grid, Qt::LeftButton, {}, iconCentre(2).toPoint());
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(57, 20));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(57, 20));
    EXPECT_EQ(opened.size(), 1);

    // A press on the title area of a cell counts as a press on the app.
    QTest::mousePress(grid, Qt::LeftButton, {}, QPoint(62 + 25, 52));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, QPoint(62 + 25, 52));
    EXPECT_EQ(opened.size(), 2);
}

TEST_F(AppGridViewTest, ADeclinedOpenOrDragShakesTheIcon)
{
    const auto cells = gridCells(3, true);
    grid->updateApps(cells);
    openAnswer = false;
    const QPoint a = iconCentre(0).toPoint();
    QTest::mouseClick(grid, Qt::LeftButton, {}, a);
    EXPECT_TRUE(grid->slot(cells[0].app.id)->isShaking());
    advance(0.5);

    grid->allowsDrag = false;
    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    QTest::mouseMove(grid, a + QPoint(0, 5));
    EXPECT_TRUE(grid->slot(cells[0].app.id)->isShaking());
    EXPECT_TRUE(drags.isEmpty());
    QTest::mouseRelease(grid, Qt::LeftButton, {}, a);
    EXPECT_EQ(opened.size(), 1) << "the refused drag ends the press without a click";
}

TEST_F(AppGridViewTest, HoverGrowsTheIconAndShowsTooltipAndActionBarAtOnce)
{
    const auto cells = gridCells(6, true);
    grid->updateApps(cells);
    moveTo(iconCentre(1));
    EXPECT_EQ(grid->hoveredAppID(), cells[1].app.id);
    advance(0.3);
    EXPECT_DOUBLE_EQ(grid->slot(cells[1].app.id)->scale(), IconSlotView::kHoverScale);
    auto& tooltip = AppNameTooltipWindowService::shared();
    EXPECT_TRUE(tooltip.isVisible());
    EXPECT_EQ(tooltip.visibleText(), QStringLiteral("App 1 in all"));
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    EXPECT_EQ(bar.visibleAnchorView(), grid);
    EXPECT_EQ(bar.visibleActionIDs(), QStringList{QStringLiteral("quit:bundle:app1")});
    ASSERT_FALSE(barActivity.isEmpty());
    EXPECT_EQ(barActivity.back(), std::make_pair(true, true));

    // Over the next icon: the grown one shrinks, the bar moves at once.
    moveTo(iconCentre(2));
    advance(0.3);
    EXPECT_DOUBLE_EQ(grid->slot(cells[1].app.id)->scale(), 1);
    EXPECT_DOUBLE_EQ(grid->slot(cells[2].app.id)->scale(), IconSlotView::kHoverScale);
    EXPECT_EQ(bar.visibleActionIDs(), QStringList{QStringLiteral("quit:bundle:app2")});

    // The gap below the icon square (inside the cell) shows neither; the bar lingers 0.18 s.
    moveTo(QPointF(iconCentre(2).x(), 52.5));
    EXPECT_FALSE(tooltip.isVisible());
    EXPECT_TRUE(bar.isVisible());
    EXPECT_TRUE(bar.isHidePending());
    advance(0.17);
    EXPECT_TRUE(bar.isVisible());
    advance(0.02);
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(bar.visibleAnchorView(), nullptr);
    EXPECT_EQ(barActivity.back(), std::make_pair(false, true));
}

TEST_F(AppGridViewTest, NoGrowthWithoutMotionOrDuringAnIconDrag)
{
    const auto cells = gridCells(3, true);
    grid->updateApps(cells);
    motion = false;
    moveTo(iconCentre(0));
    advance(0.3);
    EXPECT_FALSE(grid->hoveredAppID().has_value());
    EXPECT_DOUBLE_EQ(grid->slot(cells[0].app.id)->scale(), 1);
    EXPECT_TRUE(AppNameTooltipWindowService::shared().isVisible()) << "the tooltip does not need motion";
    EXPECT_EQ(grid->dragImage(cells[0].app).deviceIndependentSize(), QSizeF(48, 48));

    motion = true;
    EXPECT_NEAR(grid->dragImage(cells[0].app).deviceIndependentSize().width(), 48 * 1.14, 0.5);
    iconDrag = true;
    moveTo(iconCentre(1));
    advance(0.3);
    EXPECT_EQ(grid->hoveredAppID(), cells[1].app.id);
    EXPECT_DOUBLE_EQ(grid->slot(cells[1].app.id)->scale(), 1);
    grid->updateApps(cells, {QStringLiteral("bundle:none")});
    EXPECT_DOUBLE_EQ(grid->slot(cells[1].app.id)->scale(), 1) << "nor after a synchronisation";
}

TEST_F(AppGridViewTest, WhileScrollingTheBarShowsButNoTooltip)
{
    grid->updateApps(gridCells(3, true));
    AppNameTooltipCoordinator::suppress(1);
    moveTo(iconCentre(0));
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    EXPECT_TRUE(ApplicationDrawerHoverActionWindowService::shared().isVisible());
    EXPECT_FALSE(grid->visibleTooltipAppID().has_value());
}

TEST_F(AppGridViewTest, AContextMenuEndsThePressSoNoPhantomDragOrClickFollows)
{
    grid->updateApps(gridCells(3, true));
    const QPoint a = iconCentre(0).toPoint();
    QTest::mousePress(grid, Qt::LeftButton, {}, a);
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, a, grid->mapToGlobal(a));
    QApplication::sendEvent(grid, &menuEvent);
    EXPECT_EQ(menus, QStringList{QStringLiteral("bundle:app0")});
    EXPECT_EQ(menuHolds, 1) << "the drawer is held while the menu is up";
    ASSERT_NE(QApplication::activePopupWidget(), nullptr);
    closePopups();
    EXPECT_EQ(menuHolds, 0);
    EXPECT_EQ(menuEnds, 1);

    // The release went to the menu; what the grid sees next must not continue the old press.
    QTest::mouseMove(grid, a + QPoint(30, 0));
    QTest::mouseRelease(grid, Qt::LeftButton, {}, a);
    EXPECT_TRUE(drags.isEmpty());
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(AppGridViewTest, ARightClickOnAnIconKeepsTheTooltipAndOnTheEmptyAreaRemovesIt)
{
    grid->updateApps(gridCells(3, true));
    moveTo(iconCentre(0));
    auto& tooltip = AppNameTooltipWindowService::shared();
    ASSERT_TRUE(tooltip.isVisible());
    QContextMenuEvent onIcon(QContextMenuEvent::Mouse, iconCentre(0).toPoint(), grid->mapToGlobal(iconCentre(0).toPoint()));
    QApplication::sendEvent(grid, &onIcon);
    QEvent leave(QEvent::Leave); // what the window system sends as the menu takes the pointer
    QApplication::sendEvent(grid, &leave);
    EXPECT_TRUE(tooltip.isVisible());
    EXPECT_EQ(grid->hoveredAppID(), QStringLiteral("bundle:app0")) << "the icon stays grown while its menu is up";
    EXPECT_FALSE(ApplicationDrawerHoverActionWindowService::shared().isVisible()) << "the bar goes";
    closePopups();
    if (!tooltip.isVisible())
        moveTo(iconCentre(0) + QPointF(1, 0));
    QContextMenuEvent onBlank(QContextMenuEvent::Mouse, QPoint(300, 250), grid->mapToGlobal(QPoint(300, 250)));
    QApplication::sendEvent(grid, &onBlank);
    EXPECT_FALSE(tooltip.isVisible());
    EXPECT_EQ(menus.back(), QStringLiteral("blank"));
    closePopups();
    EXPECT_EQ(menuEnds, 2);
}

TEST_F(AppGridViewTest, AGridDeletedUnderThePointerLeavesNothingBehind)
{
    grid->updateApps(gridCells(4, true));
    QPointer<ApplicationDrawerAppGridView> watched(grid);
    moveTo(iconCentre(0));
    auto& bar = ApplicationDrawerHoverActionWindowService::shared();
    ASSERT_TRUE(bar.isVisible());
    // Leaving schedules the bar's hide; the grid goes before it fires.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(grid, &leave);
    ASSERT_TRUE(bar.isHidePending());
    delete grid;
    EXPECT_FALSE(bar.isVisible()) << "the bar of a deleted grid goes with it";
    advance(0.5);
    EXPECT_EQ(bar.visibleAnchorView(), nullptr);
}

TEST_F(AppGridViewTest, AnOpenThatDeletesTheGridDoesNotCrash)
{
    grid->updateApps(gridCells(2, true));
    grid->callbacks.openApp = [this](const LaunchpadAppInfo&) {
        delete grid;
        grid = nullptr;
        return false; // a declined open would shake the icon of a grid that is gone
    };
    QTest::mouseClick(grid, Qt::LeftButton, {}, iconCentre(0).toPoint());
    EXPECT_EQ(grid, nullptr);
}

TEST_F(AppGridViewTest, AMenuOutlivingItsGridStillEndsTheHold)
{
    grid->updateApps(gridCells(2, true));
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, iconCentre(1).toPoint(), grid->mapToGlobal(iconCentre(1).toPoint()));
    QApplication::sendEvent(grid, &menuEvent);
    ASSERT_EQ(menuHolds, 1);
    delete grid;
    grid = nullptr;
    closePopups();
    EXPECT_EQ(menuHolds, 0);
    EXPECT_EQ(menuEnds, 1);
}

TEST_F(AppGridViewTest, AHiddenGridKeepsItsSlotsButNoHoverNorTimerUntilShownAgain)
{
    const auto cells = gridCells(3);
    grid->updateApps(cells);
    moveTo(iconCentre(0));
    ASSERT_TRUE(grid->hoveredAppID().has_value());
    ASSERT_EQ(scheduler.pendingCount(), 2) << "the shimmer's repaints and the growth";
    host->hide();
    EXPECT_EQ(grid->slotCount(), 3) << "the drawer closing keeps the prepared icons";
    EXPECT_FALSE(grid->hoveredAppID().has_value());
    EXPECT_DOUBLE_EQ(grid->slot(cells[0].app.id)->scale(), 1);
    EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    EXPECT_FALSE(ApplicationDrawerHoverActionWindowService::shared().isVisible());
    EXPECT_EQ(scheduler.pendingCount(), 0) << "a hidden grid costs nothing";
    host->show();
    EXPECT_EQ(scheduler.pendingCount(), 1) << "the shimmer resumes";
    EXPECT_TRUE(grid->slot(cells[0].app.id)->isShimmering());
}

TEST_F(AppGridViewTest, MovedIntoAnotherWindowTheGridMakesItsSlotsAfresh)
{
    grid->updateApps(gridCells(3, true));
    const int syncs = grid->slotSyncCount();
    QWidget other;
    other.resize(420, 320);
    grid->setParent(&other);
    EXPECT_EQ(grid->slotCount(), 3);
    EXPECT_EQ(grid->slotSyncCount(), syncs + 1);
    grid->setParent(host.get());
}

} // namespace
