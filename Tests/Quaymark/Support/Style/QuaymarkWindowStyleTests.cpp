#include "Qt/QtWindowEvents.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

QuaymarkDisplay display(quint32 id, QRectF frame)
{
    QuaymarkDisplay d;
    d.id = id;
    d.frame = frame;
    d.visibleFrame = frame.adjusted(0, 70, 0, -25); // Dock below, menu bar above (y up)
    return d;
}

// Two side-by-side 1000 x 800 displays; the second is listed first to show order matters.
const QList<QuaymarkDisplay> twoScreens = {display(2, QRectF(1000, 0, 1000, 800)), display(1, QRectF(0, 0, 1000, 800))};

std::optional<quint32> idOf(const std::optional<QuaymarkDisplay>& d)
{
    return d ? std::optional<quint32>(d->id) : std::nullopt;
}

TEST(QuaymarkScreenSelectionTest, PrimaryAndLookupByNumber)
{
    EXPECT_EQ(idOf(QuaymarkScreenSelection::primary(twoScreens, 1u)), 1u);
    EXPECT_EQ(idOf(QuaymarkScreenSelection::primary(twoScreens, 9u)), 2u); // else the first listed
    EXPECT_EQ(idOf(QuaymarkScreenSelection::primary({}, 1u)), std::nullopt);
    EXPECT_EQ(idOf(QuaymarkScreenSelection::byID(twoScreens, 1u)), 1u);
    EXPECT_EQ(idOf(QuaymarkScreenSelection::byID(twoScreens, std::nullopt)), std::nullopt);
    // A context captured for a display unplugged since resolves to nothing.
    EXPECT_EQ(idOf(QuaymarkScreenSelection::byID({twoScreens[1]}, 2u)), std::nullopt);
}

TEST(QuaymarkScreenSelectionTest, PointsBelongToTheMinimumEdgesOnly)
{
    struct Case {
        QPointF point;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {{10, 10}, 1u},
        {{0, 0}, 1u},
        {{999.99, 799}, 1u},
        {{1000, 400}, 2u},      // the shared edge belongs to the right display
        {{1999.5, 400}, 2u},
        {{2000, 400}, std::nullopt}, // right edge of the last display
        {{500, 800}, std::nullopt},  // top edge
        {{-1, 10}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idOf(QuaymarkScreenSelection::containing(twoScreens, c.point)), c.expected) << c.point.x() << "," << c.point.y();
}

TEST(QuaymarkScreenSelectionTest, RectanglesGoToTheLargestOverlapEarliestOnTies)
{
    struct Case {
        QRectF rect;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {{100, 100, 200, 200}, 1u},
        {{900, 100, 300, 200}, 2u},           // 200 wide on the right, 100 on the left
        {{800, 100, 300, 200}, 1u},
        {{900, 100, 200, 200}, 2u},           // equal overlap: the first listed wins
        {{500, 100, 0, 200}, std::nullopt},   // zero width
        {{500, 100, 200, 0}, std::nullopt},
        {{3000, 100, 200, 200}, std::nullopt},
        {{-200, 100, 200, 200}, std::nullopt}, // touches the left edge only
    };
    for (const auto& c : cases)
        EXPECT_EQ(idOf(QuaymarkScreenSelection::containing(twoScreens, c.rect)), c.expected)
            << c.rect.x() << "," << c.rect.y() << " " << c.rect.width() << "x" << c.rect.height();
    const QList<QuaymarkDisplay> reversed = {twoScreens[1], twoScreens[0]};
    EXPECT_EQ(idOf(QuaymarkScreenSelection::containing(reversed, QRectF(900, 100, 200, 200))), 1u);
}

TEST(QuaymarkScreenSelectionTest, InteractionScreenPrecedence)
{
    const Duration now = seconds(100);
    const auto event = [&](double age, quint32 display) { return QuaymarkRecentEvent{now - seconds(age), display}; };
    struct Case {
        const char* what;
        QuaymarkInteractionInputs inputs;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {"preferred window", {.preferredWindowDisplay = 2u, .currentEvent = event(0.1, 1), .now = now, .mouseLocation = QPointF(10, 10)}, 2u},
        {"window off every screen is skipped", {.preferredWindowDisplay = 7u, .currentEvent = event(0.1, 2), .now = now}, 2u},
        {"event exactly 0.8 s old", {.currentEvent = event(0.8, 2), .now = now, .mouseLocation = QPointF(10, 10)}, 2u},
        {"event slightly older", {.currentEvent = event(0.801, 2), .now = now, .mouseLocation = QPointF(10, 10)}, 1u},
        {"event without a window", {.currentEvent = QuaymarkRecentEvent{now, std::nullopt}, .now = now, .mouseLocation = QPointF(1500, 10)}, 2u},
        {"mouse off every screen, key window", {.now = now, .mouseLocation = QPointF(-50, 10), .keyWindowDisplay = 2u}, 2u},
        {"nothing: the primary", {.now = now}, 1u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction(twoScreens, c.inputs, 1u)), c.expected) << c.what;
    EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction({}, {.now = now, .mouseLocation = QPointF(1, 1)}, 1u)), std::nullopt);
}

