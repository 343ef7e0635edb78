// The Wayland backend against a real wlroots compositor: headless sway with foot (Wayland) and
// xterm (XWayland). What it lists and does is checked through sway's own tree.
#include "Freedesktop/Applications/FreedesktopApplicationIcons.hpp"
#include "Wayland/WaylandDesktop.hpp"
#include "Wayland/WaylandScreencopy.hpp"
#include "Wayland/WaylandToplevelList.hpp"
#include "Wayland/WaylandWindowAccessibility.hpp"
#include "Wayland/WaylandWindowActions.hpp"
#include "Wayland/WaylandWindowServer.hpp"
#include "Wayland/WaylandWorkspace.hpp"
#include "Platform/Accessibility/AccessibilityNames.hpp"

#include "Support/SwayTestSession.hpp"
#include "Support/X11TestServer.hpp"
#include "Support/WalkedDesktopEntries.hpp"


#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <vector>

using namespace quaymark::platform;
using quaymark::testing::processEventsUntil;

namespace {

constexpr int kDeadline = 60000;

class WaylandSwayTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(sway.waylandDisplay().isEmpty()) << sway.failure().toStdString();
        ASSERT_TRUE(entryData.isValid());
        ASSERT_TRUE(QDir().mkpath(entryData.filePath(QStringLiteral("applications"))));
        const auto writeEntry = [&](const char* name, const QByteArray& lines) {
            QFile file(entryData.filePath(QStringLiteral("applications/") + QLatin1String(name)));
            return file.open(QIODevice::WriteOnly) && file.write("[Desktop Entry]\nType=Application\n" + lines) > 0;
        };
        ASSERT_TRUE(writeEntry("org.example.Term.desktop", "Name=Example Terminal\nExec=foot\n"));
        ASSERT_TRUE(writeEntry("org.example.XTerm.desktop", "Name=Example X Terminal\nExec=xterm\nStartupWMClass=ExampleX\n"));
        entries = test_entries::walkedEntryIndex({entryData.path()});

        foot = sway.startFoot(QStringLiteral("org.example.Term"), QStringLiteral("native shell"));
        xterm = sway.startXterm(QStringLiteral("ExampleX"), QStringLiteral("x11 shell"));
        ASSERT_TRUE(processEventsUntil([&] { return sway.view(QStringLiteral("native shell")) && sway.view(QStringLiteral("x11 shell")); }, kDeadline))
            << "both clients show in sway's tree";

        toplevels = WaylandToplevelList::connect(sway.waylandDisplay());
        ASSERT_NE(toplevels, nullptr);
        ASSERT_TRUE(toplevels->hasToplevelManager()) << "sway offers the toplevel list";
        ASSERT_TRUE(toplevels->hasSeat());
        x11 = X11DesktopConnection::connect(sway.x11Display());
        ASSERT_NE(x11, nullptr) << "XWayland answers";
        x11Actions = X11WindowActions::connect(sway.x11Display());
        desktop = std::make_shared<WaylandDesktop>(toplevels, x11);
        x11Workspace = std::make_shared<X11Workspace>(x11, entries);
        workspace = std::make_shared<WaylandWorkspace>(desktop, x11Workspace, entries);
        x11Server = std::make_shared<X11WindowServer>(x11, 1);
        windowServer = std::make_shared<WaylandWindowServer>(desktop, x11Server, workspace, 1);
        actions = std::make_shared<WaylandWindowActions>(desktop, x11Actions);
        accessibility = std::make_shared<WaylandWindowAccessibility>(actions, nullptr);
    }
    void TearDown() override
    {
        for (QProcess* process : {foot.get(), xterm.get()})
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(10000);
            }
    }

    std::optional<RunningApplication> named(const QString& name) const
    {
        for (const RunningApplication& application : workspace->runningApplications())
            if (application.name == name)
                return application;
        return std::nullopt;
    }
    std::optional<WindowServerWindow> titled(const QString& title) const
    {
        for (const WindowServerWindow& window : windowServer->windowList({}).value_or(QList<WindowServerWindow>{}))
            if (window.title == title)
                return window;
        return std::nullopt;
    }
    QString listed() const
    {
        QStringList shown;
        for (const RunningApplication& application : workspace->runningApplications())
            shown << QStringLiteral("%1 (%2)").arg(application.name).arg(application.pid);
        QStringList windows;
        for (const WindowServerWindow& window : windowServer->windowList({}).value_or(QList<WindowServerWindow>{}))
            windows << QStringLiteral("%1 %2 (%3)").arg(window.number).arg(window.title.value_or(QString())).arg(window.ownerPid);
        QStringList raw;
        for (const WaylandToplevel& toplevel : toplevels->toplevels())
            raw << QStringLiteral("%1 [%2] %3").arg(toplevel.number).arg(toplevel.record.appId, toplevel.record.title);
        return shown.join(u',') + QStringLiteral("; windows ") + windows.join(u',') + QStringLiteral("; toplevels ") + raw.join(u',');
    }
    bool bothListed() const { return named(QStringLiteral("Example Terminal")) && named(QStringLiteral("Example X Terminal")); }

    quaymark::testing::SwayTestSession sway;
    QTemporaryDir entryData;
    std::shared_ptr<LiveDesktopEntryIndex> entries;
    std::unique_ptr<QProcess> foot;
    std::unique_ptr<QProcess> xterm;
    std::shared_ptr<WaylandToplevelList> toplevels;
    std::shared_ptr<X11DesktopConnection> x11;
    std::shared_ptr<X11WindowActions> x11Actions;
    std::shared_ptr<WaylandDesktop> desktop;
    std::shared_ptr<X11Workspace> x11Workspace;
    std::shared_ptr<WaylandWorkspace> workspace;
    std::shared_ptr<X11WindowServer> x11Server;
    std::shared_ptr<WaylandWindowServer> windowServer;
    std::shared_ptr<WaylandWindowActions> actions;
    std::shared_ptr<WaylandWindowAccessibility> accessibility;
};

