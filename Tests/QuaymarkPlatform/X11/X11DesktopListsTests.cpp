// The X11 window server against a bare X server whose window manager is the test's own, writing
// its lists when a case says: reads that follow the lists, icons and many windows.
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11SharedConnection.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Support/WalkedDesktopEntries.hpp"
#include "X11DesktopOtherClient.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <tuple>

#include <unistd.h>

namespace quaymark::platform {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;
using testing::X11DesktopOtherClient;

// A window manager of the test's own on a bare server: it maps the windows itself and writes the
// lists when the test says, so that the events come in the order a case needs.
class X11DesktopListsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (server.display().isEmpty())
            GTEST_SKIP() << "Xvfb did not start";
        manager = std::make_unique<X11DesktopOtherClient>(server.display());
        ASSERT_TRUE(manager->isConnected());
        root = xcb_setup_roots_iterator(xcb_get_setup(manager->raw())).data->root;
    }

    xcb_window_t mapWindow(const QByteArray& title)
    {
        xcb_connection_t* raw = manager->raw();
        const xcb_window_t window = xcb_generate_id(raw);
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(raw)).data;
        xcb_create_window(raw, XCB_COPY_FROM_PARENT, window, root, 40, 40, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, 0, nullptr);
        const QByteArray wmClass("lists\0Lists\0", 12);
        xcb_change_property(raw, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                            wmClass.constData());
        retitle(window, title);
        xcb_map_window(raw, window);
        manager->sync();
        return window;
    }
    void retitle(xcb_window_t window, const QByteArray& title)
    {
        xcb_change_property(manager->raw(), XCB_PROP_MODE_REPLACE, window, manager->atom("_NET_WM_NAME"), manager->atom("UTF8_STRING"),
                            8, uint32_t(title.size()), title.constData());
        manager->sync();
    }
    // The client list and the stacking, as the window manager writes them.
    void list(const QList<quint32>& clients, const QList<quint32>& stacked)
    {
        manager->write(root, manager->atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, stacked);
        manager->write(root, manager->atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, clients);
        manager->sync();
    }
    void connectDesktop()
    {
        connection = X11DesktopConnection::connect(server.display());
        ASSERT_TRUE(connection);
        QObject::connect(connection.get(), &X11DesktopConnection::snapshotChanged, connection.get(),
                         [this](const X11DesktopChange& change, const X11DesktopSnapshot&) { changes.append(change); });
    }
    // Until the desktop was handed the events of what the test did since `handed`, and the read
    // they ask for had its turn.
    void awaitHandOut(quint64 handed)
    {
        ASSERT_TRUE(processEventsUntil([&] { return connection->shared()->eventsHanded() > handed; }));
        QCoreApplication::sendPostedEvents();
    }
    bool viewable(xcb_window_t window) const
    {
        const X11ClientWindow* read = connection->snapshot().window(window);
        return read && read->viewable;
    }

    testing::PrivateXServer server;
    std::unique_ptr<X11DesktopOtherClient> manager;
    xcb_window_t root = 0;
    std::shared_ptr<X11DesktopConnection> connection;
    QList<X11DesktopChange> changes;
};

// A window that unmaps is unlisted by the window manager a moment later: one read takes both,
// the removal is told once, and the window's unmapping alone never.
TEST_F(X11DesktopListsTest, AnUnmappedWindowIsReadWithTheListsThatFollow)
{
    const xcb_window_t kept = mapWindow("Kept");
    const xcb_window_t leaving = mapWindow("Leaving");
    list({kept, leaving}, {kept, leaving});
    connectDesktop();
    ASSERT_TRUE(processEventsUntil([&] { return viewable(kept) && viewable(leaving); }));
    connection->setListsWait(std::chrono::minutes(1));
    changes.clear();

    const quint64 handed = connection->shared()->eventsHanded();
    xcb_unmap_window(manager->raw(), leaving);
    manager->sync();
    awaitHandOut(handed);
    EXPECT_TRUE(changes.isEmpty()) << "the unmapping was read before the lists came";
    EXPECT_TRUE(viewable(leaving));

    list({kept}, {kept});
    ASSERT_TRUE(processEventsUntil([&] { return connection->snapshot().window(leaving) == nullptr; }));
    ASSERT_FALSE(changes.isEmpty());
    ASSERT_EQ(changes.first().removed.size(), 1);
    EXPECT_EQ(changes.first().removed.first().id, leaving);
    EXPECT_TRUE(changes.first().mappingOrderChanged);
    for (const X11DesktopChange& change : std::as_const(changes))
        EXPECT_FALSE(change.before.contains(leaving)) << "the unmapped window was told as changed, not as gone";
    EXPECT_TRUE(viewable(kept));
}

