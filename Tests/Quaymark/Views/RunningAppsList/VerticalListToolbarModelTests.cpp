#include "Views/RunningAppsList/Rows/VerticalListToolbarModel.hpp"
#include "Views/RunningAppsList/Rows/VerticalListToolbarState.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quaymark;
using namespace std::chrono_literals;
namespace Rules = quaymark::VerticalListToolbarRules;

namespace {

PanelListGroup toolbarGroup(const QString& id, const QString& appID, bool hasContent = true)
{
    PanelListGroup group;
    group.id = id;
    group.appID = appID;
    group.hasContent = hasContent;
    group.help = id;
    return group;
}

// Three groups with rows (two windows of Safari, one Terminal) and one without.
VerticalListToolbarInputs toolbarInputs()
{
    VerticalListToolbarInputs in;
    in.groups = {toolbarGroup("w:s1", "safari"), toolbarGroup("w:s2", "safari"), toolbarGroup("a:mail", "mail", false),
                 toolbarGroup("w:t1", "terminal")};
    return in;
}

QStringList toolbarIDs(const QList<PanelListGroup>& groups)
{
    return Rules::ids(groups);
}

} // namespace

TEST(VerticalListToolbarLayout, VisibilityTable)
{
    struct Case {
        const char* name;
        bool timeMode;
        bool closedPage;
        bool hovering;
        bool expanded;
        bool pulse;
        std::optional<QString> filter;
        int contentGroups; // of the three with rows
        int closedOptions;
        // expected
        bool closedButton;
        bool filterButton;
        bool title;
        bool trayOpen;
    };
    const Case cases[] = {
        {"time, idle: only the dots", true, false, false, false, false, {}, 3, 0, false, false, false, false},
        {"time, hovered", true, false, true, false, false, {}, 3, 0, true, true, false, false},
        {"time, active filter keeps the filter button", true, false, false, false, false, "w:t1", 3, 0, false, true,
         false, false},
        {"time, a filter for a group that went counts as none", true, false, false, false, false, "w:gone", 3, 0,
         false, false, false, false},
        {"time, pulse shows the closed button", true, false, false, false, true, {}, 3, 0, true, false, false, false},
        {"time, expanded: tray replaces the closed button", true, false, true, true, true, {}, 3, 0, false, true, false,
         true},
        {"time, one group: no filter button, no tray even when expanded", true, false, true, true, false, {}, 1, 0,
         true, false, false, false},
        {"app mode: neither button", false, false, true, false, true, {}, 3, 0, false, false, false, false},
        {"app mode, expanded: tray", false, false, true, true, false, {}, 3, 0, false, false, false, true},
        {"closed page: back button and title", true, true, false, false, false, {}, 3, 0, true, false, true, false},
        {"closed page, one option: no tray", true, true, true, true, false, {}, 3, 1, true, false, true, false},
        {"closed page, two options, expanded", true, true, true, true, false, {}, 3, 2, false, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VerticalListToolbarInputs in = toolbarInputs();
        in.groups = in.groups.mid(0, c.contentGroups == 1 ? 1 : in.groups.size());
        if (c.contentGroups == 1)
            in.groups.append(toolbarGroup("a:mail", "mail", false));
        in.isTimeMode = c.timeMode;
        in.isShowingClosed = c.closedPage;
        in.isBarHovering = c.hovering;
        in.isBarExpanded = c.expanded;
        in.isClosedPulseVisible = c.pulse;
        in.timeFilterGroupID = c.filter;
        for (int i = 0; i < c.closedOptions; ++i)
            in.closedOptions.append(PanelClosedFilterOption{QStringLiteral("app%1").arg(i), QStringLiteral("App"), {}});
        const auto layout = VerticalListToolbarLayout::derive(in);
        EXPECT_EQ(layout.showsClosedButton, c.closedButton);
        EXPECT_EQ(layout.showsFilterButton, c.filterButton);
        EXPECT_EQ(layout.showsTitle, c.title);
        EXPECT_EQ(layout.trayOpen, c.trayOpen);
        EXPECT_EQ(layout.centreOpacity, c.trayOpen ? 0.0 : 1.0);
        EXPECT_EQ(layout.hoverInset, c.trayOpen ? 0.0 : 5.0);
        EXPECT_EQ(layout.centreTakesClicks, !c.trayOpen && !c.title);
    }
}

TEST(VerticalListToolbarLayout, DragKeepsTheGroupTrayOpenButNotTheClosedOne)
{
    VerticalListToolbarInputs in = toolbarInputs();
    in.draggedBarGroupID = "w:s1";
    EXPECT_TRUE(VerticalListToolbarLayout::derive(in).trayOpen);
    in.isShowingClosed = true;
    in.closedOptions = {{"a", "A", {}}, {"b", "B", {}}};
    EXPECT_FALSE(VerticalListToolbarLayout::derive(in).trayOpen);
}

TEST(VerticalListToolbarLayout, BarGroupsFollowTheDraftAndCurrentFollowsTheMode)
{
    VerticalListToolbarInputs in = toolbarInputs();
    auto layout = VerticalListToolbarLayout::derive(in);
    EXPECT_EQ(toolbarIDs(layout.contentGroups), (QStringList{"w:s1", "w:s2", "w:t1"}));
    EXPECT_EQ(toolbarIDs(layout.barGroups), toolbarIDs(layout.contentGroups));
    EXPECT_EQ(layout.trayCellCount, 4) << "three segments and All";
    EXPECT_EQ(layout.currentID, std::nullopt) << "time mode without a filter";

    in.barOrderDraft = QStringList{"w:t1", "a:mail", "w:gone", "w:s1"};
    layout = VerticalListToolbarLayout::derive(in);
    EXPECT_EQ(toolbarIDs(layout.barGroups), (QStringList{"w:t1", "w:s1"})) << "ids without a content group skipped";

    in.barOrderDraft.reset();
    in.isTimeMode = false;
    layout = VerticalListToolbarLayout::derive(in);
    EXPECT_EQ(layout.currentID, QString("w:s1")) << "app mode without a pinned header: the first group";
    EXPECT_EQ(layout.trayCellCount, 3) << "no All in app mode";
    in.spySelectedGroupID = "w:t1";
    EXPECT_EQ(VerticalListToolbarLayout::derive(in).currentID, QString("w:t1"));

    in.isTimeMode = true;
    in.timeFilterGroupID = "w:s2";
    layout = VerticalListToolbarLayout::derive(in);
    EXPECT_EQ(layout.currentID, QString("w:s2"));
    EXPECT_EQ(layout.activeFilter, QString("w:s2"));
}

TEST(VerticalListToolbarRules, DragIndexMapsThePointerToACellOfTheDraft)
{
    struct Case {
        double x;
        double left;
        int count;
        std::optional<int> index;
    };
    const Case cases[] = {
        {100, 100, 3, 0},    {125.9, 100, 3, 0},  {126, 100, 3, 1},  {151.99, 100, 3, 1}, {152, 100, 3, 2},
        {60, 100, 3, 0},     {99.5, 100, 3, 0},   {9000, 100, 3, 2}, {130, 100, 1, 0},    {130, 100, 0, {}},
        {NAN, 100, 3, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "x " << c.x << " left " << c.left << " count " << c.count);
        EXPECT_EQ(Rules::dragIndex(c.x, c.left, c.count), c.index);
    }
}

TEST(VerticalListToolbarRules, DragMovesSiblingsAndBlocksAndPausesAcrossApplications)
{
    const auto appOf = Rules::appOfGroups(toolbarInputs().groups);
    const QStringList order{"w:s1", "w:s2", "w:t1"};
    // Over its own cell: nothing moves and the pause is lifted.
    auto move = Rules::dragMoved(order, "w:s1", 110, 100, appOf, true);
    EXPECT_FALSE(move.order);
    EXPECT_FALSE(move.siblingMovesPaused);
    // Onto its sibling: the two windows of Safari trade places, no pause.
    move = Rules::dragMoved(order, "w:s1", 130, 100, appOf, false);
    ASSERT_TRUE(move.order);
    EXPECT_EQ(*move.order, (QStringList{"w:s2", "w:s1", "w:t1"}));
    EXPECT_FALSE(move.siblingMovesPaused);
    // Terminal dragged onto the far end of Safari's block: the blocks trade, and sibling moves pause.
    move = Rules::dragMoved(order, "w:t1", 101, 100, appOf, false);
    ASSERT_TRUE(move.order);
    EXPECT_EQ(*move.order, (QStringList{"w:t1", "w:s1", "w:s2"}));
    EXPECT_TRUE(move.siblingMovesPaused);
    // Far right of the row maps to the last id.
    move = Rules::dragMoved(order, "w:s2", 5000, 100, appOf, false);
    ASSERT_TRUE(move.order);
    EXPECT_EQ(move.order->last(), QString("w:s2"));
}

TEST(VerticalListToolbarRules, TrayGeometryFitsTheSegmentsIntoTheToolbar)
{
    struct Case {
        int cells;
        double width;
        bool time;
        double scroll;
    };
    const Case cases[] = {
        {3, 300, false, 78}, {4, 300, true, 104}, {10, 200, false, 200}, {11, 200, true, 169}, {3, 10, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.cells << " cells in " << c.width);
        const auto geometry = Rules::trayGeometry(c.cells, c.width, c.time);
        EXPECT_DOUBLE_EQ(geometry.scrollWidth, c.scroll);
        EXPECT_DOUBLE_EQ(geometry.trailingReserve, c.time ? 22 : 0);
        EXPECT_DOUBLE_EQ(geometry.separatorWidth, c.time ? 9 : 0);
    }
}

TEST(VerticalListToolbarRules, SelectionScrollsFiltersOrActivates)
{
    const PanelListGroup rows = toolbarGroup("w:s1", "safari");
    const PanelListGroup empty = toolbarGroup("a:mail", "mail", false);
    EXPECT_EQ(Rules::selectionFor(rows, false), Rules::Selection::scroll);
    EXPECT_EQ(Rules::selectionFor(rows, true), Rules::Selection::filter);
    EXPECT_EQ(Rules::selectionFor(empty, true), Rules::Selection::activate);
    EXPECT_EQ(Rules::toggledFilter(std::nullopt, "w:s1"), QString("w:s1"));
    EXPECT_EQ(Rules::toggledFilter(QString("w:s1"), "w:s1"), std::nullopt);
    EXPECT_EQ(Rules::toggledFilter(QString("w:t1"), "w:s1"), QString("w:s1"));
}

// --- Hover, tray and pulse timelines ---------------------------------------------------------

TEST(VerticalListToolbarState, LeavingCollapsesAfterAQuarterSecondUnlessThePointerReturns)
{
    ManualScheduler scheduler;
    VerticalListToolbarState state(scheduler);
    QList<VerticalListToolbarState::Motion> motions;
    QObject::connect(&state, &VerticalListToolbarState::changed, [&](auto motion) { motions.append(motion); });

    state.setBarHovering(true);
    state.openBarTray();
    ASSERT_TRUE(state.isBarHovering() && state.isBarExpanded());
    state.setBarHovering(false);
    scheduler.advance(200ms);
    state.setBarHovering(true); // back within 0.25 s
    scheduler.advance(1s);
    EXPECT_TRUE(state.isBarHovering());
    EXPECT_TRUE(state.isBarExpanded());

    state.setBarHovering(false);
    scheduler.advance(249ms);
    EXPECT_TRUE(state.isBarExpanded());
    scheduler.advance(1ms);
    EXPECT_FALSE(state.isBarHovering());
    EXPECT_FALSE(state.isBarExpanded());
    EXPECT_EQ(motions.last(), VerticalListToolbarState::Motion::collapse);

    // Opening the tray cancels a pending collapse.
    state.setBarHovering(true);
    state.setBarHovering(false);
    state.openBarTray();
    scheduler.advance(1s);
    EXPECT_TRUE(state.isBarHovering());
    EXPECT_TRUE(state.isBarExpanded());
}

TEST(VerticalListToolbarState, PulseBouncesThenShowsThenHides)
{
    ManualScheduler scheduler;
    VerticalListToolbarState state(scheduler);
    state.showClosedPulse();
    EXPECT_TRUE(state.isClosedPulseVisible());
    EXPECT_TRUE(state.isClosedPulseBouncing());
    scheduler.advance(139ms);
    EXPECT_TRUE(state.isClosedPulseBouncing());
    scheduler.advance(1ms);
    EXPECT_FALSE(state.isClosedPulseBouncing());
    EXPECT_TRUE(state.isClosedPulseVisible());
    scheduler.advance(1499ms);
    EXPECT_TRUE(state.isClosedPulseVisible());
    scheduler.advance(1ms);
    EXPECT_FALSE(state.isClosedPulseVisible());
}

TEST(VerticalListToolbarState, ASecondPulseRestartsTheTimeline)
{
    ManualScheduler scheduler;
    VerticalListToolbarState state(scheduler);
    state.showClosedPulse();
    scheduler.advance(500ms);
    ASSERT_FALSE(state.isClosedPulseBouncing());
    state.showClosedPulse();
    EXPECT_TRUE(state.isClosedPulseBouncing()) << "bounces again";
    scheduler.advance(1639ms);
    EXPECT_TRUE(state.isClosedPulseVisible()) << "the first pulse's hide was cancelled";
    scheduler.advance(1ms);
    EXPECT_FALSE(state.isClosedPulseVisible()) << "hides 1.64 s after the second pulse";
}

TEST(VerticalListToolbarState, DragDraftAndEnd)
{
    ManualScheduler scheduler;
    VerticalListToolbarState state(scheduler);
    state.beginDrag("w:s1", {"w:s1", "w:t1"});
    EXPECT_EQ(state.draggedBarGroupID(), QString("w:s1"));
    state.setBarOrderDraft({"w:t1", "w:s1"}, true, false);
    EXPECT_EQ(state.barOrderDraft(), (QStringList{"w:t1", "w:s1"}));
    EXPECT_TRUE(state.barSiblingMovesPaused());
    state.endDrag();
    EXPECT_FALSE(state.draggedBarGroupID());
    EXPECT_FALSE(state.barOrderDraft());
}
