// The drawer's document view with the real icon grids: clicks, drag starts, the reorder glide and
// the removal fade on a manual clock, and the heights both sides compute.
#include "Quaymark/Views/AppLibrary/ApplicationDrawerSectionGridFakes.hpp"

#include "Foundation/TimingCurve.hpp"
#include "Views/AppLibrary/IconSlotView.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridSection.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppGridView.hpp"
#include "Views/AppLibrary/ApplicationDrawerAppListScrollView.hpp"
#include "Views/AppLibrary/ApplicationDrawerGridAnimations.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

#include <QTest>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

using Role = ApplicationDrawerSection::Role;

class RealGridDocumentTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    IconDragController controller;
    QuaymarkDragSession session;
    QPointF pointer;
    bool motion = true;
    QStringList opened;
    QList<QStringList> pinnedOrders;
    QWidget window;
    ApplicationDrawerAppListView::DrawerScrollView* view = nullptr;

    void SetUp() override
    {
        // Document flights off; the grids' own motion is the fixture's switch.
        quaymark::testing::forceReduceMotion(true);
        ApplicationDrawerAppGridSectionEnvironment gridEnvironment;
        gridEnvironment.motionAllowed = [this] { return motion; };
        gridEnvironment.iconDragInProgress = [] { return false; };
        ApplicationDrawerDocumentEnvironment environment;
        environment.makeGrid = makeApplicationDrawerAppGridSectionFactory(scheduler, gridEnvironment);
        environment.scheduler = &scheduler;
        environment.dragController = &controller;
        environment.dragSession = &session;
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
        list.openApp = [this](const LaunchpadAppInfo& app) {
            opened << app.id;
            return true;
        };
        list.commitPinnedOrder = [this](const QStringList& ids) { pinnedOrders << ids; };
        return list;
    }
    // Apps with an opaque red icon, so that painted icons show in a rendering.
    static QList<LaunchpadAppInfo> apps(const QString& prefix, int count)
    {
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::red);
        QList<LaunchpadAppInfo> result;
        for (int i = 1; i <= count; ++i) {
            LaunchpadAppInfo app = drawerApp(QStringLiteral("bundle:%1%2").arg(prefix).arg(i));
            app.icon = icon;
            result << app;
        }
        return result;
    }
    ApplicationDrawerAppListView::DocumentView& document() { return view->document(); }
    ApplicationDrawerAppGridSection& section(const QString& id)
    {
        return *static_cast<ApplicationDrawerAppGridSection*>(document().model().grid(id));
    }
    ApplicationDrawerAppGridView& gridView(const QString& id) { return *section(id).view(); }
    void moveTo(QWidget* widget, QPointF point)
    {
        pointer = widget->mapToGlobal(point);
        QTest::mouseMove(widget, point.toPoint());
    }
    static QPoint iconCentre(const ApplicationDrawerAppGridView& grid, int index)
    {
        return grid.iconRect(grid.rectForItem(index)).center().toPoint();
    }
    static int alphaAt(ApplicationDrawerAppGridView& grid, QPointF point)
    {
        QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        grid.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return qAlpha(image.pixel(point.toPoint()));
    }
    static QRectF lerp(const QRectF& a, const QRectF& b, double t)
    {
        return {a.x() + (b.x() - a.x()) * t, a.y() + (b.y() - a.y()) * t, a.width() + (b.width() - a.width()) * t,
                a.height() + (b.height() - a.height()) * t};
    }
};

TEST_F(RealGridDocumentTest, TheDocumentPlacesRealGridsThatTakeItsMetricsAndOpenAClickedApp)
{
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 2), {}},
           ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 5), {}}})
        .update(*view);
    ApplicationDrawerAppGridView& all = gridView("all");
    ASSERT_EQ(all.parentWidget(), &document());
    EXPECT_EQ(all.QWidget::geometry(), document().model().layout(Role::all)->gridRect.toAlignedRect());
    EXPECT_EQ(all.metrics().columnCount, 4);
    EXPECT_EQ(all.metrics().iconSize, 42);
    EXPECT_EQ(all.groupID, "all");
    EXPECT_EQ(all.slotCount(), 5);
    EXPECT_EQ(section("all").itemIndex(all.rectForItem(4).center()), 4);

    QTest::mouseClick(&all, Qt::LeftButton, {}, iconCentre(all, 1));
    EXPECT_EQ(opened, QStringList({"bundle:a2"}));
    QTest::mouseClick(&all, Qt::LeftButton, {}, iconCentre(all, 4));
    EXPECT_EQ(opened, QStringList({"bundle:a2", "bundle:a5"}));
    EXPECT_FALSE(controller.session);
}

