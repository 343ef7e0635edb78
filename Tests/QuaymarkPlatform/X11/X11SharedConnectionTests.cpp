#include "X11/X11SharedConnection.hpp"

#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QList>
#include <QTimer>

#include <cstdlib>
#include <cstring>
#include <atomic>
#include <memory>
#include <thread>

using namespace quaymark::platform;
using quaymark::testing::PrivateXServer;
using quaymark::testing::processEventsUntil;

namespace {

// Another program on the display: it names an atom and changes a root property.
class SharedConnectionOtherClient {
public:
    explicit SharedConnectionOtherClient(const QByteArray& display) : m_connection(xcb_connect(display.constData(), nullptr)) {}
    ~SharedConnectionOtherClient() { xcb_disconnect(m_connection); }
    SharedConnectionOtherClient(const SharedConnectionOtherClient&) = delete;
    SharedConnectionOtherClient& operator=(const SharedConnectionOtherClient&) = delete;

    bool isConnected() const { return !xcb_connection_has_error(m_connection); }
    xcb_atom_t atom(const char* name)
    {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(m_connection, xcb_intern_atom(m_connection, 0, std::uint16_t(std::strlen(name)), name), nullptr),
            &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }
    void setRootProperty(xcb_atom_t property, quint32 value)
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, root, property, XCB_ATOM_CARDINAL, 32, 1, &value);
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
    }

private:
    xcb_connection_t* m_connection;
};

// Every request sent so far on the connection is done (the server reads each client's requests in
// order, but another client's may come first).
void sharedConnectionSync(X11SharedConnection& connection)
{
    xcb_connection_t* c = connection.raw();
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// The root property changes of one atom a handler saw.
QList<quint32> sharedConnectionSeenValues(const QList<xcb_atom_t>& seen, xcb_atom_t atom)
{
    QList<quint32> values;
    for (const xcb_atom_t each : seen)
        if (each == atom)
            values << each;
    return values;
}

TEST(X11SharedConnection, PartsOfOneDisplayShareOneConnectionUntilTheLastGoes)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    std::shared_ptr<X11SharedConnection> first = X11SharedConnection::open(server.display());
    ASSERT_TRUE(first);
    const std::shared_ptr<X11SharedConnection> second = X11SharedConnection::open(server.display());
    EXPECT_EQ(first, second);
    EXPECT_NE(first->root(), 0u);
    const std::weak_ptr<X11SharedConnection> gone = first;
    first.reset();
    EXPECT_FALSE(gone.expired()) << "a holder remains";
    EXPECT_EQ(X11SharedConnection::open(":65000"), nullptr);
}

// Event masks are one a client and window: a part that asks for root events later keeps the
// earlier part's, and every handler sees each event once.
TEST(X11SharedConnection, RootMasksAddUpAndEveryHandlerSeesEachEventOnce)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    const std::shared_ptr<X11SharedConnection> connection = X11SharedConnection::open(server.display());
    ASSERT_TRUE(connection);
    SharedConnectionOtherClient other(server.display());
    ASSERT_TRUE(other.isConnected());
    const xcb_atom_t marker = other.atom("QUAYMARK_TEST_SHARED_MARKER");

    QList<xcb_atom_t> seenByFirst;
    QList<xcb_atom_t> seenBySecond;
    const auto recorder = [](QList<xcb_atom_t>& seen) {
        return [&seen](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                seen << reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        };
    };
    const int first = connection->addHandler(recorder(seenByFirst));
    connection->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    const int second = connection->addHandler(recorder(seenBySecond));
    connection->selectRootEvents(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    sharedConnectionSync(*connection);

    other.setRootProperty(marker, 1);
    ASSERT_TRUE(processEventsUntil([&] { return !sharedConnectionSeenValues(seenBySecond, marker).isEmpty(); }, 60000))
        << "the first part's mask was lost when the second asked for its own (connection alive: " << connection->isAlive()
        << ", first saw " << seenByFirst.size() << " property changes)";
    EXPECT_EQ(sharedConnectionSeenValues(seenByFirst, marker).size(), 1);
    EXPECT_EQ(sharedConnectionSeenValues(seenBySecond, marker).size(), 1);

    // A handler gone sees no more.
    connection->removeHandler(first);
    other.setRootProperty(marker, 2);
    ASSERT_TRUE(processEventsUntil([&] { return sharedConnectionSeenValues(seenBySecond, marker).size() == 2; }, 60000));
    EXPECT_EQ(sharedConnectionSeenValues(seenByFirst, marker).size(), 1);
    connection->removeHandler(second);
}

// A round trip on a worker thread reads the events ahead of its reply into the connection's queue,
// where the socket no longer shows them: they still reach the handlers on the main thread while it
// sleeps.
TEST(X11SharedConnection, EventsAWorkersRoundTripReadReachTheHandlers)
{
    PrivateXServer server;
    if (server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    const std::shared_ptr<X11SharedConnection> connection = X11SharedConnection::open(server.display());
    ASSERT_TRUE(connection);
    SharedConnectionOtherClient other(server.display());
    ASSERT_TRUE(other.isConnected());
    const xcb_atom_t marker = other.atom("QUAYMARK_TEST_SHARED_WORKER");
    QList<xcb_atom_t> seen;
    const int handler = connection->addHandler([&seen](const xcb_generic_event_t& event) {
        if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
            seen << reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
    });
    connection->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
    sharedConnectionSync(*connection);

    for (quint32 round = 1; round <= 5; ++round) {
        SCOPED_TRACE(round);
        // The change comes while the main thread waits in its loop and the worker waits on a reply.
        std::atomic<bool> looping{false};
        std::thread worker([&] {
            while (!looping.load())
                std::this_thread::yield();
            const X11RoundTrips trips(*connection);
            xcb_connection_t* c = connection->raw();
            const auto cookie = xcb_get_input_focus(c);
            other.setRootProperty(marker, round);
            std::free(xcb_get_input_focus_reply(c, cookie, nullptr));
            std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        });
        QTimer::singleShot(0, [&] { looping = true; });
        EXPECT_TRUE(processEventsUntil([&] { return sharedConnectionSeenValues(seen, marker).size() == qsizetype(round); }, 60000));
        worker.join();
    }
    connection->removeHandler(handler);
}

} // namespace
