// The X11 workspace and window server against a real X server run by a real window manager
// (Xvfb and openbox), with client windows of a small test program.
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

class X11DesktopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (desktop.display().isEmpty())
            GTEST_SKIP() << desktop.skipReason().toStdString();
        ASSERT_TRUE(data.isValid());
        QDir().mkpath(data.path() + QStringLiteral("/applications"));
        writeEntry(QStringLiteral("org.example.Notes.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Example Notes\nIcon=text-x-generic\nExec=notes %U\n");
        writeEntry(QStringLiteral("painter.desktop"),
                   "[Desktop Entry]\nType=Application\nName=Painter Pro\nExec=painter\nStartupWMClass=PaintMain\n");
    }

    void writeEntry(const QString& name, const QByteArray& text)
    {
        QFile file(data.path() + QStringLiteral("/applications/") + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    void connectBackends()
    {
        connection = X11DesktopConnection::connect(desktop.display());
        ASSERT_TRUE(connection);
        workspace = std::make_unique<X11Workspace>(connection, test_entries::walkedEntryIndex({data.path()}));
        windowServer = std::make_unique<X11WindowServer>(connection, 7);
    }

    std::optional<RunningApplication> applicationOf(qint32 pid) const { return workspace->application(pid); }

    quint32 activeWindow() const { return desktop.activeWindow(); }

    PrivateX11Desktop desktop;
    QTemporaryDir data;
    std::shared_ptr<X11DesktopConnection> connection;
    std::unique_ptr<X11Workspace> workspace;
    std::unique_ptr<X11WindowServer> windowServer;
};

TEST_F(X11DesktopTest, ListsTheProcessesOwningWindowsByTheirDesktopEntries)
{
    const auto notes = desktop.startClient({"--class", "Notes", "--instance", "notes", "--hint", "org.example.Notes",
                                            "--title", "Shopping list", "--geometry", "220x160+50+60"});
    const auto painter = desktop.startClient({"--class", "PaintMain", "--title", "Canvas"});
    const auto clock = desktop.startClient({"--class", "XClock", "--instance", "xclock", "--title", "xclock"});
    ASSERT_NE(notes.window, 0u);
    ASSERT_NE(painter.window, 0u);
    ASSERT_NE(clock.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] { return workspace->runningApplications().size() == 3; }));

    const auto notesApp = applicationOf(notes.pid());
    ASSERT_TRUE(notesApp);
    EXPECT_EQ(notesApp->name, QStringLiteral("Example Notes"));
    EXPECT_EQ(notesApp->bundleIdentifier, QStringLiteral("org.example.Notes"));
    EXPECT_EQ(notesApp->bundlePath, data.path() + QStringLiteral("/applications/org.example.Notes.desktop"));
    ASSERT_TRUE(applicationOf(painter.pid()));
    EXPECT_EQ(applicationOf(painter.pid())->name, QStringLiteral("Painter Pro"));
    ASSERT_TRUE(applicationOf(clock.pid()));
    EXPECT_EQ(applicationOf(clock.pid())->name, QStringLiteral("XClock"));
    EXPECT_TRUE(applicationOf(clock.pid())->bundlePath.isEmpty());

    const auto window = windowServer->window(notes.window);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->ownerPid, notes.pid());
    EXPECT_EQ(window->title, QStringLiteral("Shopping list"));
    EXPECT_TRUE(window->isOnScreen);
    // The frame the window manager drew is part of the bounds.
    EXPECT_GE(window->bounds.width(), 220);
    EXPECT_GT(window->bounds.height(), 160);
    const auto list = windowServer->windowList(WindowListOption::OnScreenOnly);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->size(), 3);
    // The last mapped window is in front.
    EXPECT_EQ(list->first().number, clock.window);
}

