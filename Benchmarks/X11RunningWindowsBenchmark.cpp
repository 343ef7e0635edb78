// The window read of a running-apps refresh on a live X11 desktop (Xvfb with openbox): one
// process with 10, 100 or 300 windows and a newcomer with one, read the way the refresh reads
// them (the window list, then every window's facts through the window manager's accessibility),
// after a launch and after one window's title changed; and the CPU the desktop's readers spend on
// one window coming and going.
#include "Support/RequireWork.hpp"
#include "Support/X11TestDesktop.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "X11/LiveDesktopEntryIndex.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11SharedConnection.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"
#include "Support/WalkedDesktopEntries.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>

#include <sys/resource.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

using quaymark::testing::PrivateX11Desktop;

xcb_atom_t runningWindowsAtom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

constexpr uint32_t flockPid = 4'100'000u;
constexpr uint32_t newcomerPid = 4'100'001u;

// A private desktop with `count` windows of one process and the program's backends reading it.
class RunningWindowsDesktop {
public:
    explicit RunningWindowsDesktop(int count) : m_desktop(QSize(1920, 1080))
    {
        if (m_desktop.display().isEmpty())
            return;
        // A window manager still starting drops map requests: one client's window, waited for, first.
        m_ready = m_desktop.startClient({"--class", "Ready", "--title", "Ready", "--geometry", "100x80+20+900"});
        m_windows = xcb_connect(m_desktop.display().constData(), nullptr);
        m_screen = xcb_setup_roots_iterator(xcb_get_setup(m_windows)).data;
        m_netName = runningWindowsAtom(m_windows, "_NET_WM_NAME");
        m_utf8 = runningWindowsAtom(m_windows, "UTF8_STRING");
        for (int i = 0; i < count; ++i)
            m_flock.append(makeWindow("Flock", "Flock " + QByteArray::number(i), flockPid, true));
        xcb_flush(m_windows);
        m_connection = X11DesktopConnection::connect(m_desktop.display());
        if (!m_connection)
            return;
        m_workspace = std::make_shared<X11Workspace>(m_connection, test_entries::walkedEntryIndex());
        m_windowServer = std::make_shared<X11WindowServer>(m_connection, 1);
        m_actions = X11WindowActions::connect(m_desktop.display());
        if (!m_actions)
            return;
        // As the program wires it: a read pass on this thread takes the desktop's snapshot.
        m_actions->followDesktop(m_connection);
        AccessibilityService::Dependencies accessibility;
        accessibility.accessibility = std::make_shared<X11WindowAccessibility>(m_actions, nullptr);
        accessibility.windowServer = m_windowServer;
        m_accessibility = std::make_shared<AccessibilityService>(std::move(accessibility));
        m_list = std::make_unique<WindowListService>(WindowListService::Dependencies{m_windowServer, m_workspace, m_accessibility});
        m_newcomer = makeWindow("Newcomer", "Newcomer", newcomerPid, false);
        xcb_flush(m_windows);
        settle(count);
    }
    ~RunningWindowsDesktop()
    {
        m_list.reset();
        if (m_windows)
            xcb_disconnect(m_windows);
    }

    QString skipReason(int count) const
    {
        if (m_desktop.display().isEmpty())
            return m_desktop.skipReason();
        if (!m_connection || !m_actions || m_connection->snapshot().mappingOrder.size() < count)
            return QStringLiteral("the window manager took %1 of %2 windows")
                .arg(m_connection ? m_connection->snapshot().mappingOrder.size() : 0)
                .arg(count);
        return {};
    }

    // Maps or unmaps the newcomer and waits until the desktop's snapshot shows it.
    bool setNewcomerShown(bool shown)
    {
        if (shown)
            xcb_map_window(m_windows, m_newcomer);
        else
            xcb_unmap_window(m_windows, m_newcomer);
        xcb_flush(m_windows);
        return waitFor([&] { return m_connection->snapshot().mappingOrder.contains(m_newcomer) == shown; });
    }