// The grids of one drawer shimmer in one phase: a later grid's shimmer begins from the time the
// first shimmer of the drawer took.
TEST_F(RealGridDocumentTest, TheDrawersGridsShimmerInOnePhase)
{
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 1), {}},
           ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 1), {}}})
        .update(*view);
    IconSlotView* first = gridView("pinned").slot(QStringLiteral("bundle:p1"));
    IconSlotView* second = gridView("all").slot(QStringLiteral("bundle:a1"));
    ASSERT_TRUE(first && second);
    scheduler.manualClock().advance(seconds(5));
    first->setLoading(true, 0);
    scheduler.manualClock().advance(seconds(2));
    second->setLoading(true, 0);
    ASSERT_TRUE(first->shimmerBeginSeconds() && second->shimmerBeginSeconds());
    EXPECT_EQ(*second->shimmerBeginSeconds(), *first->shimmerBeginSeconds());
}

TEST_F(RealGridDocumentTest, APressBecomesTheDocumentsDragOnlyPastThreePointsAndOnlyWhereDragsAreAllowed)
{
    struct Row {
        const char* name;
        const char* sectionID;
        QPoint moved;
        bool drags;
    };
    const Row rows[] = {
        {"three points right stays a press", "all", QPoint(3, 0), false},
        {"four points right drags", "all", QPoint(4, 0), true},
        {"three by three drags", "all", QPoint(3, 3), true},
        {"the running section never drags", "running", QPoint(0, 12), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        value({ApplicationDrawerSection{"running", "Running", Role::running, apps("r", 2), {}},
               ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", 5), {}}})
            .update(*view);
        ApplicationDrawerAppGridView& grid = gridView(row.sectionID);
        const QPoint start = iconCentre(grid, 0);
        pointer = grid.mapToGlobal(QPointF(start));
        QTest::mousePress(&grid, Qt::LeftButton, {}, start);
        moveTo(&grid, start + row.moved);
        EXPECT_EQ(document().model().drag().has_value(), row.drags);
        EXPECT_EQ(bool(controller.session), row.drags);
        if (row.drags) {
            EXPECT_EQ(document().model().drag()->item.app.id, QStringLiteral("bundle:%1").arg(row.sectionID[0] == 'a' ? "a1" : "r1"));
            EXPECT_EQ(grid.activeAppID(), std::optional<QString>("bundle:a1"));
        }
        QTest::mouseRelease(&grid, Qt::LeftButton, {}, start + row.moved);
        EXPECT_FALSE(controller.session);
        EXPECT_EQ(grid.press().state(), ApplicationDrawerGridPressTracker::State::idle);
        controller.cancelImmediately();
    }
    EXPECT_EQ(opened, QStringList({"bundle:a1"})); // only the press that stayed within three points
}

TEST_F(RealGridDocumentTest, APinnedReorderGlidesTheIconsThatMakeRoomAndSettlesInTheirCells)
{
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 3), {}}}).update(*view);
    ApplicationDrawerAppGridView& pinned = gridView("pinned");
    const ApplicationDrawerGridAnimations& animations = *section("pinned").animations();
    const QRectF icon0 = pinned.iconRect(pinned.rectForItem(0));
    const QRectF icon1 = pinned.iconRect(pinned.rectForItem(1));
    const QRectF icon2 = pinned.iconRect(pinned.rectForItem(2));

    const QPoint start = iconCentre(pinned, 0);
    pointer = pinned.mapToGlobal(QPointF(start));
    QTest::mousePress(&pinned, Qt::LeftButton, {}, start);
    moveTo(&pinned, start + QPoint(8, 0));
    ASSERT_TRUE(controller.session);
    moveTo(&pinned, pinned.rectForItem(2).center());
    ASSERT_EQ(section("pinned").apps().size(), 3);
    EXPECT_EQ(section("pinned").apps()[2].app.id, "bundle:p1");
    ASSERT_TRUE(animations.isMoving());
    EXPECT_FALSE(animations.isDrawnBySnapshot("bundle:p1")); // the dragged one stays a blank cell

    scheduler.advance(Duration(120));
    // Mid-way each slot is where the animation says, well between its old and new icon squares.
    const auto midway = [&](const char* id, const QRectF& from, const QRectF& to) {
        SCOPED_TRACE(id);
        const IconSlotView* slot = pinned.slot(id);
        EXPECT_TRUE(slot);
        if (!slot)
            return QRectF();
        EXPECT_EQ(std::optional(slot->frame()), animations.slotFrame(id));
        EXPECT_LT(slot->frame().x(), std::max(from.x(), to.x()) - 10);
        EXPECT_GT(slot->frame().x(), std::min(from.x(), to.x()) + 10);
        EXPECT_EQ(slot->frame().y(), to.y());
        EXPECT_EQ(slot->frame().size(), to.size());
        EXPECT_TRUE(animations.isDrawnBySnapshot(id));
        return slot->frame();
    };
    const QRectF p2 = midway("bundle:p2", icon1, icon0);
    const QRectF p3 = midway("bundle:p3", icon2, icon1);
    // What the widget paints mid-way: icons at their gliding frames, none yet in the cell between.
    ASSERT_GT(p3.center().x() - icon1.center().x(), icon1.width() / 2);
    ASSERT_GT(icon1.center().x() - p2.center().x(), icon1.width() / 2);
    EXPECT_EQ(alphaAt(pinned, p2.center()), 255);
    EXPECT_EQ(alphaAt(pinned, p3.center()), 255);
    EXPECT_EQ(alphaAt(pinned, icon1.center()), 0);

    scheduler.advance(Duration(200));
    EXPECT_FALSE(animations.isMoving());
    EXPECT_EQ(pinned.slot("bundle:p2")->frame(), icon0);
    EXPECT_EQ(pinned.slot("bundle:p3")->frame(), icon1);
    EXPECT_EQ(alphaAt(pinned, icon1.center()), 255);
    EXPECT_EQ(alphaAt(pinned, icon2.center()), 0); // the dragged app's blank cell

    QTest::mouseRelease(&pinned, Qt::LeftButton, {}, pinned.rectForItem(2).center().toPoint());
    ASSERT_EQ(pinnedOrders.size(), 1);
    EXPECT_EQ(pinnedOrders[0], QStringList({"bundle:p2", "bundle:p3", "bundle:p1"}));
}

