#include "Support/CenteredPanelMotion.hpp"

#include "Json/RawEnum.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/PanelRevealPlayer.hpp"
#include "Support/QuaymarkMotion.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quaymark;

namespace {

TEST(CenteredPanelMotionTest, StylesKeepTheirOrderRawValuesAndTitles)
{
    struct Case {
        CenteredPanelAnimationStyle style;
        const char* raw;
        const char* title;
    };
    const Case cases[] = {{CenteredPanelAnimationStyle::off, "off", "Off"},
                          {CenteredPanelAnimationStyle::butterfly, "butterfly", "Butterfly"},
                          {CenteredPanelAnimationStyle::curtain, "curtain", "Curtain"}};
    ASSERT_EQ(CenteredPanelMotion::allCases.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(CenteredPanelMotion::allCases[i], cases[i].style);
        EXPECT_EQ(toRaw(cases[i].style), QString::fromLatin1(cases[i].raw));
        EXPECT_EQ(fromRaw<CenteredPanelAnimationStyle>(QString::fromLatin1(cases[i].raw)), cases[i].style);
        EXPECT_EQ(CenteredPanelMotion::title(cases[i].style), QString::fromLatin1(cases[i].title));
    }
    EXPECT_FALSE(fromRaw<CenteredPanelAnimationStyle>(QStringLiteral("Curtain")).has_value());
}

TEST(CenteredPanelMotionTest, PlaysOnlyWhenSwitchedOnWithAStyleAndWithoutReducedMotion)
{
    QTemporaryDir folder;
    QuaymarkConfigurationStore store(folder.filePath(QStringLiteral("configuration.json")));
    struct Case {
        bool enabled;
        CenteredPanelAnimationStyle style;
        bool reduceMotion;
        bool expected;
    };
    const Case cases[] = {
        {true, CenteredPanelAnimationStyle::curtain, false, true},
        {true, CenteredPanelAnimationStyle::butterfly, false, true},
        {true, CenteredPanelAnimationStyle::off, false, false},
        {false, CenteredPanelAnimationStyle::curtain, false, false},
        {true, CenteredPanelAnimationStyle::curtain, true, false},
        {true, CenteredPanelAnimationStyle::butterfly, true, false},
    };
    for (const Case& c : cases) {
        store.updateConfiguration([&](QuaymarkConfiguration& configuration) {
            configuration.appearance.centeredPanelAnimationEnabled = c.enabled;
            configuration.appearance.centeredPanelAnimationStyle = c.style;
        });
        QuaymarkMotion::setReduceMotionOverride(c.reduceMotion);
        EXPECT_EQ(CenteredPanelMotion::isEnabled(store), c.expected)
            << c.enabled << " " << qPrintable(toRaw(c.style)) << " " << c.reduceMotion;
    }
    QuaymarkMotion::setReduceMotionOverride(std::nullopt);
}

TEST(CenteredPanelMotionTest, TheCentredPosesStartHiddenAndRestAtOne)
{
    const QSizeF size(420, 600);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double time;
        double expectedTime;
    };
    const Case cases[] = {{nan, 0}, {-1, 0}, {0, 0}, {0.5, 0.5}, {1, 1}, {3, 1}};
    for (const Case& c : cases) {
        const auto curtain = PanelRevealPlayer::centeredFrame(CenteredPanelAnimationStyle::curtain, size, c.time);
        EXPECT_DOUBLE_EQ(curtain.time, c.expectedTime) << c.time;
        EXPECT_DOUBLE_EQ(curtain.sample.progress, c.expectedTime) << "the uncovered share";
        EXPECT_TRUE(curtain.transform.isIdentity());

        const auto butterfly = PanelRevealPlayer::centeredFrame(CenteredPanelAnimationStyle::butterfly, size, c.time);
        EXPECT_DOUBLE_EQ(butterfly.sample.opacity, c.expectedTime);
        // Scaled about the centre: the middle stays, the corners move in.
        const QPointF middle = butterfly.transform.project(QPointF(210, 300));
        EXPECT_NEAR(middle.x(), 210, 1e-9);
        EXPECT_NEAR(middle.y(), 300, 1e-9);
        const QPointF corner = butterfly.transform.project(QPointF(0, 0));
        const double sx = PanelRevealPlayer::kButterflyHiddenScaleX
                          + (1 - PanelRevealPlayer::kButterflyHiddenScaleX) * c.expectedTime;
        EXPECT_NEAR(corner.x(), 210 - 210 * sx, 1e-9);
        EXPECT_EQ(butterfly.transform.isIdentity(1e-12), c.expectedTime == 1);
    }
}

} // namespace
