#include "Views/Conversations/DivedSidebarRowsView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QEnterEvent>

#include <gtest/gtest.h>

// A thread row in its three places (pinned, under a project, in the time list or on the recently
// closed page): what leads it, whether it has the connector, its trailing mark and the remove
// button under the pointer; and the current card's fade.

namespace quaymark {
namespace {

using Mark = DivedSidebarRules::TrailingMark;
using Leading = DivedSidebarRowView::LeadingSlot;
using namespace std::chrono_literals;

struct ThreadRowCase {
    const char* name;
    bool isPinned = false;
    bool hasTimeline = false;
    bool showsTime = false;
    bool isClosed = false;
    bool isChild = false;
    bool isUnread = false;
    bool isRunning = false;
    bool hovering = false;
    Leading leading = Leading::none;
    bool connector = false;
    Mark mark = Mark::time;
    bool removeShown = false;
    double titleOffset = 24;
};

void hoverThreadRow(QWidget* widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &leave);
    }
}

std::unique_ptr<DivedSidebarRowView> makeThreadRowView(const ThreadRowCase& c, Scheduler& scheduler)
{
    DivedSidebarRow row;
    row.kind = DivedSidebarRow::Kind::thread;
    row.key = QStringLiteral("0|thread|t1");
    row.thread.id = QStringLiteral("t1");
    row.thread.title = QStringLiteral("Release checklist");
    row.thread.updatedAt = scheduler.clock().now().addSecs(-120);
    row.thread.isChild = c.isChild;
    row.thread.isUnread = c.isUnread;
    row.thread.isRunning = c.isRunning;
    row.isPinned = c.isPinned;
    std::optional<PanelTimelineRowContext> timeline;
    if (c.hasTimeline) {
        RunningAppInfo app;
        app.bundleIdentifier = QStringLiteral("com.openai.dived");
        app.name = QStringLiteral("Dived");
        timeline = PanelTimelineRowContext{app, false, c.showsTime, c.isClosed};
    }
    return std::make_unique<DivedSidebarRowView>(row, timeline, scheduler, 14, RunningChildListDensity::comfortable,
                                                 scheduler.clock().now());
}

class DivedSidebarThreadRowRules : public ::testing::TestWithParam<ThreadRowCase> {
protected:
    ManualScheduler scheduler;
};

TEST_P(DivedSidebarThreadRowRules, LeadingSlotConnectorTrailingMarkAndRemoveButton)
{
    const ThreadRowCase& c = GetParam();
    auto row = makeThreadRowView(c, scheduler);
    if (c.hovering)
        hoverThreadRow(row.get(), true);
    EXPECT_EQ(row->leadingSlot(), c.leading);
    EXPECT_EQ(row->hasConnector(), c.connector);
    EXPECT_EQ(row->trailingMark(), c.mark);
    EXPECT_EQ(row->showsRemoveButton(), c.removeShown);
    EXPECT_EQ(row->removeButton() != nullptr, c.hasTimeline && !c.isClosed) << "only open timeline rows have one";
    EXPECT_DOUBLE_EQ(row->leadingTitleOffset(), c.titleOffset);
    EXPECT_EQ(row->rowID(), QStringLiteral("thread:t1"));
}

const ThreadRowCase threadRowCases[] = {
    {.name = "pinnedShowsTheFlag", .isPinned = true, .leading = Leading::flag},
    {.name = "projectRowIsIndented"},
    {.name = "projectChildRowHasTheConnector", .isChild = true, .connector = true, .titleOffset = 44},
    {.name = "timelineRowLeadsWithTheAppIcon", .hasTimeline = true, .leading = Leading::appIcon, .mark = Mark::none},
    {.name = "timelineChildNeverConnects", .hasTimeline = true, .isChild = true, .leading = Leading::appIcon,
     .mark = Mark::none},
    {.name = "timelineUndatedShowsTheTime", .hasTimeline = true, .showsTime = true, .leading = Leading::appIcon},
    {.name = "unreadBeatsRunning", .hasTimeline = true, .isUnread = true, .isRunning = true,
     .leading = Leading::appIcon, .mark = Mark::unreadDot},
    {.name = "runningShowsWhereTimesAreHidden", .hasTimeline = true, .isRunning = true, .leading = Leading::appIcon,
     .mark = Mark::running},
    {.name = "hoveredOpenRowShowsRemove", .hasTimeline = true, .showsTime = true, .isUnread = true, .hovering = true,
     .leading = Leading::appIcon, .mark = Mark::removeSpace, .removeShown = true},
    {.name = "hoveredClosedRowHasNoRemove", .hasTimeline = true, .isClosed = true, .isRunning = true,
     .hovering = true, .leading = Leading::appIcon, .mark = Mark::running},
    {.name = "hoveredSectionRowHasNoRemove", .hovering = true},
};

INSTANTIATE_TEST_SUITE_P(Places, DivedSidebarThreadRowRules, ::testing::ValuesIn(threadRowCases),
                         [](const ::testing::TestParamInfo<ThreadRowCase>& info) { return std::string(info.param.name); });

TEST(DivedSidebarThreadRowHover, LeavingTheRowBringsItsMarkBack)
{
    ManualScheduler scheduler;
    auto row = makeThreadRowView({.name = "x", .hasTimeline = true, .isRunning = true}, scheduler);
    hoverThreadRow(row.get(), true);
    ASSERT_TRUE(row->showsRemoveButton());
    hoverThreadRow(row.get(), false);
    EXPECT_FALSE(row->showsRemoveButton());
    EXPECT_EQ(row->trailingMark(), Mark::running);
    QWidget* mark = row->findChild<QWidget*>(QStringLiteral("runningMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_TRUE(mark->isVisibleTo(row.get()));
}

class DivedSidebarCurrentFade : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        QuaymarkMotion::setPanelAnimationEnabledProvider([on = GetParam()] { return on; });
        quaymark::testing::forceReduceMotion(false);
    }
    void TearDown() override
    {
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        quaymark::testing::forceReduceMotion(std::nullopt);
    }
    ManualScheduler scheduler;
};

TEST_P(DivedSidebarCurrentFade, TheCurrentCardFadesOnTheSchedulerOnlyWhileAnimationsAreOn)
{
    const bool animated = GetParam();
    auto row = makeThreadRowView({.name = "x", .hasTimeline = true}, scheduler);
    row->setCurrent(true);
    EXPECT_DOUBLE_EQ(row->currentAmount(), 1) << "the state the row is shown with applies at once";

    row->setCurrent(false);
    if (!animated) {
        EXPECT_DOUBLE_EQ(row->currentAmount(), 0);
        EXPECT_FALSE(row->isAnimatingCurrent());
        return;
    }
    EXPECT_TRUE(row->isAnimatingCurrent());
    EXPECT_GT(row->currentAmount(), 0.9);
    scheduler.advance(64ms);
    EXPECT_GT(row->currentAmount(), 0.2);
    EXPECT_LT(row->currentAmount(), 0.45) << "ease-out: further along than a linear fade (0.54) would be";
    scheduler.advance(96ms);
    EXPECT_FALSE(row->isAnimatingCurrent());
    EXPECT_DOUBLE_EQ(row->currentAmount(), 0);
    EXPECT_FALSE(row->isCurrent());
}

INSTANTIATE_TEST_SUITE_P(Motion, DivedSidebarCurrentFade, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "animationsOn" : "animationsOff");
                         });

} // namespace
} // namespace quaymark
