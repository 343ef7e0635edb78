// Reading the desktop in large batches, the server's answers collected once it has given them all:
// against a real X server with openbox managing dozens of windows made here.
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11PointerMonitor.hpp"
#include "X11/X11Properties.hpp"
#include "X11/X11ReplyBarrier.hpp"
#include "Support/X11TestDesktop.hpp"

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;

// Enough windows that a read asks the server several hundred questions at once.
constexpr int kBarrierTestWindows = 40;

xcb_atom_t barrierTestAtom(xcb_connection_t* connection, const char* name)
{
    X11Reply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

class X11ReplyBarrierTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        writer = xcb_connect(desktop.display().constData(), nullptr);
        ASSERT_FALSE(xcb_connection_has_error(writer));
        root = xcb_setup_roots_iterator(xcb_get_setup(writer)).data->root;
    }
    void TearDown() override
    {
        if (writer)
            xcb_disconnect(writer);
    }

    // Windows of one connection, each naming its own process, class and title.
    void makeWindows()
    {
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(writer)).data;
        const xcb_atom_t pid = barrierTestAtom(writer, "_NET_WM_PID");
        const xcb_atom_t name = barrierTestAtom(writer, "_NET_WM_NAME");
        const xcb_atom_t utf8 = barrierTestAtom(writer, "UTF8_STRING");
        for (int i = 0; i < kBarrierTestWindows; ++i) {
            const xcb_window_t window = xcb_generate_id(writer);
            xcb_create_window(writer, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(10 + 5 * i), int16_t(10 + 3 * i),
                              uint16_t(200 + i), 120, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
            const QByteArray instance = "batch" + QByteArray::number(i);
            const QByteArray wmClass = instance + '\0' + "Batch" + QByteArray::number(i) + '\0';
            xcb_change_property(writer, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(wmClass.size()), wmClass.constData());
            const QByteArray title = "Sheet " + QByteArray::number(i);
            xcb_change_property(writer, XCB_PROP_MODE_REPLACE, window, name, utf8, 8, uint32_t(title.size()), title.constData());
            const uint32_t process = 3'000'000u + uint32_t(i);
            xcb_change_property(writer, XCB_PROP_MODE_REPLACE, window, pid, XCB_ATOM_CARDINAL, 32, 1, &process);
            xcb_map_window(writer, window);
            windows.append(window);
        }
        xcb_flush(writer);
    }

    // Whether the window manager lists every window made here.
    bool managesEveryWindow()
    {
        const xcb_atom_t clientList = barrierTestAtom(writer, "_NET_CLIENT_LIST");
        X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(writer, xcb_get_property(writer, 0, root, clientList, XCB_ATOM_WINDOW, 0, 4096), nullptr),
            &std::free);
        if (!reply || reply->format != 32)
            return false;
        const auto* listed = static_cast<const quint32*>(xcb_get_property_value(reply.get()));
        const QList<quint32> list(listed, listed + xcb_get_property_value_length(reply.get()) / 4);
        for (const quint32 window : std::as_const(windows))
            if (!list.contains(window))
                return false;
        return true;
    }

    PrivateX11Desktop desktop;
    xcb_connection_t* writer = nullptr;
    xcb_window_t root = 0;
    QList<quint32> windows;
};

TEST_F(X11ReplyBarrierTest, ADesktopOfManyWindowsIsReadWholeFirstAndOnEveryFullRead)
{
    // Once the window manager took a window, it takes every window mapped after it.
    ASSERT_NE(desktop.startClient({"--class", "First", "--title", "First"}).window, 0u);
    makeWindows();
    ASSERT_TRUE(processEventsUntil([&] { return managesEveryWindow(); }, 60000));
    // Every window new to the first read, every one known to the full read after it.
    const std::shared_ptr<X11DesktopConnection> connection = X11DesktopConnection::connect(desktop.display());
    ASSERT_TRUE(connection);
    auto expectEveryWindow = [&](const char* read) {
        SCOPED_TRACE(read);
        for (int i = 0; i < kBarrierTestWindows; ++i) {
            const X11ClientWindow* window = connection->snapshot().window(windows.at(i));
            ASSERT_NE(window, nullptr) << "window " << i;
            EXPECT_EQ(window->title, QStringLiteral("Sheet %1").arg(i));
            EXPECT_EQ(window->instanceName, QStringLiteral("batch%1").arg(i));
            EXPECT_EQ(window->className, QStringLiteral("Batch%1").arg(i));
            EXPECT_EQ(window->pid, 3'000'000 + i);
            // The client's own size with the window manager's frame around it.
            EXPECT_GT(window->frame.width(), 200 + i);
        }
    };
    expectEveryWindow("first read");
    const X11DesktopSnapshot first = connection->snapshot();
    connection->reload();
    expectEveryWindow("full read");
    // The same windows with the same hints (the window manager may still be giving one the focus).
    EXPECT_EQ(connection->snapshot().mappingOrder, first.mappingOrder);
    EXPECT_EQ(connection->snapshot().windows, first.windows);
}

