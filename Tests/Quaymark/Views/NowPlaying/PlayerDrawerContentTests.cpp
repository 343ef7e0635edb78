#include "Foundation/Scheduler.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerDrawerRows.hpp"
#include "Views/NowPlaying/PlayerEqualizerBars.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"
#include "Views/NowPlaying/ProgressScrubber.hpp"

#include <QCoreApplication>
#include <QMouseEvent>

#include <gtest/gtest.h>

// What the player drawer lists and the rules its rows and the drawer's height follow.

namespace quaymark {
namespace {

NowPlayingInfo player(const char* id, bool playing)
{
    NowPlayingInfo info;
    info.id = QString::fromLatin1(id);
    info.title = info.id;
    info.isPlaying = playing;
    return info;
}

QList<NowPlayingInfo> players(std::initializer_list<std::pair<const char*, bool>> list)
{
    QList<NowPlayingInfo> result;
    for (const auto& [id, playing] : list)
        result.append(player(id, playing));
    return result;
}

struct SectionCase {
    const char* name;
    QList<NowPlayingInfo> drawer;
    QList<NowPlayingInfo> recent;
    QList<NowPlayingInfo> nowPlaying;
    std::optional<QString> front;
    std::optional<QString> blocked;
    // Expected: "id*" marks the front row.
    QStringList current;
    QStringList history;
    bool fullEmpty;
    bool clears;
    double emptyHeight;
};

class PlayerDrawerSectionContentTable : public ::testing::TestWithParam<SectionCase> {};

TEST_P(PlayerDrawerSectionContentTable, ListsCurrentAndHistoryAndMarksTheStacksFront)
{
    const SectionCase& c = GetParam();
    const auto content = PlayerStackDrawerSectionContent::make(c.drawer, c.recent, c.nowPlaying, c.front, c.blocked);
    QStringList current;
    for (const auto& row : content.current)
        current.append(row.item.id + (row.isFront ? QStringLiteral("*") : QString()));
    QStringList history;
    for (const NowPlayingInfo& item : content.history)
        history.append(item.id);
    EXPECT_EQ(current, c.current);
    EXPECT_EQ(history, c.history);
    EXPECT_EQ(content.showsFullEmptyState, c.fullEmpty);
    EXPECT_EQ(content.offersClearHistory, c.clears);
    EXPECT_EQ(content.noticeSourceKey, c.blocked);
    EXPECT_EQ(content.emptyStateHeight, c.emptyHeight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlayerDrawerSectionContentTable,
    ::testing::Values(
        SectionCase{"NothingAtAll", {}, {}, {}, std::nullopt, std::nullopt, {}, {}, true, false, 350},
        SectionCase{"NothingButABlockedSource", {}, {}, {}, std::nullopt, QStringLiteral("web:radio.example"), {}, {},
                    true, false, 304},
        SectionCase{"CurrentOnlyInTheDrawersOrder", players({{"a", false}, {"b", true}}), {},
                    players({{"a", false}, {"b", true}}), std::nullopt, std::nullopt, {"a", "b*"}, {}, false, false, 350},
        SectionCase{"TheStoredFrontWinsOverAPlayingOne", players({{"a", true}, {"b", false}}), {},
                    players({{"a", true}, {"b", false}}), QStringLiteral("b"), std::nullopt, {"a", "b*"}, {}, false, false,
                    350},
        SectionCase{"NoFrontWhenNothingIsPublished", players({{"a", true}}), players({{"old", false}}), {},
                    QStringLiteral("a"), std::nullopt, {"a"}, {"old"}, false, true, 350},
        SectionCase{"HistoryOnlyOffersClearing", {}, players({{"x", false}, {"y", false}}), {}, std::nullopt,
                    std::nullopt, {}, {"x", "y"}, false, true, 350},
        SectionCase{"BothWithANotice", players({{"a", true}}), players({{"x", false}}), players({{"a", true}}),
                    QStringLiteral("a"), QStringLiteral("app:com.example.radio"), {"a*"}, {"x"}, false, true, 304}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PlayerRowText, SecondLineIsTheTrimmedSubtitleElseTheSource)
{
    const struct {
        const char* subtitle;
        const char* source;
        std::optional<QString> expected;
    } cases[] = {
        {"  Artist \n", "Music", QStringLiteral("Artist")},
        {"   ", "Music", QStringLiteral("Music")},
        {"", " Spaced ", QStringLiteral(" Spaced ")},
        {" \t", "", std::nullopt},
    };
    for (const auto& c : cases) {
        NowPlayingInfo item = player("a", false);
        item.subtitle = QString::fromLatin1(c.subtitle);
        item.source = QString::fromLatin1(c.source);
        EXPECT_EQ(PlayerRowText::secondLine(item), c.expected) << c.subtitle << "|" << c.source;
    }
}

TEST(PlayerRowText, ProgressNeedsALengthAndAPositionAndIsHeldToTheBar)
{
    const QDateTime sampled = QDateTime::fromSecsSinceEpoch(1800000000, Qt::UTC);
    const struct {
        const char* name;
        double duration, elapsed, rate;
        bool playing;
        int secondsLater;
        std::optional<double> expected;
    } cases[] = {
        {"no length", 0, 30, 0, false, 0, std::nullopt},
        {"no position yet", 200, 0, 0, false, 5, std::nullopt},
        {"paused rests", 200, 50, 0, false, 30, 0.25},
        {"playing moves on", 200, 50, 1, true, 50, 0.5},
        {"double speed", 200, 50, 2, true, 25, 0.5},
        {"past the end is full", 100, 250, 0, false, 0, 1.0},
    };
    for (const auto& c : cases) {
        NowPlayingInfo item = player("a", c.playing);
        item.duration = c.duration;
        item.elapsed = c.elapsed;
        item.playbackRate = c.rate;
        item.elapsedSampledAt = sampled;
        const std::optional<double> fraction = PlayerRowText::progressFraction(item, sampled.addSecs(c.secondsLater));
        ASSERT_EQ(fraction.has_value(), c.expected.has_value()) << c.name;
        if (fraction) {
            EXPECT_NEAR(*fraction, *c.expected, 1e-9) << c.name;
        }
    }
}

// MARK: Expanded row and the drawer's height

class ExpandedDrawerRow : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlayerStackDrawer::installFrameReconcile(&scheduler, [this] { ++reconciles; });
    }
    void TearDown() override
    {
        PlayerStackDrawer::clearExpandedItem();
        PlayerStackDrawer::installFrameReconcile(nullptr, {});
    }
    ManualScheduler scheduler;
    int reconciles = 0;
};

TEST_F(ExpandedDrawerRow, ExpandingGrowsAtOnceAndCollapsingShrinksOnlyWhenNoOtherRowExpanded)
{
    PlayerStackDrawer::setExpanded(true, QStringLiteral("a"));
    EXPECT_EQ(PlayerStackDrawer::expandedItemID(), QStringLiteral("a"));
    EXPECT_EQ(reconciles, 1);

    // A collapse reported for another row changes nothing.
    PlayerStackDrawer::setExpanded(false, QStringLiteral("b"));
    scheduler.advance(std::chrono::seconds(1));
    EXPECT_EQ(PlayerStackDrawer::expandedItemID(), QStringLiteral("a"));
    EXPECT_EQ(reconciles, 1);

    // a collapses, b expands within 0.2 s: one grow, no shrink in between.
    PlayerStackDrawer::setExpanded(false, QStringLiteral("a"));
    EXPECT_FALSE(PlayerStackDrawer::expandedItemID());
    EXPECT_EQ(reconciles, 1) << "the shrink waits";
    scheduler.advance(std::chrono::milliseconds(100));
    PlayerStackDrawer::setExpanded(true, QStringLiteral("b"));
    EXPECT_EQ(reconciles, 2);
    scheduler.advance(std::chrono::milliseconds(200));
    EXPECT_EQ(reconciles, 2) << "b is expanded: the drawer keeps its size";

    PlayerStackDrawer::setExpanded(false, QStringLiteral("b"));
    scheduler.advance(PlayerStackDrawer::collapseReconcileDelay - std::chrono::milliseconds(1));
    EXPECT_EQ(reconciles, 2);
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(reconciles, 3);
}

TEST_F(ExpandedDrawerRow, TheExpandedRowAddsItsControlsToTheContentHeightOnlyWhileItIsCurrent)
{
    PlayerStackDrawer::ContentInputs inputs;
    inputs.drawerPlayerItems = players({{"a", true}, {"b", false}, {"c", false}, {"d", false}});
    inputs.recentPlayerItems = players({{"x", false}, {"y", false}, {"z", false}});
    PlayerStackDrawer::setExpanded(true, QStringLiteral("b"));
    inputs.expandedItemID = PlayerStackDrawer::expandedItemID();
    EXPECT_EQ(PlayerStackDrawer::contentHeight(inputs), 526);
    inputs.expandedItemID = QStringLiteral("x");
    EXPECT_EQ(PlayerStackDrawer::contentHeight(inputs), 490) << "a remembered player never expands";
    PlayerStackDrawer::clearExpandedItem();
    EXPECT_FALSE(PlayerStackDrawer::expandedItemID()) << "the section left the screen";
}

// MARK: Glyph motion

TEST(PlayerEqualizerBars, BarsPumpOutOfPhaseBetweenRestAndFull)
{
    EXPECT_EQ(PlayerEqualizerBars::barScale(0, 0.3, false), PlayerEqualizerBars::restScale) << "still while not animating";
    EXPECT_EQ(PlayerEqualizerBars::barScale(2, 0.2, true), PlayerEqualizerBars::restScale) << "bar 2 starts after 0.3 s";
    EXPECT_NEAR(PlayerEqualizerBars::barScale(0, 0.45, true), 1.0, 1e-9) << "full after one half period";
    EXPECT_NEAR(PlayerEqualizerBars::barScale(0, 0.9, true), PlayerEqualizerBars::restScale, 1e-9) << "and back down";
    EXPECT_NEAR(PlayerEqualizerBars::barScale(1, 0.6, true), 1.0, 1e-9) << "bar 1 lags by 0.15 s";
    const double middle = PlayerEqualizerBars::barScale(0, 0.225, true);
    EXPECT_GT(middle, PlayerEqualizerBars::restScale);
    EXPECT_LT(middle, 1.0);

    PlayerEqualizerBars bars;
    EXPECT_FALSE(bars.isAnimating()) << "still until its window shows";
    bars.setWindowVisible(true);
    EXPECT_TRUE(bars.isAnimating());
    bars.setWindowVisible(false);
    EXPECT_FALSE(bars.isAnimating()) << "covered: it stops at once";
    EXPECT_EQ(bars.size(), QSize(12, 12));
}

TEST(PlayerControlBarSpinner, TurnsOnceASecond)
{
    EXPECT_DOUBLE_EQ(PlayerControlBar::spinnerAngle(0), 0);
    EXPECT_DOUBLE_EQ(PlayerControlBar::spinnerAngle(250), 90);
    EXPECT_DOUBLE_EQ(PlayerControlBar::spinnerAngle(1250), 90);
}

// A drag over the track, as the pointer makes it: a press, moves with the button held, a release.
void dragScrubber(ProgressScrubber& scrubber, const QList<int>& xs)
{
    const auto send = [&](QEvent::Type type, int x, Qt::MouseButton button, Qt::MouseButtons held) {
        const QPointF at(x, scrubber.height() / 2.0);
        QMouseEvent event(type, at, scrubber.mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&scrubber, &event);
    };
    send(QEvent::MouseButtonPress, xs.first(), Qt::LeftButton, Qt::LeftButton);
    for (qsizetype i = 1; i + 1 < xs.size(); ++i)
        send(QEvent::MouseMove, xs[i], Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, xs.last(), Qt::LeftButton, Qt::NoButton);
}

TEST(ProgressScrubber, ADragReportsItsStartOnceAndItsEndOnceAndWritesTheBoundsPastTheEnds)
{
    ProgressScrubber scrubber;
    scrubber.resize(200, 12);
    scrubber.setRange(10, 110);
    QList<bool> editing;
    QList<double> values;
    scrubber.onEditingChanged = [&](bool started) { editing << started; };
    scrubber.onValueChanged = [&](double value) { values << value; };

    dragScrubber(scrubber, {20, 60, 100, 140, 180, 260});
    EXPECT_EQ(editing, (QList<bool>{true, false})) << "the start is told once per drag, however many moves come";
    EXPECT_FALSE(scrubber.isScrubbing());
    EXPECT_EQ(scrubber.value(), 110) << "past the right end: the upper bound";
    EXPECT_GE(values.size(), 5);

    dragScrubber(scrubber, {100, 50, -40});
    EXPECT_EQ(editing, (QList<bool>{true, false, true, false}));
    EXPECT_EQ(scrubber.value(), 10) << "past the left end: the lower bound";

    // Disabled: a drag neither starts nor writes.
    scrubber.setScrubbingEnabled(false);
    values.clear();
    dragScrubber(scrubber, {20, 120, 180});
    EXPECT_EQ(editing.size(), 4);
    EXPECT_TRUE(values.isEmpty());
    EXPECT_EQ(scrubber.value(), 10);
}

} // namespace
} // namespace quaymark
