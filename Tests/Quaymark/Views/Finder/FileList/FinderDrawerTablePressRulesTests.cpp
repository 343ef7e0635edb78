// The file table's press rules over rows of 28 points in a 200-point-wide table: row selection
// with Shift and Ctrl, drags between rows, the marquee, file-drag candidates and click reports.
#include "Views/Finder/FileList/FinderDrawerTablePressRules.hpp"

#include "Quaymark/Views/Finder/FinderDrawerTestCaseName.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quaymark {
namespace {

// Rows 28 high; a row's icon and name (x 7...60) are a file-drag point; `groups` cannot be selected.
class PressRulesGeometry final : public FinderDrawerTableRowGeometry {
public:
    int rows = 5;
    FinderDrawerRowSet groups;
    std::optional<int> renamingRow;
    double viewHeight = 400;

    int rowCount() const override { return rows; }
    int rowAt(const QPointF& point) const override
    {
        if (point.y() < 0 || point.x() < 0 || point.x() >= 200)
            return -1;
        const int row = int(point.y() / 28);
        return row < rows ? row : -1;
    }
    QRectF rowRect(int row) const override { return QRectF(0, row * 28.0, 200, 28); }
    QRectF visibleRect() const override { return QRectF(0, 0, 200, viewHeight); }
    bool isFileDragPoint(int row, const QPointF& point) const override
    {
        return row != renamingRow && point.x() >= 7 && point.x() < 60;
    }
    FinderDrawerRowSet selectable(const FinderDrawerRowSet& proposal) const override
    {
        FinderDrawerRowSet kept;
        for (int row : proposal)
            if (row >= 0 && row < rows && !groups.contains(row))
                kept.insert(row);
        return kept;
    }
};

// A point on a row outside its icon and name, or on them.
QPointF onRow(int row, double dx = 0) { return QPointF(120 + dx, row * 28.0 + 14); }
QPointF onName(int row) { return QPointF(30, row * 28.0 + 14); }
QPointF blank(double y) { return QPointF(120, y); }

struct PressRulesRecorder {
    std::vector<std::string> log;
    void attach(FinderDrawerTablePressRules& rules)
    {
        rules.handler.primaryClick = [this](int row, Qt::KeyboardModifiers modifiers) {
            log.push_back("click " + std::to_string(row) + ((modifiers & Qt::ControlModifier) ? " ctrl" : ""));
        };
        rules.handler.doubleClick = [this] { log.push_back("double"); };
        rules.handler.beginFileDrag = [this] { log.push_back("drag"); };
        rules.handler.finishedTracking = [this] { log.push_back("finish"); };
    }
};

struct PressStep {
    enum Kind { press, move, release } kind;
    QPointF point;
    Qt::KeyboardModifiers modifiers = {};
    int clickCount = 1;
};

struct PressCase {
    const char* name;
    FinderDrawerRowSet before;
    std::optional<int> anchorFrom; // a plain press on that row first, to set the anchor
    std::vector<PressStep> steps;
    FinderDrawerRowSet after;
    std::vector<std::string> reports;
    double viewHeight = 400; // the visible part of the table, from its top
};

class FinderDrawerTablePressRulesCases : public ::testing::TestWithParam<PressCase> {};

TEST_P(FinderDrawerTablePressRulesCases, SelectsAndReportsAsTheRulesSay)
{
    const PressCase& c = GetParam();
    PressRulesGeometry geometry;
    geometry.viewHeight = c.viewHeight;
    FinderDrawerTablePressRules rules(geometry);
    if (c.anchorFrom) {
        rules.press(onRow(*c.anchorFrom), {}, 1);
        rules.release(onRow(*c.anchorFrom), 1);
    }
    rules.selectRows(c.before);
    PressRulesRecorder recorder;
    recorder.attach(rules);
    for (const PressStep& step : c.steps) {
        if (step.kind == PressStep::press)
            rules.press(step.point, step.modifiers, step.clickCount);
        else if (step.kind == PressStep::move)
            rules.drag(step.point);
        else
            rules.release(step.point, step.clickCount);
    }
    EXPECT_EQ(rules.selection(), c.after) << c.name;
    EXPECT_EQ(recorder.log, c.reports) << c.name;
    EXPECT_FALSE(rules.isTracking()) << c.name;
}

using S = PressStep;
constexpr auto Shift = Qt::ShiftModifier;
constexpr auto Ctrl = Qt::ControlModifier;

INSTANTIATE_TEST_SUITE_P(
    Table, FinderDrawerTablePressRulesCases,
    ::testing::Values(
        PressCase{"plain click selects the row alone and reports a click", {0, 3}, {},
                  {{S::press, onRow(2)}, {S::release, onRow(2)}}, {2}, {"finish", "click 2"}},
        PressCase{"shift without anchor or selection selects only the row", {}, {},
                  {{S::press, onRow(3), Shift}, {S::release, onRow(3)}}, {3}, {"finish", "click 3"}},
        PressCase{"shift after a ctrl-click ranges from the ctrl-clicked row", {}, {},
                  {{S::press, onRow(1), Ctrl}, {S::release, onRow(1)}, {S::press, onRow(3), Shift}, {S::release, onRow(3)}},
                  {1, 2, 3}, {"finish", "click 1 ctrl", "finish", "click 3"}},
        PressCase{"shift replaces the selection by the range from the anchor", {0, 4}, {1},
                  {{S::press, onRow(3), Shift}, {S::release, onRow(3)}}, {1, 2, 3}, {"finish", "click 3"}},
        PressCase{"shift with no anchor ranges from the lowest selected row", {2}, {},
                  {{S::press, onRow(4), Shift}, {S::release, onRow(4)}}, {2, 3, 4}, {"finish", "click 4"}},
        PressCase{"shift with no anchor ranges from the lowest of several selected rows", {2, 4}, {},
                  {{S::press, onRow(0), Shift}, {S::release, onRow(0)}}, {0, 1, 2}, {"finish", "click 0"}},
        PressCase{"a ctrl-click moves the anchor a later shift ranges from", {}, {0},
                  {{S::press, onRow(3), Ctrl}, {S::release, onRow(3)}, {S::press, onRow(4), Shift}, {S::release, onRow(4)}},
                  {3, 4}, {"finish", "click 3 ctrl", "finish", "click 4"}},
        PressCase{"shift and ctrl follow shift; a drag after it keeps the old selection", {4}, {1},
                  {{S::press, onRow(2), Shift | Ctrl}, {S::move, onRow(0)}, {S::release, onRow(0)}}, {0, 1, 4}, {"finish"}},
        PressCase{"ctrl on a selected row deselects it", {1, 2}, {},
                  {{S::press, onRow(2), Ctrl}, {S::release, onRow(2)}}, {1}, {"finish", "click 2 ctrl"}},
        PressCase{"a drag after ctrl selects from that row and keeps the rest", {0, 2}, {},
                  {{S::press, onRow(2), Ctrl}, {S::move, onRow(4)}, {S::release, onRow(4)}}, {0, 2, 3, 4}, {"finish"}},
        PressCase{"a plain drag selects the rows between, old ones dropped", {0}, {},
                  {{S::press, onRow(1)}, {S::move, onRow(3)}, {S::release, onRow(3)}}, {1, 2, 3}, {"finish"}},
        PressCase{"a shift drag does not keep the old selection", {4}, {0},
                  {{S::press, onRow(1), Shift}, {S::move, onRow(2)}, {S::release, onRow(2)}}, {0, 1, 2}, {"finish"}},
        PressCase{"a drag below the last row selects through the last row", {}, {},
                  {{S::press, onRow(2)}, {S::move, blank(500)}, {S::release, blank(500)}}, {2, 3, 4}, {"finish"}},
        PressCase{"a drag above the first row selects through row 0", {}, {},
                  {{S::press, onRow(3)}, {S::move, blank(-20)}, {S::release, blank(-20)}}, {0, 1, 2, 3}, {"finish"}},
        PressCase{"a move under 4 points is still a click", {}, {},
                  {{S::press, onRow(1)}, {S::move, onRow(1, 3)}, {S::release, onRow(1, 3)}}, {1}, {"finish", "click 1"}},
        PressCase{"a move of exactly 4 points is a drag, not a click", {}, {},
                  {{S::press, onRow(1)}, {S::move, onRow(1, 4)}, {S::release, onRow(1, 4)}}, {1}, {"finish"}},
        PressCase{"a drag back to the pressed row reports no click", {}, {},
                  {{S::press, onRow(1)}, {S::move, onRow(3)}, {S::move, onRow(1)}, {S::release, onRow(1)}}, {1}, {"finish"}},
        PressCase{"release on another row reports no click", {}, {},
                  {{S::press, onRow(1)}, {S::release, onRow(2)}}, {1}, {"finish"}},
        PressCase{"release outside the visible rectangle reports no click", {}, {},
                  {{S::press, onRow(1)}, {S::release, QPointF(250, 42)}}, {1}, {"finish"}},
        PressCase{"release on a row scrolled out of view reports no click", {}, {},
                  {{S::press, onRow(3)}, {S::release, onRow(3)}}, {3}, {"finish"}, 56},
        PressCase{"marquee upward from the blank area selects the rows it spans", {0}, {},
                  {{S::press, blank(180)}, {S::move, blank(130)}, {S::move, blank(70)}, {S::release, blank(70)}}, {2, 3, 4},
                  {"finish"}},
        PressCase{"marquee with ctrl keeps the rows selected before", {0}, {},
                  {{S::press, blank(180), Ctrl}, {S::move, blank(120)}, {S::release, blank(120)}}, {0, 4}, {"finish"}},
        PressCase{"marquee with shift keeps the rows selected before", {0}, {},
                  {{S::press, blank(180), Shift}, {S::move, blank(120)}, {S::release, blank(120)}}, {0, 4}, {"finish"}},
        PressCase{"a blank press alone clears the selection and reports no click", {1, 2}, {},
                  {{S::press, blank(300)}, {S::release, blank(300)}}, {}, {"finish"}},
        PressCase{"a blank press with ctrl or shift keeps the selection", {1, 2}, {},
                  {{S::press, blank(300), Ctrl}, {S::release, blank(300)}, {S::press, blank(300), Shift}, {S::release, blank(300)}},
                  {1, 2}, {"finish", "finish"}},
        PressCase{"a double press in the blank area starts no marquee and reports a double click", {1}, {},
                  {{S::press, blank(300), {}, 2}, {S::release, blank(300), {}, 2}}, {1}, {"double", "finish"}},
        PressCase{"a double click reports a click then a double click, the second release nothing", {}, {},
                  {{S::press, onRow(2)}, {S::release, onRow(2)}, {S::press, onRow(2), {}, 2}, {S::release, onRow(2), {}, 2}},
                  {2}, {"finish", "click 2", "double", "finish"}},
        PressCase{"a press on a name that does not move is a click", {}, {},
                  {{S::press, onName(1)}, {S::release, onName(1)}}, {1}, {"click 1", "finish"}},
        PressCase{"a press on a name that moves starts a file drag and reports no click", {}, {},
                  {{S::press, onName(1)}, {S::move, onName(1) + QPointF(0, 10)}, {S::release, onName(1) + QPointF(0, 10)}},
                  {1}, {"drag", "finish"}},
        PressCase{"a plain press on a name in the selection keeps it for the drag", {1, 3}, {},
                  {{S::press, onName(3)}, {S::move, onName(3) + QPointF(10, 0)}, {S::release, onName(3) + QPointF(10, 0)}},
                  {1, 3}, {"drag", "finish"}},
        PressCase{"a click on a name in the selection selects that row alone at release", {1, 3}, {},
                  {{S::press, onName(3)}, {S::release, onName(3)}}, {3}, {"click 3", "finish"}}),
    [](const ::testing::TestParamInfo<PressCase>& info) { return finderDrawerTestCaseName(info.param.name); });

TEST(FinderDrawerTablePressRules, EveryPressCancelsTheHoverPreviewFirst)
{
    PressRulesGeometry geometry;
    FinderDrawerTablePressRules rules(geometry);
    std::vector<std::string> log;
    rules.handler.cancelHoverPreview = [&] { log.push_back("cancel"); };
    rules.handler.finishedTracking = [&] { log.push_back("finish"); };
    for (const QPointF& at : {onRow(1), onName(2), blank(300)}) {
        rules.press(at, {}, 1);
        rules.release(at, 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "finish", "cancel", "finish", "cancel", "finish"}));
}

