#include "Support/Widgets/OwnWindowTaskbarSkip.hpp"

#include "Support/X11TestServer.hpp"

#include <QGuiApplication>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

using namespace quaymark;

namespace {

template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : 0;
}

// The test's own window manager on a display without one: it takes the map requests and hears the
// state messages sent to the root.
class TestWindowManager {
public:
    TestWindowManager() : m_connection(xcb_connect(nullptr, nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
        Reply<xcb_generic_error_t> error(
            xcb_request_check(m_connection, xcb_change_window_attributes_checked(m_connection, m_root, XCB_CW_EVENT_MASK, &mask)),
            &std::free);
        m_manages = !error;
        state = atom(m_connection, "_NET_WM_STATE");
        skipTaskbar = atom(m_connection, "_NET_WM_STATE_SKIP_TASKBAR");
        skipPager = atom(m_connection, "_NET_WM_STATE_SKIP_PAGER");
    }
    ~TestWindowManager() { xcb_disconnect(m_connection); }
    TestWindowManager(const TestWindowManager&) = delete;
    TestWindowManager& operator=(const TestWindowManager&) = delete;

    bool manages() const { return m_manages; }
    xcb_connection_t* connection() const { return m_connection; }

    // Handles what came: each map request through `onMapRequest`, then maps the window; notes a
    // state message that adds both skip states.
    void handleEvents(const std::function<void(xcb_window_t)>& onMapRequest)
    {
        while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
            const std::unique_ptr<xcb_generic_event_t, decltype(&std::free)> owned(event, &std::free);
            const auto kind = event->response_type & ~0x80;
            if (kind == XCB_MAP_REQUEST) {
                const auto* request = reinterpret_cast<const xcb_map_request_event_t*>(event);
                onMapRequest(request->window);
                xcb_map_window(m_connection, request->window);
                xcb_flush(m_connection);
            } else if (kind == XCB_CLIENT_MESSAGE) {
                const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
                const uint32_t* data = message->data.data32;
                if (message->type == state && data[0] == 1
                    && ((data[1] == skipTaskbar && data[2] == skipPager) || (data[1] == skipPager && data[2] == skipTaskbar)))
                    skipsAsked = message->window;
            }
        }
    }

    xcb_atom_t state = 0, skipTaskbar = 0, skipPager = 0;
    std::optional<xcb_window_t> skipsAsked;

private:
    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    bool m_manages = false;
};

} // namespace

namespace {

// What the window manager does to the panel's states, and when.
enum class StatesLost {
    // A window manager that catches up with the window's earlier withdrawal only after its new map
    // request removes the states the program set before the map (a quick hide and show).
    atTheMapRequest,
    // One that keeps a skip state only from the property it read and writes that read back once
    // the window shows: read before the program's own write, it has none (fluxbox's skip-pager).
    afterTheMap,
};

struct LostStatesCase {
    const char* what;
    StatesLost lost;
};

} // namespace

// Either way the program asks the window manager for them again while the window shows, so the
// panel does not land in the taskbar or the pager.
TEST(OwnWindowTaskbarSkipOnX11, AShownWindowWhoseStatesTheWindowManagerDroppedAsksForThemAgain)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the xcb platform";
    TestWindowManager manager;
    if (!manager.manages())
        GTEST_SKIP() << "another window manager runs on this display";
    const LostStatesCase cases[] = {
        {"removed at the map request", StatesLost::atTheMapRequest},
        {"written away after the map", StatesLost::afterTheMap},
    };
    for (const LostStatesCase& lost : cases) {
        SCOPED_TRACE(lost.what);
        manager.skipsAsked.reset();
        OwnWindowTaskbarSkip skip;
        QWidget panel(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        panel.resize(120, 300);
        panel.show();
        const auto window = xcb_window_t(panel.winId());
        bool requested = false;
        bool statesBeforeMap = false;
        const auto handleMapRequest = [&](xcb_window_t mapped) {
            if (mapped != window)
                return;
            requested = true;
            // The states were in place before the map, as the window manager would read them...
            Reply<xcb_get_property_reply_t> reply(
                xcb_get_property_reply(manager.connection(),
                                       xcb_get_property(manager.connection(), 0, window, manager.state, XCB_ATOM_ATOM, 0, 64), nullptr),
                &std::free);
            statesBeforeMap = reply && xcb_get_property_value_length(reply.get()) >= int(2 * sizeof(xcb_atom_t));
            // ...had the late withdrawal not removed them.
            if (lost.lost == StatesLost::atTheMapRequest)
                xcb_delete_property(manager.connection(), window, manager.state);
        };
        if (lost.lost == StatesLost::afterTheMap) {
            // Mapped with its states, which the program finds there at the map: nothing to ask.
            ASSERT_TRUE(quaymark::testing::processEventsUntil([&] {
                manager.handleEvents(handleMapRequest);
                return panel.windowHandle()->isExposed();
            }, 20000)) << "the panel did not show";
            std::free(xcb_get_input_focus_reply(manager.connection(), xcb_get_input_focus(manager.connection()), nullptr));
            manager.handleEvents(handleMapRequest);
            ASSERT_FALSE(manager.skipsAsked.has_value()) << "asked for states the window had";
            // The stale read written back: the window's states without the skip ones.
            xcb_change_property(manager.connection(), XCB_PROP_MODE_REPLACE, window, manager.state, XCB_ATOM_ATOM, 32, 0, nullptr);
            xcb_flush(manager.connection());
        }
        const bool asked = quaymark::testing::processEventsUntil([&] {
            manager.handleEvents(handleMapRequest);
            return manager.skipsAsked == window;
        }, 20000);
        EXPECT_TRUE(requested) << "the window was never asked to be mapped";
        EXPECT_TRUE(statesBeforeMap) << "the states were not set before the map";
        EXPECT_TRUE(asked) << "the program did not ask the window manager for the skip states again";
    }
}