TEST_F(X11DesktopTest, ApplicationsComeAndGoThroughTheServersEvents)
{
    connectBackends();
    QSignalSpy launched(workspace.get(), &Workspace::applicationLaunched);
    QSignalSpy terminated(workspace.get(), &Workspace::applicationTerminated);
    QSignalSpy events(windowServer.get(), &WindowServer::windowServerEvent);
    const auto later = desktop.startClient({"--class", "Later", "--title", "Later"});
    ASSERT_NE(later.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return launched.size() == 1; }));
    EXPECT_EQ(launched.at(0).at(0).value<RunningApplication>().pid, later.pid());
    auto hasEvent = [&](WindowServerEventKind kind) {
        for (const QList<QVariant>& arguments : events)
            if (arguments.at(0).value<WindowServerEvent>() == WindowServerEvent{kind, later.window})
                return true;
        return false;
    };
    EXPECT_TRUE(processEventsUntil([&] { return hasEvent(WindowServerEventKind::windowCreated); }));

    windowServer->requestWindowNotifications({later.window});
    later.process->kill();
    ASSERT_TRUE(processEventsUntil([&] { return terminated.size() == 1; }));
    EXPECT_EQ(terminated.at(0).at(0).value<RunningApplication>().pid, later.pid());
    EXPECT_TRUE(processEventsUntil([&] { return hasEvent(WindowServerEventKind::windowDestroyed); }));
    EXPECT_TRUE(workspace->runningApplications().isEmpty());
}

TEST_F(X11DesktopTest, AWindowThatNamesNoProcessIsOwnedByTheProcessTheServerKnows)
{
    connectBackends();
    const auto quiet = desktop.startClient({"--class", "Quiet", "--title", "Quiet", "--pid", "no"});
    ASSERT_NE(quiet.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(quiet.pid()).has_value(); }))
        << "a window without _NET_WM_PID still makes its application";
    EXPECT_EQ(applicationOf(quiet.pid())->name, QStringLiteral("Quiet"));
    EXPECT_EQ(windowServer->window(quiet.window)->ownerPid, quiet.pid());
}

TEST_F(X11DesktopTest, ThisProgramsOwnWindowsMakeAnAccessoryNotARegularApplication)
{
    connectBackends();
    // A window of this very process, as the panel is on the user's desktop.
    xcb_connection_t* own = xcb_connect(desktop.display().constData(), nullptr);
    ASSERT_FALSE(xcb_connection_has_error(own));
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(own)).data;
    const xcb_window_t window = xcb_generate_id(own);
    xcb_create_window(own, XCB_COPY_FROM_PARENT, window, screen->root, 10, 10, 200, 300, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const QByteArray name("_NET_WM_PID");
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> pidAtom(
        xcb_intern_atom_reply(own, xcb_intern_atom(own, 0, uint16_t(name.size()), name.constData()), nullptr), &std::free);
    ASSERT_TRUE(pidAtom);
    const uint32_t pid = uint32_t(::getpid());
    xcb_change_property(own, XCB_PROP_MODE_REPLACE, window, pidAtom->atom, XCB_ATOM_CARDINAL, 32, 1, &pid);
    xcb_change_property(own, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, 18, "quaymark\0Quaymark\0");
    xcb_map_window(own, window);
    xcb_flush(own);
    const auto other = desktop.startClient({"--class", "Other", "--title", "Other"});
    ASSERT_NE(other.window, 0u);

    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(qint32(::getpid())) && applicationOf(other.pid()); }));
    EXPECT_EQ(applicationOf(qint32(::getpid()))->activationPolicy, ActivationPolicy::Accessory);
    EXPECT_EQ(applicationOf(other.pid())->activationPolicy, ActivationPolicy::Regular);
    xcb_disconnect(own);
}

TEST_F(X11DesktopTest, EventsARoundTripReadAheadAreSeenByALoopThatNeverSleeps)
{
    connectBackends();
    const auto later = desktop.startClient({"--class", "Later", "--title", "Later"});
    ASSERT_NE(later.window, 0u);
    // The window manager's hints for the new window are on the socket by now; a round trip
    // (an atom never asked for) reads them into the connection's queue, where the socket no
    // longer shows them.
    QThread::msleep(300);
    ASSERT_NE(connection->atom("QUAYMARK_TEST_ROUND_TRIP"), 0u);
    // A nested loop that processes events without ever blocking, as a modal wait does.
    EXPECT_TRUE(processEventsUntil([&] { return applicationOf(later.pid()).has_value(); }, 5000))
        << "the queued events were never looked at";
}

