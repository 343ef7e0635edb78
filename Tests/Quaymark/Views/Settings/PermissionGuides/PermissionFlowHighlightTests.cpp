// The marking of permission rows in a flow: the one outline round contiguous rows of the flow,
// the greyed rows outside it, the flags handed to what a row holds, and the pulse of the action
// text that stops when nothing needs it, or runs still with reduced motion.
#include "Foundation/Scheduler.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowHighlight.hpp"
#include "Views/Settings/PermissionGuides/PermissionFlowTextAttention.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QGraphicsEffect>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace quaymark;
using namespace std::chrono_literals;

namespace permission_flow_highlight_test {

using Position = PermissionFlowHighlightPosition;
using State = PermissionEffectiveState;

struct Segment {
    QPointF from;
    QPointF to;
};

// The straight pieces of a path, in order.
std::vector<Segment> lines(const QPainterPath& path)
{
    std::vector<Segment> found;
    QPointF at;
    for (int i = 0; i < path.elementCount(); ++i) {
        const auto e = path.elementAt(i);
        const QPointF point(e.x, e.y);
        if (e.type == QPainterPath::LineToElement)
            found.push_back({at, point});
        if (e.type != QPainterPath::CurveToDataElement || i + 1 == path.elementCount()
            || path.elementAt(i + 1).type != QPainterPath::CurveToDataElement)
            at = point;
    }
    return found;
}

bool near(double a, double b)
{
    return std::abs(a - b) < 0.01;
}

// The horizontal straight edges at height y: their [left, right] spans.
std::vector<std::pair<double, double>> horizontalEdges(const QPainterPath& path, double y)
{
    std::vector<std::pair<double, double>> spans;
    for (const auto& s : lines(path))
        if (near(s.from.y(), y) && near(s.to.y(), y) && !near(s.from.x(), s.to.x()))
            spans.push_back({std::min(s.from.x(), s.to.x()), std::max(s.from.x(), s.to.x())});
    return spans;
}

int horizontalEdgeCount(const std::vector<QPainterPath>& paths)
{
    int count = 0;
    for (const auto& path : paths)
        for (const auto& s : lines(path))
            if (near(s.from.y(), s.to.y()) && !near(s.from.x(), s.to.x()))
                ++count;
    return count;
}

bool isClosed(const QPainterPath& path)
{
    if (path.elementCount() < 2)
        return false;
    const auto first = path.elementAt(0);
    const auto last = path.elementAt(path.elementCount() - 1);
    return near(first.x, last.x) && near(first.y, last.y);
}

TEST(PermissionFlowJoinedBorderTest, OpenOutlineWithoutTheSharedTopEdge)
{
    const struct {
        const char* name;
        Position position;
        QRectF rect;
        double bottomY;
        double bottomFrom; // where the straight bottom edge starts: left + radius
        double bottomTo;
    } cases[] = {
        {"a middle row: square corners", Position::middle, {0, 0, 100, 40}, 39.5, 0.5, 99.5},
        {"a top row joined below another: square corners", Position::top, {0, 0, 100, 40}, 39.5, 0.5, 99.5},
        {"a bottom row: radius 8", Position::bottom, {0, 0, 100, 40}, 39.5, 8.5, 91.5},
        {"a short bottom row: half its height", Position::bottom, {0, 0, 100, 10}, 9.5, 5.0, 95.0},
        {"a narrow bottom row: half its width", Position::bottom, {10, 0, 10, 40}, 39.5, 15.0, 15.0},
    };
    for (const auto& c : cases) {
        const QPainterPath path = PermissionFlowJoinedBorder{c.position}.path(c.rect);
        const QRectF r = c.rect.adjusted(0.5, 0.5, -0.5, -0.5);
        EXPECT_FALSE(isClosed(path)) << c.name;
        EXPECT_EQ(QPointF(path.elementAt(0).x, path.elementAt(0).y), r.topLeft()) << c.name;
        const auto end = path.elementAt(path.elementCount() - 1);
        EXPECT_EQ(QPointF(end.x, end.y), r.topRight()) << c.name;
        EXPECT_TRUE(horizontalEdges(path, r.top()).empty()) << c.name << ": no top edge";
        const auto bottom = horizontalEdges(path, c.bottomY);
        if (near(c.bottomFrom, c.bottomTo)) {
            EXPECT_TRUE(bottom.empty()) << c.name << ": the corners meet";
        } else {
            ASSERT_EQ(bottom.size(), 1u) << c.name;
            EXPECT_NEAR(bottom[0].first, c.bottomFrom, 0.01) << c.name;
            EXPECT_NEAR(bottom[0].second, c.bottomTo, 0.01) << c.name;
        }
        EXPECT_NEAR(path.boundingRect().bottom(), c.bottomY, 0.01) << c.name;
    }
}

struct ColumnRow {
    QRectF rect;
    PermissionFlowHighlightOptions options;
};

PermissionFlowHighlightOptions inFlow(Position position, bool joins, State state = State::missing)
{
    PermissionFlowHighlightOptions options;
    options.state = state;
    options.isGuidanceActive = true;
    options.position = position;
    options.joinsPreviousHighlight = joins;
    return options;
}

TEST(PermissionFlowJoinedBorderTest, ContiguousRowsOfTheFlowShareOneOutline)
{
    const struct {
        const char* name;
        std::vector<ColumnRow> rows;
        int closedOutlines;
        int horizontalEdges;
        std::vector<double> edgeHeights; // straight horizontal edges expected at these heights
        std::vector<double> noEdgeHeights;
    } cases[] = {
        {"one row: a full outline inset 1 at the top and flush at the bottom",
         {{{0, 0, 200, 50}, inFlow(Position::top, false)}},
         1,
         2,
         {1.5, 49.5},
         {}},
        {"two adjacent rows: the lower one joins, the shared edge is drawn once",
         {{{0, 0, 200, 50}, inFlow(Position::top, false)}, {{0, 50, 200, 50}, inFlow(Position::bottom, true)}},
         1,
         3,
         {1.5, 49.5, 98.5},
         {50.5}},
        {"three rows: a middle one joins too",
         {{{0, 0, 200, 50}, inFlow(Position::top, false)},
          {{0, 50, 200, 50}, inFlow(Position::middle, true, State::effective)},
          {{0, 100, 200, 50}, inFlow(Position::bottom, true)}},
         1,
         4,
         {1.5, 49.5, 99.5, 148.5},
         {50.5, 100.5}},
        {"separated rows: an outline each",
         {{{0, 0, 200, 50}, inFlow(Position::top, false)}, {{0, 80, 200, 50}, inFlow(Position::top, false)}},
         2,
         4,
         {1.5, 49.5, 81.5, 129.5},
         {}},
    };
    for (const auto& c : cases) {
        std::vector<QPainterPath> paths;
        for (const auto& row : c.rows)
            paths.push_back(PermissionFlowHighlightAppearance::borderPath(row.rect, row.options));
        int closed = 0;
        for (const auto& path : paths)
            closed += isClosed(path) ? 1 : 0;
        EXPECT_EQ(closed, c.closedOutlines) << c.name;
        EXPECT_EQ(horizontalEdgeCount(paths), c.horizontalEdges) << c.name;
        for (double y : c.edgeHeights) {
            int found = 0;
            for (const auto& path : paths)
                found += int(horizontalEdges(path, y).size());
            EXPECT_EQ(found, 1) << c.name << ": one edge at " << y;
        }
        for (double y : c.noEdgeHeights)
            for (const auto& path : paths) {
                EXPECT_TRUE(horizontalEdges(path, y).empty()) << c.name << ": no edge at " << y;
            }
    }
}

TEST(PermissionFlowHighlightAppearanceTest, FillBorderDimmingAndFlagsByState)
{
    using Fill = PermissionFlowHighlightAppearance::Fill;
    const struct {
        const char* name;
        std::optional<State> state;
        bool active;
        bool parentDimmed;
        bool parentAttention;
        bool dimmed;
        bool attention;
        double opacity;
        Fill fill;
        bool border;
    } cases[] = {
        {"no flow: untouched", std::nullopt, false, false, false, false, false, 1, Fill::none, false},
        {"outside a shown flow: grey and veiled", std::nullopt, true, false, false, true, false, 0.22, Fill::veil, false},
        {"in force: marked, no pulse", State::effective, true, false, false, false, false, 1, Fill::highlight, true},
        {"waiting for a restart: marked, no pulse", State::grantedNeedsRestart, true, false, false, false, false, 1,
         Fill::highlight, true},
        {"missing in a shown flow: marked and pulsing", State::missing, true, false, false, false, true, 1,
         Fill::highlight, true},
        {"missing while no flow shows: marked, no pulse", State::missing, false, false, false, false, false, 1,
         Fill::highlight, true},
        {"the enclosing flags carry through", std::nullopt, false, true, true, true, true, 1, Fill::none, false},
    };
    for (const auto& c : cases) {
        PermissionFlowHighlightOptions options;
        options.state = c.state;
        options.isGuidanceActive = c.active;
        const auto a = PermissionFlowHighlightAppearance::of(options, c.parentDimmed, c.parentAttention);
        EXPECT_EQ(a.contentIsDimmed, c.dimmed) << c.name;
        EXPECT_EQ(a.contentNeedsAttention, c.attention) << c.name;
        EXPECT_DOUBLE_EQ(a.opacity, c.opacity) << c.name;
        EXPECT_DOUBLE_EQ(a.saturation, c.opacity < 1 ? 0.0 : 1.0) << c.name;
        EXPECT_EQ(a.fill, c.fill) << c.name;
        EXPECT_EQ(a.drawsBorder, c.border) << c.name;
        EXPECT_EQ(PermissionFlowHighlightAppearance::borderPath({0, 0, 100, 40}, options).isEmpty(), !c.border) << c.name;
    }
}

TEST(PermissionFlowHighlightAppearanceTest, OutsetsWidenFillAndBorderBeyondTheRow)
{
    const struct {
        const char* name;
        Position position;
        double leading;
        double trailing;
        QRectF fill;
        QRectF border;
    } cases[] = {
        {"a plain top row", Position::top, 0, 0, {0, 0, 300, 60}, {1, 1, 298, 59}},
        {"a middle row", Position::middle, 0, 0, {0, 0, 300, 60}, {1, 0, 298, 60}},
        {"a bottom row with outsets", Position::bottom, 12, 8, {-12, 0, 320, 60}, {-11, 0, 318, 59}},
    };
    for (const auto& c : cases) {
        PermissionFlowHighlightOptions options = inFlow(c.position, false);
        options.leadingOutset = c.leading;
        options.trailingOutset = c.trailing;
        const QRectF row(0, 0, 300, 60);
        EXPECT_EQ(PermissionFlowHighlightAppearance::fillRect(row, options), c.fill) << c.name;
        EXPECT_EQ(PermissionFlowHighlightAppearance::borderRect(row, options), c.border) << c.name;
    }
}

// A card with one row holding a switch and an action text.
struct Card {
    QWidget card;
    QWidget* row = nullptr;
    SettingsDesignToggle* toggle = nullptr;
    QLabel* action = nullptr;

