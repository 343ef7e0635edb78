#include "App/ConfigurationFollowers.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkMotion.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

using namespace quaymark;

namespace {

TEST(ConfigurationFollowersTest, ThemeAndPanelAnimationComeFromTheStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        QuaymarkConfigurationStore store(dir.filePath("configuration.json"));
        ASSERT_TRUE(store.updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.theme = QuaymarkTheme::dark; }));

        auto& appearance = QuaymarkAppearance::shared();
        const auto following = ConfigurationFollowers::followTheme(appearance, store);
        EXPECT_EQ(appearance.theme(), QuaymarkTheme::dark);
        EXPECT_TRUE(QuaymarkAppearance::currentEnvironment().dark);
        ASSERT_TRUE(store.updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.theme = QuaymarkTheme::light; }));
        EXPECT_EQ(appearance.theme(), QuaymarkTheme::light);

        ConfigurationFollowers::followPanelAnimation(store);
        EXPECT_TRUE(QuaymarkMotion::smallAnimationsAllowed());
        ASSERT_TRUE(store.updateConfiguration([](QuaymarkConfiguration& c) { c.appearance.panelAnimationEnabled = false; }));
        EXPECT_FALSE(QuaymarkMotion::panelAnimationEnabled());
        EXPECT_FALSE(QuaymarkMotion::smallAnimationsAllowed());

        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        QObject::disconnect(following);
        appearance.applyTheme(QuaymarkTheme::system);
    }
    EXPECT_TRUE(QuaymarkMotion::panelAnimationEnabled());
}

} // namespace