TEST_F(WaylandSwayTest, BothKindsAreListedOnceByTheirEntriesNames)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    const RunningApplication native = *named(QStringLiteral("Example Terminal"));
    const RunningApplication x11App = *named(QStringLiteral("Example X Terminal"));
    EXPECT_GE(native.pid, wayland_desktop::nativePidBase);
    EXPECT_EQ(native.bundleIdentifier, QStringLiteral("org.example.Term"));
    EXPECT_EQ(x11App.pid, qint32(xterm->processId())) << "XWayland's window names its real process";
    // Each window once: the compositor lists xterm's toplevel too, and it is dropped.
    EXPECT_EQ(workspace->runningApplications().size(), 2) << listed().toStdString();
    const auto windows = windowServer->windowList({}).value_or(QList<WindowServerWindow>{});
    EXPECT_EQ(std::count_if(windows.cbegin(), windows.cend(), [](const WindowServerWindow& w) { return w.title == QStringLiteral("x11 shell"); }), 1)
        << listed().toStdString();
    EXPECT_EQ(std::count_if(windows.cbegin(), windows.cend(), [](const WindowServerWindow& w) { return w.title == QStringLiteral("native shell"); }), 1);
    EXPECT_EQ(windowServer->spaces().size(), 1) << "one Space on wlroots";
    EXPECT_EQ(toplevels->toplevels().size(), 2) << "sway lists both toplevels; one of them is XWayland's";
}

TEST_F(WaylandSwayTest, ActivatingEitherWindowFocusesItInSway)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    for (const QString& title : {QStringLiteral("native shell"), QStringLiteral("x11 shell"), QStringLiteral("native shell")}) {
        const auto view = sway.view(title);
        ASSERT_TRUE(view);
        if (view->focused) { // the other first, so the activation shows
            ASSERT_TRUE(sway.command(QStringLiteral("[title=\"%1\"] focus").arg(title == QStringLiteral("x11 shell") ? QStringLiteral("native shell") : QStringLiteral("x11 shell"))));
            ASSERT_TRUE(processEventsUntil([&] { return !sway.view(title)->focused; }, kDeadline));
        }
        const auto window = titled(title);
        ASSERT_TRUE(window) << listed().toStdString();
        EXPECT_TRUE(windowServer->frontProcessWithWindow(window->ownerPid, window->number));
        EXPECT_TRUE(processEventsUntil([&] { return sway.view(title) && sway.view(title)->focused; }, kDeadline)) << title.toStdString();
        EXPECT_TRUE(processEventsUntil([&] {
            const auto front = workspace->frontmostApplication();
            return front && front->pid == window->ownerPid;
        }, kDeadline)) << "the compositor's focus names the frontmost application: " << title.toStdString();
        // The window list is front to back: the focused window first, of either kind.
        EXPECT_TRUE(processEventsUntil([&] {
            const auto windows = windowServer->windowList({}).value_or(QList<WindowServerWindow>{});
            return !windows.isEmpty() && windows.first().title == title;
        }, kDeadline)) << "first in the list: " << title.toStdString() << "; " << listed().toStdString();
    }
}

