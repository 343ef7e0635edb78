#include "Views/Panel/List/PanelRowRemovalTransition.hpp"

#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Views/Panel/PanelPageTransition.hpp"
#include "Views/Panel/List/TabRowFrameRegistry.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <string>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

// Rows 40 points high, each filled with a colour of its own, in a 200-point-high scroll view
// inside a shown window. Every row is registered under "r<index>".
class RowRemovalTransitionTest : public ::testing::Test {
protected:
    void SetUp() override { build(8); }

    void build(int rowCount)
    {
        window.resize(240, 200);
        scroll = new QScrollArea(&window);
        scroll->setGeometry(window.rect());
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        document = new QWidget;
        column = new QVBoxLayout(document);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (int i = 0; i < rowCount; ++i) {
            auto* row = new QWidget(document);
            row->setFixedHeight(40);
            row->setAutoFillBackground(true);
            QPalette palette = row->palette();
            palette.setColor(QPalette::Window, colour(i));
            row->setPalette(palette);
            column->addWidget(row);
            rows.append(row);
            registry.registerRow(id(i), row);
        }
        column->addStretch(1);
        scroll->setWidget(document);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        pages.setScrollView(scroll);
        QCoreApplication::processEvents();
    }

    static QColor colour(int i) { return QColor::fromHsv((i * 40) % 360, 200, 220); }
    static QString id(int i) { return QStringLiteral("r%1").arg(i); }

    // Removes row `i` from the list the way a model change does: the widget goes.
    std::function<void()> deleting(int i)
    {
        return [this, i] {
            ++removals;
            delete rows[i];
        };
    }

    void advance(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // Runs the 16 ms ticks until the band animation starts; answers when it did (or the time spent).
    Duration untilAnimating()
    {
        const Duration start = scheduler.clock().monotonic();
        while (transition.overlay() && transition.overlay()->layers().size() < 3
               && scheduler.clock().monotonic() - start < 1s)
            advance(16ms);
        return scheduler.clock().monotonic();
    }
    QRgb overlayPixel(int y) const
    {
        return transition.overlay()->grab().toImage().pixel(120, y);
    }
    bool clipHidden() const
    {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(scroll->viewport()->graphicsEffect());
        return effect && effect->opacity() == 0;
    }
    double rowTop(int i) const { return rows[i]->mapTo(document, QPointF(0, 0)).y(); }

    ManualScheduler scheduler;
    bool motion = true;
    TabRowFrameRegistry registry;
    PanelPageTransition pages{scheduler};
    PanelRowRemovalTransition transition{{&scheduler, &registry, &pages, [this] { return motion; }}};
    QWidget window;
    QScrollArea* scroll = nullptr;
    QWidget* document = nullptr;
    QVBoxLayout* column = nullptr;
    QList<QPointer<QWidget>> rows;
    int removals = 0;
};

} // namespace

TEST_F(RowRemovalTransitionTest, TheRowsBelowSlideUpOverTheRemovedRowAndTheListShowsAgainWithTheRowGone)
{
    transition.run(id(2), deleting(2));
    EXPECT_EQ(removals, 1) << "the model change runs at once";
    ASSERT_TRUE(transition.isRunning());
    ASSERT_NE(transition.overlay(), nullptr);
    EXPECT_EQ(transition.overlay()->parentWidget(), scroll);
    EXPECT_TRUE(clipHidden()) << "the list changes under the picture of its old state";
    EXPECT_EQ(transition.overlay()->layers().size(), 1);
    EXPECT_EQ(overlayPixel(100), colour(2).rgb()) << "the old picture still shows the row";

    const Duration started = untilAnimating();
    ASSERT_NE(transition.overlay(), nullptr);
    // The row was found gone on the first tick; the bands start on the second tick after it.
    EXPECT_EQ(started, Duration(48));
    const auto layers = transition.overlay()->layers();
    ASSERT_EQ(layers.size(), 3);
    // Split 3.5 points above the row's top, at whole pixels: 76.5 rounds to 77; the rows moved 40.
    EXPECT_DOUBLE_EQ(layers[2].offset.y(), 77 + 40) << "the new content starts where the following rows were";
    EXPECT_EQ(overlayPixel(100), colour(2).rgb());

    // Half way (ease-in-out): the new content rose 20 points, the removed row is cut from below.
    advance(112ms);
    const auto middle = transition.overlay()->layers();
    EXPECT_NEAR(middle[2].offset.y(), 97, 1.5);
    ASSERT_TRUE(middle[1].clip.has_value());
    EXPECT_NEAR(middle[1].clip->height(), 40 - (117 - middle[2].offset.y()), 1e-6);
    EXPECT_NEAR(middle[1].opacity, 1 - 0.112 / PanelRowRemovalTransition::fadeSeconds, 0.01);
    EXPECT_EQ(overlayPixel(110), colour(3).rgb()) << "the next row rose over the removed one";
    EXPECT_EQ(overlayPixel(20), colour(0).rgb()) << "above the split nothing moves";

    advance(96ms);
    ASSERT_NE(transition.overlay(), nullptr) << "0.22 s have not passed yet";
    EXPECT_NEAR(transition.overlay()->layers()[2].offset.y(), 77, 1);
    EXPECT_EQ(overlayPixel(100), colour(3).rgb());

    advance(32ms);
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(transition.overlay(), nullptr);
    EXPECT_EQ(scroll->viewport()->graphicsEffect(), nullptr) << "the list shows again";
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(rows[2].isNull());
    EXPECT_EQ(rowTop(1), 40) << "the row above stays";
    EXPECT_EQ(rowTop(3), 80) << "the row below took the removed row's place";
}

