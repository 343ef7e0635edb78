// Following a window manager's arrival on a private X server: a client plays the window manager,
// setting the check properties as the EWMH asks, in the orders a real one may, or leaving them stale.
#include "X11/X11WindowManagerArrival.hpp"
#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace quaymark::platform {
namespace {

using testing::PrivateXServer;
using testing::processEventsUntil;

// A client that sets _NET_SUPPORTING_WM_CHECK on the root and on a window of its own.
class FakeWindowManagerClient {
public:
    explicit FakeWindowManagerClient(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr))
    {
        if (xcb_connection_has_error(m_connection))
            return;
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        static constexpr char name[] = "_NET_SUPPORTING_WM_CHECK";
        auto* atom = xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, uint16_t(std::strlen(name)), name), nullptr);
        m_check = atom ? atom->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(atom);
    }
    ~FakeWindowManagerClient() { xcb_disconnect(m_connection); }
    FakeWindowManagerClient(const FakeWindowManagerClient&) = delete;
    FakeWindowManagerClient& operator=(const FakeWindowManagerClient&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection) && m_check != XCB_ATOM_NONE; }
    xcb_window_t makeWindow()
    {
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, m_root, -1, -1, 1, 1, 0, XCB_WINDOW_CLASS_INPUT_ONLY,
                          XCB_COPY_FROM_PARENT, 0, nullptr);
        sync();
        return window;
    }
    void destroy(xcb_window_t window)
    {
        xcb_destroy_window(m_connection, window);
        sync();
    }
    void setCheck(xcb_window_t on, xcb_window_t value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, on, m_check, XCB_ATOM_WINDOW, 32, 1, &value);
        sync();
    }
    xcb_window_t root() const { return m_root; }

private:
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

    xcb_connection_t* m_connection;
    xcb_window_t m_root = 0;
    xcb_atom_t m_check = XCB_ATOM_NONE;
};

TEST(X11WindowManagerArrivalRule, TheRootsCheckWindowMustNameItself)
{
    struct Case {
        std::optional<quint32> root;
        std::optional<quint32> child;
        bool announces;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, false}, // nothing set
        {0u, 0u, false},                     // a window of 0 is none
        {0x200001u, std::nullopt, false},    // stale: the check window is gone
        {0x200001u, 0x200002u, false},       // the window names another
        {0x200001u, 0x200001u, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(X11WindowManagerArrival::announces(c.root, c.child), c.announces)
            << c.root.value_or(99) << " " << c.child.value_or(99);
}

class X11WindowManagerArrivalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.display().isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
        ASSERT_TRUE(manager.isConnected());
    }

    PrivateXServer server;
    FakeWindowManagerClient manager{server.display()};
};

TEST_F(X11WindowManagerArrivalTest, AWindowManagerThatComesLaterIsSeenOnceItsCheckWindowNamesItself)
{
    // A stale root property, left by a window manager that ended, announces nothing.
    const xcb_window_t gone = manager.makeWindow();
    manager.setCheck(gone, gone);
    manager.destroy(gone);
    manager.setCheck(manager.root(), gone);

    const auto arrival = X11WindowManagerArrival::connect(server.display());
    ASSERT_TRUE(arrival);
    EXPECT_FALSE(arrival->hasArrived());
    QSignalSpy arrived(arrival.get(), &X11WindowManagerArrival::arrived);

    // The root names the new check window before the window names itself: not yet.
    const xcb_window_t check = manager.makeWindow();
    manager.setCheck(manager.root(), check);
    // The watcher's reads come in between; the event loop turns a few times on them.
    EXPECT_FALSE(processEventsUntil([&] { return arrival->hasArrived(); }, 300));

    manager.setCheck(check, check);
    ASSERT_TRUE(processEventsUntil([&] { return arrived.count() > 0; }, 30000)) << "the check window's own property was not followed";
    EXPECT_TRUE(arrival->hasArrived());
    EXPECT_EQ(arrival->checkWindow(), check);
    EXPECT_FALSE(arrival->lostServer());
}

TEST_F(X11WindowManagerArrivalTest, AWindowManagerThatRunsAlreadyIsSeenAtOnceAndOneThatNamesItselfFirstOnItsRootChange)
{
    {
        const xcb_window_t check = manager.makeWindow();
        manager.setCheck(check, check);
        const auto before = X11WindowManagerArrival::connect(server.display());
        ASSERT_TRUE(before);
        EXPECT_FALSE(before->hasArrived()) << "the root names no window yet";
        QSignalSpy arrived(before.get(), &X11WindowManagerArrival::arrived);
        manager.setCheck(manager.root(), check);
        ASSERT_TRUE(processEventsUntil([&] { return arrived.count() > 0; }, 30000)) << "the root's change was not followed";
        EXPECT_EQ(before->checkWindow(), check);
    }
    const auto running = X11WindowManagerArrival::connect(server.display());
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->hasArrived());
}

} // namespace
} // namespace quaymark::platform
