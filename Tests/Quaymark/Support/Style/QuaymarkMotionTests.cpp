#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(QuaymarkMotionTest, TheEnvironmentOverrideTakesOneAndZeroOnly)
{
    struct Case {
        QByteArray value;
        std::optional<bool> expected;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {" 1\n", true}, {"", std::nullopt}, {"yes", std::nullopt}, {"2", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(QuaymarkMotion::reduceMotionOverride(c.value), c.expected) << c.value.constData();
}

TEST(QuaymarkMotionTest, AnOverrideWinsOverTheDesktopBothWays)
{
    struct Case {
        std::optional<bool> forced;
        bool desktop;
        bool reduced;
    };
    const Case cases[] = {
        {std::nullopt, true, true}, {std::nullopt, false, false}, {true, false, true}, {false, true, false},
    };
    for (const auto& c : cases) {
        quaymark::testing::forceReduceMotion(c.forced);
        QuaymarkMotion::setReduceMotion(c.desktop);
        EXPECT_EQ(QuaymarkMotion::reduceMotion(), c.reduced);
        EXPECT_EQ(QuaymarkMotion::smallAnimationsAllowed(), !c.reduced);
    }
    quaymark::testing::forceReduceMotion(std::nullopt);
    QuaymarkMotion::setReduceMotion(false);
}

} // namespace