    explicit Card(Scheduler* scheduler)
    {
        auto* layout = new QVBoxLayout(&card);
        layout->setContentsMargins(20, 10, 20, 10);
        row = new QWidget(&card);
        row->setMinimumHeight(50);
        auto* inner = new QHBoxLayout(row);
        toggle = new SettingsDesignToggle(QStringLiteral("Switch"), row);
        action = new QLabel(QStringLiteral("Authorize"), row);
        inner->addWidget(toggle);
        inner->addWidget(action);
        layout->addWidget(row);
        PermissionFlowTextAttention::apply(action, scheduler);
        card.resize(400, 100);
    }
};

class PermissionFlowRowTest : public ::testing::Test {
protected:
    void TearDown() override { quaymark::testing::forceReduceMotion(std::nullopt); }
    void showAndSettle(QWidget& widget)
    {
        widget.show();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
    }
    ManualScheduler scheduler;
};

TEST_F(PermissionFlowRowTest, FlagsReachTheSwitchesAndTextsTheRowHolds)
{
    quaymark::testing::forceReduceMotion(false);
    Card card(&scheduler);
    showAndSettle(card.card);
    auto* attention = PermissionFlowTextAttention::of(card.action);
    ASSERT_NE(attention, nullptr);

    PermissionFlowHighlightOptions outside;
    outside.isGuidanceActive = true;
    auto* highlight = PermissionFlowHighlight::apply(card.row, outside);
    EXPECT_TRUE(card.toggle->isPermissionFlowDimmed());
    EXPECT_NE(card.row->graphicsEffect(), nullptr) << "greyed";
    ASSERT_NE(highlight->backdrop(), nullptr) << "veiled";
    EXPECT_EQ(highlight->border(), nullptr);
    EXPECT_FALSE(attention->needsAttention());

    PermissionFlowHighlightOptions missing = inFlow(Position::top, false);
    missing.leadingOutset = 6;
    missing.trailingOutset = 4;
    EXPECT_EQ(PermissionFlowHighlight::apply(card.row, missing), highlight);
    EXPECT_FALSE(card.toggle->isPermissionFlowDimmed());
    EXPECT_EQ(card.row->graphicsEffect(), nullptr);
    ASSERT_NE(highlight->border(), nullptr);
    EXPECT_EQ(highlight->border()->geometry(), card.row->geometry().adjusted(-6, 0, 4, 0));
    EXPECT_TRUE(highlight->border()->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(attention->needsAttention());
    EXPECT_TRUE(attention->isPulsing());

    // The flow ends: everything goes.
    EXPECT_EQ(PermissionFlowHighlight::apply(card.row, {}), highlight);
    EXPECT_EQ(highlight->backdrop(), nullptr);
    EXPECT_EQ(highlight->border(), nullptr);
    EXPECT_FALSE(attention->isPulsing());
    EXPECT_EQ(scheduler.pendingCount(), 0) << "nothing runs while no flow needs the text";

    // A row that goes takes the layers it drew in the card with it.
    EXPECT_EQ(PermissionFlowHighlight::apply(card.row, missing), highlight);
    ASSERT_NE(highlight->backdrop(), nullptr);
    const qsizetype layers = card.card.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size();
    delete card.row;
    EXPECT_EQ(card.card.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), layers - 3)
        << "the row, its fill and its border";
}

TEST(PermissionFlowTextAttentionTest, PulseFramesSweepAndBrighten)
{
    using Attention = PermissionFlowTextAttention;
    const struct {
        Duration at;
        std::optional<double> position; // none: somewhere on the way
        double brightness;
    } cases[] = {
        {0ms, -0.55, 0}, {275ms, std::nullopt, 0.5}, {550ms, 0.5, 1}, {1100ms, -0.55, 0}, {1650ms, 0.5, 1},
    };
    for (const auto& c : cases) {
        const auto frame = Attention::frameAt(c.at);
        EXPECT_NEAR(frame.brightness, c.brightness, 1e-3) << c.at.count();
        if (c.position) {
            EXPECT_NEAR(frame.pulsePosition, *c.position, 1e-3) << c.at.count();
        } else {
            EXPECT_GT(frame.pulsePosition, -0.55) << c.at.count();
            EXPECT_LT(frame.pulsePosition, 0.5) << c.at.count();
        }
    }
    EXPECT_DOUBLE_EQ(Attention::Frame{}.contentOpacity(), 0.82);
    EXPECT_DOUBLE_EQ(Attention::frameAt(550ms).contentOpacity(), 1.0);
    const struct {
        double width;
        double band;
    } bands[] = {{10, 18}, {42.8, 18}, {100, 42}};
    for (const auto& b : bands) {
        EXPECT_NEAR(Attention::bandWidth(b.width), b.band, 1e-9) << b.width;
    }
}

TEST_F(PermissionFlowRowTest, PulseRunsOnlyWhileNeededAndSeenAndStandsStillWithReducedMotion)
{
    const struct {
        const char* name;
        bool reduceMotion;
        bool pulses;
        bool still;
    } cases[] = {
        {"full motion: the band sweeps", false, true, false},
        {"reduced motion: a still band, no timer", true, false, true},
    };
    for (const auto& c : cases) {
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        Card card(&scheduler);
        showAndSettle(card.card);
        auto* attention = PermissionFlowTextAttention::of(card.action);
        ASSERT_TRUE(attention->isWindowVisible()) << c.name;
        EXPECT_FALSE(attention->showsBand()) << c.name << ": outside a highlight";
        EXPECT_DOUBLE_EQ(attention->frame().contentOpacity(), 0.82) << c.name;

        PermissionFlowHighlight::apply(card.row, inFlow(Position::top, false));
        EXPECT_EQ(attention->isPulsing(), c.pulses) << c.name;
        EXPECT_EQ(attention->showsStaticMark(), c.still) << c.name;
        EXPECT_TRUE(attention->showsBand()) << c.name;
        scheduler.advance(550ms);
        if (c.pulses) {
            EXPECT_NEAR(attention->frame().brightness, 1.0, 0.05) << c.name;
            EXPECT_GT(attention->frame().pulsePosition, 0.3) << c.name;
        } else {
            EXPECT_EQ(attention->frame(), PermissionFlowTextAttention::Frame{}) << c.name;
            EXPECT_EQ(scheduler.pendingCount(), 0) << c.name;
        }

        // Hidden: it stops and rests; shown again it starts over.
        card.card.hide();
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        EXPECT_FALSE(attention->isPulsing()) << c.name;
        EXPECT_EQ(scheduler.pendingCount(), 0) << c.name << ": idle costs nothing";
        EXPECT_EQ(attention->frame().pulsePosition, PermissionFlowTextAttention::restingPosition) << c.name;
        showAndSettle(card.card);
        EXPECT_EQ(attention->isPulsing(), c.pulses) << c.name;
        EXPECT_EQ(attention->frame().pulsePosition, PermissionFlowTextAttention::restingPosition) << c.name;
    }
}

TEST_F(PermissionFlowRowTest, TurningReducedMotionOnStopsARunningSweep)
{
    quaymark::testing::forceReduceMotion(false);
    Card card(&scheduler);
    showAndSettle(card.card);
    PermissionFlowHighlight::apply(card.row, inFlow(Position::top, false));
    auto* attention = PermissionFlowTextAttention::of(card.action);
    ASSERT_TRUE(attention->isPulsing());
    quaymark::testing::forceReduceMotion(true);
    scheduler.advance(40ms);
    EXPECT_FALSE(attention->isPulsing());
    EXPECT_TRUE(attention->showsStaticMark());
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace permission_flow_highlight_test
