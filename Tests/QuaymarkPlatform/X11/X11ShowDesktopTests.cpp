// Show desktop against a real X server (Xvfb) with a stand-in window manager that answers the
// client message the way an EWMH window manager does.
#include "X11/X11ShowDesktop.hpp"

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>

#if __has_include(<xcb/xcb.h>)
#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace quaymark::platform {
namespace {

template <class T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

class X11ServerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        server.start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                            QStringLiteral("320x240x24")});
        // The server writes its display number once it accepts connections.
        while (!server.canReadLine() && server.waitForReadyRead(10000)) {
        }
        const QByteArray number = server.readLine().trimmed();
        ASSERT_FALSE(number.isEmpty()) << "Xvfb did not start";
        display = ":" + number;
        windowManager = xcb_connect(display.constData(), nullptr);
        ASSERT_EQ(xcb_connection_has_error(windowManager), 0);
        root = xcb_setup_roots_iterator(xcb_get_setup(windowManager)).data->root;
        showingDesktop = atom("_NET_SHOWING_DESKTOP");
    }
    void TearDown() override
    {
        if (windowManager)
            xcb_disconnect(windowManager);
        if (server.state() != QProcess::NotRunning) {
            server.kill();
            server.waitForFinished(5000);
        }
    }

    xcb_atom_t atom(const char* name)
    {
        Reply<xcb_intern_atom_reply_t> reply(
            xcb_intern_atom_reply(windowManager, xcb_intern_atom(windowManager, 0, uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    // Acts as the window manager: announces the mode and takes the root's redirect.
    void becomeWindowManager()
    {
        const xcb_atom_t supported = atom("_NET_SUPPORTED");
        xcb_change_property(windowManager, XCB_PROP_MODE_REPLACE, root, supported, XCB_ATOM_ATOM, 32, 1, &showingDesktop);
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        xcb_change_window_attributes(windowManager, root, XCB_CW_EVENT_MASK, &mask);
        xcb_flush(windowManager);
    }
    // The next client message the window manager gets, within five seconds.
    std::optional<xcb_client_message_event_t> nextClientMessage()
    {
        pollfd descriptor{xcb_get_file_descriptor(windowManager), POLLIN, 0};
        for (int waits = 0; waits < 50;) {
            if (xcb_generic_event_t* event = xcb_poll_for_event(windowManager)) {
                const bool isMessage = (event->response_type & 0x7f) == XCB_CLIENT_MESSAGE;
                std::optional<xcb_client_message_event_t> message;
                if (isMessage)
                    message = *reinterpret_cast<xcb_client_message_event_t*>(event);
                std::free(event);
                if (message)
                    return message;
                continue;
            }
            ++waits;
            ::poll(&descriptor, 1, 100);
        }
        return std::nullopt;
    }
    // Answers the request as a window manager does: the root property follows.
    void apply(const xcb_client_message_event_t& message)
    {
        const uint32_t value = message.data.data32[0];
        xcb_change_property(windowManager, XCB_PROP_MODE_REPLACE, root, showingDesktop, XCB_ATOM_CARDINAL, 32, 1, &value);
        roundTrip();
    }
    // Waits until the server has handled every request sent so far.
    void roundTrip()
    {
        Reply<xcb_get_input_focus_reply_t> reply(xcb_get_input_focus_reply(windowManager, xcb_get_input_focus(windowManager), nullptr),
                                                 &std::free);
    }

    QProcess server;
    QByteArray display;
    xcb_connection_t* windowManager = nullptr;
    xcb_window_t root = 0;
    xcb_atom_t showingDesktop = 0;
};

TEST_F(X11ServerTest, WithoutAWindowManagerTheRequestIsRefused)
{
    X11ShowDesktop desktop(display);
    EXPECT_TRUE(desktop.isAvailable());
    EXPECT_FALSE(desktop.isShowingDesktop());
    EXPECT_FALSE(desktop.setShowingDesktop(true).has_value());
}

TEST_F(X11ServerTest, TheWindowManagerGetsTheRequestAndTheModeIsReadBack)
{
    becomeWindowManager();
    X11ShowDesktop desktop(display);
    ASSERT_TRUE(desktop.setShowingDesktop(true).has_value());
    const auto shown = nextClientMessage();
    ASSERT_TRUE(shown.has_value());
    EXPECT_EQ(shown->window, root);
    EXPECT_EQ(shown->type, showingDesktop);
    EXPECT_EQ(shown->format, 32);
    EXPECT_EQ(shown->data.data32[0], 1u);
    apply(*shown);
    EXPECT_TRUE(desktop.isShowingDesktop());

    ASSERT_TRUE(desktop.setShowingDesktop(false).has_value());
    const auto hidden = nextClientMessage();
    ASSERT_TRUE(hidden.has_value());
    EXPECT_EQ(hidden->data.data32[0], 0u);
    apply(*hidden);
    EXPECT_FALSE(desktop.isShowingDesktop());
}

} // namespace
} // namespace quaymark::platform
#endif