// A read asks again only for what an event named: each hint a client changes after its window was
// listed reaches the snapshot.
TEST_F(X11DesktopTest, AHintChangedAfterTheWindowWasListedIsReadAgain)
{
    connectBackends();
    const auto client = desktop.startClient({"--class", "Changing", "--title", "First"});
    ASSERT_NE(client.window, 0u);
    ASSERT_TRUE(processEventsUntil([&] { return connection->snapshot().window(client.window) != nullptr; }));

    xcb_connection_t* writer = xcb_connect(desktop.display().constData(), nullptr);
    auto atomOf = [&](const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(writer, xcb_intern_atom(writer, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    };
    const xcb_atom_t utf8 = atomOf("UTF8_STRING");
    const xcb_atom_t dialog = atomOf("_NET_WM_WINDOW_TYPE_DIALOG");
    struct Case {
        const char* property;
        xcb_atom_t type;
        QByteArray value;
        std::function<bool(const X11ClientWindow&)> read;
    };
    const Case cases[] = {
        {"_NET_WM_NAME", utf8, "Second", [](const X11ClientWindow& w) { return w.title == QLatin1String("Second"); }},
        {"WM_CLASS", XCB_ATOM_STRING, QByteArray("other\0Other\0", 12),
         [](const X11ClientWindow& w) { return w.className == QLatin1String("Other") && w.instanceName == QLatin1String("other"); }},
        {"_GTK_APPLICATION_ID", utf8, "org.example.Changed",
         [](const X11ClientWindow& w) { return w.desktopFileHint == QLatin1String("org.example.Changed"); }},
        {"_NET_WM_WINDOW_TYPE", XCB_ATOM_ATOM, QByteArray(reinterpret_cast<const char*>(&dialog), 4),
         [](const X11ClientWindow& w) { return w.type == X11WindowType::Dialog; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.property);
        const int format = c.type == XCB_ATOM_ATOM ? 32 : 8;
        xcb_change_property(writer, XCB_PROP_MODE_REPLACE, client.window, atomOf(c.property), c.type, uint8_t(format),
                            uint32_t(c.value.size() / (format / 8)), c.value.constData());
        xcb_flush(writer);
        EXPECT_TRUE(processEventsUntil([&] {
            const X11ClientWindow* window = connection->snapshot().window(client.window);
            return window && c.read(*window);
        }));
    }
    xcb_disconnect(writer);
}

// A frame the window manager hides without an event of the client's own (the window sent to
// another desktop, the desktop shown) leaves the screen, and comes back.
TEST_F(X11DesktopTest, AFrameHiddenByTheWindowManagerAloneLeavesTheScreen)
{
    connectBackends();
    const auto client = desktop.startClient({"--class", "Moving", "--title", "Moving"});
    ASSERT_NE(client.window, 0u);
    windowServer->requestWindowNotifications({client.window});
    auto onScreen = [&] {
        const auto window = windowServer->window(client.window);
        return window && window->isOnScreen;
    };
    ASSERT_TRUE(processEventsUntil(onScreen));
    struct Step {
        const char* name;
        quint32 target;
        const char* message;
        quint32 value;
        bool shown;
    };
    const Step steps[] = {
        {"to the second desktop", client.window, "_NET_WM_DESKTOP", 1, false},
        {"back to the first", client.window, "_NET_WM_DESKTOP", 0, true},
        {"the desktop shown", connection->root(), "_NET_SHOWING_DESKTOP", 1, false},
        {"the windows shown again", connection->root(), "_NET_SHOWING_DESKTOP", 0, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        ASSERT_TRUE(connection->sendRootMessage(step.target, step.message, {step.value, 2, 0, 0, 0}));
        EXPECT_TRUE(processEventsUntil([&] { return onScreen() == step.shown; }));
    }
}

TEST_F(X11DesktopTest, ActivationGoesThroughTheWindowManager)
{
    const auto first = desktop.startClient({"--class", "First", "--title", "First"});
    const auto second = desktop.startClient({"--class", "Second", "--title", "Second"});
    ASSERT_NE(second.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] { return workspace->runningApplications().size() == 2; }));
    ASSERT_TRUE(workspace->activate(second.pid()));
    ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == second.window; }));
    ASSERT_TRUE(processEventsUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == second.pid();
    }));
    QSignalSpy activated(workspace.get(), &Workspace::applicationActivated);
    ASSERT_TRUE(workspace->activate(first.pid()));
    EXPECT_TRUE(processEventsUntil([&] { return activeWindow() == first.window; }));
    EXPECT_TRUE(processEventsUntil([&] {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == first.pid();
    }));
    ASSERT_FALSE(activated.isEmpty());
    EXPECT_EQ(activated.last().at(0).value<RunningApplication>().pid, first.pid());
    EXPECT_FALSE(workspace->activate(999999));
}

