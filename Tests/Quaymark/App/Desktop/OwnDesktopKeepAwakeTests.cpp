// Keep awake on the user's own desktop holds what the session has: the screen saver alone, the X
// server's screen saver suspension alone, or nothing, when the switch says why.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Desktop/DesktopChoice.hpp"
#include "App/Desktop/MachineServices.hpp"
#include "Freedesktop/Session/FreedesktopPowerAssertions.hpp"
#include "Services/QuickSwitches/ScreenAwakeService.hpp"
#include "Services/QuickSwitches/VeroVavoroService.hpp"

#include "QuaymarkPlatform/Freedesktop/Session/FakeSleepServices.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/X11TestServer.hpp"

#include <qcoro/qcorotask.h>

#include <xcb/screensaver.h>

using namespace quaymark;
using namespace quaymark::sleep_test;
using quaymark::platform::testing::PrivateBus;
using quaymark::testing::processEventsUntil;

namespace own_desktop_keep_awake_test {

// The X server's own screen saver, seen from a client of the test's: its state and the time since
// the last input, as xcb_screensaver_query_info answers them.
class ServerScreenSaver {
public:
    explicit ServerScreenSaver(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
    }
    ~ServerScreenSaver()
    {
        // The server's default again for whatever runs next on it.
        xcb_set_screen_saver(m_connection, -1, -1, XCB_BLANKING_DEFAULT, XCB_EXPOSURES_DEFAULT);
        xcb_flush(m_connection);
        xcb_disconnect(m_connection);
    }
    // The saver starts after this many seconds without input.
    void setTimeout(qint16 seconds)
    {
        xcb_set_screen_saver(m_connection, seconds, 0, XCB_BLANKING_PREFERRED, XCB_EXPOSURES_ALLOWED);
        xcb_flush(m_connection);
    }
    struct Info {
        quint8 state = 0xff;
        quint32 idleMilliseconds = 0;
    };
    Info info() const
    {
        Info info;
        if (auto* reply = xcb_screensaver_query_info_reply(m_connection, xcb_screensaver_query_info(m_connection, m_root), nullptr)) {
            info = {reply->state, reply->ms_since_user_input};
            std::free(reply);
        }
        return info;
    }

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
};

class OwnDesktopKeepAwake : public DemoDesktopStartup {
protected:
    // The demo desktop's platform taken as the user's own desktop's, then the machine's services
    // over these buses and display.
    void start(const QDBusConnection& sessionBus, const QDBusConnection& systemBus, const QByteArray& display = {})
    {
        loadDemoDesktop();
        LoadedDesktop loaded;
        loaded.platform = platform;
        loaded.choice.kind = DesktopChoice::Kind::X11;
        MachineServicesRequest request;
        request.realDisplay = true;
        request.windowSystem = display.isEmpty() ? QStringLiteral("offscreen") : QStringLiteral("xcb");
        request.displayName = display;
        request.sessionBus = sessionBus;
        request.systemBus = systemBus;
        MachineServices::install(loaded, request);
        platform = loaded.platform;
        startDelegate();
    }
    std::optional<VeroVavoroState> keepAwakeTile()
    {
        VeroVavoroService* switches = VeroVavoroService::shared();
        if (!switches)
            return std::nullopt;
        switches->refresh(true);
        processEventsUntil([&] { return !switches->isRefreshing() && switches->states().contains(VeroVavoroKind::keepScreenAwake); });
        return switches->state(VeroVavoroKind::keepScreenAwake);
    }
};

TEST_F(OwnDesktopKeepAwake, OnlyTheScreenSaverHoldsBothWhereLogindIsMissing)
{
    FakeScreenSaver screenSaver; // gone after the connection that serves it
    PrivateBus sessionBus;
    PrivateBus systemBus;
    if (!sessionBus.isUp() || !systemBus.isUp())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection server = sessionBus.connect(QStringLiteral("session-server"));
    ASSERT_TRUE(server.registerVirtualObject(screenSaverPath, &screenSaver) && server.registerService(screenSaverService));
    start(sessionBus.connect(QStringLiteral("session-client")), systemBus.connect(QStringLiteral("system-client")));

    ScreenAwakeService* keepAwake = ScreenAwakeService::shared();
    ASSERT_NE(keepAwake, nullptr);
    const auto enabled = QCoro::waitFor(keepAwake->setEnabled(true));
    ASSERT_TRUE(enabled.has_value()) << qPrintable(enabled.error().text);
    EXPECT_EQ(screenSaver.inhibitors.size(), 2) << "the system and the display, both by the screen saver";
    QCoro::waitFor(keepAwake->setEnabled(false));
    EXPECT_TRUE(processEventsUntil([&] { return screenSaver.inhibitors.isEmpty(); }));
    // Gone before the buses and the screen saver it speaks to.
    delegate.reset();
}

TEST_F(OwnDesktopKeepAwake, TheXServersSuspensionHoldsWhereNeitherBusHasAService)
{
    quaymark::testing::PrivateX11Desktop x11;
    if (x11.display().isEmpty())
        GTEST_SKIP() << x11.skipReason().toStdString();
    start(QDBusConnection(QString()), QDBusConnection(QString()), x11.display());
    auto* assertions = dynamic_cast<platform::FreedesktopPowerAssertions*>(platform.powerAssertions.get());
    ASSERT_NE(assertions, nullptr) << "the X server's screen saver extension is there";
    ScreenAwakeService* keepAwake = ScreenAwakeService::shared();
    ASSERT_NE(keepAwake, nullptr);
    const auto enabled = QCoro::waitFor(keepAwake->setEnabled(true));
    ASSERT_TRUE(enabled.has_value()) << qPrintable(enabled.error().text);
    EXPECT_EQ(assertions->heldCount(), 2);
    QCoro::waitFor(keepAwake->setEnabled(false));
    EXPECT_EQ(assertions->heldCount(), 0);
}

// The server itself shows it: with the switch on, a one-second time-out set on the server and three
// seconds without input by the server's own count, its saver is still off; with the switch off
// it comes on.
TEST_F(OwnDesktopKeepAwake, TheXServersSaverStaysOffWhileTheSwitchIsOn)
{
    quaymark::testing::PrivateX11Desktop x11;
    if (x11.display().isEmpty())
        GTEST_SKIP() << x11.skipReason().toStdString();
    ServerScreenSaver saver(x11.display());
    ASSERT_EQ(saver.info().state, XCB_SCREENSAVER_STATE_OFF) << "a new server's saver waits its default time-out";
    start(QDBusConnection(QString()), QDBusConnection(QString()), x11.display());
    ScreenAwakeService* keepAwake = ScreenAwakeService::shared();
    ASSERT_NE(keepAwake, nullptr);
    const auto enabled = QCoro::waitFor(keepAwake->setEnabled(true));
    ASSERT_TRUE(enabled.has_value()) << qPrintable(enabled.error().text);
    saver.setTimeout(1);
    const quint32 idleAtTimeout = saver.info().idleMilliseconds;
    ASSERT_TRUE(processEventsUntil([&] { return saver.info().idleMilliseconds >= idleAtTimeout + 3000; }, 60000));
    EXPECT_EQ(saver.info().state, XCB_SCREENSAVER_STATE_OFF);
    QCoro::waitFor(keepAwake->setEnabled(false));
    EXPECT_TRUE(processEventsUntil([&] { return saver.info().state == XCB_SCREENSAVER_STATE_ON; }, 60000))
        << "state " << int(saver.info().state);
}

TEST_F(OwnDesktopKeepAwake, WithNothingToHoldTheTileIsUnavailableAndSaysWhy)
{
    start(QDBusConnection(QString()), QDBusConnection(QString()));
    EXPECT_EQ(platform.powerAssertions, nullptr) << "the simulated assertions do not stand in";
    const std::optional<VeroVavoroState> tile = keepAwakeTile();
    ASSERT_TRUE(tile.has_value());
    EXPECT_FALSE(tile->isAvailable);
    EXPECT_TRUE(tile->info.contains(QStringLiteral("keeps the display awake"))) << qPrintable(tile->info);
}

} // namespace own_desktop_keep_awake_test