    // As setNewcomerShown, but the wait sleeps in the event loop until the desktop's snapshot
    // changes, so the time taken is the readers' own.
    bool awaitNewcomerShown(bool shown)
    {
        if (shown)
            xcb_map_window(m_windows, m_newcomer);
        else
            xcb_unmap_window(m_windows, m_newcomer);
        xcb_flush(m_windows);
        const auto done = [&] { return m_connection->snapshot().mappingOrder.contains(m_newcomer) == shown; };
        QEventLoop loop;
        QTimer deadline;
        deadline.setSingleShot(true);
        QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
        QObject::connect(m_connection.get(), &X11DesktopConnection::snapshotChanged, &loop, [&] {
            if (done())
                loop.quit();
        });
        deadline.start(30000);
        if (!done())
            loop.exec();
        return done();
    }

    // Gives the first window of the flock a new title and waits until the snapshot has it.
    bool rename(const QByteArray& title)
    {
        const xcb_window_t window = m_flock.value(0);
        xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, m_netName, m_utf8, 8, uint32_t(title.size()), title.constData());
        xcb_flush(m_windows);
        return waitFor([&] {
            const X11ClientWindow* read = m_connection->snapshot().window(window);
            return read && read->title == QString::fromUtf8(title);
        });
    }

    WindowListService& list() { return *m_list; }
    X11DesktopConnection& connection() { return *m_connection; }
    const X11Workspace& workspace() const { return *m_workspace; }
    xcb_window_t renamedWindow() const { return m_flock.value(0); }

private:
    xcb_window_t makeWindow(const QByteArray& className, const QByteArray& title, uint32_t pid, bool map)
    {
        const xcb_window_t window = xcb_generate_id(m_windows);
        const uint32_t values[] = {0x336699u};
        xcb_create_window(m_windows, XCB_COPY_FROM_PARENT, window, m_screen->root, 1700, 40, 120, 90, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          m_screen->root_visual, XCB_CW_BACK_PIXEL, values);
        const QByteArray wmClass = className.toLower() + '\0' + className + '\0';
        xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8, uint32_t(wmClass.size()),
                            wmClass.constData());
        xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, m_netName, m_utf8, 8, uint32_t(title.size()), title.constData());
        xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, runningWindowsAtom(m_windows, "_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        if (map)
            xcb_map_window(m_windows, window);
        return window;
    }
    template <typename Condition>
    bool waitFor(Condition condition)
    {
        QElapsedTimer waited;
        waited.start();
        while (!condition()) {
            if (waited.elapsed() > 30000)
                return false;
            QCoreApplication::processEvents();
            QThread::usleep(200);
        }
        return true;
    }
    void settle(int count)
    {
        waitFor([&] {
            m_connection->refresh();
            return m_connection->snapshot().mappingOrder.size() >= count;
        });
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 1500) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }

    PrivateX11Desktop m_desktop;
    PrivateX11Desktop::Client m_ready;
    xcb_connection_t* m_windows = nullptr;
    xcb_screen_t* m_screen = nullptr;
    xcb_atom_t m_netName = 0, m_utf8 = 0;
    QList<xcb_window_t> m_flock;
    xcb_window_t m_newcomer = 0;
    std::shared_ptr<X11DesktopConnection> m_connection;
    std::shared_ptr<X11Workspace> m_workspace;
    std::shared_ptr<X11WindowServer> m_windowServer;
    std::shared_ptr<X11WindowActions> m_actions;
    std::shared_ptr<AccessibilityService> m_accessibility;
    std::unique_ptr<WindowListService> m_list;
};

// The desktop of one window count, kept until another count is asked for.
RunningWindowsDesktop& runningWindowsDesktop(int count)
{
    static std::map<int, std::unique_ptr<RunningWindowsDesktop>> desktops;
    if (!desktops.contains(count)) {
        desktops.clear(); // one X server at a time
        desktops.emplace(count, std::make_unique<RunningWindowsDesktop>(count));
    }
    return *desktops.at(count);
}

