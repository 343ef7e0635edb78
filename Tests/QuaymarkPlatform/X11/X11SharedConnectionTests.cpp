#include "X11/X11SharedConnection.hpp"

#include "Support/X11TestServer.hpp"

#include <gtest/gtest.h>

#include <QList>
#include <QString>
#include <QStringList>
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
        sync();
    }
    // A window of this client's own, not mapped (no window manager runs on the test's server).
    xcb_window_t createWindow()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        const xcb_window_t window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 40, 30, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        sync();
        return window;
    }
    void setProperty(xcb_window_t window, xcb_atom_t property, quint32 value)
    {
        xcb_change_property(m_connection, XCB_PROP_MODE_REPLACE, window, property, XCB_ATOM_CARDINAL, 32, 1, &value);
    }
    void deleteProperty(xcb_window_t window, xcb_atom_t property) { xcb_delete_property(m_connection, window, property); }
    void map(xcb_window_t window) { xcb_map_window(m_connection, window); }
    void unmap(xcb_window_t window) { xcb_unmap_window(m_connection, window); }
    void moveTo(xcb_window_t window, quint32 x)
    {
        const quint32 values[] = {x, 10};
        xcb_configure_window(m_connection, window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, values);
    }
    // What was sent is done at the server.
    void sync() { std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr)); }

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

// What another client does to its window, in order; the shared connection's reads of that
// window are asked for, and of its two properties a handler asks only for the first.
enum class SharedConnectionStep { asked, askedDeleted, unasked, map, configure, unmap };

struct SharedConnectionScene {
    PrivateXServer server;
    std::shared_ptr<X11SharedConnection> connection;
    std::unique_ptr<SharedConnectionOtherClient> other;
    xcb_window_t window = 0;
    xcb_atom_t asked = XCB_ATOM_NONE;
    xcb_atom_t unasked = XCB_ATOM_NONE;
    quint32 moves = 0;

    // False (and the test skipped or failed) when no server or window could be had.
    bool start()
    {
        if (server.display().isEmpty())
            return false;
        connection = X11SharedConnection::openApart(server.display());
        other = std::make_unique<SharedConnectionOtherClient>(server.display());
        if (!connection || !other->isConnected())
            return false;
        asked = other->atom("QUAYMARK_TEST_ASKED");
        unasked = other->atom("QUAYMARK_TEST_UNASKED");
        window = other->createWindow();
        const quint32 mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY;
        xcb_change_window_attributes(connection->raw(), window, XCB_CW_EVENT_MASK, &mask);
        sharedConnectionSync(*connection);
        return true;
    }
    void act(SharedConnectionStep step)
    {
        switch (step) {
        case SharedConnectionStep::asked: other->setProperty(window, asked, ++moves); break;
        case SharedConnectionStep::askedDeleted: other->deleteProperty(window, asked); break;
        case SharedConnectionStep::unasked: other->setProperty(window, unasked, ++moves); break;
        case SharedConnectionStep::map: other->map(window); break;
        case SharedConnectionStep::configure: other->moveTo(window, 10 + (++moves % 200)); break;
        case SharedConnectionStep::unmap: other->unmap(window); break;
        }
    }
    // An event of the window as a word: what the handlers saw, to compare with what was done.
    QString name(const xcb_generic_event_t& event) const
    {
        switch (event.response_type & 0x7f) {
        case XCB_PROPERTY_NOTIFY: {
            const auto& notify = reinterpret_cast<const xcb_property_notify_event_t&>(event);
            const QString atom = notify.atom == asked ? QStringLiteral("asked") : notify.atom == unasked ? QStringLiteral("unasked")
                                                                                                       : QString::number(notify.atom);
            return notify.state == XCB_PROPERTY_DELETE ? atom + QStringLiteral(" deleted") : atom;
        }
        case XCB_MAP_NOTIFY: return QStringLiteral("map");
        case XCB_CONFIGURE_NOTIFY: return QStringLiteral("configure");
        case XCB_UNMAP_NOTIFY: return QStringLiteral("unmap");
        default: return QStringLiteral("event %1").arg(event.response_type & 0x7f);
        }
    }
    static QString name(SharedConnectionStep step)
    {
        switch (step) {
        case SharedConnectionStep::asked: return QStringLiteral("asked");
        case SharedConnectionStep::askedDeleted: return QStringLiteral("asked deleted");
        case SharedConnectionStep::unasked: return QStringLiteral("unasked");
        case SharedConnectionStep::map: return QStringLiteral("map");
        case SharedConnectionStep::configure: return QStringLiteral("configure");
        case SharedConnectionStep::unmap: return QStringLiteral("unmap");
        }
        return {};
    }
};

