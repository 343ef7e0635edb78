// The columns' scroll area: chrome stripped, scrolled to the top once per reset id, and scrolled
// on its own near its edges while a folder title is dragged, one step per scheduler tick.
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/Columns/FinderDrawerVerticalScrollConfigurator.hpp"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using ScrollConfigurator = FinderDrawerVerticalScrollConfigurator;

class FinderDrawerVerticalScroll : public ::testing::Test {
public:
    void SetUp() override
    {
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setFrameShape(QFrame::NoFrame);
        area.resize(200, 300);
        auto* document = new QWidget;
        document->setFixedSize(100, 1000);
        area.setWidget(document);
        area.show();
        QApplication::processEvents();
        configurator = std::make_unique<ScrollConfigurator>(area.viewport(), scheduler);
        configurator->pointer = [this] { return area.viewport()->mapToGlobal(pointerInView); };
        configurator->primaryButtonPressed = [this] { return buttonDown; };
    }
    int offset() const { return area.verticalScrollBar()->value(); }
    // One tick of the auto-scroll timer.
    void tick() { scheduler.advance(ScrollConfigurator::kTimerInterval); }

    QScrollArea area;
    ManualScheduler scheduler;
    std::unique_ptr<ScrollConfigurator> configurator;
    QPoint pointerInView{100, 150};
    bool buttonDown = true;
};

TEST(FinderDrawerVerticalScrollSteps, TheStepGrowsTowardsTheEdgeWithATwoPointFloor)
{
    const double height = 300;
    const struct {
        const char* name;
        double y;
        std::optional<double> delta;
    } cases[] = {
        {"28 points inside the top", 28, -9},
        {"on the top band's inner edge", 56, std::nullopt},
        {"55 points in: the floor", 55, -2},
        {"above the view", -10, -18},
        {"on the top edge", 0, -18},
        {"the middle", 150, std::nullopt},
        {"28 points above the bottom", height - 28, 9},
        {"on the bottom band's inner edge", height - 56, std::nullopt},
        {"below the view", height + 40, 18},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ScrollConfigurator::autoScrollDelta(c.y, height), c.delta) << c.name;
    const std::optional<double> overlapping = ScrollConfigurator::autoScrollDelta(30, 80);
    ASSERT_TRUE(overlapping);
    EXPECT_DOUBLE_EQ(*overlapping, -(1 - 30.0 / 56) * 18) << "in both bands of a short view: up";
    EXPECT_FALSE(ScrollConfigurator::autoScrollDelta(10, 0)) << "no height";
}

TEST_F(FinderDrawerVerticalScroll, TheChromeGoesAndTheTopIsShownOncePerResetID)
{
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    area.setFrameShape(QFrame::Box);
    QApplication::processEvents();
    area.verticalScrollBar()->setValue(400);
    configurator->update(false, QStringLiteral("columns"));
    EXPECT_EQ(offset(), 400) << "the configuration waits for the next turn";
    QApplication::processEvents();
    EXPECT_EQ(area.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(area.frameShape(), QFrame::NoFrame);
    EXPECT_FALSE(area.viewport()->autoFillBackground());
    EXPECT_EQ(offset(), 0);

    area.verticalScrollBar()->setValue(400);
    configurator->configure(false, QStringLiteral("columns"));
    EXPECT_EQ(offset(), 400) << "the same reset id scrolls no more";
    configurator->configure(false, QStringLiteral("other"));
    EXPECT_EQ(offset(), 0);
}

TEST_F(FinderDrawerVerticalScroll, ADragNearAnEdgeScrollsEachTickWithinTheDocument)
{
    configurator->configure(true, QStringLiteral("columns"));
    ASSERT_TRUE(configurator->isAutoScrolling());
    pointerInView = {100, 300 - 28};
    tick();
    EXPECT_EQ(offset(), 9);
    tick();
    EXPECT_EQ(offset(), 18);
    pointerInView = {100, 150};
    tick();
    EXPECT_EQ(offset(), 18) << "the middle does not scroll";

    pointerInView = {100, 400};
    for (int i = 0; i < 100; ++i)
        tick();
    EXPECT_EQ(offset(), 1000 - area.viewport()->height()) << "never past the end";
    pointerInView = {100, -20};
    tick();
    EXPECT_EQ(offset(), 1000 - area.viewport()->height() - 18);
    for (int i = 0; i < 100; ++i)
        tick();
    EXPECT_EQ(offset(), 0) << "never above the top";

    // A second update while the drag goes on keeps one timer: one step per tick.
    configurator->configure(true, QStringLiteral("columns"));
    pointerInView = {100, 300 - 28};
    tick();
    EXPECT_EQ(offset(), 9);
}

TEST_F(FinderDrawerVerticalScroll, ReleasingTheButtonOrEndingTheDragStopsTheTimer)
{
    configurator->configure(true, QStringLiteral("columns"));
    pointerInView = {100, 300 - 28};
    buttonDown = false;
    tick();
    EXPECT_FALSE(configurator->isAutoScrolling()) << "stopped before the drawer reports the drag's end";
    EXPECT_EQ(offset(), 0);
    buttonDown = true;
    tick();
    EXPECT_EQ(offset(), 0);

    configurator->configure(true, QStringLiteral("columns"));
    EXPECT_TRUE(configurator->isAutoScrolling());
    configurator->configure(false, QStringLiteral("columns"));
    EXPECT_FALSE(configurator->isAutoScrolling());
    EXPECT_EQ(configurator->scrollArea(), nullptr);
    tick();
    EXPECT_EQ(offset(), 0);
}

TEST_F(FinderDrawerVerticalScroll, AnAnchorOutsideAnyScrollAreaConfiguresNothing)
{
    QWidget loose;
    ScrollConfigurator outside(&loose, scheduler);
    outside.configure(true, QStringLiteral("columns"));
    EXPECT_FALSE(outside.isAutoScrolling());
    QScrollArea empty;
    empty.resize(100, 100);
    ScrollConfigurator noDocument(empty.viewport(), scheduler);
    noDocument.configure(false, QStringLiteral("columns"));
    ScrollConfigurator::scrollVertically(50, &empty);
    EXPECT_EQ(empty.verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace quaymark
