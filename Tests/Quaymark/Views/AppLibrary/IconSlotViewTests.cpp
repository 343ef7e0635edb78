#include "Views/AppLibrary/IconSlotView.hpp"

#include "Foundation/Scheduler.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

class IconSlotViewTest : public ::testing::Test {
protected:
    std::unique_ptr<IconSlotView> makeSlot(const QRectF& frame = QRectF(0, 0, 48, 48))
    {
        auto slot = std::make_unique<IconSlotView>(QStringLiteral("bundle:a"), scheduler, [this] { return motion; },
                                                   [this](const QRectF& area) { repaints.append(area); }, epoch);
        slot->setFrame(frame);
        return slot;
    }
    void advance(double s) { scheduler.advance(seconds(s)); }

    ManualScheduler scheduler;
    bool motion = true;
    QList<QRectF> repaints;
    // The slots of one drawer share it.
    IconSlotView::ShimmerEpoch epoch = std::make_shared<std::optional<double>>();
};

TEST_F(IconSlotViewTest, WithoutMotionThereIsNoShimmerNoAnimatedScaleAndNoShake)
{
    motion = true;
    auto slot = makeSlot();
    slot->setLoading(true);
    ASSERT_TRUE(slot->isShimmering());
    motion = false;
    slot->setLoading(true);
    EXPECT_FALSE(slot->isShimmering()) << "a running shimmer goes once motion is not allowed";
    slot->setScale(IconSlotView::kHoverScale, true);
    EXPECT_DOUBLE_EQ(slot->scale(), IconSlotView::kHoverScale) << "the scale jumps";
    slot->shake();
    EXPECT_FALSE(slot->isShaking());
    EXPECT_EQ(slot->shakeOffset(), 0);
    EXPECT_EQ(scheduler.pendingCount(), 0) << "nothing keeps a timer";
}

TEST_F(IconSlotViewTest, ShimmersRunInOneWaveFromTheSharedEpoch)
{
    scheduler.manualClock().advance(seconds(5));
    auto left = makeSlot();
    left->setLoading(true, 100);
    scheduler.manualClock().advance(seconds(2)); // a later slot still uses the first slot's epoch
    auto right = makeSlot(QRectF(300, 0, 48, 48));
    right->setLoading(true, 400);
    ASSERT_TRUE(left->shimmerBeginSeconds() && right->shimmerBeginSeconds());
    EXPECT_NEAR(*right->shimmerBeginSeconds() - *left->shimmerBeginSeconds(), 0.3, 1e-9);
    EXPECT_NEAR(*left->shimmerBeginSeconds(), 5 + 100.0 / 600 * 0.6, 1e-9);

    const double begin = *left->shimmerBeginSeconds();
    left->setLoading(true, 900); // a second call keeps the one shimmer and its begin time
    EXPECT_EQ(left->shimmerBeginSeconds(), begin);
    left->setLoading(false);
    EXPECT_FALSE(left->isShimmering());
}

TEST_F(IconSlotViewTest, ShimmerStopsSweepFromLeftToRightOncePerPeriod)
{
    using Stops = std::array<double, 3>;
    const auto near = [](Stops a, Stops b) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > 1e-9)
                return false;
        }
        return true;
    };
    EXPECT_TRUE(near(IconSlotView::shimmerLocations(9, 10), Stops{-1, -0.5, 0})) << "held at the start before the begin time";
    EXPECT_TRUE(near(IconSlotView::shimmerLocations(10.6, 10), Stops{0, 0.5, 1}));
    EXPECT_TRUE(near(IconSlotView::shimmerLocations(11.2 + 0.3, 10), Stops{-0.5, 0, 0.5})) << "repeats every 1.2 s";
}

TEST_F(IconSlotViewTest, TheLockBadgeFollowsTheSizeRule)
{
    auto slot = makeSlot();
    EXPECT_FALSE(slot->lockBadgeFrame());
    slot->setLocked(true);
    ASSERT_TRUE(slot->lockBadgeFrame());
    const QRectF badge = *slot->lockBadgeFrame();
    EXPECT_EQ(badge.width(), 17) << "48 x 0.82 x 0.42 = 16.53, rounded";
    // Over the lower-right corner of the 39.36-point artwork, 0.12 x d past its edges.
    EXPECT_NEAR(badge.right(), 48 - (48 - 39.36) / 2 + 0.12 * 17, 1e-9);
    EXPECT_NEAR(badge.bottom(), badge.right(), 1e-9);

    slot->setFrame(QRectF(0, 0, 30, 30));
    EXPECT_EQ(slot->lockBadgeFrame()->width(), 15) << "never below 15, recomputed for the new size";
    slot->setLocked(false);
    EXPECT_FALSE(slot->lockBadgeFrame());
}