// An application of two windows activated for its key window brings the one used last, wherever
// it was mapped: the window the user raised after them, then the other one.
TEST_F(X11DesktopTest, ActivatingTheKeyWindowBringsTheApplicationsMostRecentWindow)
{
    const auto older = desktop.startClient({"--class", "Twice", "--title", "Older"});
    ASSERT_NE(older.window, 0u);
    const auto newer = desktop.startClient({"--class", "Twice", "--title", "Newer", "--pid", QString::number(older.pid())});
    const auto other = desktop.startClient({"--class", "Other", "--title", "Other"});
    ASSERT_NE(newer.window, 0u);
    ASSERT_NE(other.window, 0u);
    connectBackends();
    const auto actions = X11WindowActions::connect(desktop.display());
    ASSERT_TRUE(actions);
    ASSERT_TRUE(processEventsUntil([&] { return workspace->runningApplications().size() == 2; }));
    for (const quint32 recent : {older.window, newer.window}) {
        // The window used last, then another application in front of both.
        ASSERT_TRUE(actions->activate(recent));
        ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == recent; }));
        ASSERT_TRUE(actions->activate(other.window));
        ASSERT_TRUE(processEventsUntil([&] { return activeWindow() == other.window && actions->stackingOrder().last() == other.window; }));
        // The desktop read knows that order: the window used last above the application's other one.
        const quint32 earlier = recent == older.window ? newer.window : older.window;
        ASSERT_TRUE(processEventsUntil([&] {
            const QList<X11ClientWindow>& windows = connection->snapshot().windows;
            const auto at = [&](quint32 id) {
                return std::find_if(windows.cbegin(), windows.cend(), [id](const X11ClientWindow& w) { return w.id == id; }) - windows.cbegin();
            };
            return connection->snapshot().activeWindow == other.window && at(recent) > at(earlier) && at(recent) < windows.size();
        }));
        ASSERT_TRUE(workspace->activate(older.pid(), ActivationOption::None));
        EXPECT_TRUE(processEventsUntil([&] { return activeWindow() == recent; }))
            << "the window used last, " << recent << "; active " << activeWindow() << ", stacking " << [&] {
                   QStringList ids;
                   for (const X11ClientWindow& window : connection->snapshot().windows)
                       ids << QStringLiteral("%1:%2").arg(window.id).arg(window.pid);
                   return ids.join(u' ').toStdString();
               }();
    }
}

// Windows that stay out of a task bar (_NET_WM_STATE_SKIP_TASKBAR) make no application.
TEST_F(X11DesktopTest, AWindowThatSkipsTheTaskbarMakesNoApplication)
{
    const auto hidden = desktop.startClient({"--class", "Splash", "--title", "Splash", "--skip-taskbar", "yes"});
    const auto shown = desktop.startClient({"--class", "Shown", "--title", "Shown"});
    ASSERT_NE(hidden.window, 0u);
    ASSERT_NE(shown.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] {
        const X11ClientWindow* window = connection->snapshot().window(hidden.window);
        return applicationOf(shown.pid()).has_value() && window && window->skipTaskbar;
    })) << "the desktop lists both windows";
    EXPECT_FALSE(applicationOf(hidden.pid()).has_value());
    EXPECT_EQ(workspace->runningApplications().size(), 1);
}

TEST_F(X11DesktopTest, VirtualDesktopsAreSpacesAndFrontingAWindowSwitchesToIt)
{
    const auto here = desktop.startClient({"--class", "Here", "--title", "Here", "--desktop", "0"});
    const auto there = desktop.startClient({"--class", "There", "--title", "There", "--desktop", "1"});
    const auto everywhere = desktop.startClient({"--class", "Sticky", "--title", "Sticky", "--desktop", "-1"});
    ASSERT_NE(everywhere.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] {
        return windowServer->window(here.window) && windowServer->window(there.window) && windowServer->window(everywhere.window);
    }));
    EXPECT_EQ(windowServer->spaces().size(), 4);
    EXPECT_EQ(windowServer->currentSpace(7), 1u);
    EXPECT_EQ(windowServer->window(there.window)->space, 2u);
    EXPECT_FALSE(windowServer->window(there.window)->isOnScreen);
    EXPECT_EQ(windowServer->window(everywhere.window)->space, 0u);
    const auto onSecond = windowServer->windowNumbers({2});
    ASSERT_TRUE(onSecond);
    EXPECT_TRUE(onSecond->contains(there.window));
    EXPECT_TRUE(onSecond->contains(everywhere.window));
    EXPECT_FALSE(onSecond->contains(here.window));

    QSignalSpy spaceChanged(windowServer.get(), &WindowServer::activeSpaceChanged);
    EXPECT_FALSE(windowServer->frontProcessWithWindow(here.pid(), there.window));
    ASSERT_TRUE(windowServer->frontProcessWithWindow(there.pid(), there.window));
    EXPECT_TRUE(processEventsUntil([&] { return windowServer->currentSpace(7) == 2u; }));
    EXPECT_TRUE(processEventsUntil([&] { return activeWindow() == there.window; }));
    EXPECT_FALSE(spaceChanged.isEmpty());
    EXPECT_TRUE(processEventsUntil([&] { return windowServer->window(there.window)->isOnScreen; }));
}