// A new process's window maps: the window read of the refresh that follows.
void BM_X11RunningWindowsReadAfterALaunch(benchmark::State& state)
{
    const int count = int(state.range(0));
    RunningWindowsDesktop& desktop = runningWindowsDesktop(count);
    if (const QString reason = desktop.skipReason(count); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    qint64 missed = 0;
    qint64 windows = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!desktop.setNewcomerShown(false) || !desktop.setNewcomerShown(true)) {
            state.SkipWithError("the newcomer did not come");
            return;
        }
        state.ResumeTiming();
        const QHash<qint32, QList<WindowInfo>> read = desktop.list().windowsByPID({});
        missed += !read.contains(qint32(newcomerPid));
        windows = read.value(qint32(flockPid)).size();
    }
    state.counters["missed"] = double(missed);
    state.counters["windows"] = double(windows);
    quaymark::benchmarks::requireSome(state, windows, "the read found no window");
}
BENCHMARK(BM_X11RunningWindowsReadAfterALaunch)->Arg(10)->Arg(100)->Arg(300)->Iterations(40)->Unit(benchmark::kMillisecond);

// One window's title changes among many: the window read that shows it.
void BM_X11RunningWindowsReadAfterATitleChange(benchmark::State& state)
{
    const int count = int(state.range(0));
    RunningWindowsDesktop& desktop = runningWindowsDesktop(count);
    if (const QString reason = desktop.skipReason(count); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    qint64 changes = 0;
    qint64 missed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray title = "Renamed " + QByteArray::number(++changes);
        if (!desktop.rename(title)) {
            state.SkipWithError("the title did not change");
            return;
        }
        state.ResumeTiming();
        const QHash<qint32, QList<WindowInfo>> read = desktop.list().windowsByPID({});
        bool seen = false;
        for (const WindowInfo& window : read.value(qint32(flockPid)))
            seen |= window.id == desktop.renamedWindow() && window.title == QString::fromUtf8(title);
        missed += !seen;
    }
    state.counters["missed"] = double(missed);
}
BENCHMARK(BM_X11RunningWindowsReadAfterATitleChange)->Arg(10)->Arg(100)->Arg(300)->Iterations(40)->Unit(benchmark::kMillisecond);

// One window of a new process maps and unmaps among many: the process's CPU for both, the
// desktop's events read, the snapshot taken and the window list and applications told.
void BM_X11WindowComesAndGoes(benchmark::State& state)
{
    const int count = int(state.range(0));
    RunningWindowsDesktop& desktop = runningWindowsDesktop(count);
    if (const QString reason = desktop.skipReason(count); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    if (!desktop.awaitNewcomerShown(false)) {
        state.SkipWithError("the newcomer did not go");
        return;
    }
    // What the come-and-go costs besides the CPU: the process's context switches (every thread),
    // the events read and those handed to the main thread and its wakes for them, and the desktop's reads.
    const X11SharedConnection& shared = *desktop.connection().shared();
    const auto switches = [] {
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        return usage.ru_nvcsw + usage.ru_nivcsw;
    };
    const long switchesBefore = switches();
    const quint64 handedBefore = shared.eventsHanded();
    const quint64 readBefore = shared.eventsRead();
    const quint64 wakesBefore = shared.handOutWakes();
    const quint64 lookedBefore = desktop.workspace().windowsLookedAt();
    qint64 changes = 0;
    const QObject counting; // the count ends with it
    QObject::connect(&desktop.connection(), &X11DesktopConnection::snapshotChanged, &counting, [&changes] { ++changes; });
    for (auto _ : state) {
        if (!desktop.awaitNewcomerShown(true) || !desktop.awaitNewcomerShown(false)) {
            state.SkipWithError("the newcomer did not come and go");
            return;
        }
    }
    const double iterations = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["switches"] = double(switches() - switchesBefore) / iterations;
    state.counters["handed"] = double(shared.eventsHanded() - handedBefore) / iterations;
    state.counters["read"] = double(shared.eventsRead() - readBefore) / iterations;
    state.counters["wakes"] = double(shared.handOutWakes() - wakesBefore) / iterations;
    state.counters["changes"] = double(changes) / iterations;
    // The windows the running applications were made of again: a few, however many are open.
    state.counters["looked"] = double(desktop.workspace().windowsLookedAt() - lookedBefore) / iterations;
}
BENCHMARK(BM_X11WindowComesAndGoes)->Arg(10)->Arg(300)->Iterations(40)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

} // namespace