// Every kind of change, unasked property changes between and around each.
QList<SharedConnectionStep> sharedConnectionSteps(int rounds, int unaskedEach)
{
    using Step = SharedConnectionStep;
    QList<Step> steps;
    const auto unasked = [&] {
        for (int i = 0; i < unaskedEach; ++i)
            steps << Step::unasked;
    };
    for (int round = 0; round < rounds; ++round) {
        unasked();
        steps << Step::asked << Step::map;
        unasked();
        steps << Step::configure << Step::asked;
        unasked();
        steps << Step::unmap << Step::askedDeleted << Step::configure;
    }
    unasked();
    steps << Step::asked;
    return steps;
}

// Another program writing a property no handler asked for (a dock its own hints, on every
// window) never wakes the main thread: the handlers see every other event of the window, in the
// order it happened, and a handler that asked for no property sees no property change at all.
TEST(X11SharedConnection, PropertyChangesNoHandlerAskedForNeverReachTheMainThreadAndTheRestKeepTheirOrder)
{
    SharedConnectionScene scene;
    if (scene.server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(scene.start());
    X11SharedConnection& connection = *scene.connection;
    QStringList seenByAsking;
    QStringList seenByNone;
    const int asking = connection.addHandler([&](const xcb_generic_event_t& event) { seenByAsking << scene.name(event); },
                                             {scene.asked});
    const int none = connection.addHandler([&](const xcb_generic_event_t& event) { seenByNone << scene.name(event); },
                                           QList<quint32>{});

    const QList<SharedConnectionStep> steps = sharedConnectionSteps(8, 25);
    QStringList expected;
    QStringList expectedWithoutProperties;
    for (const SharedConnectionStep step : steps) {
        if (step == SharedConnectionStep::unasked)
            continue;
        expected << SharedConnectionScene::name(step);
        if (step != SharedConnectionStep::asked && step != SharedConnectionStep::askedDeleted)
            expectedWithoutProperties << SharedConnectionScene::name(step);
    }
    const quint64 readBefore = connection.eventsRead();
    const quint64 handedBefore = connection.eventsHanded();
    const quint64 wakesBefore = connection.handOutWakes();
    // Sent in a few writes while the main thread waits in its loop.
    for (qsizetype i = 0; i < steps.size(); ++i) {
        scene.act(steps.at(i));
        if (i % 16 == 15)
            scene.other->sync();
    }
    scene.other->sync();
    ASSERT_TRUE(processEventsUntil([&] { return seenByAsking.size() >= expected.size(); }, 60000))
        << seenByAsking.join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(seenByAsking.join(QLatin1String(", ")).toStdString(), expected.join(QLatin1String(", ")).toStdString());
    EXPECT_EQ(seenByNone.join(QLatin1String(", ")).toStdString(), expectedWithoutProperties.join(QLatin1String(", ")).toStdString());
    EXPECT_GE(connection.eventsRead() - readBefore, quint64(steps.size())) << "the reader did not take every change";
    EXPECT_EQ(connection.eventsHanded() - handedBefore, quint64(expected.size()));
    EXPECT_LE(connection.handOutWakes() - wakesBefore, quint64(expected.size()));

    // A burst of nothing but unasked changes, and one asked change after it: at most one wake of the
    // main thread, for the one event (none where a drain still running took it).
    seenByAsking.clear();
    const quint64 handedAfter = connection.eventsHanded();
    const quint64 wakesAfter = connection.handOutWakes();
    const quint64 readAfter = connection.eventsRead();
    constexpr int burst = 400;
    for (int i = 0; i < burst; ++i)
        scene.act(SharedConnectionStep::unasked);
    scene.other->sync();
    scene.act(SharedConnectionStep::asked);
    scene.other->sync();
    ASSERT_TRUE(processEventsUntil([&] { return !seenByAsking.isEmpty(); }, 60000));
    EXPECT_EQ(seenByAsking, QStringList{QStringLiteral("asked")});
    EXPECT_GE(connection.eventsRead() - readAfter, quint64(burst + 1));
    EXPECT_EQ(connection.eventsHanded() - handedAfter, 1u);
    EXPECT_LE(connection.handOutWakes() - wakesAfter, 1u);

    // With a handler that names no atoms, every property change reaches the handlers again.
    QStringList seenByEvery;
    const int every = connection.addHandler([&](const xcb_generic_event_t& event) { seenByEvery << scene.name(event); });
    scene.act(SharedConnectionStep::unasked);
    scene.act(SharedConnectionStep::asked);
    scene.other->sync();
    ASSERT_TRUE(processEventsUntil([&] { return seenByEvery.size() >= 2; }, 60000));
    EXPECT_EQ(seenByEvery, (QStringList{QStringLiteral("unasked"), QStringLiteral("asked")}));
    EXPECT_EQ(seenByNone.size(), expectedWithoutProperties.size()) << "a handler that asked for no property got one";
    connection.removeHandler(every);
    connection.removeHandler(none);
    connection.removeHandler(asking);
}

// A handler that waits for a reply on the main thread reads the events that came before it into
// the connection's queue: they still reach the handlers, after the one being handled and in the
// order they came. Each event the handlers see has the other client make the next change, which
// is done at the server before the main thread's round trip.
TEST(X11SharedConnection, EventsAMainThreadRoundTripReadComeInOrder)
{
    SharedConnectionScene scene;
    if (scene.server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(scene.start());
    X11SharedConnection& connection = *scene.connection;
    const QList<SharedConnectionStep> steps = sharedConnectionSteps(6, 3);
    QStringList expected;
    for (const SharedConnectionStep step : steps)
        if (step != SharedConnectionStep::unasked)
            expected << SharedConnectionScene::name(step);

    qsizetype next = 0;
    // Up to and with the next change a handler sees, then a round trip of the main thread.
    const auto actOnce = [&] {
        while (next < steps.size()) {
            const SharedConnectionStep step = steps.at(next++);
            scene.act(step);
            if (step != SharedConnectionStep::unasked)
                break;
        }
        scene.other->sync();
        sharedConnectionSync(connection);
    };
    QStringList seen;
    bool inHandler = false;
    bool nested = false;
    const int handler = connection.addHandler(
        [&](const xcb_generic_event_t& event) {
            nested |= inHandler;
            inHandler = true;
            seen << scene.name(event);
            actOnce();
            inHandler = false;
        },
        {scene.asked});
    actOnce();
    ASSERT_TRUE(processEventsUntil([&] { return seen.size() >= expected.size(); }, 60000))
        << seen.join(QLatin1String(", ")).toStdString();
    EXPECT_EQ(seen.join(QLatin1String(", ")).toStdString(), expected.join(QLatin1String(", ")).toStdString());
    EXPECT_FALSE(nested) << "a round trip handed out an event inside a handler";
    connection.removeHandler(handler);
}

// Held off the socket (as for many answers waited for as a whole), the reader takes what came
// meanwhile once the last hold ends, in order; holds nest, from any thread.
TEST(X11SharedConnection, EventsThatCameWhileTheReaderWasHeldReachTheHandlersOnceTheLastHoldEnds)
{
    SharedConnectionScene scene;
    if (scene.server.display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    ASSERT_TRUE(scene.start());
    X11SharedConnection& connection = *scene.connection;
    QStringList seen;
    const int handler = connection.addHandler([&](const xcb_generic_event_t& event) { seen << scene.name(event); }, {scene.asked});
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        seen.clear();
        connection.holdReader();
        std::thread([&] { connection.holdReader(); }).join();
        scene.act(SharedConnectionStep::asked);
        scene.act(SharedConnectionStep::unasked);
        scene.other->sync();
        connection.releaseReader();
        scene.act(SharedConnectionStep::map);
        scene.other->sync();
        std::thread([&] { connection.releaseReader(); }).join();
        scene.act(SharedConnectionStep::unmap);
        scene.other->sync();
        ASSERT_TRUE(processEventsUntil([&] { return seen.size() >= 3; }, 60000)) << seen.join(QLatin1String(", ")).toStdString();
        EXPECT_EQ(seen, (QStringList{QStringLiteral("asked"), QStringLiteral("map"), QStringLiteral("unmap")}));
    }
    connection.removeHandler(handler);
}

// The reader ends with its connection, waiting or not, whether the server still answers or went.
TEST(X11SharedConnection, AConnectionEndsWhileItsReaderWaitsAndAfterItsServerWent)
{
    auto server = std::make_unique<PrivateXServer>();
    if (server->display().isEmpty())
        GTEST_SKIP() << "no Xvfb to start";
    {
        // Ended while another client's changes still come in.
        std::shared_ptr<X11SharedConnection> busy = X11SharedConnection::openApart(server->display());
        ASSERT_TRUE(busy);
        SharedConnectionOtherClient other(server->display());
        ASSERT_TRUE(other.isConnected());
        const xcb_atom_t marker = other.atom("QUAYMARK_TEST_SHARED_END");
        QList<xcb_atom_t> seen;
        busy->addHandler([&seen](const xcb_generic_event_t& event) {
            if ((event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY)
                seen << reinterpret_cast<const xcb_property_notify_event_t&>(event).atom;
        });
        busy->selectRootEvents(XCB_EVENT_MASK_PROPERTY_CHANGE);
        sharedConnectionSync(*busy);
        other.setRootProperty(marker, 1);
        ASSERT_TRUE(processEventsUntil([&] { return !seen.isEmpty(); }, 60000));
        for (quint32 i = 0; i < 200; ++i)
            other.setRootProperty(marker, i);
        busy.reset();
        // The server still serves its other clients.
        other.setRootProperty(marker, 2);
        EXPECT_TRUE(other.isConnected());
    }
    std::shared_ptr<X11SharedConnection> orphan = X11SharedConnection::openApart(server->display());
    ASSERT_TRUE(orphan);
    EXPECT_TRUE(orphan->isAlive());
    server.reset();
    EXPECT_TRUE(processEventsUntil([&] { return !orphan->isAlive(); }, 60000)) << "the server's end was not seen";
    orphan.reset();
}

} // namespace