TEST(FinderDrawerTablePressRules, AnAnchorPastTheReloadedRowsIsForgotten)
{
    PressRulesGeometry geometry;
    FinderDrawerTablePressRules rules(geometry);
    rules.press(onRow(4), {}, 1);
    rules.release(onRow(4), 1);
    geometry.rows = 3;
    rules.rowsReloaded();
    EXPECT_TRUE(rules.selection().empty());
    rules.press(onRow(1), Qt::ShiftModifier, 1);
    rules.release(onRow(1), 1);
    EXPECT_EQ(rules.selection(), (FinderDrawerRowSet{1})) << "no range from a row that is gone";
}

TEST(FinderDrawerTablePressRules, GroupRowsDropOutOfEveryProposal)
{
    PressRulesGeometry geometry;
    geometry.groups = {2};
    FinderDrawerTablePressRules rules(geometry);
    rules.press(onRow(0), {}, 1);
    rules.drag(onRow(4));
    rules.release(onRow(4), 1);
    EXPECT_EQ(rules.selection(), (FinderDrawerRowSet{0, 1, 3, 4}));
    rules.selectRows({2, 9, -1});
    EXPECT_TRUE(rules.selection().empty());
}

TEST(FinderDrawerTablePressRules, APressOnTheNameOfARenamedRowSelectsLikeTheRestOfTheRow)
{
    PressRulesGeometry geometry;
    geometry.renamingRow = 1;
    FinderDrawerTablePressRules rules(geometry);
    PressRulesRecorder recorder;
    recorder.attach(rules);
    rules.press(onName(1), {}, 1);
    EXPECT_FALSE(rules.canStartFileDrag());
    rules.drag(onName(3));
    EXPECT_EQ(rules.selection(), (FinderDrawerRowSet{1, 2, 3})) << "a row-selection drag, not a file drag";
    rules.release(onName(3), 1);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"finish"}));
}