// The platform's displays, as the panel asks them: its pointer, the last event of the program's
// windows and its key window, against the clock the events were stamped with.
TEST(QuaymarkScreenSelectionTest, InteractionScreenOfAPlatformsDisplays)
{
    platform::SimulatedDesktop desktop;
    platform::SimulatedDisplay left, right;
    left.display = display(1, QRectF(0, 0, 1000, 800));
    left.display.isPrimary = true;
    right.display = display(2, QRectF(1000, 0, 1000, 800));
    desktop.setDisplays({left, right});
    ManualClock clock;
    clock.advance(seconds(50));
    const QPointF onLeft(500, 400), onRight(1500, 400), offScreen(-300, 400);
    const auto clicked = [&](double age, std::optional<quint32> display) {
        return platform::WindowEvent{clock.monotonic() - seconds(age), display};
    };
    struct Case {
        const char* what;
        QPointF pointer;
        std::optional<platform::WindowEvent> event;
        std::optional<quint32> keyWindow;
        std::optional<quint32> expected;
    };
    const Case cases[] = {
        {"a click 0.3 s ago beats the pointer", onLeft, clicked(0.3, 2), 1u, 2u},
        {"exactly 0.8 s still counts", onLeft, clicked(0.8, 2), std::nullopt, 2u},
        {"a little older does not", onLeft, clicked(0.81, 2), 2u, 1u},
        {"an event in a window off every screen", onRight, clicked(0.1, std::nullopt), 1u, 2u},
        {"an event on a display unplugged since", onRight, clicked(0.1, 9u), 1u, 2u},
        {"no event: the pointer before the key window", onRight, std::nullopt, 1u, 2u},
        {"pointer off every screen: the key window", offScreen, clicked(2, 1u), 2u, 2u},
        {"nothing else: the primary", offScreen, std::nullopt, std::nullopt, 1u},
    };
    for (const auto& c : cases) {
        desktop.movePointer(c.pointer);
        desktop.setLastWindowEvent(c.event);
        desktop.setKeyWindowDisplay(c.keyWindow);
        EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction(desktop.displays(), clock.monotonic())), c.expected) << c.what;
    }

    // The same event ages as the clock moves on.
    desktop.movePointer(onLeft);
    desktop.setKeyWindowDisplay(std::nullopt);
    desktop.setLastWindowEvent(clicked(0, 2u));
    clock.advance(seconds(0.8));
    EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction(desktop.displays(), clock.monotonic())), 2u);
    clock.advance(seconds(0.01));
    EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction(desktop.displays(), clock.monotonic())), 1u);
    // A preferred window decides before all of them.
    EXPECT_EQ(idOf(QuaymarkScreenSelection::interaction(desktop.displays(), clock.monotonic(), 2u)), 2u);
}

TEST(QuaymarkScreenSelectionTest, PanelsAreCentredOnTheVisibleFrame)
{
    EXPECT_EQ(QuaymarkScreenSelection::centredOrigin(QSizeF(400, 300), twoScreens[1]), QPointF(300, 70 + (705 - 300) / 2.0));
    EXPECT_EQ(QuaymarkScreenSelection::centredOrigin(QSizeF(400, 300), std::nullopt), QPointF(520, 300));
}

TEST(QuaymarkWindowPresentationContextTest, HoldsOnlyTheNumber)
{
    EXPECT_EQ(QuaymarkWindowPresentationContext::of(twoScreens[0]).displayID, 2u);
    EXPECT_EQ(QuaymarkWindowPresentationContext::of(std::nullopt), QuaymarkWindowPresentationContext{});
    QuaymarkDisplay unnumbered = twoScreens[0];
    unnumbered.id = 0;
    EXPECT_EQ(QuaymarkWindowPresentationContext::of(unnumbered), QuaymarkWindowPresentationContext::of(std::nullopt));
}

TEST(QuaymarkWindowStyleTest, QtScreensAndRecentEvents)
{
    const auto displays = QuaymarkWindowStyle::primaryScreen();
    ASSERT_TRUE(displays); // the offscreen platform has one screen
    EXPECT_EQ(QuaymarkWindowStyle::screen(displays->id)->id, displays->id);
    EXPECT_TRUE(QuaymarkWindowStyle::screenContaining(displays->frame.center()));

    ManualClock clock;
    // The events the program's windows receive, as the event filter records them.
    platform::QtWindowEvents::setClock(&clock);
    platform::QtWindowEvents::note(displays->id);
    clock.advance(seconds(0.8));
    EXPECT_TRUE(QuaymarkWindowStyle::recentEventScreen(0.8));
    clock.advance(seconds(0.01));
    EXPECT_FALSE(QuaymarkWindowStyle::recentEventScreen(0.8));
    platform::QtWindowEvents::setClock(nullptr);
    EXPECT_EQ(QuaymarkWindowStyle::currentContext().displayID, displays->id);
}

} // namespace