// The window previews read the window server from worker threads while the desktop changes: a
// read there sees whole records of a finished read, and the last one once the desktop is still.
TEST_F(X11DesktopTest, ReadsOnAnotherThreadSeeFinishedReadsWhileAWindowIsRetitled)
{
    const auto client = desktop.startClient({"--class", "Titled", "--title", "title 0"});
    ASSERT_NE(client.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] { return windowServer->window(client.window).has_value(); }));
    const auto titled = [](const std::optional<WindowServerWindow>& window) {
        return window && window->title && window->title->startsWith(QLatin1String("title "));
    };
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        do {
            if (const auto list = windowServer->windowList(WindowListOption::None)) {
                for (const WindowServerWindow& window : *list)
                    if (window.number == client.window && !titled(window))
                        ++strange;
            }
            if (!titled(windowServer->window(client.window)))
                ++strange;
            const auto numbers = windowServer->windowNumbers({1});
            if (!numbers || !numbers->contains(client.window))
                ++strange;
        } while (!done.load());
    });
    constexpr int kTitles = 150;
    bool followed = true;
    for (int i = 1; i <= kTitles && followed; ++i) {
        const QString title = QStringLiteral("title %1").arg(i);
        followed = desktop.retitle(client.window, title.toUtf8()) && processEventsUntil([&] {
            const X11ClientWindow* read = connection->snapshot().window(client.window);
            return read && read->title == title;
        });
    }
    done = true;
    reader.join();
    ASSERT_TRUE(followed);
    EXPECT_EQ(strange.load(), 0);

    std::optional<WindowServerWindow> seen;
    std::thread([&] { seen = windowServer->window(client.window); }).join();
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->title, QStringLiteral("title %1").arg(kTitles));
}

// Activation and its samples ask the workspace from worker threads while the active application
// changes: they see whole lists, and the last one once the desktop is still.
TEST_F(X11DesktopTest, TheWorkspaceAskedOnAnotherThreadSeesFinishedChangesWhileTheActiveApplicationChanges)
{
    const auto first = desktop.startClient({"--class", "First", "--title", "First"});
    const auto second = desktop.startClient({"--class", "Second", "--title", "Second"});
    ASSERT_NE(second.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(first.pid()) && applicationOf(second.pid()); }));
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        do {
            const QList<RunningApplication> running = workspace->runningApplications();
            int listed = 0;
            for (const RunningApplication& application : running)
                if ((application.pid == first.pid() || application.pid == second.pid()) && !application.name.isEmpty())
                    ++listed;
            if (listed != 2 || !workspace->application(first.pid()))
                ++strange;
        } while (!done.load());
    });
    const auto frontIs = [&](qint32 pid) {
        const auto front = workspace->frontmostApplication();
        return front && front->pid == pid;
    };
    bool followed = true;
    for (int i = 0; i < 15 && followed; ++i) {
        for (const qint32 pid : {first.pid(), second.pid()})
            followed = followed && workspace->activate(pid) && processEventsUntil([&] { return frontIs(pid); });
    }
    done = true;
    reader.join();
    ASSERT_TRUE(followed);
    EXPECT_EQ(strange.load(), 0);

    std::optional<RunningApplication> front;
    std::thread([&] { front = workspace->frontmostApplication(); }).join();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, second.pid());
}

TEST_F(X11DesktopTest, HideMinimisesAndTerminateClosesPolitely)
{
    const auto client = desktop.startClient({"--class", "Closable", "--title", "Closable"});
    ASSERT_NE(client.window, 0u);
    connectBackends();
    ASSERT_TRUE(processEventsUntil([&] { return applicationOf(client.pid()).has_value(); }));
    ASSERT_TRUE(workspace->hide(client.pid()));
    EXPECT_TRUE(processEventsUntil([&] { return applicationOf(client.pid()) && applicationOf(client.pid())->isHidden; }));
    EXPECT_TRUE(processEventsUntil([&] { return !windowServer->window(client.window)->isOnScreen; }));
    ASSERT_TRUE(workspace->terminate(client.pid()));
    // The client ends by itself when the window manager hands it WM_DELETE_WINDOW.
    EXPECT_TRUE(client.process->waitForFinished(30000));
    EXPECT_EQ(client.process->exitStatus(), QProcess::NormalExit);
    EXPECT_TRUE(processEventsUntil([&] { return !applicationOf(client.pid()); }));
}

