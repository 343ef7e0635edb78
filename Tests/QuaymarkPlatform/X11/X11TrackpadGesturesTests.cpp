#include "X11/X11TrackpadGestures.hpp"

#include "Support/X11GestureWire.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QtEndian>

#include <xcb/xinput.h>

#include <cmath>

using namespace quaymark::platform;
using quaymark::testing::PrivateXServer;
using quaymark::testing::GestureWire;
using quaymark::testing::gestureDeviceReply;
using quaymark::testing::gestureTestOpcode;
using quaymark::testing::pinchWire;
using quaymark::testing::swipeWire;

namespace {

double frameRadius(const MultitouchFrame& frame)
{
    double cx = 0, cy = 0;
    for (const MultitouchContact& c : *frame.touches)
        cx += c.x, cy += c.y;
    cx /= frame.touches->size();
    cy /= frame.touches->size();
    double sum = 0;
    for (const MultitouchContact& c : *frame.touches)
        sum += std::hypot(c.x - cx, c.y - cy);
    return sum / frame.touches->size();
}

TEST(X11GestureDecoders, GestureEventsReadTheirKindFingersScaleSourceAndCancellation)
{
    using Kind = X11GestureEvent::Kind;
    const struct {
        const char* name;
        QByteArray wire;
        std::optional<Kind> kind;
        quint32 fingers;
        double scale;
        quint16 source;
        bool cancelled;
    } cases[] = {
        {"pinch begin", pinchWire(27, 4, 1.0, 11), Kind::PinchBegin, 4, 1.0, 11, false},
        {"pinch update", pinchWire(28, 4, 0.70, 11), Kind::PinchUpdate, 4, 0.70, 11, false},
        {"pinch end, cancelled", pinchWire(29, 4, 0.9, 11, 1), Kind::PinchEnd, 4, 0.9, 11, true},
        {"swipe begin", swipeWire(30, 3, 12), Kind::SwipeBegin, 3, 1.0, 12, false},
        {"swipe end", swipeWire(32, 3, 12), Kind::SwipeEnd, 3, 1.0, 12, false},
        {"swipe end, cancelled", swipeWire(32, 3, 12, 1), Kind::SwipeEnd, 3, 1.0, 12, true},
        {"another extension's event", pinchWire(27, 4, 1.0, 11).replace(1, 1, "\x07"), std::nullopt, 0, 0, 0, false},
        {"a touch event of the extension", pinchWire(18, 4, 1.0, 11), std::nullopt, 0, 0, 0, false},
        {"cut before the flags", pinchWire(27, 4, 1.0, 11).left(96), std::nullopt, 0, 0, 0, false},
        {"a length that claims less than a pinch", GestureWire(100).u8(0, 35).u8(1, gestureTestOpcode).u32(4, 10).u16(8, 27).bytes,
         std::nullopt, 0, 0, 0, false},
        {"a length past the bytes", GestureWire(100).u8(0, 35).u8(1, gestureTestOpcode).u32(4, 0xffffffffu).u16(8, 27).bytes,
         std::nullopt, 0, 0, 0, false},
        {"a core event", GestureWire(32).u8(0, 6).bytes, std::nullopt, 0, 0, 0, false},
        {"no bytes", QByteArray(), std::nullopt, 0, 0, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<X11GestureEvent> event = decodeX11GestureEvent(c.wire, gestureTestOpcode);
        ASSERT_EQ(event.has_value(), c.kind.has_value());
        if (!event)
            continue;
        EXPECT_EQ(event->kind, *c.kind);
        EXPECT_EQ(event->fingers, c.fingers);
        EXPECT_NEAR(event->scale, c.scale, 1e-4);
        EXPECT_EQ(event->sourceDevice, c.source);
        EXPECT_EQ(event->cancelled, c.cancelled);
    }
}

TEST(X11GestureDecoders, OnlySlavePointersWithAGestureClassAreTouchpads)
{
    EXPECT_EQ(decodeX11GestureDevices(gestureDeviceReply()), QList<quint16>{11});
    EXPECT_TRUE(decodeX11GestureDevices(gestureDeviceReply(true)).isEmpty());
    // A class that claims no length would never move on.
    QByteArray stuck = gestureDeviceReply();
    qToLittleEndian<quint16>(0, stuck.data() + 32 + 12 + 20 + 2);
    EXPECT_TRUE(decodeX11GestureDevices(stuck).isEmpty());
    EXPECT_TRUE(decodeX11GestureDevices(QByteArray(31, '\1')).isEmpty());
}

TEST(X11GestureDecoders, APinchsScaleIsTheFramesRadiusRatioAndAnEndLiftsEveryFinger)
{
    const auto frameOf = [](const QByteArray& wire) { return contactFrameOfX11Gesture(*decodeX11GestureEvent(wire, gestureTestOpcode)); };
    const MultitouchFrame begin = frameOf(pinchWire(27, 4, 1.0, 11));
    const MultitouchFrame pinched = frameOf(pinchWire(28, 4, 0.70, 11));
    const MultitouchFrame spread = frameOf(pinchWire(28, 5, 1.30, 11));
    ASSERT_TRUE(begin.touches && pinched.touches && spread.touches);
    EXPECT_EQ(begin.fingerCount, 4);
    EXPECT_EQ(begin.touches->size(), 4);
    EXPECT_EQ(spread.touches->size(), 5);
    EXPECT_NEAR(frameRadius(pinched) / frameRadius(begin), 0.70, 1e-3);
    EXPECT_NEAR(frameRadius(spread) / frameRadius(begin), 1.30, 1e-3);
    for (const MultitouchContact& contact : *spread.touches) {
        EXPECT_FALSE(MultitouchContact::isEndingState(contact.state));
        EXPECT_GT(contact.size, 0.001f);
        EXPECT_TRUE(contact.x >= 0 && contact.x <= 1 && contact.y >= 0 && contact.y <= 1);
    }
    // A swipe moves the fingers together: its frames keep the start radius.
    EXPECT_NEAR(frameRadius(frameOf(swipeWire(31, 4, 11))), frameRadius(begin), 1e-6);
    // Twenty fingers are eleven records; an end is a frame without fingers.
    EXPECT_EQ(frameOf(pinchWire(28, 20, 1.0, 11)).touches->size(), 11);
    EXPECT_EQ(frameOf(pinchWire(29, 4, 0.5, 11)), MultitouchFrame{});
    EXPECT_EQ(frameOf(swipeWire(32, 4, 11)), MultitouchFrame{});
}

TEST(X11GestureDecoders, TheServersVersionDecidesAndIsSaid)
{
    EXPECT_TRUE(X11GestureSupport::of(true, std::pair{2, 4}).offered);
    EXPECT_TRUE(X11GestureSupport::of(true, std::pair{2, 4}).note.contains(QStringLiteral("XInput 2.4")));
    const X11GestureSupport old = X11GestureSupport::of(true, std::pair{2, 3});
    EXPECT_FALSE(old.offered);
    EXPECT_TRUE(old.note.contains(QStringLiteral("none"))) << old.note.toStdString();
    EXPECT_TRUE(old.note.contains(QStringLiteral("2.3"))) << old.note.toStdString();
    EXPECT_FALSE(X11GestureSupport::of(false, std::nullopt).offered);
    // Linux's word for the device, whatever the server offers.
    for (const X11GestureSupport& support : {X11GestureSupport::of(true, std::pair{2, 4}), old, X11GestureSupport::of(false, std::nullopt)}) {
        EXPECT_TRUE(support.note.startsWith(QStringLiteral("Touchpad gestures: "))) << support.note.toStdString();
        EXPECT_FALSE(support.note.contains(QStringLiteral("Trackpad"))) << support.note.toStdString();
    }
}

// The real server: its version is the one it answers, and a server without a touchpad (Xvfb)
// lists none, while a listener that runs selects the gestures without an error.
TEST(X11TrackpadGestures, TheRealServersVersionAndItsTouchpads)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    xcb_connection_t* own = xcb_connect(server.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    auto* reply = xcb_input_xi_query_version_reply(own, xcb_input_xi_query_version(own, 2, 4), nullptr);
    ASSERT_NE(reply, nullptr);
    const std::pair<int, int> version{reply->major_version, reply->minor_version};
    std::free(reply);
    xcb_disconnect(own);

    const auto gestures = X11TrackpadGestures::probe(server.display());
    ASSERT_TRUE(gestures);
    EXPECT_TRUE(gestures->support().note.contains(QStringLiteral("%1.%2").arg(version.first).arg(version.second)))
        << gestures->support().note.toStdString();
    const bool offered = version.first > 2 || (version.first == 2 && version.second >= 4);
    EXPECT_EQ(gestures->support().offered, offered);
    const auto bridge = gestures->load();
    ASSERT_EQ(bool(bridge), offered);
    if (!bridge)
        return;
    const auto devices = bridge->createList();
    ASSERT_TRUE(devices.has_value());
    EXPECT_TRUE(devices->isEmpty()) << "Xvfb has no touchpad";
    // The core pointer's id stands for a device here: selecting and deselecting must not break the connection.
    bridge->registerCallback(2, [](const MultitouchFrame&) {});
    bridge->startDevice(2);
    bridge->stopDevice(2);
    bridge->unregisterCallback(2);
    EXPECT_TRUE(bridge->createList().has_value()) << "the connection still answers";
}

} // namespace
