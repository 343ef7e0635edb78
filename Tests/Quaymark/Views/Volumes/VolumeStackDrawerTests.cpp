#include "Quaymark/Views/Volumes/VolumeViewsFixture.hpp"

#include "Views/NowPlaying/PlayerCardMetrics.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/Volumes/VolumeStackDrawer.hpp"

#include <gtest/gtest.h>

// The volume stack's order, the drawer's content height, its pseudo application and Eject All.

namespace quaymark {
namespace {

using volumeviews::volume;

struct OrderCase {
    const char* name;
    QList<MountedVolumeInfo> volumes;
    QStringList recent;
    QSet<QString> mounting;
    QStringList expected;
};

class VolumeStackOrderTable : public ::testing::TestWithParam<OrderCase> {};

TEST_P(VolumeStackOrderTable, MountedAndMountingFirstThenByRecencyKeepingListOrder)
{
    const OrderCase& c = GetParam();
    QStringList ids;
    for (const MountedVolumeInfo& v : VolumeStackDrawer::ordered(c.volumes, c.recent, c.mounting))
        ids.append(v.id);
    EXPECT_EQ(ids, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeStackOrderTable,
    ::testing::Values(
        OrderCase{"NothingListed", {}, {}, {}, {}},
        OrderCase{"NoRecentKeepsEachGroupInListOrder",
                  {volume("a", false), volume("b", true), volume("c", false), volume("d", true)}, {}, {},
                  {"b", "d", "a", "c"}},
        OrderCase{"AMountingVolumeSortsWithTheMounted",
                  {volume("a", false), volume("b", true), volume("c", false)}, {}, {"c"}, {"b", "c", "a"}},
        OrderCase{"RecentFirstWithinTheMountedGroup",
                  {volume("a", true), volume("b", true), volume("c", true)}, {"c", "a"}, {}, {"c", "a", "b"}},
        OrderCase{"AnIDTwiceInRecentSortsByItsFirstPosition",
                  {volume("a", true), volume("b", true), volume("c", true)}, {"b", "a", "b", "c"}, {},
                  {"b", "a", "c"}},
        OrderCase{"ARecentUnmountedVolumeStillComesAfterTheMounted",
                  {volume("a", false), volume("b", true), volume("c", true)}, {"a", "c"}, {}, {"c", "b", "a"}},
        OrderCase{"OnlyUnmountedVolumesByRecency",
                  {volume("a", false), volume("b", false), volume("c", false)}, {"c"}, {}, {"c", "a", "b"}},
        OrderCase{"UnknownRecentIDsChangeNothing",
                  {volume("a", true), volume("b", true)}, {"zz", "yy"}, {}, {"a", "b"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

TEST(VolumeStackOrder, HoldsEveryVolumeOnceEvenWithRepeatedMarks)
{
    const QList<MountedVolumeInfo> volumes{volume("a", false), volume("b", true), volume("c", false), volume("d", true)};
    const auto result = VolumeStackDrawer::ordered(volumes, {"d", "d", "a", "c", "a"}, {"a", "a"});
    QStringList ids;
    for (const MountedVolumeInfo& v : result)
        ids.append(v.id);
    EXPECT_EQ(ids, (QStringList{"d", "a", "b", "c"}));
}

struct HeightCase {
    const char* name;
    qsizetype count;
    double cardHeight;
    double expected;
};

class VolumeContentHeightTable : public ::testing::TestWithParam<HeightCase> {};

TEST_P(VolumeContentHeightTable, CardsGapsHeaderGapAndBottomPadding)
{
    const HeightCase& c = GetParam();
    EXPECT_DOUBLE_EQ(VolumeStackDrawer::contentHeight(c.count, c.cardHeight), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeContentHeightTable,
    ::testing::Values(HeightCase{"NoVolumeCountsAsOne", 0, 72.6, 72.6 + 18},
                      HeightCase{"OneVolume", 1, 72.6, 72.6 + 18},
                      HeightCase{"TwoVolumes", 2, 72.6, 2 * 72.6 + 26},
                      HeightCase{"ThreeVolumes", 3, 72.6, 3 * 72.6 + 34},
                      HeightCase{"TenSmallCards", 10, 66, 660 + 18 + 72}),
    [](const ::testing::TestParamInfo<HeightCase>& info) { return std::string(info.param.name); });

struct CardHeightCase {
    const char* name;
    double width;
    double panelCardWidth;
    double fontSize;
    double metricsWidth;
};

class VolumeCardHeightTable : public ::testing::TestWithParam<CardHeightCase> {};

TEST_P(VolumeCardHeightTable, TheMetricsWidthIsHeldBetween220AndThePanelsCardWidth)
{
    const CardHeightCase& c = GetParam();
    EXPECT_DOUBLE_EQ(VolumeStackDrawer::cardHeight(c.width, c.panelCardWidth, c.fontSize),
                     (PlayerCardMetrics{c.metricsWidth, c.fontSize, false}.cardHeight()));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeCardHeightTable,
    ::testing::Values(CardHeightCase{"DrawerCardInAWidePanel", 280, 400, 14, 280},
                      CardHeightCase{"NarrowCardUses220", 200, 400, 14, 220},
                      CardHeightCase{"ThePanelCardWidthCaps", 400, 340, 14, 340},
                      CardHeightCase{"ANarrowPanelStillGives220", 280, 200, 14, 220}),
    [](const ::testing::TestParamInfo<CardHeightCase>& info) { return std::string(info.param.name); });

TEST(VolumeCardHeight, A280PointCardAtFont14Is72Point6Tall)
{
    EXPECT_NEAR(VolumeStackDrawer::cardHeight(280, 400, 14), 72.6, 1e-9);
    EXPECT_NEAR(VolumeStackDrawer::cardHeight(200, 400, 14), 66, 1e-9);
}

TEST(VolumeStackPseudoApp, IsTheVolumesUtilityKeptInTheDock)
{
    const RunningAppInfo app = VolumeStackDrawer::pseudoApp();
    EXPECT_EQ(app.id, QStringLiteral("quaymark.utility.volumes"));
    EXPECT_EQ(app.pid, -1);
    EXPECT_EQ(app.name, QStringLiteral("Volumes"));
    EXPECT_FALSE(app.bundleIdentifier.has_value());
    EXPECT_FALSE(app.icon.has_value());
    EXPECT_FALSE(app.isActive);
    EXPECT_FALSE(app.isRunning);
    EXPECT_TRUE(app.isKeptInDock);
    EXPECT_EQ(app.notificationBadgeCount, 0);
    EXPECT_TRUE(app.windows.isEmpty());
}

TEST(VolumeStackIcon, IsDrawnOnceAndKept)
{
    const std::optional<QImage>& first = VolumeStackDrawer::icon();
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(first->isNull());
    EXPECT_EQ(&first, &VolumeStackDrawer::icon());
}

struct EjectAllCase {
    const char* name;
    QList<MountedVolumeInfo> volumes;
    const char* help;
    bool disabled;
};

class VolumeEjectAllTable : public ::testing::TestWithParam<EjectAllCase> {};

TEST_P(VolumeEjectAllTable, HelpAndEnabledStateFollowTheMounts)
{
    const EjectAllCase& c = GetParam();
    int runs = 0;
    const HorizontalAppHoverAction action =
        VolumeStackDrawer::ejectAllAction(VolumeStackDrawer::anyMounted(c.volumes), [&] { ++runs; });
    EXPECT_EQ(action.id, QStringLiteral("quaymark.utility.volumes:ejectAll"));
    EXPECT_EQ(action.help, QString::fromUtf8(c.help));
    EXPECT_EQ(action.role, HorizontalAppHoverAction::Role::quit);
    const auto* clear = std::get_if<HorizontalAppHoverAction::Clear>(&action.kind);
    ASSERT_NE(clear, nullptr);
    EXPECT_TRUE(clear->isDestructive);
    EXPECT_EQ(clear->isDisabled, c.disabled);
    ASSERT_TRUE(action.action);
    action.action();
    EXPECT_EQ(runs, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VolumeEjectAllTable,
    ::testing::Values(EjectAllCase{"NothingListed", {}, "No volumes to eject", true},
                      EjectAllCase{"OnlyUnmounted", {volume("a", false), volume("b", false)}, "No volumes to eject", true},
                      EjectAllCase{"OneMounted", {volume("a", false), volume("b", true)}, "Eject All", false}),
    [](const ::testing::TestParamInfo<EjectAllCase>& info) { return std::string(info.param.name); });

class VolumeStackDrawerState : public volumeviews::VolumeViewsFixture {};

TEST_F(VolumeStackDrawerState, ContentHeightCountsTheStatesVolumesAt280Points)
{
    const double h = VolumeStackDrawer::cardHeight(280, PlayerStackDrawer::panelCardWidth(*state), 14);
    state->applyMountedVolumes({});
    EXPECT_DOUBLE_EQ(VolumeStackDrawer::contentHeight(*state), h + 18);
    state->applyMountedVolumes({volume("a", true), volume("b", false), volume("c", true)});
    EXPECT_DOUBLE_EQ(VolumeStackDrawer::contentHeight(*state), 3 * h + 34);
}

TEST_F(VolumeStackDrawerState, TheStatesActionEjectsThroughTheState)
{
    state->applyMountedVolumes({volume("a", false)});
    QList<HorizontalAppHoverAction> actions = VolumeStackDrawer::actions(*state);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().help, QStringLiteral("No volumes to eject"));
    state->applyMountedVolumes({volume("a", false), volume("b", true)});
    actions = VolumeStackDrawer::actions(*state);
    ASSERT_EQ(actions.size(), 1);
    EXPECT_EQ(actions.first().help, QStringLiteral("Eject All"));
}

} // namespace
} // namespace quaymark
