#include "App/DesktopAppearanceFollower.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using platform::AppearancePreferences;
using platform::ColorScheme;

namespace {

class DesktopAppearanceFollowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        appearance.applyTheme(QuaymarkTheme::system);
        appearance.setSystemDark(false);
        quaymark::testing::forceReduceMotion(std::nullopt);
        QuaymarkMotion::setReduceMotion(false);
    }
    void TearDown() override
    {
        follower.reset();
        appearance.applyTheme(QuaymarkTheme::system);
        appearance.setSystemDark(false);
        appearance.setIncreasedContrast(false);
        appearance.setAccent(QColor());
        quaymark::testing::forceReduceMotion(std::nullopt);
        QuaymarkMotion::setReduceMotion(false);
    }

    void follow() { follower = std::make_unique<DesktopAppearanceFollower>(desktop, appearance); }

    QuaymarkAppearance& appearance = QuaymarkAppearance::shared();
    std::shared_ptr<platform::SimulatedDesktopAppearance> desktop = std::make_shared<platform::SimulatedDesktopAppearance>();
    std::unique_ptr<DesktopAppearanceFollower> follower;
};

TEST_F(DesktopAppearanceFollowerTest, TheDesktopGoingDarkCountsOnlyWhileTheThemeIsSystem)
{
    struct Case {
        QuaymarkTheme theme;
        ColorScheme desktopBecomes;
        bool dark;
    };
    const Case cases[] = {
        {QuaymarkTheme::system, ColorScheme::Dark, true},
        {QuaymarkTheme::system, ColorScheme::Light, false},
        {QuaymarkTheme::dark, ColorScheme::Light, true},
        {QuaymarkTheme::light, ColorScheme::Dark, false},
    };
    follow();
    for (const auto& c : cases) {
        desktop->setColorScheme(c.desktopBecomes == ColorScheme::Dark ? ColorScheme::Light : ColorScheme::Dark);
        appearance.applyTheme(c.theme);
        int changes = 0;
        QObject context;
        QObject::connect(&appearance, &QuaymarkAppearance::changed, &context, [&] { ++changes; });

        desktop->setColorScheme(c.desktopBecomes);
        EXPECT_EQ(QuaymarkAppearance::currentEnvironment().dark, c.dark)
            << QuaymarkThemes::toRaw(c.theme).toStdString() << " " << int(c.desktopBecomes);
        EXPECT_EQ(changes, 1);
    }
}

TEST_F(DesktopAppearanceFollowerTest, StartsFromTheDesktopAndAnUnknownSchemeKeepsTheLastOne)
{
    desktop->setColorScheme(ColorScheme::Dark);
    follow();
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
    desktop->setColorScheme(ColorScheme::Unknown);
    EXPECT_TRUE(appearance.systemIsDark());

    // Once the follower is gone the desktop is no longer followed.
    follower.reset();
    desktop->setColorScheme(ColorScheme::Light);
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
}

TEST_F(DesktopAppearanceFollowerTest, ReducedMotionContrastAndAccentFollowLive)
{
    follow();
    EXPECT_TRUE(QuaymarkMotion::smallAnimationsAllowed());
    desktop->setReducesMotion(true);
    EXPECT_TRUE(QuaymarkMotion::reduceMotion());
    EXPECT_FALSE(QuaymarkMotion::smallAnimationsAllowed());
    desktop->setReducesMotion(std::nullopt); // the desktop stops saying: full motion
    EXPECT_FALSE(QuaymarkMotion::reduceMotion());

    // $QUAYMARK_REDUCE_MOTION overrides the desktop in either direction.
    quaymark::testing::forceReduceMotion(false);
    desktop->setReducesMotion(true);
    EXPECT_FALSE(QuaymarkMotion::reduceMotion());
    quaymark::testing::forceReduceMotion(true);
    desktop->setReducesMotion(false);
    EXPECT_TRUE(QuaymarkMotion::reduceMotion());
    quaymark::testing::forceReduceMotion(std::nullopt);

    const QColor orange(255, 149, 0);
    desktop->setPreferences({.increasesContrast = true, .accentColor = orange});
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().increasedContrast);
    EXPECT_EQ(QuaymarkAppearance::currentEnvironment().accentColor(), orange);
    desktop->setPreferences({});
    EXPECT_FALSE(QuaymarkAppearance::currentEnvironment().increasedContrast);
    EXPECT_FALSE(QuaymarkAppearance::currentEnvironment().accent.isValid());
}

TEST_F(DesktopAppearanceFollowerTest, ANullSourceFollowsNothing)
{
    appearance.setSystemDark(true);
    DesktopAppearanceFollower nothing(nullptr, appearance);
    EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
}

} // namespace
