// The gesture service over the X server's touchpad gestures as the program loads them: the bridge
// connects to a server that reports a touchpad with a gesture class, selects the gestures on the
// root window, and hands the touchpad's events (and no other device's) to the recogniser. The
// server speaks the protocol's bytes on a socket of its own (Xvfb cannot make a gesture device).
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Panel/TrackpadLaunchpadGestureService.hpp"
#include "Simulated/Workspace/SimulatedShowDesktop.hpp"
#include "X11/X11TrackpadGestures.hpp"

#include "Support/ScriptedXServer.hpp"
#include "Support/X11GestureWire.hpp"
#include "Support/LogSince.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace quaymark {
namespace {

using testing::ScriptedXServer;
using testing::gestureDeviceReply;
using testing::gestureTestOpcode;
using testing::pinchWire;

constexpr quint16 kTouchpad = 11;     // a slave pointer with a gesture class
constexpr quint16 kMouse = 8;         // a slave pointer without one
constexpr quint16 kCorePointer = 2;   // the master the gestures are selected on
constexpr quint8 kXISelectEvents = 46;

bool loopUntil(const std::function<bool()>& condition, int timeoutMs = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

// The gesture words a selection request asks for, by device: {device, low word, high word}.
struct Selection {
    quint16 device = 0;
    quint32 low = 0;
    quint32 high = 0;
    quint32 window = 0;
};

std::optional<Selection> selectionOf(const QByteArray& request)
{
    // Header (4), window (4), mask count (2), pad (2), then the first mask: device, word count, words.
    if (request.size() < 16 || qFromLittleEndian<quint16>(request.constData() + 8) < 1)
        return std::nullopt;
    Selection selection;
    selection.window = qFromLittleEndian<quint32>(request.constData() + 4);
    selection.device = qFromLittleEndian<quint16>(request.constData() + 12);
    const quint16 words = qFromLittleEndian<quint16>(request.constData() + 14);
    if (words >= 1 && request.size() >= 20)
        selection.low = qFromLittleEndian<quint32>(request.constData() + 16);
    if (words >= 2 && request.size() >= 24)
        selection.high = qFromLittleEndian<quint32>(request.constData() + 20);
    return selection;
}

class X11GestureBridgeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(server.display().isEmpty()) << "the scripted server could not listen";
        log.mark();
        QuaymarkConfigurationStore::Options slowWriter;
        slowWriter.coalesceDelay = std::chrono::hours(1);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("configuration.json"), slowWriter);
        gestures = platform::X11TrackpadGestures::probe(server.display());
        ASSERT_TRUE(gestures) << "the client library did not connect to the scripted server";
        ASSERT_TRUE(gestures->support().offered) << gestures->support().note.toStdString();
        makeService();
    }
    // A service of its own: no gesture before it counts in what it recognises.
    void makeService()
    {
        service.reset();
        TrackpadLaunchpadGestureService::Environment environment;
        environment.multitouch = gestures.get();
        environment.showDesktop = &desktop;
        environment.scheduler = &scheduler;
        environment.configuration = configuration.get();
        service = std::make_unique<TrackpadLaunchpadGestureService>(environment);
        TrackpadGestureActions actions;
        actions.showApplicationDrawer = [this] { ++drawerOpens; };
        service->setActions(std::move(actions));
    }
    void TearDown() override
    {
        service.reset();
    }

    void listen()
    {
        configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.launchpadGestureOpensApplicationDrawer = true; });
        service->applyGestureSettings();
        ASSERT_TRUE(service->isListening()) << "no touchpad listed";
    }
    // Four fingers pinched to 0.65 of their spread (the drawer's gesture), or spread to 1.4 (the
    // desktop's), from a device.
    void pinch(quint16 device, double to)
    {
        ASSERT_TRUE(server.sendEvent(pinchWire(27, 4, 1.0, device)));
        for (int step = 1; step <= 3; ++step)
            ASSERT_TRUE(server.sendEvent(pinchWire(28, 4, 1.0 + (to - 1.0) * step / 3, device)));
        ASSERT_TRUE(server.sendEvent(pinchWire(29, 4, to, device)));
    }
    QList<Selection> selections() const
    {
        QList<Selection> found;
        for (const QByteArray& request : server.requests(gestureTestOpcode, kXISelectEvents))
            if (const auto selection = selectionOf(request))
                found << *selection;
        return found;
    }

    ScriptedXServer server{ScriptedXServer::Script{gestureTestOpcode, 2, 4, gestureDeviceReply()}};
    QTemporaryDir dir;
    quaymark::testing::LogSince log;
    ManualScheduler scheduler;
    platform::SimulatedShowDesktop desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::shared_ptr<platform::X11TrackpadGestures> gestures;
    std::unique_ptr<TrackpadLaunchpadGestureService> service;
    int drawerOpens = 0;
};

// Listening selects the six gesture events on the root for the master devices, and only then;
// stopping takes the selection back once the devices stop.
TEST_F(X11GestureBridgeTest, TheGesturesAreSelectedOnTheRootWhileTheServiceListens)
{
    EXPECT_TRUE(selections().isEmpty()) << "selected before anything listens";
    listen();
    QList<Selection> seen = selections();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen.last().window, ScriptedXServer::rootWindow);
    EXPECT_EQ(seen.last().device, 1) << "the gestures of every master device";
    EXPECT_EQ(seen.last().low, 0xf8000000u) << "pinch begin to swipe update";
    EXPECT_EQ(seen.last().high, 0x1u) << "swipe end";

    service->stopListening();
    scheduler.advance(TrackpadLaunchpadGestureService::deviceStopDelay + Duration(1));
    QCoreApplication::processEvents();
    seen = selections();
    ASSERT_EQ(seen.size(), 2);
    EXPECT_EQ(seen.last().low, 0u);
    EXPECT_EQ(seen.last().high, 0u);
}

// What reaches the recogniser: the touchpad's pinch opens the drawer; another device's gesture
// (one the server lists without a gesture class, or the master itself) does nothing. The
// touchpad's spread after it, which shows the desktop, tells that everything before it was read.
TEST_F(X11GestureBridgeTest, OnlyTheListedTouchpadsGesturesReachTheRecogniser)
{
    const struct {
        const char* name;
        quint16 device;
        int drawerOpens;
    } cases[] = {
        {"the touchpad's", kTouchpad, 1},
        {"a mouse's", kMouse, 0},
        {"the core pointer's", kCorePointer, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        makeService();
        drawerOpens = 0;
        listen();
        const int desktopRequests = desktop.requestCount();
        pinch(c.device, 0.65);
        if (c.drawerOpens > 0) {
            EXPECT_TRUE(loopUntil([&] { return drawerOpens == c.drawerOpens; })) << "the touchpad's pinch never arrived";
        } else {
            pinch(kTouchpad, 1.4);
            ASSERT_TRUE(loopUntil([&] { return desktop.requestCount() > desktopRequests; }))
                << "the touchpad's spread never arrived";
        }
        EXPECT_EQ(drawerOpens, c.drawerOpens);
    }
}

} // namespace
} // namespace quaymark