TEST(FinderDrawerTablePressRules, LeavingTheWindowMidPressDropsThePressWithoutReports)
{
    PressRulesGeometry geometry;
    FinderDrawerTablePressRules rules(geometry);
    PressRulesRecorder recorder;
    recorder.attach(rules);
    rules.press(onRow(1), {}, 1);
    ASSERT_TRUE(rules.isTracking());
    rules.detach();
    EXPECT_FALSE(rules.isTracking());
    rules.drag(onRow(3));
    rules.release(onRow(3), 1);
    EXPECT_EQ(rules.selection(), (FinderDrawerRowSet{1}));
    EXPECT_TRUE(recorder.log.empty());
}

TEST(FinderDrawerTablePressRules, EscapeDuringAPressOnlyEndsIt)
{
    PressRulesGeometry geometry;
    FinderDrawerTablePressRules rules(geometry);
    PressRulesRecorder recorder;
    recorder.attach(rules);
    EXPECT_FALSE(rules.escape()) << "no press: Escape is not taken";
    rules.press(onRow(1), {}, 1);
    EXPECT_TRUE(rules.escape());
    rules.release(onRow(1), 1);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"finish"})) << "no click after the press ended";
}

TEST(FinderDrawerTablePressRules, AFileDragHoldsTheFinishReportUntilItEnds)
{
    PressRulesGeometry geometry;
    FinderDrawerTablePressRules rules(geometry);
    PressRulesRecorder recorder;
    recorder.attach(rules);
    rules.handler.beginFileDrag = [&] {
        recorder.log.push_back("drag");
        ASSERT_TRUE(rules.canStartFileDrag());
        rules.markFileDragStarted();
        rules.fileDragBegan();
        rules.finishMouseTracking();
        recorder.log.push_back("during");
        rules.fileDragEnded();
    };
    rules.press(onName(2), {}, 1);
    rules.drag(onName(2) + QPointF(0, 20));
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"drag", "during", "finish"}))
        << "the finish report waits for the drag's end";
    EXPECT_FALSE(rules.isNativeFileDragActive());
}

} // namespace
} // namespace quaymark