// A window the window manager is taking in (stacked, not yet in its client list) is read again
// with the list that names it; and a read waiting for lists that never change goes all the same.
TEST_F(X11DesktopListsTest, AWindowTakenInIsReadWithItsListingAndAWaitForListsEnds)
{
    const xcb_window_t first = mapWindow("First");
    list({first}, {first});
    connectDesktop();
    ASSERT_TRUE(processEventsUntil([&] { return viewable(first); }));
    connection->setListsWait(std::chrono::minutes(1));

    const xcb_window_t second = mapWindow("Second");
    list({first}, {first, second});
    ASSERT_TRUE(processEventsUntil([&] { return connection->snapshot().window(second) != nullptr; }));
    changes.clear();
    const quint64 handed = connection->shared()->eventsHanded();
    retitle(second, "Second, renamed");
    awaitHandOut(handed);
    EXPECT_TRUE(changes.isEmpty()) << "the window taken in was read before its listing came";

    list({first, second}, {first, second});
    ASSERT_TRUE(processEventsUntil([&] { return connection->snapshot().mappingOrder.contains(second); }));
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_TRUE(changes.first().mappingOrderChanged);
    EXPECT_TRUE(changes.first().before.contains(second)) << "the title came apart from the listing";
    EXPECT_EQ(connection->snapshot().window(second)->title, QStringLiteral("Second, renamed"));

    // Unmapped and still listed (as a window manager keeps a minimised window): read once the
    // wait for the lists ended.
    connection->setListsWait(std::chrono::milliseconds(20));
    xcb_unmap_window(manager->raw(), first);
    manager->sync();
    EXPECT_TRUE(processEventsUntil([&] { return !viewable(first) && connection->snapshot().window(first); }));
}

// An application without an icon of its own is asked for one through its top window, whose read
// is kept while the window stays listed: an icon the window takes while listed is still seen, and
// so is one it took while it was not listed.
TEST_F(X11DesktopListsTest, AWindowsIconReadOnceStillFollowsItsChanges)
{
    const xcb_atom_t pidAtom = manager->atom("_NET_WM_PID");
    const xcb_atom_t iconAtom = manager->atom("_NET_WM_ICON");
    const QList<quint32> icon = {2, 2, 0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u};
    constexpr qint32 returning = 4'100'010;
    constexpr qint32 later = 4'100'011;
    const xcb_window_t first = mapWindow("Returning");
    manager->write(first, pidAtom, XCB_ATOM_CARDINAL, {quint32(returning)});
    list({first}, {first});
    connectDesktop();
    X11Workspace workspace(connection, test_entries::walkedEntryIndex());
    const auto iconOf = [&](qint32 pid) {
        const std::optional<RunningApplication> application = workspace.application(pid);
        return application ? application->icon : QImage();
    };
    ASSERT_TRUE(processEventsUntil([&] { return workspace.application(returning).has_value(); }));
    EXPECT_TRUE(iconOf(returning).isNull());

    // Unlisted, the window sends no changes: its icon is read anew when it is listed again.
    list({}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !workspace.application(returning); }));
    manager->write(first, iconAtom, XCB_ATOM_CARDINAL, icon);
    list({first}, {first});
    EXPECT_TRUE(processEventsUntil([&] { return !iconOf(returning).isNull(); })) << "the icon read before it was unlisted stayed";

    const xcb_window_t second = mapWindow("Later");
    manager->write(second, pidAtom, XCB_ATOM_CARDINAL, {quint32(later)});
    list({first, second}, {first, second});
    ASSERT_TRUE(processEventsUntil([&] { return workspace.application(later).has_value(); }));
    EXPECT_TRUE(iconOf(later).isNull());
    manager->write(second, iconAtom, XCB_ATOM_CARDINAL, icon);
    manager->sync();
    EXPECT_TRUE(processEventsUntil([&] { return !iconOf(later).isNull(); })) << "the icon the listed window took was never seen";
    EXPECT_FALSE(iconOf(returning).isNull());
}

// An application whose desktop entry names an icon the theme lacks shows its window's icon while
// it runs; once it quit, its entry (a kept tile's) shows that icon still, not a grey square.
TEST_F(X11DesktopListsTest, AnEntryWhoseIconTheThemeLacksKeepsTheIconItsApplicationShowedAfterItQuit)
{
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    ASSERT_TRUE(QDir().mkpath(data.filePath(QStringLiteral("applications"))));
    const QString entryPath = data.filePath(QStringLiteral("applications/org.example.Lists.desktop"));
    QFile entry(entryPath);
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Lists\nExec=lists\nIcon=org.example.no-such-icon\n"
                "StartupWMClass=Lists\n");
    entry.close();
    constexpr qint32 pid = 4'100'020;
    const xcb_window_t window = mapWindow("Lists");
    manager->write(window, manager->atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {quint32(pid)});
    manager->write(window, manager->atom("_NET_WM_ICON"), XCB_ATOM_CARDINAL,
                   {2, 2, 0xffff0000u, 0xffff0000u, 0xffff0000u, 0xffff0000u});
    list({window}, {window});
    connectDesktop();
    X11Workspace workspace(connection, test_entries::walkedEntryIndex({data.path()}));
    ASSERT_TRUE(processEventsUntil([&] {
        const std::optional<RunningApplication> application = workspace.application(pid);
        return application && !application->icon.isNull();
    }));
    ASSERT_EQ(workspace.application(pid)->bundlePath, entryPath);
    EXPECT_EQ(workspace.application(pid)->icon.pixel(0, 0), 0xffff0000u);

    list({}, {});
    ASSERT_TRUE(processEventsUntil([&] { return !workspace.application(pid); }));
    const QImage kept = workspace.icon(entryPath);
    ASSERT_FALSE(kept.isNull());
    EXPECT_EQ(kept.pixel(0, 0), 0xffff0000u);
}

