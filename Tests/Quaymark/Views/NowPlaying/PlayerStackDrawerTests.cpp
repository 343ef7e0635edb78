#include "Views/NowPlaying/PlayerCardMetrics.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/ProgressScrubber.hpp"

#include "Support/Apps/AppNameTooltip.hpp"

#include <gtest/gtest.h>

#include <QWidget>

using namespace quaymark;

namespace {

NowPlayingInfo item(const QString& id, bool playing)
{
    NowPlayingInfo info;
    info.id = id;
    info.title = id;
    info.isPlaying = playing;
    return info;
}

QList<NowPlayingInfo> items(std::initializer_list<std::pair<const char*, bool>> list)
{
    QList<NowPlayingInfo> result;
    for (const auto& [id, playing] : list)
        result.append(item(QString::fromLatin1(id), playing));
    return result;
}

QStringList ids(const QList<NowPlayingInfo>& list)
{
    QStringList result;
    for (const NowPlayingInfo& i : list)
        result.append(i.id);
    return result;
}

AppSettings settingsAt(PanelDisplayPosition position, double panelWidth, std::optional<double> centred)
{
    AppSettings settings;
    settings.displayPosition = position;
    settings.panelWidth = panelWidth;
    settings.centeredPanelWidth = centred;
    return settings;
}

// MARK: Card metrics

struct MetricsCase {
    double width;
    double fontSize;
    double verticalInset, horizontalInset, artwork, primaryButton, reserved, collapsedHeight, titleFont;
};

class PlayerCardMetricsTable : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(PlayerCardMetricsTable, MeasuresFollowTheWidthWithinTheirBounds)
{
    const MetricsCase c = GetParam();
    const PlayerCardMetrics m{c.width, c.fontSize, false};
    EXPECT_DOUBLE_EQ(m.verticalInset(), c.verticalInset);
    EXPECT_DOUBLE_EQ(m.horizontalInset(), c.horizontalInset);
    EXPECT_DOUBLE_EQ(m.artworkSize(), c.artwork);
    EXPECT_DOUBLE_EQ(m.primaryButtonSize(), c.primaryButton);
    EXPECT_DOUBLE_EQ(m.primaryButtonReservedWidth(), c.reserved);
    EXPECT_DOUBLE_EQ(m.cardHeight(), c.collapsedHeight);
    EXPECT_DOUBLE_EQ(m.titleFontSize(), c.titleFont);
}

INSTANTIATE_TEST_SUITE_P(Widths, PlayerCardMetricsTable,
                         ::testing::Values(
                             // lower clamps everywhere
                             MetricsCase{200, 14, 9, 12, 48, 24, 36, 66, 14},
                             MetricsCase{220, 10, 9, 12, 48, 24, 36, 66, 12},
                             MetricsCase{300, 14, 9, 12, 58.5, 24, 3.2 + 12 + 24, 76.5, 14.1},
                             MetricsCase{400, 14, 10, 16, 72, 28, 10 + 14 + 28, 92, 15},
                             // upper clamps; a large panel font follows only up to 15
                             MetricsCase{600, 20, 10, 16, 72, 30, 10 + 14 + 30, 92, 15}));

TEST(PlayerCardMetrics, ExpandedCardAddsTheControlsBelowTheTimeLine)
{
    for (double width : {220.0, 300.0, 480.0}) {
        const PlayerCardMetrics collapsed{width, 14, false};
        const PlayerCardMetrics expanded{width, 14, true};
        EXPECT_GE(expanded.timeLineHeight(), std::ceil(expanded.timeFontSize()));
        EXPECT_EQ(expanded.timeLineHeight(), std::ceil(expanded.timeLineHeight())) << "a whole point";
        EXPECT_DOUBLE_EQ(expanded.expandedControlsHeight(), std::max(expanded.timeLineHeight(), 12.0) + 44);
        EXPECT_DOUBLE_EQ(expanded.cardHeight() - collapsed.cardHeight(), expanded.expandedControlsHeight());
        EXPECT_DOUBLE_EQ(collapsed.emptyCardHeight(), 2 * collapsed.verticalInset() + collapsed.emptyStripHeight());
    }
}

TEST(PlayerHoverEffect, HoverColourOnlyWhileHoveredEnabledAndGiven)
{
    const QColor gray(Qt::gray), blue(Qt::blue);
    const QuaymarkThemeColor base = QuaymarkThemeColor::plain(gray), hover = QuaymarkThemeColor::plain(blue);
    EXPECT_EQ((PlayerHoverEffect{base, hover, true}).foreground(true), blue);
    EXPECT_EQ((PlayerHoverEffect{base, hover, true}).foreground(false), gray);
    EXPECT_EQ((PlayerHoverEffect{base, hover, false}).foreground(true), gray) << "disabled keeps the colour";
    EXPECT_EQ((PlayerHoverEffect{base, std::nullopt, true}).foreground(true), gray);
}

TEST(PlayerOptionalHelp, AnEmptyTextAddsNoTooltip)
{
    QWidget plain, tipped;
    optionalHelp(&plain, QString());
    optionalHelp(&plain, std::nullopt);
    EXPECT_EQ(QuaymarkTipAnchor::of(&plain), nullptr);
    optionalHelp(&tipped, QStringLiteral("Play"));
    EXPECT_NE(QuaymarkTipAnchor::of(&tipped), nullptr);
}

// MARK: Card width

TEST(PlayerStackDrawerWidth, PanelCardWidthFromThePanelSettings)
{
    struct Case {
        PanelDisplayPosition position;
        double panelWidth;
        std::optional<double> centred;
        double expected;
    };
    const Case cases[] = {
        {PanelDisplayPosition::side, 200, 500, 220},
        {PanelDisplayPosition::side, 360, std::nullopt, 340},
        {PanelDisplayPosition::sidePinned, 800, std::nullopt, 600},
        {PanelDisplayPosition::side, 1000, 300, 600},
        {PanelDisplayPosition::center, 360, std::nullopt, 400},
        {PanelDisplayPosition::centerTop, 360, 500, 480},
        {PanelDisplayPosition::center, 900, 100, 220},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(PlayerStackDrawer::panelCardWidth(settingsAt(c.position, c.panelWidth, c.centred)), c.expected)
            << int(c.position) << " " << c.panelWidth;
}

TEST(PlayerStackDrawerWidth, CollapsedMetricsOfTheStack)
{
    // A centred panel without its own width counts as 420, unclamped.
    EXPECT_DOUBLE_EQ(PlayerStackDrawer::collapsedMetrics(settingsAt(PanelDisplayPosition::center, 300, std::nullopt), 14, 14).width, 386);
    EXPECT_DOUBLE_EQ(PlayerStackDrawer::collapsedMetrics(settingsAt(PanelDisplayPosition::side, 360, std::nullopt), 13, 7).width, 333);
    EXPECT_DOUBLE_EQ(PlayerStackDrawer::collapsedMetrics(settingsAt(PanelDisplayPosition::side, 240, std::nullopt), 14, 14).width, 220);
    EXPECT_FALSE(PlayerStackDrawer::collapsedMetrics(settingsAt(PanelDisplayPosition::side, 360, 1), 13, 0).isExpanded);
    EXPECT_DOUBLE_EQ(PlayerStackDrawer::collapsedMetrics(settingsAt(PanelDisplayPosition::side, 360, 1), 13, 0).panelFontSize, 13);
}

// MARK: Front item

struct FrontCase {
    const char* name;
    QList<NowPlayingInfo> previous;
    QList<NowPlayingInfo> current;
    std::optional<QString> front;
    std::optional<QString> expected;
};

class PlayerStackFrontTable : public ::testing::TestWithParam<FrontCase> {};

TEST_P(PlayerStackFrontTable, ChoosesTheFront)
{
    const FrontCase& c = GetParam();
    EXPECT_EQ(PlayerStackDrawer::frontID(c.previous, c.current, c.front), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Lists, PlayerStackFrontTable,
    ::testing::Values(
        FrontCase{"a player that starts takes the front", items({{"A", true}, {"B", false}}),
                  items({{"A", true}, {"B", true}}), QStringLiteral("A"), QStringLiteral("B")},
        FrontCase{"a paused front stays while nothing plays", items({{"A", true}}), items({{"A", false}, {"B", false}}),
                  QStringLiteral("A"), QStringLiteral("A")},
        FrontCase{"a paused front stays while nothing plays, also when it is not first", items({{"A", true}}),
                  items({{"B", false}, {"A", false}}), QStringLiteral("A"), QStringLiteral("A")},
        FrontCase{"a paused front gives way to a playing one", items({{"A", true}, {"B", true}}),
                  items({{"A", false}, {"B", true}}), QStringLiteral("A"), QStringLiteral("B")},
        FrontCase{"a playing front stays", items({{"A", true}, {"B", true}}), items({{"B", true}, {"A", true}}),
                  QStringLiteral("A"), QStringLiteral("A")},
        FrontCase{"a new playing player wins over the front", items({{"A", true}}),
                  items({{"A", true}, {"C", true}}), QStringLiteral("A"), QStringLiteral("C")},
        FrontCase{"a front that is gone: the first playing", items({{"A", true}, {"B", true}, {"C", true}}),
                  items({{"B", true}, {"C", true}}), QStringLiteral("X"), QStringLiteral("B")},
        FrontCase{"nothing plays and no front: the first", {}, items({{"A", false}, {"B", false}}), std::nullopt,
                  QStringLiteral("A")},
        FrontCase{"an empty list has no front", items({{"A", true}}), {}, QStringLiteral("A"), std::nullopt}));

TEST(PlayerStackDrawerOrder, MovesTheFrontOrTheFirstPlayingToTheStart)
{
    const QList<NowPlayingInfo> list = items({{"A", false}, {"B", false}, {"C", true}, {"D", false}});
    EXPECT_EQ(ids(PlayerStackDrawer::ordered(list, QStringLiteral("B"))), (QStringList{"B", "A", "C", "D"}));
    EXPECT_EQ(ids(PlayerStackDrawer::ordered(list, QStringLiteral("X"))), (QStringList{"C", "A", "B", "D"}));
    EXPECT_EQ(ids(PlayerStackDrawer::ordered(list, std::nullopt)), (QStringList{"C", "A", "B", "D"}));
    EXPECT_EQ(ids(PlayerStackDrawer::ordered(list, QStringLiteral("A"))), (QStringList{"A", "B", "C", "D"}));
    const QList<NowPlayingInfo> quiet = items({{"A", false}, {"B", false}});
    EXPECT_EQ(ids(PlayerStackDrawer::ordered(quiet, QStringLiteral("X"))), (QStringList{"A", "B"}));
    EXPECT_TRUE(PlayerStackDrawer::ordered({}, QStringLiteral("A")).isEmpty());
}

// MARK: Drawer content height

TEST(PlayerStackDrawerHeight, ContentHeightOfTheSections)
{
    using Inputs = PlayerStackDrawer::ContentInputs;
    const QList<NowPlayingInfo> four = items({{"A", true}, {"B", false}, {"C", false}, {"D", false}});
    const QList<NowPlayingInfo> three = items({{"R1", false}, {"R2", false}, {"R3", false}});
    struct Case {
        const char* name;
        Inputs inputs;
        double expected;
        bool fullEmpty;
    };
    const Case cases[] = {
        {"nothing at all", Inputs{}, 368, true},
        {"one current player is raised to the minimum", Inputs{items({{"A", true}}), {}, false, std::nullopt}, 368, false},
        {"four current, three remembered", Inputs{four, three, false, std::nullopt}, 490, false},
        {"one of them expanded", Inputs{four, three, false, QStringLiteral("C")}, 526, false},
        {"expanded and the blocked-source notice", Inputs{four, three, true, QStringLiteral("C")}, 572, false},
        {"an expanded row that is only remembered adds nothing", Inputs{four, three, false, QStringLiteral("R1")}, 490, false},
        {"only history", Inputs{{}, three, true, std::nullopt}, std::max(92.0 + 200 + 46, 368.0), false},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(PlayerStackDrawer::contentHeight(c.inputs), c.expected) << c.name;
        EXPECT_EQ(PlayerStackDrawer::showsFullEmptyState(c.inputs), c.fullEmpty) << c.name;
    }
}

TEST(PlayerStackDrawer, PseudoApplicationOfThePlayers)
{
    const RunningAppInfo app = PlayerStackDrawer::pseudoApp();
    EXPECT_EQ(app.id, QStringLiteral("quaymark.utility.players"));
    EXPECT_EQ(app.pid, -1);
    EXPECT_FALSE(app.isRunning);
    EXPECT_TRUE(app.isKeptInDock);
    EXPECT_FALSE(app.bundleIdentifier.has_value());
    EXPECT_TRUE(app.windows.isEmpty());
    EXPECT_FALSE(app.name.isEmpty());
}

// MARK: Scrubber

TEST(ProgressScrubberMapping, PointerPositionToValue)
{
    struct Case {
        double x, width, lower, upper, expected;
    };
    const Case cases[] = {
        {0, 200, 0, 300, 0},        {100, 200, 0, 300, 150},   {200, 200, 0, 300, 300},
        {260, 200, 0, 300, 300},    // past the right end: the upper bound
        {-40, 200, 0, 300, 0},      // past the left end: the lower bound
        {50, 100, 10, 20, 15},      {30, 0, 0, 10, 10},        // no width counts as 1
        {50, 100, 5, 5, 5},         {50, 100, 8, 2, 8},        // an empty or reversed range writes the lower bound
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(ProgressScrubber::valueAt(c.x, c.width, c.lower, c.upper), c.expected)
            << c.x << " on " << c.width;
    EXPECT_DOUBLE_EQ(ProgressScrubber::fraction(150, 0, 300), 0.5);
    EXPECT_DOUBLE_EQ(ProgressScrubber::fraction(400, 0, 300), 1);
    EXPECT_DOUBLE_EQ(ProgressScrubber::fraction(5, 5, 5), 0);
    EXPECT_DOUBLE_EQ(ProgressScrubber::fraction(6, 5, 5), 1);
}

} // namespace