// The snapshot is changed in place: each change names what takes the snapshot before it to the one
// after, its events are those of the two snapshots, and the snapshot kept so is the one a whole read
// of the desktop makes.
TEST_F(X11DesktopTest, EachChangeNamesWhatTookTheSnapshotBeforeItToTheOneAfter)
{
    const auto first = desktop.startClient({"--class", "First", "--title", "First"});
    ASSERT_NE(first.window, 0u);
    connectBackends();
    X11DesktopSnapshot kept = connection->snapshot();
    int changes = 0;
    int misnamed = 0;
    QList<WindowServerEvent> named;
    QList<WindowServerEvent> compared;
    QObject::connect(connection.get(), &X11DesktopConnection::snapshotChanged,
                     [&](const X11DesktopChange& change, const X11DesktopSnapshot& current) {
                         ++changes;
                         misnamed += !(change == X11DesktopChange::between(kept, current));
                         named += X11WindowServer::events(change, current);
                         compared += X11WindowServer::events(kept, current);
                         kept = current;
                     });
    auto sameAsAWholeRead = [&] {
        const std::shared_ptr<X11DesktopConnection> whole = X11DesktopConnection::connect(desktop.display());
        return whole && whole->snapshot() == connection->snapshot() && whole->snapshot().positions == connection->snapshot().positions;
    };

    const auto second = desktop.startClient({"--class", "Second", "--title", "Second"});
    ASSERT_NE(second.window, 0u);
    EXPECT_TRUE(processEventsUntil([&] { return connection->snapshot().window(second.window) != nullptr; }));
    ASSERT_TRUE(desktop.retitle(first.window, "First again"));
    EXPECT_TRUE(processEventsUntil([&] {
        const X11ClientWindow* window = connection->snapshot().window(first.window);
        return window && window->title == QLatin1String("First again");
    }));
    ASSERT_TRUE(connection->sendRootMessage(second.window, "_NET_WM_DESKTOP", {1, 2, 0, 0, 0}));
    EXPECT_TRUE(processEventsUntil([&] {
        const X11ClientWindow* window = connection->snapshot().window(second.window);
        return window && window->desktop == 1;
    }));
    ASSERT_TRUE(connection->sendRootMessage(connection->root(), "_NET_CURRENT_DESKTOP", {1, 0, 0, 0, 0}));
    EXPECT_TRUE(processEventsUntil([&] { return connection->snapshot().currentDesktop == 1; }));
    ASSERT_TRUE(connection->sendRootMessage(connection->root(), "_NET_CURRENT_DESKTOP", {0, 0, 0, 0, 0}));
    EXPECT_TRUE(processEventsUntil([&] { return connection->snapshot().currentDesktop == 0; }));
    second.process->kill();
    EXPECT_TRUE(processEventsUntil([&] { return connection->snapshot().window(second.window) == nullptr; }));

    EXPECT_TRUE(processEventsUntil(sameAsAWholeRead));
    EXPECT_GE(changes, 5);
    EXPECT_EQ(misnamed, 0);
    EXPECT_EQ(named, compared);
    EXPECT_TRUE(named.contains(WindowServerEvent{WindowServerEventKind::windowCreated, second.window}));
    EXPECT_TRUE(named.contains(WindowServerEvent{WindowServerEventKind::windowDestroyed, second.window}));
    EXPECT_TRUE(named.contains(WindowServerEvent{WindowServerEventKind::spaceCurrentChanged, 0}));
    EXPECT_TRUE(named.contains(WindowServerEvent{WindowServerEventKind::windowTitleChanged, first.window}));
    EXPECT_FALSE(named.contains(WindowServerEvent{WindowServerEventKind::windowTitleChanged, second.window}))
        << "moving to another desktop is no new title";
}

