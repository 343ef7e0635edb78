// The X11 desktop read from a live server (Xvfb with openbox): a full read of 60 applications
// with 200 windows, one window's picture at 1920 x 1080, and what a refresh tick asks of the
// backends when nothing changed.
#include "Support/RequireWork.hpp"
#include "Support/X11TestDesktop.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11WindowPictures.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"
#include "Support/WalkedDesktopEntries.hpp"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

using quaymark::testing::PrivateX11Desktop;

constexpr int benchmarkApplications = 60;
constexpr int benchmarkWindows = 200;

xcb_atom_t benchmarkAtom(xcb_connection_t* connection, const char* name)
{
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// A private desktop with 200 managed windows owned by 60 processes (their pids only named on the
// windows) and one full-screen-sized client, read through the program's backends.
class BenchmarkDesktop {
public:
    BenchmarkDesktop() : m_desktop(QSize(1920, 1080))
    {
        if (m_desktop.display().isEmpty())
            return;
        m_windows = xcb_connect(m_desktop.display().constData(), nullptr);
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(m_windows)).data;
        const xcb_atom_t pidAtom = benchmarkAtom(m_windows, "_NET_WM_PID");
        const xcb_atom_t nameAtom = benchmarkAtom(m_windows, "_NET_WM_NAME");
        const xcb_atom_t utf8 = benchmarkAtom(m_windows, "UTF8_STRING");
        for (int i = 0; i < benchmarkWindows; ++i) {
            const xcb_window_t window = xcb_generate_id(m_windows);
            const uint32_t values[] = {0x336699u};
            xcb_create_window(m_windows, XCB_COPY_FROM_PARENT, window, screen->root, int16_t(20 + i), int16_t(20 + i), 320, 200, 0,
                              XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
            const QByteArray application = "app" + QByteArray::number(i % benchmarkApplications);
            const QByteArray wmClass = application + '\0' + application.toUpper() + '\0';
            xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                                uint32_t(wmClass.size()), wmClass.constData());
            const QByteArray title = "Document " + QByteArray::number(i) + " of " + application;
            xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, nameAtom, utf8, 8, uint32_t(title.size()), title.constData());
            const uint32_t pid = 4'000'000u + uint32_t(i % benchmarkApplications);
            xcb_change_property(m_windows, XCB_PROP_MODE_REPLACE, window, pidAtom, XCB_ATOM_CARDINAL, 32, 1, &pid);
            xcb_map_window(m_windows, window);
        }
        xcb_flush(m_windows);
        m_large = m_desktop.startClient({"--class", "Large", "--title", "Large", "--colour", "cc3366", "--geometry", "1920x1080+0+0"});
        m_connection = X11DesktopConnection::connect(m_desktop.display());
        if (!m_connection)
            return;
        QElapsedTimer waited;
        waited.start();
        while (m_connection->snapshot().mappingOrder.size() < benchmarkWindows + 1 && waited.elapsed() < 120000) {
            QCoreApplication::processEvents();
            m_connection->refresh();
            QThread::msleep(20);
        }
        m_entries = X11DesktopEntryIndex::fromFolders({}, {});
        m_workspace = std::make_unique<X11Workspace>(m_connection, test_entries::walkedEntryIndex());
        m_windowServer = std::make_unique<X11WindowServer>(m_connection, 1);
        m_pictures = X11WindowPictures::connect(m_desktop.display());
        // The events of the windows' arrival are handled before anything is measured.
        QElapsedTimer settling;
        settling.start();
        while (settling.elapsed() < 3000) {
            QCoreApplication::processEvents();
            QThread::msleep(10);
        }
    }
    ~BenchmarkDesktop()
    {
        if (m_windows)
            xcb_disconnect(m_windows);
    }

    QString skipReason() const
    {
        if (m_desktop.display().isEmpty())
            return m_desktop.skipReason();
        if (!m_connection || m_connection->snapshot().mappingOrder.size() < benchmarkWindows + 1)
            return QStringLiteral("the window manager did not take every window");
        return {};
    }

    PrivateX11Desktop m_desktop;
    xcb_connection_t* m_windows = nullptr;
    PrivateX11Desktop::Client m_large;
    std::shared_ptr<X11DesktopConnection> m_connection;
    X11DesktopEntryIndex m_entries;
    std::unique_ptr<X11Workspace> m_workspace;
    std::unique_ptr<X11WindowServer> m_windowServer;
    std::shared_ptr<X11WindowPictures> m_pictures;
};

BenchmarkDesktop& benchmarkDesktop()
{
    static BenchmarkDesktop desktop;
    return desktop;
}

