#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"

#include <gtest/gtest.h>

#include <functional>

using namespace quaymark::platform;

namespace {

// One Retina display with two Spaces; window 3 is on the second, window 4 is minimised.
SimulatedDesktopState picturesState()
{
    SimulatedDesktopState state;
    SimulatedDisplay display;
    display.display.id = 1;
    display.display.frame = QRectF(0, 0, 1440, 900);
    display.display.visibleFrame = QRectF(0, 25, 1440, 875);
    display.display.isPrimary = true;
    display.display.backingScale = 2;
    display.spaces = {Space{11, 1, SpaceType::User}, Space{12, 1, SpaceType::User}};
    display.currentSpace = 11;
    state.displays = {display};
    SimulatedApplication app;
    app.info.pid = 100;
    app.info.bundleIdentifier = QStringLiteral("com.example.notes");
    app.info.name = QStringLiteral("notes");
    app.isRunning = true;
    app.icon.color = QColor(0xff, 0xcc, 0x00);
    state.applications.append(app);
    for (quint32 number : {1u, 2u, 3u, 4u}) {
        SimulatedWindow window;
        window.number = number;
        window.ownerPid = 100;
        window.title = QStringLiteral("Note %1").arg(number);
        window.bounds = QRectF(100, 100, 300 + 10 * number, 200);
        window.space = number == 3 ? 12 : 11;
        window.isVisible = number != 3 && number != 4;
        window.isMinimized = number == 4;
        state.windows.append(window);
    }
    state.permissions.screenRecording = PermissionStatus::Allowed;
    return state;
}

TEST(SimulatedWindowPictures, EachRouteAnswersForTheWindowsItCanSee)
{
    SimulatedDesktop desktop(picturesState());
    const SimulatedWindowServer& server = desktop.windowServer();
    struct Case {
        quint32 number;
        bool hardware;
        bool windowList;
        bool screenshot;
    };
    const Case cases[] = {
        {1, true, true, true},   // on screen
        {3, true, false, true},  // on another Space
        {4, false, false, true}, // minimised
        {99, false, false, false},
    };
    for (const Case& c : cases) {
        const auto hardware = server.hardwareCaptureWindow(c.number);
        EXPECT_EQ(hardware.has_value(), c.hardware) << c.number;
        EXPECT_EQ(server.windowImage(c.number, WindowImageOption::BestResolution).has_value(), c.windowList) << c.number;
        const auto shot = server.screenshotWindow(c.number, QSize(160, 100));
        EXPECT_EQ(shot.has_value(), c.screenshot) << c.number;
        if (hardware) {
            const QSizeF points = desktop.window(c.number)->bounds.size();
            EXPECT_EQ(hardware->size(), (points * 2).toSize()) << "drawn at the backing scale";
        }
        if (shot) {
            EXPECT_LE(shot->width(), 160);
        }
    }
    const auto listed = server.shareableWindows();
    ASSERT_TRUE(listed.has_value());
    EXPECT_EQ(listed->size(), 4) << "the screen-capture service lists windows off screen too";
}

TEST(SimulatedWindowPictures, PicturesDifferPerWindowAndFollowTitleAndBounds)
{
    SimulatedDesktop desktop(picturesState());
    const SimulatedWindowServer& server = desktop.windowServer();
    const QImage first = server.drawWindowPicture(1);
    const QImage second = server.drawWindowPicture(2).copy(0, 0, first.width(), first.height());
    ASSERT_FALSE(first.isNull());
    EXPECT_NE(first, second);
    EXPECT_EQ(first, server.drawWindowPicture(1)) << "the same window draws the same picture";

    const std::pair<const char*, std::function<void()>> changes[] = {
        {"retitle", [&] { desktop.retitleWindow(1, QStringLiteral("Shopping list")); }},
        {"resize", [&] { desktop.moveWindow(1, QRectF(100, 100, 500, 300)); }},
    };
    QImage before = first;
    for (const auto& [name, change] : changes) {
        change();
        const QImage after = server.drawWindowPicture(1);
        EXPECT_NE(after, before) << name;
        before = after;
    }
    EXPECT_EQ(before.size(), QSize(1000, 600));
}

TEST(SimulatedWindowPictures, AServerWithoutARouteAnswersNothingThere)
{
    SimulatedDesktop desktop(picturesState());
    SimulatedWindowServer& server = desktop.windowServer();
    server.setHardwareCaptureAvailable(false);
    server.setWindowImageAvailable(false);
    server.setScreenCaptureAvailable(false);
    EXPECT_FALSE(server.hardwareCaptureWindow(1).has_value());
    EXPECT_FALSE(server.windowImage(1, WindowImageOption::None).has_value());
    EXPECT_FALSE(server.shareableWindows().has_value());
    EXPECT_FALSE(server.screenshotWindow(1, QSize(100, 100)).has_value());
}

} // namespace