TEST_F(RowRemovalTransitionTest, TheLastRowCrossFadesTheAreaBelowItsSplitLine)
{
    for (int i = 7; i >= 4; --i)
        delete rows[i];
    QCoreApplication::processEvents();
    transition.run(id(3), deleting(3));
    untilAnimating();
    ASSERT_NE(transition.overlay(), nullptr);
    const auto layers = transition.overlay()->layers();
    ASSERT_EQ(layers.size(), 3);
    // Top, new, then the old rest on top of it, fading; nothing moves.
    EXPECT_EQ(layers[1].offset, QPointF(0, 117));
    EXPECT_EQ(layers[2].offset, QPointF(0, 117));
    EXPECT_FALSE(layers[2].clip.has_value());
    EXPECT_EQ(overlayPixel(140), colour(3).rgb());

    advance(80ms);
    const double opacity = transition.overlay()->layers()[2].opacity;
    EXPECT_NEAR(opacity, 1 - 0.08 / PanelRowRemovalTransition::fadeSeconds, 0.01);
    EXPECT_EQ(transition.overlay()->layers()[1].offset, QPointF(0, 117));

    advance(96ms);
    EXPECT_FALSE(transition.isRunning()) << "the cross-fade takes 0.154 s";
    EXPECT_EQ(transition.overlay(), nullptr);
    EXPECT_EQ(rowTop(2), 80);
}

namespace {

struct RowRemovalInstantCase {
    std::string name;
    std::function<void()> prepare;
    QString rowID;
};

} // namespace

// Each gate in turn: the row disappears without the overlay and the removal still runs once.
TEST_F(RowRemovalTransitionTest, WithoutMotionOrAUsableRowTheRowGoesAtOnce)
{
    const QList<RowRemovalInstantCase> cases = {
        {"reduced motion or animations off", [this] { motion = false; }, id(2)},
        {"a page slide started less than 1.5 s ago",
         [this] { pages.run(true, [] {}, [] {}); }, id(2)},
        {"a row nobody registered", [] {}, QStringLiteral("nothing")},
        {"a row below the visible band", [] {}, id(6)},
        {"no scroll view", [this] { pages.setScrollView(nullptr); }, id(2)},
    };
    for (const RowRemovalInstantCase& c : cases) {
        SCOPED_TRACE(c.name);
        motion = true;
        pages.setScrollView(scroll);
        advance(2s);
        c.prepare();
        const int before = removals;
        const bool hiddenBefore = clipHidden(); // a page slide hides it itself
        transition.run(c.rowID, [this] { ++removals; });
        EXPECT_EQ(removals, before + 1);
        EXPECT_FALSE(transition.isRunning());
        EXPECT_EQ(transition.overlay(), nullptr);
        EXPECT_EQ(clipHidden(), hiddenBefore);
        advance(1s);
    }
}