// Activation and its samples ask the workspace from worker threads while the focus moves: they
// see whole lists, and the last one once the compositor is still.
TEST_F(WaylandSwayTest, TheWorkspaceAskedOnAnotherThreadSeesFinishedListsWhileTheFocusMoves)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    const qint32 nativePid = named(QStringLiteral("Example Terminal"))->pid;
    const qint32 x11Pid = named(QStringLiteral("Example X Terminal"))->pid;
    std::atomic<bool> done{false};
    std::atomic<int> strange{0};
    std::thread reader([&] {
        do {
            const QList<RunningApplication> running = workspace->runningApplications();
            const bool whole = running.size() == 2
                && std::all_of(running.cbegin(), running.cend(), [](const RunningApplication& a) { return !a.name.isEmpty(); });
            if (!whole || !workspace->application(nativePid))
                ++strange;
        } while (!done.load());
    });
    const auto focus = [&](const QString& title, qint32 pid) {
        if (!sway.command(QStringLiteral("[title=\"%1\"] focus").arg(title)))
            return false;
        return processEventsUntil([&] {
            const auto front = workspace->frontmostApplication();
            return front && front->pid == pid;
        }, kDeadline);
    };
    bool followed = true;
    for (int i = 0; i < 6 && followed; ++i)
        followed = focus(QStringLiteral("native shell"), nativePid) && focus(QStringLiteral("x11 shell"), x11Pid);
    done = true;
    reader.join();
    ASSERT_TRUE(followed) << listed().toStdString();
    EXPECT_EQ(strange.load(), 0);

    std::optional<RunningApplication> front;
    std::thread([&] { front = workspace->frontmostApplication(); }).join();
    ASSERT_TRUE(front);
    EXPECT_EQ(front->pid, x11Pid);
}

TEST_F(WaylandSwayTest, TheAccessibilityButtonsSetFullScreenAndClose)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    const auto native = titled(QStringLiteral("native shell"));
    ASSERT_TRUE(native);
    const AccessibilityElement window = WaylandWindowAccessibility::element(WindowManagerAccessibility::Kind::Window, native->number, native->ownerPid);
    EXPECT_EQ(accessibility->copyAttribute(window, ax::kTitle).value_or(AccessibilityValue()).toString(), std::optional<QString>(QStringLiteral("native shell")));
    const auto fullScreen = accessibility->copyAttribute(window, QStringLiteral("AXFullScreenButton"));
    ASSERT_TRUE(fullScreen && fullScreen->toElement());
    ASSERT_TRUE(accessibility->performAction(*fullScreen->toElement(), ax::kPress));
    EXPECT_TRUE(processEventsUntil([&] { return sway.view(QStringLiteral("native shell")) && sway.view(QStringLiteral("native shell"))->fullScreen; }, kDeadline))
        << "sway shows the window full screen";
    EXPECT_TRUE(processEventsUntil([&] {
        return accessibility->copyAttribute(window, ax::kFullScreen).value_or(AccessibilityValue()).toBool() == std::optional<bool>(true);
    }, kDeadline)) << "the compositor's state comes back";

    // The X11 window's close button closes xterm through the compositor.
    const auto x11Window = titled(QStringLiteral("x11 shell"));
    ASSERT_TRUE(x11Window);
    const AccessibilityElement close = WaylandWindowAccessibility::element(WindowManagerAccessibility::Kind::CloseButton, x11Window->number, x11Window->ownerPid);
    ASSERT_TRUE(accessibility->performAction(close, ax::kPress));
    EXPECT_TRUE(xterm->waitForFinished(kDeadline)) << "xterm ends";
    const AccessibilityElement nativeClose = WaylandWindowAccessibility::element(WindowManagerAccessibility::Kind::CloseButton, native->number, native->ownerPid);
    ASSERT_TRUE(accessibility->performAction(nativeClose, ax::kPress));
    EXPECT_TRUE(foot->waitForFinished(kDeadline)) << "foot ends";
    EXPECT_TRUE(processEventsUntil([&] { return sway.views().isEmpty(); }, kDeadline));
}

