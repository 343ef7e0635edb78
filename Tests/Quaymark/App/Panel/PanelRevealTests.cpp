#include "PanelFixture.hpp"

#include "Support/Panel/PanelPresentationTimeline.hpp"
#include "Support/Panel/PanelRevealMotion.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/Widgets/SnapshotOverlay.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>

namespace quaymark::panel_test {
namespace {

using Reason = PanelDisplayReason;

class PanelRevealTest : public PanelFixture {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(false);
        controller->setPanelAnimationStyleProvider([this] { return style; });
        controller->configure(&state);
        content = new QWidget;
        content->resize(200, 200);
        controller->setContentView(content);
    }
    void TearDown() override { quaymark::testing::forceReduceMotion(std::nullopt); }

    const PanelRevealMotion::Profile& profile() const
    {
        return *PanelRevealMotion::profile(PanelRevealMotion::profiles(), style);
    }
    Duration at(double seconds) const { return quaymark::seconds(seconds); }
    PanelRevealPlayer& player() { return controller->revealPlayer(); }
    QSizeF panelSize() const { return controller->restingFrame().size(); }

    // The frame on screen is the profile's sample at the time reached, with the style's transform.
    void expectFrameAt(double time)
    {
        const auto frame = player().currentFrame();
        ASSERT_TRUE(frame.has_value());
        EXPECT_NEAR(frame->time, time, 1e-9);
        // The profile's keyframes over the part travelled, at the share of the way gone.
        const double from = player().fromTime(), to = player().toTime();
        const double share = from == to ? 1 : (time - from) / (to - from);
        const PanelRevealMotion::Sample expected = PanelPresentationTimeline::sampleKeyframes(
            PanelPresentationTimeline::keyframes(profile(), from, to), share);
        EXPECT_NEAR(frame->sample.progress, expected.progress, 1e-9);
        EXPECT_NEAR(frame->sample.opacity, expected.opacity, 1e-9);
        EXPECT_EQ(frame->transform, PanelRevealMotion::transform(style, panelSize(), frame->sample.progress));
        SnapshotOverlay* overlay = player().overlay();
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(overlay->parentWidget(), panelWindow());
        EXPECT_EQ(overlay->transform(), frame->transform.toQTransform());
        EXPECT_NEAR(overlay->opacity(), std::clamp(expected.opacity, 0.0, 1.0), 1e-9);
        ASSERT_EQ(overlay->layers().size(), 2);
        EXPECT_NEAR(overlay->layers()[1].opacity, std::clamp(expected.contentOpacity, 0.0, 1.0), 1e-9);
        EXPECT_TRUE(panelWindow()->isRevealPresentationActive());
        EXPECT_FALSE(content->isVisible()) << "the overlay draws the content meanwhile";
    }
    void expectAtRest()
    {
        EXPECT_FALSE(player().isAnimating());
        EXPECT_EQ(player().overlay(), nullptr);
        EXPECT_FALSE(panelWindow()->findChild<SnapshotOverlay*>());
        EXPECT_FALSE(panelWindow()->isRevealPresentationActive());
        EXPECT_EQ(windowFrame(), controller->restingFrame());
    }

    PanelAnimationStyle style = PanelAnimationStyle::hinge;
    QWidget* content = nullptr;
};

TEST_F(PanelRevealTest, AnEdgeHoverRevealPlaysTheStylesProfileFrameByFrame)
{
    for (PanelAnimationStyle each : PanelRevealMotion::animatedCases) {
        style = each;
        SCOPED_TRACE(toRaw(each).toStdString());
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        ASSERT_TRUE(controller->isShown());
        const double duration = PanelPresentationTimeline::sideDuration(each, true, 0);
        expectFrameAt(0);

        scheduler.advance(Duration(96));
        expectFrameAt(0.096 / duration);
        if (each == PanelAnimationStyle::hinge) {
            EXPECT_FALSE(player().overlay()->clip().has_value()) << "the outward hinge is not clipped";
        }
        if (each == PanelAnimationStyle::reveal) {
            const double shown = std::clamp(player().currentFrame()->sample.progress, 0.0, 1.0);
            EXPECT_NEAR(player().overlay()->clip()->width(), panelSize().width() * shown, 1e-6);
        }

        scheduler.advance(at(duration));
        expectAtRest();
        EXPECT_TRUE(content->isVisible());

        controller->hide(Reason::edgeHover(), false, false);
        ASSERT_FALSE(panelWindow()->isVisible());
    }
}

TEST_F(PanelRevealTest, AConcealKeepsTheWindowUntilItsLastFrame)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    scheduler.advance(std::chrono::seconds(1));
    controller->hide(Reason::edgeHover(), true, false);
    EXPECT_EQ(didHide, 1) << "announced when the last reason goes";
    EXPECT_TRUE(panelWindow()->isVisible());
    expectFrameAt(1);

    scheduler.advance(Duration(64));
    expectFrameAt(1 - 0.064 / PanelPresentationTimeline::kHideRate);
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_FALSE(panelWindow()->isVisible());
    expectAtRest();
}

TEST_F(PanelRevealTest, AShowDuringTheConcealTurnsBackWithoutAJumpAndStaysOnScreen)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    scheduler.advance(std::chrono::seconds(1));
    controller->hide(Reason::edgeHover(), true, false);
    scheduler.advance(Duration(112));
    const double reached = player().currentFrame()->time;

    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    expectFrameAt(reached);
    scheduler.advance(Duration(48));
    // The way back takes the show's rate over what is left.
    expectFrameAt(reached + 0.048 / PanelPresentationTimeline::showRate(style));

    // The superseded conceal's completion never orders the window out.
    scheduler.advance(std::chrono::seconds(2));
    EXPECT_TRUE(panelWindow()->isVisible());
    EXPECT_TRUE(controller->isShown());
    expectAtRest();
}

TEST_F(PanelRevealTest, AClickDuringTheRevealEndsItAtOnce)
{
    controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
    scheduler.advance(Duration(64));
    ASSERT_TRUE(player().isAnimating());
    QTest::mouseClick(panelWindow()->windowHandle(), Qt::LeftButton, {}, QPoint(40, 40));
    expectAtRest();
    EXPECT_TRUE(content->isVisible());
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_TRUE(panelWindow()->isVisible());
}

TEST_F(PanelRevealTest, WithoutMotionOrWithTheStyleOffThePanelComesAndGoesAtOnce)
{
    struct Case {
        const char* name;
        PanelAnimationStyle style;
        bool reduceMotion;
    };
    const Case cases[] = {{"reduce motion", PanelAnimationStyle::hinge, true},
                          {"style off", PanelAnimationStyle::off, false}};
    for (const Case& c : cases) {
        style = c.style;
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        controller->show(Reason::edgeHover(), screen(kPrimaryID), false, true, true);
        EXPECT_TRUE(panelWindow()->isVisible()) << c.name;
        expectAtRest();
        controller->hide(Reason::edgeHover(), true, false);
        EXPECT_FALSE(panelWindow()->isVisible()) << c.name;
        expectAtRest();
    }
}

} // namespace
} // namespace quaymark::panel_test