TEST_F(X11ReplyBarrierTest, AWaitEndsOnceTheServerDidEverythingAskedBeforeAndNotOnTheMarkerOfAWaitThatGaveUp)
{
    const std::unique_ptr<X11ReplyBarrier> barrier = X11ReplyBarrier::connect(desktop.display());
    ASSERT_TRUE(barrier);
    xcb_connection_t* reader = xcb_connect(desktop.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(reader));
    const xcb_atom_t mark = barrierTestAtom(writer, "QUAYMARK_TEST_MARK");
    auto markFrom = [&](xcb_connection_t* connection, const QByteArray& text) {
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, root, mark, XCB_ATOM_STRING, 8, uint32_t(text.size()), text.constData());
    };
    auto markSeenByTheWriter = [&] {
        X11Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(writer, xcb_get_property(writer, 0, root, mark, XCB_ATOM_STRING, 0, 64), nullptr), &std::free);
        return reply ? QByteArray(static_cast<const char*>(xcb_get_property_value(reply.get())),
                                  xcb_get_property_value_length(reply.get()))
                     : QByteArray();
    };
    // Several hundred questions ahead of the marker, and a change whose effect shows when they are done.
    auto askAndMark = [&](const QByteArray& text) {
        for (int i = 0; i < 300; ++i)
            xcb_discard_reply(reader, xcb_get_input_focus(reader).sequence);
        markFrom(reader, text);
    };

    askAndMark("answered");
    ASSERT_TRUE(barrier->wait(reader, 30000));
    EXPECT_EQ(markSeenByTheWriter(), QByteArray("answered"));

    // A grab makes the server answer the grabbing client alone: the marker cannot come in time.
    auto grab = [&] {
        xcb_grab_server(writer);
        std::free(xcb_get_input_focus_reply(writer, xcb_get_input_focus(writer), nullptr));
    };
    grab();
    askAndMark("held");
    EXPECT_FALSE(barrier->wait(reader, 300));
    EXPECT_EQ(markSeenByTheWriter(), QByteArray("answered"));
    xcb_ungrab_server(writer);
    xcb_flush(writer);
    // Once the reader's own question is answered, the marker given up on waits in the barrier's socket.
    std::free(xcb_get_input_focus_reply(reader, xcb_get_input_focus(reader), nullptr));

    grab();
    askAndMark("held again");
    EXPECT_FALSE(barrier->wait(reader, 300)) << "the marker of an earlier wait ended this one";
    xcb_ungrab_server(writer);
    xcb_flush(writer);

    askAndMark("after the grabs");
    EXPECT_TRUE(barrier->wait(reader, 30000));
    EXPECT_EQ(markSeenByTheWriter(), QByteArray("after the grabs"));
    xcb_disconnect(reader);
}

} // namespace
} // namespace quaymark::platform

namespace quaymark::platform {
namespace {

// A job on a worker thread may hold the last reference to a connection (a frame engine's copy does):
// the connection and its socket notifier must still be torn down on the thread they live on.
template <class T>
void expectDeletedOnItsOwnThread(std::shared_ptr<T> object)
{
    ASSERT_TRUE(object);
    std::atomic<QThread*> deletedOn{nullptr};
    QObject::connect(object.get(), &QObject::destroyed, [&] { deletedOn = QThread::currentThread(); });
    std::thread worker([held = std::move(object)]() mutable { held.reset(); });
    worker.join();
    EXPECT_TRUE(testing::processEventsUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return deletedOn.load() != nullptr;
    }));
    EXPECT_EQ(deletedOn.load(), QThread::currentThread());
}

TEST(X11ConnectionsLastHeldOnAWorker, AreDeletedOnTheThreadTheyLiveOn)
{
    testing::PrivateX11Desktop desktop;
    if (desktop.display().isEmpty())
        GTEST_SKIP() << desktop.skipReason().toStdString();
    expectDeletedOnItsOwnThread(X11DesktopConnection::connect(desktop.display()));
    expectDeletedOnItsOwnThread(X11PointerMonitor::connect(desktop.display()));
}

} // namespace
} // namespace quaymark::platform