TEST_F(WaylandSwayTest, NewAndClosedWindowsAreSeenAndTold)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    QList<WindowServerEvent> told;
    QObject::connect(windowServer.get(), &WindowServer::windowServerEvent, [&](const WindowServerEvent& event) { told << event; });
    QList<RunningApplication> launched;
    QList<RunningApplication> ended;
    QObject::connect(workspace.get(), &Workspace::applicationLaunched, [&](const RunningApplication& a) { launched << a; });
    QObject::connect(workspace.get(), &Workspace::applicationTerminated, [&](const RunningApplication& a) { ended << a; });

    auto later = sway.startFoot(QStringLiteral("org.example.Later"), QStringLiteral("later shell"));
    ASSERT_TRUE(processEventsUntil([&] { return titled(QStringLiteral("later shell")).has_value(); }, kDeadline)) << listed().toStdString();
    const WindowServerWindow window = *titled(QStringLiteral("later shell"));
    EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [&](const WindowServerEvent& e) {
        return e.kind == WindowServerEventKind::windowCreated && e.windowNumber == window.number;
    }));
    EXPECT_TRUE(std::any_of(launched.cbegin(), launched.cend(), [&](const RunningApplication& a) { return a.pid == window.ownerPid; }));
    EXPECT_EQ(workspace->application(window.ownerPid)->name, QStringLiteral("org.example.Later")) << "no entry: its app id";

    // sway puts the new window in front: its activation, told before anything watched it, is told
    // once it is watched.
    ASSERT_TRUE(processEventsUntil([&] { return sway.view(QStringLiteral("later shell")) && sway.view(QStringLiteral("later shell"))->focused; },
                                   kDeadline));
    const auto focusedTold = [&] {
        return std::count(told.cbegin(), told.cend(), WindowServerEvent{WindowServerEventKind::windowFocused, window.number});
    };
    EXPECT_EQ(focusedTold(), 0);
    windowServer->requestWindowNotifications({window.number});
    EXPECT_EQ(focusedTold(), 1) << "the new window in front";
    later->kill();
    later->waitForFinished(kDeadline);
    EXPECT_TRUE(processEventsUntil([&] { return !titled(QStringLiteral("later shell")); }, kDeadline)) << listed().toStdString();
    EXPECT_TRUE(std::any_of(told.cbegin(), told.cend(), [&](const WindowServerEvent& e) {
        return e.kind == WindowServerEventKind::windowDestroyed && e.windowNumber == window.number;
    }));
    EXPECT_TRUE(std::any_of(ended.cbegin(), ended.cend(), [&](const RunningApplication& a) { return a.pid == window.ownerPid; }));
    EXPECT_FALSE(workspace->application(window.ownerPid));
}

