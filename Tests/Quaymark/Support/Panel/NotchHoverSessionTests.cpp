#include "Support/Panel/NotchHoverSession.hpp"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using platform::Display;

Display screen(QRectF frame, double safeTop = 0, std::optional<double> leftWidth = std::nullopt,
               std::optional<double> rightWidth = std::nullopt)
{
    Display d;
    d.frame = frame;
    d.visibleFrame = frame;
    d.safeAreaTopInset = safeTop;
    const double top = frame.y() + frame.height() - safeTop;
    if (leftWidth)
        d.auxiliaryTopLeftArea = QRectF(frame.x(), top, *leftWidth, safeTop);
    if (rightWidth)
        d.auxiliaryTopRightArea = QRectF(frame.x() + frame.width() - *rightWidth, top, *rightWidth, safeTop);
    return d;
}

struct RegionCase {
    const char* name;
    Display screen;
    QRectF region;
};

class NotchRegionTest : public ::testing::TestWithParam<RegionCase> {};

TEST_P(NotchRegionTest, IsTheHousingOrAStripAtTheTopCentre)
{
    EXPECT_EQ(NotchHoverSession::region(GetParam().screen), GetParam().region);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, NotchRegionTest,
    ::testing::Values(
        // 1512 - 650 - 650 = 212 wide, as high as the safe-area inset.
        RegionCase{"housing", screen({0, 0, 1512, 982}, 32, 650, 650), {650, 950, 212, 32}},
        RegionCase{"housingOnASecondScreen", screen({1512, -200, 1512, 982}, 32, 650, 650), {2162, 750, 212, 32}},
        RegionCase{"plainScreen", screen({0, 0, 1440, 900}), {570, 896, 300, 4}},
        RegionCase{"narrowScreen", screen({0, 0, 200, 900}), {0, 896, 200, 4}},
        RegionCase{"flatScreen", screen({0, 0, 1440, 3}), {570, 0, 300, 3}},
        RegionCase{"insetWithoutAreas", screen({0, 0, 1512, 982}, 32), {606, 978, 300, 4}},
        RegionCase{"onlyTheLeftArea", screen({0, 0, 1512, 982}, 32, 650), {606, 978, 300, 4}},
        RegionCase{"anEmptyArea", screen({0, 0, 1512, 982}, 32, 0, 650), {606, 978, 300, 4}},
        RegionCase{"areasWithoutInset", screen({0, 0, 1512, 982}, 0, 650, 650), {606, 978, 300, 4}},
        RegionCase{"areasCoverTheWidth", screen({0, 0, 1512, 982}, 32, 756, 756), {606, 978, 300, 4}},
        RegionCase{"insetTallerThanTheScreen", screen({0, 0, 1512, 20}, 32, 650, 650), {606, 16, 300, 4}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NotchRegion, TheFixtureHousingGivesItsOwnRectangle)
{
    Display d;
    d.frame = {0, 0, 1512, 982};
    d.setCameraHousing({656, 950, 200, 32});
    EXPECT_EQ(NotchHoverSession::region(d), QRectF(656, 950, 200, 32));
}

// The session step by step: each row one update and what it must answer and leave behind.
struct Step {
    const char* what;
    double at; // seconds since the start
    std::optional<QRectF> hit;
    bool panelAway;
    bool buttons;
    bool opens;
    bool active;
    bool hasDeadline;
};

const QRectF kLeft{0, 0, 1512, 982};
const QRectF kRight{1512, 0, 2560, 1440};

void run(const std::vector<Step>& steps)
{
    NotchHoverSession session;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(1'000'000, QTimeZone::utc());
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const auto update = session.update(step.hit, step.panelAway, step.buttons, start.addMSecs(qint64(step.at * 1000)));
        EXPECT_EQ(update.opensPanel, step.opens);
        EXPECT_EQ(update.isActive, step.active);
        EXPECT_EQ(session.isActive(), step.active);
        EXPECT_EQ(session.transitionDeadline.has_value(), step.hasDeadline);
        EXPECT_EQ(session.hoveredScreenFrame, step.hit);
    }
}

TEST(NotchHoverSession, LeavingKeepsThePanelForOneSecond)
{
    run({
        {"enters: opens", 0, kLeft, true, false, true, true, false},
        {"stays: no second open", 0.12, kLeft, false, false, false, true, false},
        {"leaves: the grace starts", 0.24, std::nullopt, false, false, false, true, true},
        {"still within the grace", 1.23, std::nullopt, false, false, false, true, true},
        {"the grace is over", 1.24, std::nullopt, false, false, false, false, false},
        {"stays idle away", 2.0, std::nullopt, false, false, false, false, false},
    });
}

TEST(NotchHoverSession, ReturningWithinTheGraceOpensAgainWithoutAGap)
{
    run({
        {"enters", 0, kLeft, true, false, true, true, false},
        {"leaves", 0.5, std::nullopt, false, false, false, true, true},
        {"returns", 1.0, kLeft, false, false, true, true, false},
        {"past the old deadline", 1.6, kLeft, false, false, false, true, false},
    });
}

TEST(NotchHoverSession, ThePanelsReachOrAHiddenPanelEndsTheSession)
{
    run({
        {"enters", 0, kLeft, true, false, true, true, false},
        {"the panel holds the pointer", 0.12, std::nullopt, true, false, false, false, false},
        {"no deadline without a session", 0.24, std::nullopt, false, false, false, false, false},
    });
    run({
        {"enters", 0, kLeft, true, false, true, true, false},
        {"leaves", 0.12, std::nullopt, false, false, false, true, true},
        {"the panel went away", 0.24, std::nullopt, true, false, false, false, false},
    });
}

TEST(NotchHoverSession, EnteringWithAButtonHeldOpensOnlyAfterLeavingAndComingBack)
{
    run({
        {"enters dragging", 0, kLeft, true, true, false, false, false},
        {"stays, button released", 0.12, kLeft, true, false, false, false, false},
        {"leaves", 0.24, std::nullopt, true, false, false, false, false},
        {"comes back", 0.36, kLeft, true, false, true, true, false},
    });
}

TEST(NotchHoverSession, AnotherScreensNotchRestartsTheSessionThere)
{
    NotchHoverSession session;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc());
    EXPECT_TRUE(session.update(kLeft, true, false, now).opensPanel);
    const auto moved = session.update(kRight, false, false, now.addMSecs(120));
    EXPECT_TRUE(moved.opensPanel);
    EXPECT_EQ(session.activeScreenFrame, kRight);
}

} // namespace
} // namespace quaymark
