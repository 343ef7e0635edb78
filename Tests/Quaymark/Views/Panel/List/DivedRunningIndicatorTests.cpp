#include "Views/Panel/List/DivedRunningIndicator.hpp"

#include "Foundation/Scheduler.hpp"

#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

using namespace quaymark;

TEST(BusySpinnerView, RingIsTheCentredSquareInsetByHalfTheArcWidth)
{
    struct Case {
        QSizeF bounds;
        QRectF ring;
    };
    const double w = BusySpinnerView::kArcLineWidth;
    const Case cases[] = {
        {{12, 12}, {w / 2, w / 2, 12 - w, 12 - w}},
        {{30, 12}, {9 + w / 2, w / 2, 12 - w, 12 - w}}, // wider than high: a circle of the height
        {{13, 20}, {w / 2, 3.5 + w / 2, 13 - w, 13 - w}},
    };
    for (const auto& c : cases) {
        const QRectF ring = BusySpinnerView::ringRect(c.bounds);
        EXPECT_NEAR(ring.x(), c.ring.x(), 1e-9);
        EXPECT_NEAR(ring.y(), c.ring.y(), 1e-9);
        EXPECT_NEAR(ring.width(), c.ring.width(), 1e-9);
        EXPECT_NEAR(ring.height(), c.ring.height(), 1e-9);
    }
}

TEST(BusySpinnerView, TurnsOnceEvery1Point6SecondsWhileShownAndRestartsFromZero)
{
    ManualScheduler scheduler;
    QWidget window;
    auto* spinner = new BusySpinnerView(scheduler, false, &window);
    spinner->setGeometry(0, 0, 12, 12);
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    ASSERT_TRUE(spinner->isAnimating()) << "starts when shown";

    // Six frames: 0.384 s of the 1.6 s turn.
    scheduler.advance(BusySpinnerView::kFrameInterval * 6);
    EXPECT_NEAR(spinner->angle(), 2 * std::numbers::pi * 0.24, 0.01) << "linear";
    spinner->startAnimating();
    EXPECT_NEAR(spinner->angle(), 2 * std::numbers::pi * 0.24, 0.01) << "a repeated start does not jump";
    scheduler.advance(Duration(1600));
    EXPECT_TRUE(spinner->isAnimating()) << "turns without end";
    EXPECT_NEAR(spinner->angle(), 2 * std::numbers::pi * 0.24, 0.01) << "a full turn later, the same angle";
    scheduler.advance(Duration(1600) * 5);
    EXPECT_NEAR(spinner->angle(), 2 * std::numbers::pi * 0.24, 0.01) << "turns do not drift off the frames";

    window.hide();
    EXPECT_FALSE(spinner->isAnimating());
    window.show();
    EXPECT_TRUE(spinner->isAnimating());
    EXPECT_NEAR(spinner->angle(), 0, 1e-9) << "back from angle 0";
}

TEST(BusySpinnerView, ForcedDarkUsesTheDarkLabelColours)
{
    ManualScheduler scheduler;
    BusySpinnerView plain(scheduler, false);
    BusySpinnerView forced(scheduler, true);
    EXPECT_TRUE(forced.environment().dark);
    const QColor darkArc = BusySpinnerView::arcColor(forced.environment());
    QuaymarkColorEnvironment dark;
    dark.dark = true;
    EXPECT_EQ(darkArc.rgb(), QuaymarkSystemColors::secondaryLabel().resolve(dark).rgb());
    EXPECT_NEAR(darkArc.alphaF(), 0.62, 0.01);
    EXPECT_NEAR(BusySpinnerView::trackColor(dark).alphaF(), 0.12, 0.01);
    const QuaymarkColorEnvironment light;
    EXPECT_NE(BusySpinnerView::arcColor(light).rgb(), darkArc.rgb());
}

TEST(DivedRunningIndicator, TakesItsPlateOrJustTheRing)
{
    ManualScheduler scheduler;
    DivedRunningIndicator plate(scheduler, true);
    EXPECT_EQ(plate.size(), QSize(22, 22));
    EXPECT_EQ(plate.spinner()->geometry(), QRect(4, 4, 13, 13));
    EXPECT_TRUE(plate.spinner()->forcesDarkAppearance());
    DivedRunningIndicator bare(scheduler, false);
    EXPECT_EQ(bare.size(), QSize(12, 12));
    EXPECT_EQ(bare.spinner()->geometry(), QRect(0, 0, 12, 12));
    EXPECT_FALSE(bare.spinner()->forcesDarkAppearance());

    // The plate: a black circle at 42 % behind the ring, nothing in the corners.
    plate.show();
    const QImage image = plate.grab().toImage();
    EXPECT_NEAR(image.pixelColor(11, 2).alphaF(), 0.42, 0.02);
    EXPECT_EQ(image.pixelColor(0, 0).alpha(), 0);
}