// A native window without a desktop entry has the icon the desktop's icon theme gives its app id,
// else the theme's generic application icon: the theme a GTK settings file names, in a fixture
// folder of the test's (not the host's), found with no toolkit theme to speak for the desktop.
TEST_F(WaylandSwayTest, ANativeWindowWithoutAnEntryHasTheThemesIcon)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(relative)).path()));
        QFile file(root.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    const auto picture = [&](const QString& relative, QColor colour) {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(root.filePath(relative)).path()));
        QImage image(64, 64, QImage::Format_ARGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(root.filePath(relative)));
    };
    write(QStringLiteral("share/icons/Fixture/index.theme"),
          "[Icon Theme]\nName=Fixture\nDirectories=64x64/apps,64x64/mimetypes\n"
          "[64x64/apps]\nSize=64\nType=Fixed\n[64x64/mimetypes]\nSize=64\nType=Fixed\n");
    picture(QStringLiteral("share/icons/Fixture/64x64/mimetypes/application-x-executable.png"), QColor(0, 200, 0));
    picture(QStringLiteral("share/icons/Fixture/64x64/apps/org.example.Drawn.png"), QColor(200, 0, 0));
    write(QStringLiteral("config/gtk-3.0/settings.ini"), "[Settings]\ngtk-icon-theme-name=Fixture\n");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("HOME"), root.filePath(QStringLiteral("home")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), root.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
    environment.insert(QStringLiteral("XDG_DATA_DIRS"), root.filePath(QStringLiteral("share")));
    auto icons = std::make_shared<FreedesktopApplicationIcons>(environment, FreedesktopIconThemeName::SettingReader{});
    auto themed = std::make_shared<WaylandWorkspace>(desktop, x11Workspace, entries, icons);

    struct Case {
        const char* appId;
        QColor colour;
    };
    const Case cases[] = {{"org.example.Drawn", QColor(200, 0, 0)}, {"org.example.Nameless", QColor(0, 200, 0)}};
    std::vector<std::unique_ptr<QProcess>> clients;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.appId);
        const QString appId = QString::fromLatin1(c.appId);
        clients.push_back(sway.startFoot(appId, appId + QStringLiteral(" shell")));
        const auto application = [&]() -> std::optional<RunningApplication> {
            for (const RunningApplication& candidate : themed->runningApplications())
                if (candidate.name == appId)
                    return candidate;
            return std::nullopt;
        };
        ASSERT_TRUE(processEventsUntil([&] { return application().has_value(); }, kDeadline)) << listed().toStdString();
        EXPECT_TRUE(processEventsUntil([&] { return !application()->icon.isNull(); }, kDeadline)) << "no icon";
        const QImage icon = application()->icon;
        if (!icon.isNull()) {
            EXPECT_EQ(icon.pixelColor(icon.rect().center()).rgb(), c.colour.rgb());
        }
    }
    for (const auto& client : clients) {
        client->kill();
        client->waitForFinished(kDeadline);
    }
}

// sway tells no native window's place on its output: a tiled window's picture would be the whole
// output (the other windows in it), so it has its icon card. Full screen and in front the output
// is the window's own: a window of one colour gives a picture of that colour only, kept when it
// no longer shows alone.
TEST_F(WaylandSwayTest, ANativeWindowsPictureHoldsOnlyItsOwnPixels)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    auto screencopy = WaylandScreencopy::create(sway.waylandDisplay());
    ASSERT_NE(screencopy, nullptr) << "sway offers screencopy";
    WaylandWindowServer pictured(desktop, x11Server, workspace, 1,
                                 [screencopy](const WaylandNativeWindow& window) { return screencopy->windowPicture(window); });
    const auto pictureOf = [&](quint32 number) {
        // Off the main thread, as the previews take it.
        auto future = std::async(std::launch::async, [&] { return pictured.hardwareCaptureWindow(number); });
        EXPECT_TRUE(processEventsUntil([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kDeadline));
        return future.get();
    };
    const auto native = titled(QStringLiteral("native shell"));
    ASSERT_TRUE(native);
    ASSERT_TRUE(sway.command(QStringLiteral("[title=\"native shell\"] focus")));
    ASSERT_TRUE(processEventsUntil([&] { return desktop->snapshot().activeToplevel == native->number; }, kDeadline));
    EXPECT_FALSE(pictureOf(native->number).has_value()) << "tiled beside the xterm: its icon card, not the output";

    auto solid = sway.startSolidFoot(QStringLiteral("org.example.Solid"), QStringLiteral("solid shell"), QStringLiteral("d02050"));
    ASSERT_TRUE(processEventsUntil([&] { return titled(QStringLiteral("solid shell")).has_value(); }, kDeadline)) << listed().toStdString();
    const auto window = titled(QStringLiteral("solid shell"));
    ASSERT_TRUE(sway.command(QStringLiteral("[title=\"solid shell\"] fullscreen enable, focus")));
    ASSERT_TRUE(processEventsUntil([&] {
        const WaylandNativeWindow* shown = desktop->snapshot().window(window->number);
        return shown && shown->states.fullScreen && shown->states.activated;
    }, kDeadline)) << listed().toStdString();
    std::optional<QImage> picture;
    // foot paints its first frame once it is full screen.
    ASSERT_TRUE(processEventsUntil([&] {
        picture = pictureOf(window->number);
        return picture && picture->pixelColor(picture->width() / 2, picture->height() / 2) == QColor(0xd0, 0x20, 0x50);
    }, kDeadline));
    EXPECT_EQ(picture->size(), QSize(1280, 800)) << "its frame: the output";
    qsizetype others = 0;
    for (int y = 0; y < picture->height(); y += 4)
        for (int x = 0; x < picture->width(); x += 4)
            others += picture->pixelColor(x, y) != QColor(0xd0, 0x20, 0x50) ? 1 : 0;
    EXPECT_EQ(others, 0) << "no other window's pixels";
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty()) {
        EXPECT_TRUE(picture->save(QDir(folder).filePath(QStringLiteral("wayland-sway-native-window-picture.png"))));
    }

    // Behind the xterm its last own picture stays; the tiled one still has none.
    ASSERT_TRUE(sway.command(QStringLiteral("[title=\"solid shell\"] fullscreen disable")));
    ASSERT_TRUE(sway.command(QStringLiteral("[title=\"x11 shell\"] focus")));
    ASSERT_TRUE(processEventsUntil([&] { return desktop->snapshot().activeToplevel != window->number; }, kDeadline));
    const std::optional<QImage> kept = pictureOf(window->number);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(*kept, *picture);
    EXPECT_FALSE(pictureOf(native->number).has_value());
    solid->kill();
    solid->waitForFinished(kDeadline);
}