// Another program writing hints of its own on every window (a dock its icon places and the like,
// each time a window comes or goes) is answered on the shared connection's reader thread: a burst
// over many windows reaches the main thread's handlers not once, while a title written after it
// still does.
TEST_F(X11DesktopTest, AnotherProgramsOwnHintsOnManyWindowsNeverReachTheMainThread)
{
    constexpr int windowCount = 40;
    // A window the window manager took first: it manages the many that come after.
    const auto titledClient = desktop.startClient({"--class", "Titled", "--title", "First"});
    ASSERT_NE(titledClient.window, 0u);
    X11DesktopOtherClient owner(desktop.display());
    ASSERT_TRUE(owner.isConnected());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(owner.raw())).data;
    const QByteArray wmClass("burst\0Burst\0", 12);
    QList<xcb_window_t> windows;
    for (int i = 0; i < windowCount; ++i) {
        const xcb_window_t window = xcb_generate_id(owner.raw());
        xcb_create_window(owner.raw(), XCB_COPY_FROM_PARENT, window, screen->root, int16_t(20 + i), 20, 80, 60, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_change_property(owner.raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                            uint32_t(wmClass.size()), wmClass.constData());
        xcb_map_window(owner.raw(), window);
        windows << window;
    }
    owner.sync();
    connectBackends();
    const auto allListed = [&] {
        return std::all_of(windows.cbegin(), windows.cend(), [&](xcb_window_t window) {
            const X11ClientWindow* listed = connection->snapshot().window(window);
            return listed && listed->className == QLatin1String("Burst") && listed->viewable;
        });
    };
    ASSERT_TRUE(processEventsUntil(allListed, 60000)) << [&] {
        int listed = 0, named = 0, viewable = 0;
        for (const xcb_window_t window : std::as_const(windows))
            if (const X11ClientWindow* w = connection->snapshot().window(window)) {
                ++listed;
                named += w->className == QLatin1String("Burst");
                viewable += w->viewable;
            }
        return QStringLiteral("%1 listed, %2 named, %3 viewable of %4 (snapshot %5)")
            .arg(listed).arg(named).arg(viewable).arg(windowCount).arg(connection->snapshot().windows.size()).toStdString();
    }();
    const auto titled = [&](const char* title) {
        return [this, window = titledClient.window, title] {
            const X11ClientWindow* listed = connection->snapshot().window(window);
            return listed && listed->title == QLatin1String(title);
        };
    };
    // The window manager's own writes on managing the windows are through before the burst.
    ASSERT_TRUE(desktop.retitle(titledClient.window, "Before"));
    ASSERT_TRUE(processEventsUntil(titled("Before"), 60000));

    X11DesktopOtherClient dock(desktop.display());
    ASSERT_TRUE(dock.isConnected());
    struct Hint {
        const char* property;
        xcb_atom_t type;
        QList<quint32> words;
    };
    const Hint hints[] = {
        {"_NET_WM_ICON_GEOMETRY", XCB_ATOM_CARDINAL, {928, 1014, 64, 66}},
        {"_NET_WM_USER_TIME", XCB_ATOM_CARDINAL, {12345}},
        {"QUAYMARK_TEST_DOCK_OWN_HINT", XCB_ATOM_INTEGER, {7}},
    };
    constexpr int rounds = 3;
    // The desktop's connection is the display's shared one. The window manager writes the root's
    // active window again now and then as the hints come, which the desktop
    // reads: those are counted apart, by a handler that asks for nothing else.
    const std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(desktop.display());
    ASSERT_TRUE(shared);
    const xcb_atom_t activeWindow = dock.atom("_NET_ACTIVE_WINDOW");
    quint64 activeWindowWrites = 0;
    const int counter = shared->addHandler(
        [&](const xcb_generic_event_t& event) {
            activeWindowWrites += (event.response_type & 0x7f) == XCB_PROPERTY_NOTIFY
                && reinterpret_cast<const xcb_property_notify_event_t&>(event).atom == activeWindow;
        },
        {activeWindow});
    const quint64 readBefore = shared->eventsRead();
    const quint64 handedBefore = shared->eventsHanded();
    const quint64 wakesBefore = shared->handOutWakes();
    for (int round = 0; round < rounds; ++round)
        for (const Hint& hint : hints)
            for (const xcb_window_t window : std::as_const(windows))
                dock.write(window, dock.atom(hint.property), hint.type, hint.words);
    dock.sync();
    ASSERT_TRUE(desktop.retitle(titledClient.window, "After"));
    EXPECT_TRUE(processEventsUntil(titled("After"), 60000)) << "the title written after the burst never arrived";

    const quint64 writes = quint64(rounds) * std::size(hints) * windowCount;
    EXPECT_GE(shared->eventsRead() - readBefore, writes) << "the burst's events never came to the reader";
    // The title's own change, and the window manager's answers to it at most.
    EXPECT_LE(shared->eventsHanded() - handedBefore - activeWindowWrites, 4u) << activeWindowWrites << " active window writes";
    EXPECT_LE(shared->handOutWakes() - wakesBefore, shared->eventsHanded() - handedBefore);
    shared->removeHandler(counter);
}

