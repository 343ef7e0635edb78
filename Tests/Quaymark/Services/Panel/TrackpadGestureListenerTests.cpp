// Starting and stopping the trackpad listener as the two gesture options change, and the
// framework's failures.
#include "TrackpadGestureFixture.hpp"

#include "Services/Panel/DesktopGestureActionService.hpp"
#include "X11/X11ShowDesktop.hpp"

#include <cstring>

namespace quaymark::trackpad_test {
namespace {

using platform::MultitouchDevice;

class TrackpadListenerTest : public TrackpadGestureFixture {
protected:
    void apply(bool opensDrawer, bool topCenter)
    {
        setOptions(opensDrawer, topCenter);
        service->applyGestureSettings();
    }
};

TEST_F(TrackpadListenerTest, BothOptionsOffNeverLoadTheFramework)
{
    service->applyGestureSettings();
    EXPECT_FALSE(service->isListening());
    EXPECT_EQ(multitouch->loadCount(), 0);
    EXPECT_EQ(logged(QStringLiteral("trackpad_listener")), 0);
}

TEST_F(TrackpadListenerTest, EitherOptionStartsOnceAndBothOffStopThenARestartReusesTheBridge)
{
    multitouch->setDeviceList(QList<MultitouchDevice>{11, 0, 12});
    apply(true, false);
    EXPECT_TRUE(service->isListening());
    EXPECT_FALSE(service->isTopCenterTapEnabled());
    EXPECT_EQ(logged(QStringLiteral("trackpad_listener_started devices=2 top_center=false")), 1);
    EXPECT_EQ(multitouch->registeredDevices(), (QSet<MultitouchDevice>{11, 12}));
    EXPECT_EQ(multitouch->runningDevices(), (QSet<MultitouchDevice>{11, 12}));

    apply(true, true);
    EXPECT_TRUE(service->isTopCenterTapEnabled());
    EXPECT_EQ(multitouch->loadCount(), 1);
    EXPECT_EQ(multitouch->startCount(), 2);
    EXPECT_EQ(logged(QStringLiteral("trackpad_listener_started")), 1);

    apply(false, false);
    EXPECT_FALSE(service->isListening());
    EXPECT_FALSE(service->isTopCenterTapEnabled());
    // The callbacks go at once, the devices a little later.
    EXPECT_TRUE(multitouch->registeredDevices().isEmpty());
    EXPECT_EQ(multitouch->runningDevices().size(), 2);
    advance(0.079);
    EXPECT_EQ(multitouch->runningDevices().size(), 2);
    advance(0.001);
    EXPECT_TRUE(multitouch->runningDevices().isEmpty());
    EXPECT_EQ(multitouch->openBridgeCount(), 1); // kept for the next start

    apply(false, true);
    EXPECT_TRUE(service->isListening());
    EXPECT_EQ(multitouch->loadCount(), 1);
    EXPECT_EQ(logged(QStringLiteral("trackpad_listener_started devices=2 top_center=true")), 1);
}

TEST_F(TrackpadListenerTest, AStoppedListenerSeesNoFrames)
{
    apply(true, false);
    apply(false, false);
    advance(0.1);
    EXPECT_EQ(multitouch->feed(ring(0.20)), 0);
    EXPECT_EQ(multitouch->feed(ring(0.14)), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(drawerOpens, 0);
}

struct StartFailure {
    const char* name;
    bool available;
    std::optional<QList<MultitouchDevice>> devices;
    const char* reason;
};

class TrackpadListenerFailureTest : public TrackpadListenerTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(TrackpadListenerFailureTest, StaysStoppedLogsEachAttemptAndReleasesTheBridge)
{
    multitouch->setAvailable(GetParam().available);
    multitouch->setDeviceList(GetParam().devices);
    apply(true, false);
    apply(true, true);
    EXPECT_FALSE(service->isListening());
    EXPECT_EQ(logged(QStringLiteral("trackpad_listener_unavailable reason=") + QLatin1String(GetParam().reason)), 2);
    EXPECT_EQ(multitouch->openBridgeCount(), 0);
    EXPECT_TRUE(multitouch->registeredDevices().isEmpty());
    // Once the framework has what it needs, the next start works.
    multitouch->setAvailable(true);
    multitouch->setDeviceList(QList<MultitouchDevice>{5});
    apply(true, false);
    EXPECT_TRUE(service->isListening());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, TrackpadListenerFailureTest,
    ::testing::Values(StartFailure{"FrameworkMissing", false, QList<MultitouchDevice>{1}, "framework_load_failed"},
                      StartFailure{"NoList", true, std::nullopt, "no_devices"},
                      StartFailure{"EmptyList", true, QList<MultitouchDevice>{}, "no_devices"},
                      StartFailure{"OnlyEmptySlots", true, QList<MultitouchDevice>{0, 0}, "empty_device_list"}),
    [](const ::testing::TestParamInfo<StartFailure>& info) { return std::string(info.param.name); });

TEST_F(TrackpadListenerTest, FollowsTheConfigurationOnceTheObserverIsInstalled)
{
    service->installDefaultsObserverIfNeeded();
    service->installDefaultsObserverIfNeeded();
    setOptions(false, true);
    QCoreApplication::processEvents();
    EXPECT_TRUE(service->isListening());
    EXPECT_TRUE(service->isTopCenterTapEnabled());
    EXPECT_EQ(multitouch->startCount(), 1);
    setOptions(false, false);
    QCoreApplication::processEvents();
    EXPECT_FALSE(service->isListening());
}

TEST_F(TrackpadListenerTest, DestroyingTheServiceLeavesNoDeviceRunning)
{
    apply(true, false);
    service.reset();
    EXPECT_TRUE(multitouch->registeredDevices().isEmpty());
    EXPECT_TRUE(multitouch->runningDevices().isEmpty());
    EXPECT_EQ(multitouch->openBridgeCount(), 0);
}

// --- the show-desktop action -----------------------------------------------------------------------

TEST(DesktopGestureAction, SwitchesTheModeBackAndForth)
{
    platform::SimulatedShowDesktop desktop;
    DesktopGestureActionService::showDesktop(&desktop);
    EXPECT_TRUE(desktop.isShowingDesktop());
    DesktopGestureActionService::showDesktop(&desktop);
    EXPECT_FALSE(desktop.isShowingDesktop());
    DesktopGestureActionService::showDesktop(nullptr); // no backend: only logged
    EXPECT_EQ(desktop.requestCount(), 2);
}

TEST(X11ShowDesktop, ClientMessageCarriesRootAtomAndFlag)
{
    const auto shown = platform::X11ShowDesktop::clientMessage(0x1234, 0x99, true);
    const auto hidden = platform::X11ShowDesktop::clientMessage(0x1234, 0x99, false);
    auto word = [](const std::array<std::uint8_t, 32>& bytes, int offset) {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + offset, 4);
        return value;
    };
    EXPECT_EQ(shown[0], 33); // ClientMessage
    EXPECT_EQ(shown[1], 32); // format: 32-bit words
    EXPECT_EQ(word(shown, 4), 0x1234u);
    EXPECT_EQ(word(shown, 8), 0x99u);
    EXPECT_EQ(word(shown, 12), 1u);
    EXPECT_EQ(word(hidden, 12), 0u);
    for (int offset = 16; offset < 32; offset += 4)
        EXPECT_EQ(word(shown, offset), 0u);
}

TEST(X11ShowDesktop, WithoutAnXServerAnswersAnError)
{
    platform::X11ShowDesktop desktop(QByteArrayLiteral(":4099"));
    EXPECT_FALSE(desktop.isAvailable());
    EXPECT_FALSE(desktop.isShowingDesktop());
    EXPECT_FALSE(desktop.setShowingDesktop(true).has_value());
}

} // namespace
} // namespace quaymark::trackpad_test