TEST_F(RealGridDocumentTest, WithoutMotionAMidwayReorderJumpsAndTheSlotsSitInTheirCells)
{
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, apps("p", 3), {}}}).update(*view);
    ApplicationDrawerAppGridView& pinned = gridView("pinned");
    const ApplicationDrawerGridAnimations& animations = *section("pinned").animations();
    const QPoint start = iconCentre(pinned, 0);
    pointer = pinned.mapToGlobal(QPointF(start));
    QTest::mousePress(&pinned, Qt::LeftButton, {}, start);
    moveTo(&pinned, start + QPoint(8, 0));
    moveTo(&pinned, pinned.rectForItem(2).center());
    scheduler.advance(Duration(120));
    ASSERT_TRUE(animations.isMoving());

    // Motion switched off while moving: the next move that changes places cancels at once.
    motion = false;
    moveTo(&pinned, pinned.rectForItem(1).center());
    EXPECT_FALSE(animations.isMoving());
    const auto& shown = section("pinned").apps();
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].app.id == "bundle:p1")
            continue;
        SCOPED_TRACE(shown[i].app.id.toStdString());
        EXPECT_EQ(pinned.slot(shown[i].app.id)->frame(), pinned.iconRect(pinned.rectForItem(i)));
        EXPECT_EQ(alphaAt(pinned, pinned.iconRect(pinned.rectForItem(i)).center()), 255);
    }
}