// A window the window manager no longer lists (withdrawn) sends the program none of its changes,
// which would only wake it; listed again, it is read afresh and its changes are followed again.
TEST_F(X11DesktopTest, AWindowNoLongerListedSendsNoEventsUntilItIsListedAgain)
{
    const auto titledClient = desktop.startClient({"--class", "Titled", "--title", "First"});
    ASSERT_NE(titledClient.window, 0u);
    X11DesktopOtherClient owner(desktop.display());
    ASSERT_TRUE(owner.isConnected());
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(owner.raw())).data;
    const xcb_window_t window = xcb_generate_id(owner.raw());
    xcb_create_window(owner.raw(), XCB_COPY_FROM_PARENT, window, screen->root, 30, 30, 80, 60, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      screen->root_visual, 0, nullptr);
    const QByteArray wmClass("withdrawn\0Withdrawn\0", 20);
    xcb_change_property(owner.raw(), XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                        wmClass.constData());
    xcb_map_window(owner.raw(), window);
    owner.sync();
    connectBackends();
    const auto listed = [&] { return connection->snapshot().window(window) != nullptr; };
    ASSERT_TRUE(processEventsUntil(listed, 60000));
    const auto titled = [&](xcb_window_t which, const char* title) {
        return [this, which, title] {
            const X11ClientWindow* read = connection->snapshot().window(which);
            return read && read->title == QLatin1String(title);
        };
    };

    // What the shared connection hands out of the window: the desktop's selection is the
    // connection's, so a handler that asks for its title sees what the desktop would.
    const std::shared_ptr<X11SharedConnection> shared = X11SharedConnection::open(desktop.display());
    ASSERT_TRUE(shared);
    const xcb_atom_t netName = owner.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = owner.atom("UTF8_STRING");
    int seen = 0;
    const int recorder = shared->addHandler(
        [&](const xcb_generic_event_t& event) {
            // Every event kind the desktop follows names its window in the same place.
            seen += reinterpret_cast<const xcb_property_notify_event_t&>(event).window == window;
        },
        {netName});
    const auto writeTitle = [&](const QByteArray& title) {
        xcb_change_property(owner.raw(), XCB_PROP_MODE_REPLACE, window, netName, utf8, 8, uint32_t(title.size()), title.constData());
    };

    // Withdrawn as a client withdraws: the unmap and the synthetic one to the root, which the window
    // manager takes even where it took the real one for an unmap of its own.
    xcb_unmap_window(owner.raw(), window);
    xcb_unmap_notify_event_t withdrawn{};
    withdrawn.response_type = XCB_UNMAP_NOTIFY;
    withdrawn.event = screen->root;
    withdrawn.window = window;
    xcb_send_event(owner.raw(), 0, screen->root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&withdrawn));
    owner.sync();
    ASSERT_TRUE(processEventsUntil([&] { return !listed(); }, 60000));
    // What the window manager did on unlisting it is handed out before this title.
    ASSERT_TRUE(desktop.retitle(titledClient.window, "Between"));
    ASSERT_TRUE(processEventsUntil(titled(titledClient.window, "Between"), 60000));
    seen = 0;
    for (int i = 0; i < 20; ++i) {
        writeTitle("Unlisted " + QByteArray::number(i));
        const quint32 place[] = {quint32(40 + i), 30};
        xcb_configure_window(owner.raw(), window, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, place);
    }
    owner.sync();
    ASSERT_TRUE(desktop.retitle(titledClient.window, "After"));
    ASSERT_TRUE(processEventsUntil(titled(titledClient.window, "After"), 60000));
    EXPECT_EQ(seen, 0) << "the changes of a window no longer listed still reached the program";

    // Listed again: read afresh, and its next title followed.
    xcb_map_window(owner.raw(), window);
    owner.sync();
    ASSERT_TRUE(processEventsUntil(titled(window, "Unlisted 19"), 60000));
    writeTitle("Listed again");
    owner.sync();
    EXPECT_TRUE(processEventsUntil(titled(window, "Listed again"), 60000));
    shared->removeHandler(recorder);
}

} // namespace
} // namespace quaymark::platform
