#include "Views/RunningAppsList/Rows/RunningStatusLight.hpp"

#include "Stores/AutoQuit/AutoQuitCountdownClock.hpp"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <limits>

using namespace quaymark;

namespace {
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
// The light drawn 20 times larger, so that single points can be told apart.
constexpr double kScale = 20;

QImage render(const RunningStatusLightState& state, bool dark = false)
{
    QImage image(int(8 * kScale), int(3 * kScale), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.scale(kScale, kScale);
    QuaymarkColorEnvironment environment;
    environment.dark = dark;
    RunningStatusLightRenderer::draw(painter, state, QRectF(0, 0, 8, 3), environment);
    painter.end();
    return image;
}

// The colour at a point of the 8 x 3 light.
QColor at(const QImage& image, double x, double y)
{
    return image.pixelColor(int(x * kScale), int(y * kScale));
}

bool sameColour(const QColor& a, const QColor& b, int tolerance = 3)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QColor premultipliedLook(QColor c)
{
    // pixelColor() of a premultiplied image gives the colour back unpremultiplied.
    return c.toRgb();
}
} // namespace

TEST(RunningStatusLightState, EqualityFollowsTheCaseAndTheCountdownFraction)
{
    using S = RunningStatusLightState;
    struct Case {
        S a, b;
        bool equal;
    };
    const Case cases[] = {
        {S::running(), S::running(), true},   {S::running(), S::dot(), false},
        {S::dot(), S::disconnected(), false}, {S::autoQuit(0.5), S::autoQuit(0.5), true},
        {S::autoQuit(0.5), S::autoQuit(0.6), false}, {S::autoQuit(kQuietNaN), S::autoQuit(kQuietNaN), false},
        {S::autoQuit(0), S::running(), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << int(c.a.kind) << " " << c.a.autoQuitFraction << " vs " << int(c.b.kind);
}

TEST(RunningStatusLightRenderer, CountdownFillsFromTheLeftWithinTheOutline)
{
    struct Case {
        double fraction;
        double filledUpTo; // in points of the 8-point light; 0: nothing filled
    };
    const Case cases[] = {{0, 0}, {-0.4, 0}, {kQuietNaN, 0}, {0.5, 0.6 + 6.8 * 0.5}, {1, 7.4}, {3, 7.4}};
    const QColor fill = RunningStatusLightRenderer::autoQuitFillColor();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fraction);
        const QImage image = render(RunningStatusLightState::autoQuit(c.fraction));
        // Inside the inner capsule on the middle line: filled up to the edge, empty after it.
        const double y = 1.5;
        if (c.filledUpTo > 0) {
            EXPECT_TRUE(sameColour(at(image, 2, y), premultipliedLook(fill))) << at(image, 2, y).name(QColor::HexArgb).toStdString();
            EXPECT_TRUE(sameColour(at(image, c.filledUpTo - 0.3, y), fill));
        }
        if (c.filledUpTo < 7) {
            EXPECT_EQ(at(image, std::max(c.filledUpTo, 1.5) + 0.4, y).alpha(), 0) << "past the fill";
        }
        // The outline is there whatever the fraction: its top edge at the middle of the light.
        EXPECT_GT(at(image, 4, 0.3).alpha(), 0);
    }
}

TEST(RunningStatusLightRenderer, OutlineFollowsTheAppearance)
{
    const QColor light = RunningStatusLightRenderer::autoQuitBorderColor().resolve({false, false, {}});
    const QColor dark = RunningStatusLightRenderer::autoQuitBorderColor().resolve({true, false, {}});
    EXPECT_EQ(QColor(light.red(), light.green(), light.blue()), QColor(28, 168, 64));
    EXPECT_EQ(QColor(dark.red(), dark.green(), dark.blue()), QColor(52, 211, 153));
    EXPECT_NEAR(light.alphaF(), 0.78, 0.005);
    EXPECT_NEAR(dark.alphaF(), 0.78, 0.005);
}

TEST(RunningStatusLightRenderer, EachStateHasItsShape)
{
    // Running and disconnected fill the capsule to its ends; the dot is a circle 3 points wide.
    const QImage running = render(RunningStatusLightState::running());
    EXPECT_TRUE(sameColour(at(running, 1, 1.5), RunningStatusLightRenderer::runningColor()));
    EXPECT_TRUE(sameColour(at(running, 7, 1.5), RunningStatusLightRenderer::runningColor()));
    EXPECT_EQ(at(running, 0.05, 0.05).alpha(), 0) << "rounded corners";

    const QImage disconnected = render(RunningStatusLightState::disconnected(), true);
    EXPECT_TRUE(sameColour(at(disconnected, 4, 1.5), RunningStatusLightRenderer::disconnectedColor({true, false, {}})));

    const QImage dot = render(RunningStatusLightState::dot());
    EXPECT_GT(at(dot, 4, 1.5).alpha(), 0);
    EXPECT_GT(at(dot, 2.7, 1.5).alpha(), 0);
    EXPECT_EQ(at(dot, 2.3, 1.5).alpha(), 0) << "no wider than the light is high";
    EXPECT_EQ(at(dot, 5.7, 1.5).alpha(), 0);
}

TEST(RunningStatusLightView, RedrawsOnlyWhenTheStateChanges)
{
    RunningStatusLightView view;
    EXPECT_EQ(view.size(), QSize(8, 3));
    EXPECT_EQ(view.state(), RunningStatusLightState::running());
    view.setState(RunningStatusLightState::running());
    EXPECT_EQ(view.redrawRequests(), 0);
    view.setState(RunningStatusLightState::dot());
    EXPECT_EQ(view.redrawRequests(), 1);
    view.setState(RunningStatusLightState::autoQuit(kQuietNaN));
    view.setState(RunningStatusLightState::autoQuit(kQuietNaN));
    EXPECT_EQ(view.redrawRequests(), 3) << "a NaN fraction never equals itself";
}

TEST(AutoQuitCountdownLight, AsksItsStateAgainAtEachTick)
{
    AutoQuitCountdownClock clock;
    double elapsed = 0.25;
    int asked = 0;
    AutoQuitCountdownLight light(&clock, [&] {
        ++asked;
        return RunningStatusLightState::autoQuit(elapsed);
    });
    EXPECT_EQ(light.state(), RunningStatusLightState::autoQuit(0.25)) << "set at once";
    clock.advance();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(light.redrawRequests(), 1) << "same fraction: no redraw";
    elapsed = 0.5;
    clock.advance();
    EXPECT_EQ(light.state(), RunningStatusLightState::autoQuit(0.5));
    EXPECT_EQ(light.redrawRequests(), 2);
}