// A window of a new process comes, is minimised and goes, its two lists changed in either order,
// among few windows and among many: the applications after each step are
// those of the whole snapshot, and making them looks at as many windows in both.
TEST_F(X11DesktopListsTest, AWindowComingAndGoingIsFollowedAtItsWindowsHoweverManyAreOpen)
{
    const xcb_atom_t pidAtom = manager->atom("_NET_WM_PID");
    const xcb_atom_t stateAtom = manager->atom("_NET_WM_STATE");
    const xcb_atom_t hiddenAtom = manager->atom("_NET_WM_STATE_HIDDEN");
    constexpr qint32 flockPid = 4'100'020;
    constexpr qint32 newcomerPid = 4'100'021;
    const std::shared_ptr<LiveDesktopEntryIndex> entries = test_entries::walkedEntryIndex();
    QList<quint32> flock;
    const xcb_window_t newcomer = mapWindow("Newcomer");
    manager->write(newcomer, pidAtom, XCB_ATOM_CARDINAL, {quint32(newcomerPid)});
    connectDesktop();
    X11Workspace workspace(connection, entries);
    // What the applications say of themselves, beside what the whole snapshot makes of them.
    const auto facts = [](const QList<RunningApplication>& applications) {
        QList<std::tuple<qint32, QString, bool, bool>> described;
        for (const RunningApplication& application : applications)
            described.append({application.pid, application.name, application.isActive, application.isHidden});
        return described;
    };
    const auto matchesSnapshot = [&] {
        return facts(workspace.runningApplications())
            == facts(X11Workspace::applications(connection->snapshot(), *entries->current(), qint32(::getpid())));
    };
    QList<quint64> looked;
    for (const int count : {3, 60}) {
        SCOPED_TRACE(count);
        while (flock.size() < count) {
            const xcb_window_t window = mapWindow("Flock " + QByteArray::number(flock.size()));
            manager->write(window, pidAtom, XCB_ATOM_CARDINAL, {quint32(flockPid)});
            flock.append(window);
        }
        list(flock, flock);
        ASSERT_TRUE(processEventsUntil([&] { return connection->snapshot().mappingOrder.size() == count && workspace.application(flockPid); }));
        const quint64 before = workspace.windowsLookedAt();
        const struct {
            const char* step;
            QList<quint32> clients, stacked;
            QList<quint32> state;
            bool shown;
        } steps[] = {
            {"stacked, not listed yet", flock, flock + QList<quint32>{newcomer}, {}, false},
            {"listed", flock + QList<quint32>{newcomer}, flock + QList<quint32>{newcomer}, {}, true},
            {"minimised", flock + QList<quint32>{newcomer}, flock + QList<quint32>{newcomer}, {hiddenAtom}, true},
            // A window manager may change either list first.
            {"unstacked, still listed", flock + QList<quint32>{newcomer}, flock, {hiddenAtom}, false},
            {"unlisted", flock, flock, {hiddenAtom}, false},
            {"its state cleared while unlisted", flock, flock, {}, false},
            {"listed, not stacked yet", flock + QList<quint32>{newcomer}, flock, {}, false},
            {"stacked after", flock + QList<quint32>{newcomer}, flock + QList<quint32>{newcomer}, {}, true},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.step);
            manager->write(newcomer, stateAtom, XCB_ATOM_ATOM, step.state);
            list(step.clients, step.stacked);
            ASSERT_TRUE(processEventsUntil([&] {
                const X11ClientWindow* read = connection->snapshot().window(newcomer);
                const bool stateRead = !step.stacked.contains(newcomer) || (read && read->minimized == !step.state.isEmpty());
                return connection->snapshot().mappingOrder == step.clients && connection->snapshot().windows.size() == step.stacked.size()
                    && stateRead && workspace.application(newcomerPid).has_value() == step.shown;
            }));
            EXPECT_TRUE(matchesSnapshot());
            if (step.shown) {
                EXPECT_EQ(workspace.application(newcomerPid)->isHidden, !step.state.isEmpty());
            }
        }
        looked.append(workspace.windowsLookedAt() - before);
    }
    // How the events fall into batches changes the count a little on a busy machine; one look at
    // every one of the 60 windows alone would pass the bound.
    EXPECT_LE(looked.at(0), 30u);
    EXPECT_LE(looked.at(1), 30u) << "making the applications looked at every open window";
}

} // namespace
} // namespace quaymark::platform