// sway ignores the toplevel list's minimise: asked off the main thread (as a card's button asks),
// the minimise is told as not done.
TEST_F(WaylandSwayTest, AMinimiseSwayIgnoresIsToldAsNotDone)
{
    ASSERT_TRUE(processEventsUntil([&] { return bothListed(); }, kDeadline)) << listed().toStdString();
    const auto native = titled(QStringLiteral("native shell"));
    ASSERT_TRUE(native);
    auto answer = std::async(std::launch::async, [&] { return actions->setMinimized(native->number, true); });
    ASSERT_TRUE(processEventsUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, kDeadline));
    EXPECT_FALSE(answer.get());
    EXPECT_FALSE(desktop->snapshot().window(native->number)->states.minimized);
    EXPECT_TRUE(sway.view(QStringLiteral("native shell")).has_value());
}

TEST(WaylandScreencopyTest, AWindowsRegionIsItsFrameOnlyWhileItShowsAlone)
{
    using namespace std::chrono_literals;
    const QRect output(0, 0, 1280, 800);
    const auto made = [&](bool activated, bool fullScreen, bool minimized, bool told, QRect frame) {
        WaylandNativeWindow window;
        window.number = WaylandToplevelList::numberBit | 1;
        window.states.activated = activated;
        window.states.fullScreen = fullScreen;
        window.states.minimized = minimized;
        window.frameTold = told;
        window.frame = frame;
        return window;
    };
    const QRect frame(300, 100, 600, 400);
    const QRect panel(-16, -4, 288, 832);
    const auto now = std::chrono::steady_clock::now();
    // Its states changed that long before now.
    const auto settling = [&](WaylandNativeWindow window, std::chrono::milliseconds ago) {
        window.statesSince = now - ago;
        return window;
    };
    struct Case {
        WaylandNativeWindow window;
        QList<QRect> own;
        std::optional<QRect> region;
    };
    const Case cases[] = {
        {made(true, false, false, true, frame), {}, frame},                  // told, in front
        {made(true, false, false, true, frame), {panel}, frame},             // the panel beside it
        {made(true, false, false, true, frame), {QRect(850, 450, 200, 200)}, std::nullopt}, // a card over it
        {made(false, false, false, true, frame), {}, std::nullopt},          // behind another
        {made(true, false, true, true, frame), {}, std::nullopt},            // minimised
        {made(true, false, false, false, output), {}, std::nullopt},         // wlroots: somewhere on the output
        {made(true, true, false, false, output), {}, output},                // full screen: the output is its own
        {made(true, true, false, false, output), {panel}, std::nullopt},     // the panel over it
        {made(false, true, false, false, output), {}, std::nullopt},
        {made(true, false, false, true, QRect()), {}, std::nullopt},
        // Just made full screen: the output may still show the windows beside it.
        {settling(made(true, true, false, false, output), 0ms), {}, std::nullopt},
        {settling(made(true, true, false, false, output), WaylandScreencopy::statesSettle - 1ms), {}, std::nullopt},
        {settling(made(true, true, false, false, output), WaylandScreencopy::statesSettle), {}, output},
        {settling(made(true, false, false, true, frame), 100ms), {}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WaylandScreencopy::windowRegion(c.window, c.own, now), c.region)
            << c.window.states.activated << c.window.states.fullScreen << c.window.states.minimized << c.window.frameTold << " own " << c.own.size();
}

} // namespace