// Every window's hints, frame and state read again from the server (the processes' programs stay
// known), and the applications made of them.
void BM_X11FullRead(benchmark::State& state)
{
    BenchmarkDesktop& desktop = benchmarkDesktop();
    if (const QString reason = desktop.skipReason(); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    for (auto _ : state) {
        desktop.m_connection->reload();
        benchmark::DoNotOptimize(X11Workspace::applications(desktop.m_connection->snapshot(), desktop.m_entries, 0));
    }
    state.counters["applications"] = double(desktop.m_workspace->runningApplications().size());
    state.counters["windows"] = double(desktop.m_connection->snapshot().windows.size());
    quaymark::benchmarks::requireSome(state, desktop.m_connection->snapshot().windows.size(), "the read found no window");
}
BENCHMARK(BM_X11FullRead)->Unit(benchmark::kMillisecond);

// One window's title changes: the read its PropertyNotify brings, and the applications again.
void BM_X11RefreshAfterATitleChange(benchmark::State& state)
{
    BenchmarkDesktop& desktop = benchmarkDesktop();
    if (const QString reason = desktop.skipReason(); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    const quint32 window = desktop.m_connection->snapshot().mappingOrder.value(0);
    const xcb_atom_t nameAtom = benchmarkAtom(desktop.m_windows, "_NET_WM_NAME");
    const xcb_atom_t utf8 = benchmarkAtom(desktop.m_windows, "UTF8_STRING");
    qint64 changes = 0;
    qint64 missed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QByteArray title = "Renamed " + QByteArray::number(++changes);
        xcb_change_property(desktop.m_windows, XCB_PROP_MODE_REPLACE, window, nameAtom, utf8, 8, uint32_t(title.size()), title.constData());
        // A round trip on the writer's connection: the change is made, its event on the reader's socket.
        std::free(xcb_get_input_focus_reply(desktop.m_windows, xcb_get_input_focus(desktop.m_windows), nullptr));
        state.ResumeTiming();
        QCoreApplication::processEvents(); // the event, then the read it queues
        QCoreApplication::processEvents();
        const X11ClientWindow* read = desktop.m_connection->snapshot().window(window);
        missed += !read || read->title != QString::fromUtf8(title);
        benchmark::DoNotOptimize(X11Workspace::applications(desktop.m_connection->snapshot(), desktop.m_entries, 0));
    }
    state.counters["missed"] = double(missed);
}
BENCHMARK(BM_X11RefreshAfterATitleChange)->Unit(benchmark::kMillisecond);

// The desktop entries of a well-stocked system (2000), and 60 windows matched by their program,
// the third way a window finds its entry.
void BM_X11DesktopEntryMatchOf60Windows(benchmark::State& state)
{
    QList<X11DesktopEntry> entries;
    for (int i = 0; i < 2000; ++i) {
        const QString name = QStringLiteral("program%1").arg(i);
        entries.append({name + QStringLiteral(".desktop"), QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop"),
                        name, name, QStringLiteral("env LANG=C /usr/bin/") + name + QStringLiteral(" %U"), {}, {}, false});
    }
    const X11DesktopEntryIndex index(entries);
    QList<X11WindowIdentity> windows;
    for (int i = 0; i < benchmarkApplications; ++i)
        windows.append({{}, QStringLiteral("instance"), QStringLiteral("Window%1").arg(i), QStringLiteral("/usr/bin/program%1").arg(1900 + i % 100)});
    int matched = 0;
    for (auto _ : state) {
        matched = 0;
        for (const X11WindowIdentity& window : windows)
            matched += index.match(window) != nullptr;
        benchmark::DoNotOptimize(matched);
    }
    state.counters["matched"] = matched;
}
BENCHMARK(BM_X11DesktopEntryMatchOf60Windows)->Unit(benchmark::kMillisecond);

void BM_X11WindowPicture1920x1080(benchmark::State& state)
{
    BenchmarkDesktop& desktop = benchmarkDesktop();
    if (const QString reason = desktop.skipReason(); !reason.isEmpty() || !desktop.m_pictures || desktop.m_large.window == 0) {
        state.SkipWithError("no picture source");
        return;
    }
    QSize size;
    for (auto _ : state) {
        const std::optional<QImage> picture = desktop.m_pictures->picture(desktop.m_large.window);
        if (picture)
            size = picture->size();
        benchmark::DoNotOptimize(picture);
    }
    state.counters["width"] = size.width();
    state.counters["height"] = size.height();
}
BENCHMARK(BM_X11WindowPicture1920x1080)->Unit(benchmark::kMillisecond);

// What a refresh tick asks when nothing changed: the applications, the front one and the window
// list, all from the snapshot the events keep.
void BM_X11RefreshTickNothingChanged(benchmark::State& state)
{
    BenchmarkDesktop& desktop = benchmarkDesktop();
    if (const QString reason = desktop.skipReason(); !reason.isEmpty()) {
        state.SkipWithError(qPrintable(reason));
        return;
    }
    for (auto _ : state) {
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(desktop.m_workspace->runningApplications());
        benchmark::DoNotOptimize(desktop.m_workspace->frontmostApplication());
        benchmark::DoNotOptimize(desktop.m_windowServer->windowList(WindowListOption::OnScreenOnly));
    }
}
BENCHMARK(BM_X11RefreshTickNothingChanged)->Unit(benchmark::kMillisecond);

} // namespace