TEST_F(RowRemovalTransitionTest, ARowThatStaysRegisteredEndsTheCoverAfterEightTenthsOfASecond)
{
    transition.run(id(2), [this] { ++removals; });
    ASSERT_TRUE(transition.isRunning());
    advance(784ms);
    EXPECT_TRUE(transition.isRunning()) << "still waiting for the list to settle";
    EXPECT_EQ(transition.overlay()->layers().size(), 1);
    advance(32ms);
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(transition.overlay(), nullptr);
    EXPECT_FALSE(clipHidden());
    EXPECT_EQ(removals, 1);
}

TEST_F(RowRemovalTransitionTest, ASecondRemovalOrAScrollEndsTheFirstWithoutAnimation)
{
    transition.run(id(1), deleting(1));
    QPointer<SnapshotOverlay> first = transition.overlay();
    ASSERT_FALSE(first.isNull());
    transition.run(id(2), deleting(2));
    EXPECT_TRUE(first.isNull()) << "the first cover went at once";
    ASSERT_TRUE(transition.isRunning());
    EXPECT_EQ(removals, 2);

    // Scrolled while the list settles: the new state shows at once.
    scroll->verticalScrollBar()->setValue(30);
    advance(48ms);
    EXPECT_FALSE(transition.isRunning());
    EXPECT_EQ(transition.overlay(), nullptr);
    EXPECT_FALSE(clipHidden());
    advance(1s);
    EXPECT_FALSE(transition.isRunning());
}

TEST(RowRemovalSplitLine, AlignsTheSplitAndTheShiftToWholePixels)
{
    struct Case {
        double scale, rowTop;
        std::optional<double> nextTop, shift;
        double split, moved;
    };
    const Case cases[] = {
        {1, 80, 120, 40, 77, 40},     // 76.5 rounds away from zero
        {2, 80, 120, 40, 76.5, 40},   // half points exist at 2 pixels per point
        {2, 80.3, 120, 39.7, 77, 39.5}, // 76.8 points are 153.6 pixels: 154; 79.4 pixels of shift: 79
        {1, 2, 40, 38, 0, 38},        // never above the top
        {1, 80, 120, 0.5, 77, 0},     // half a point or less is no move: cross-fade
        {1, 80, std::nullopt, 40, 77, 0}, // no row below
        {1, 80, 110, 40, 67, 40},     // the next row's old top less the shift is higher than the row
    };
    for (const Case& c : cases) {
        const auto line = PanelRowRemovalTransition::splitLine(c.scale, c.rowTop, c.nextTop, c.shift);
        EXPECT_DOUBLE_EQ(line.shift, c.moved) << c.rowTop;
        EXPECT_DOUBLE_EQ(line.split, c.split) << c.rowTop;
    }
}

TEST(RowFrameRegistry, FindsTheNearestRowAtOrBelowAndForgetsDeletedRows)
{
    QWidget list;
    auto* column = new QVBoxLayout(&list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    TabRowFrameRegistry registry;
    QList<QWidget*> made;
    for (int i = 0; i < 3; ++i) {
        auto* row = new QWidget(&list);
        row->setFixedHeight(30);
        column->addWidget(row);
        made.append(row);
    }
    // Registered out of order; the search goes by position.
    registry.registerRow("c", made[2]);
    registry.registerRow("a", made[0]);
    registry.registerRow("b", made[1]);
    list.resize(100, 90);
    list.show();
    QCoreApplication::processEvents();

    EXPECT_EQ(registry.nextRow(30, &list)->rowID, "b");
    EXPECT_EQ(registry.nextRow(29.6, &list)->rowID, "b") << "within half a point";
    EXPECT_EQ(registry.nextRow(30.6, &list)->rowID, "c");
    EXPECT_DOUBLE_EQ(registry.nextRow(30.6, &list)->top, 60);
    EXPECT_FALSE(registry.nextRow(61, &list).has_value());
    QWidget elsewhere;
    EXPECT_FALSE(registry.nextRow(0, &elsewhere).has_value()) << "only rows inside the view count";

    delete made[1];
    EXPECT_EQ(registry.rowView("b"), nullptr);
    EXPECT_EQ(registry.nextRow(30, &list)->rowID, "c");
    // Another view took the id over: the old one's unregistering leaves it.
    auto* successor = new QWidget(&list);
    registry.registerRow("a", successor);
    registry.unregisterRow("a", made[0]);
    EXPECT_EQ(registry.rowView("a"), successor);
    registry.unregisterRow("a", successor);
    EXPECT_EQ(registry.rowView("a"), nullptr);
}