TEST_F(IconSlotViewTest, AReversalMidwayContinuesFromTheSizeOnScreen)
{
    auto slot = makeSlot();
    slot->setScale(IconSlotView::kHoverScale, true);
    advance(0.1);
    const double midway = slot->scale();
    ASSERT_GT(midway, 1.0);
    ASSERT_LT(midway, IconSlotView::kHoverScale);
    slot->setScale(1, true);
    advance(0.016);
    EXPECT_NEAR(slot->scale(), midway, 0.01) << "no jump at the reversal";
    advance(0.3);
    EXPECT_DOUBLE_EQ(slot->scale(), 1);
    EXPECT_DOUBLE_EQ(slot->targetScale(), 1);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(IconSlotViewTest, TheShakeSwingsFourPointsThreeTimesAndEndsAtRest)
{
    auto slot = makeSlot();
    slot->shake();
    double largest = 0;
    double smallest = 0;
    for (int i = 0; i < 40; ++i) {
        advance(0.01);
        largest = std::max(largest, slot->shakeOffset());
        smallest = std::min(smallest, slot->shakeOffset());
    }
    // Frames every 16 ms sample the 30 ms swings near their 4-point peaks.
    EXPECT_GT(largest, 3);
    EXPECT_LE(largest, 4);
    EXPECT_LT(smallest, -3);
    EXPECT_GE(smallest, -4);
    EXPECT_FALSE(slot->isShaking());
    EXPECT_EQ(slot->shakeOffset(), 0);
    EXPECT_FALSE(repaints.isEmpty());
}

TEST_F(IconSlotViewTest, PaintsTheIconScaledAboutItsCentre)
{
    auto slot = makeSlot(QRectF(10, 10, 20, 20));
    QImage icon(40, 40, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::red);
    slot->setPicture(icon, 1);
    slot->setScale(1.5, false);
    QImage canvas(50, 50, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        slot->paint(painter, 0);
    }
    EXPECT_EQ(canvas.pixelColor(20, 20), QColor(Qt::red));
    EXPECT_EQ(canvas.pixelColor(6, 20), QColor(Qt::red)) << "grown past the frame's left edge";
    EXPECT_EQ(canvas.pixelColor(3, 20).alpha(), 0);
    slot->setHidden(true);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        slot->paint(painter, 0);
    }
    EXPECT_EQ(canvas.pixelColor(20, 20).alpha(), 0) << "a hidden slot paints nothing";
}

// The picture is scaled when the slot is first painted; a new icon or a new frame after that
// shows the new one, never the picture scaled before.
TEST_F(IconSlotViewTest, PaintsTheLatestIconAtTheLatestFrame)
{
    auto slot = makeSlot(QRectF(10, 10, 20, 20));
    const auto filled = [](QColor color) {
        QImage icon(40, 40, QImage::Format_ARGB32_Premultiplied);
        icon.fill(color);
        return icon;
    };
    const auto painted = [&slot] {
        QImage canvas(60, 60, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        slot->paint(painter, 0);
        painter.end();
        return canvas;
    };
    slot->setPicture(filled(Qt::red), 1);
    EXPECT_TRUE(slot->hasPicture()) << "before any paint";
    EXPECT_EQ(painted().pixelColor(20, 20), QColor(Qt::red));

    slot->setPicture(filled(Qt::blue), 1);
    EXPECT_EQ(painted().pixelColor(20, 20), QColor(Qt::blue));

    const QImage green = filled(Qt::green);
    slot->setPicture(green, 1);
    EXPECT_EQ(painted().pixelColor(20, 20), QColor(Qt::green));
    slot->setFrame(QRectF(10, 10, 40, 40));
    slot->setPicture(green, 1);
    const QImage grown = painted();
    EXPECT_EQ(grown.pixelColor(45, 45), QColor(Qt::green)) << "scaled again for the larger frame";
    EXPECT_EQ(grown.pixelColor(55, 55).alpha(), 0);

    slot->setPicture(QImage(), 1);
    EXPECT_FALSE(slot->hasPicture());
    EXPECT_NE(painted().pixelColor(30, 30), QColor(Qt::green)) << "the placeholder, not the old icon";
}

} // namespace