TEST_F(RealGridDocumentTest, ARemovedAppFadesWhereItStoodAndIsGoneAfterTheFade)
{
    const QList<LaunchpadAppInfo> three = apps("p", 3);
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, three, {}}}).update(*view);
    ApplicationDrawerAppGridView& pinned = gridView("pinned");
    const ApplicationDrawerGridAnimations& animations = *section("pinned").animations();
    const QRectF gone = pinned.iconRect(pinned.rectForItem(2));
    EXPECT_EQ(alphaAt(pinned, gone.center()), 255);

    ApplicationDrawerAppListView next = value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, three.mid(0, 2), {}}});
    next.removalAnimationAppIDs = {"bundle:p3"};
    next.update(*view);
    EXPECT_EQ(pinned.slot("bundle:p3"), nullptr);
    ASSERT_EQ(animations.ghosts().size(), 1);
    EXPECT_EQ(animations.ghosts()[0].frame, gone);
    EXPECT_EQ(alphaAt(pinned, gone.center()), 255);

    scheduler.advance(Duration(80));
    ASSERT_EQ(animations.ghosts().size(), 1);
    const double opacity = 1 - TimingCurve::easeOut().value(0.5);
    EXPECT_NEAR(animations.ghosts()[0].opacity, opacity, 0.01);
    EXPECT_LT(animations.ghosts()[0].frame.width(), gone.width());
    EXPECT_NEAR(alphaAt(pinned, gone.center()), 255 * opacity, 3);

    scheduler.advance(Duration(120));
    EXPECT_TRUE(animations.ghosts().isEmpty());
    EXPECT_EQ(alphaAt(pinned, gone.center()), 0);

    // A removal the owner did not ask to animate leaves no ghost.
    value({ApplicationDrawerSection{"pinned", "Pinned", Role::pinned, three.mid(0, 1), {}}}).update(*view);
    EXPECT_TRUE(animations.ghosts().isEmpty());
}

TEST_F(RealGridDocumentTest, TheDocumentsGridHeightIsTheGridsContentHeightForTheSameMetrics)
{
    using Info = ApplicationDrawerGridSubsectionInfo;
    struct Row {
        const char* name;
        int columns;
        bool titles;
        int count;
        QList<Info> subsections;
    };
    const Row rows[] = {
        {"empty", 4, false, 0, {}},
        {"one short row", 4, false, 3, {}},
        {"a full row and one more", 4, false, 5, {}},
        {"one column", 1, false, 3, {}},
        {"titled cells", 4, true, 9, {}},
        {"untitled subsections", 4, false, 6, {Info{"x", "", 0, 2}, Info{"y", "", 2, 4}}},
        {"titled subsections", 4, false, 7, {Info{"x", "Today", 0, 5}, Info{"y", "Earlier", 5, 2}}},
        {"a subsection past the apps", 4, false, 4, {Info{"x", "Today", 0, 4}, Info{"y", "Earlier", 4, 3}}},
        {"an empty subsection between", 4, false, 5, {Info{"x", "A", 0, 2}, Info{"e", "E", 2, 0}, Info{"y", "B", 2, 3}}},
        {"a hidden titled first", 3, false, 3, {Info{"x", "Gone", 9, 2}, Info{"y", "", 0, 3}}},
        {"titles with subsections", 2, true, 3, {Info{"x", "A", 0, 1}, Info{"y", "", 1, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ApplicationDrawerAppListView list =
            value({ApplicationDrawerSection{"all", "All Apps", Role::all, apps("a", row.count), row.subsections}});
        list.columnCount = row.columns;
        list.showsTitle = row.titles;
        list.itemHeight = row.titles ? 80 : 60;
        list.update(*view);
        ApplicationDrawerAppGridView& grid = gridView("all");
        const double documentHeight = document().model().layout(Role::all)->gridRect.height();
        EXPECT_EQ(documentHeight, grid.contentHeight());
        EXPECT_EQ(ApplicationDrawerGridGeometry(grid.metrics(), row.subsections, row.count).contentHeight(), documentHeight);
        EXPECT_EQ(grid.height(), qRound(documentHeight));
    }
}

} // namespace

namespace {

TEST(ApplicationDrawerAppGridSectionLifetime, AGridWidgetDeletedWithItsParentTakesItsMotionAndLeavesTheSectionInert)
{
    ManualScheduler scheduler;
    auto parent = std::make_unique<QWidget>();
    ApplicationDrawerAppGridSection section(scheduler, parent.get());
    ASSERT_TRUE(section.view());
    ASSERT_TRUE(section.animations());
    EXPECT_EQ(section.widget()->parentWidget(), parent.get());
    parent.reset();
    EXPECT_EQ(section.view(), nullptr);
    EXPECT_EQ(section.animations(), nullptr);
    EXPECT_TRUE(section.reorderFrames().isEmpty());
    section.updateApps({ApplicationDrawerGridApp{drawerApp("bundle:x"), std::nullopt, false, false}}, {}, {});
    EXPECT_TRUE(section.apps().isEmpty());
    scheduler.advance(Duration(500));
}

} // namespace
