#include "Simulated/Accessibility/SimulatedAccessibility.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Simulated/SimulatedPermissions.hpp"
#include "Simulated/SimulatedVolumes.hpp"
#include "Simulated/Workspace/SimulatedWindowServer.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include "SignalLog.hpp"
#include "Support/RequiredValue.hpp"

#include <gtest/gtest.h>


#include <qcoro/qcorotask.h>

using namespace quaymark;
using namespace quaymark::platform;

namespace {

std::shared_ptr<SimulatedDesktop> minimalDesktop(const Clock& clock = SystemClock::shared())
{
    auto desktop = SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_TEST_FIXTURES "/Desktop/minimal.json"), clock);
    if (!desktop)
        quaymark::test_checks::endCase(desktop.error().message().toStdString());
    return *desktop;
}

QList<quint32> numbers(const std::optional<QList<WindowServerWindow>>& windows)
{
    QList<quint32> result;
    for (const auto& window : windows.value_or(QList<WindowServerWindow>()))
        result << window.number;
    return result;
}

// Records what an observer of one process hears.
struct Heard {
    QList<std::pair<AccessibilityElement, QString>> notifications;

    QStringList names() const
    {
        QStringList result;
        for (const auto& [element, name] : notifications)
            result << name;
        return result;
    }
};

std::unique_ptr<AccessibilityObserver> listen(SimulatedDesktop& desktop, qint32 pid, const QStringList& names, Heard& heard)
{
    auto observer = desktop.accessibility().createObserver(pid);
    quaymark::test_checks::required(observer, "the observer");
    const auto app = desktop.accessibility().applicationElement(pid);
    for (const auto& name : names)
        EXPECT_TRUE((*observer)->addNotification(app, name).has_value()) << qPrintable(name);
    QObject::connect(observer->get(), &AccessibilityObserver::notified,
                     [&heard](const AccessibilityElement& element, const QString& name) { heard.notifications.append({element, name}); });
    return std::move(*observer);
}

} // namespace

TEST(SimulatedWorkspace, LaunchAndQuitAnnounceTheApplicationInOrder)
{
    ManualClock clock(QDateTime(QDate(2026, 12, 16), QTime(12, 0), Qt::UTC));
    auto desktop = minimalDesktop(clock);
    auto& workspace = desktop->workspace();
    QStringList events;
    QList<RunningApplication> launched;
    QObject::connect(&workspace, &Workspace::applicationLaunched, [&](const RunningApplication& app) {
        events << QStringLiteral("launched ") + app.name;
        launched << app;
    });
    QObject::connect(&workspace, &Workspace::applicationActivated, [&](const RunningApplication& app) { events << QStringLiteral("activated ") + app.name; });
    QObject::connect(&workspace, &Workspace::applicationDeactivated, [&](const RunningApplication& app) { events << QStringLiteral("deactivated ") + app.name; });
    QObject::connect(&workspace, &Workspace::applicationTerminated, [&](const RunningApplication& app) {
        events << QStringLiteral("terminated %1 pid=%2").arg(app.name).arg(app.pid);
    });

    const auto path = workspace.applicationPath(QStringLiteral("com.example.Notes"));
    ASSERT_EQ(path, QStringLiteral("/Applications/Notes.app"));
    auto opened = QCoro::waitFor(workspace.openApplication(*path, OpenConfiguration{}));
    ASSERT_TRUE(opened.has_value());
    EXPECT_GT(opened->pid, 0);
    EXPECT_EQ(opened->launchDate, clock.now());
    EXPECT_FALSE(opened->icon.isNull());
    ASSERT_EQ(launched.size(), 1);
    EXPECT_EQ(launched[0].bundleIdentifier, QStringLiteral("com.example.Notes"));
    EXPECT_EQ(workspace.frontmostApplication()->pid, opened->pid);
    EXPECT_EQ(workspace.runningApplications().last().pid, opened->pid);
    EXPECT_EQ(desktop->windowsOf(opened->pid).size(), 1); // a fresh launch opens a window

    // Quitting the frontmost application hands activation to the owner of the next window.
    ASSERT_TRUE(workspace.terminate(opened->pid));
    EXPECT_FALSE(workspace.application(opened->pid).has_value());
    EXPECT_EQ(workspace.frontmostApplication()->bundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(events, QStringList({QStringLiteral("launched Notes"), QStringLiteral("deactivated Google Chrome"),
                                   QStringLiteral("activated Notes"), QStringLiteral("terminated Notes pid=%1").arg(opened->pid),
                                   QStringLiteral("activated Google Chrome")}));

    auto missing = QCoro::waitFor(workspace.openApplication(QStringLiteral("/Applications/Nothing.app"), OpenConfiguration{}));
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().kind, WorkspaceErrorKind::ApplicationNotFound);
}

TEST(SimulatedWorkspace, RefusedQuitKeepsTheProcessWhileForceEndsIt)
{
    auto desktop = minimalDesktop();
    auto& workspace = desktop->workspace();
    SignalLog<RunningApplication> terminated(&workspace, &Workspace::applicationTerminated);

    EXPECT_TRUE(workspace.terminate(600)); // delivered, refused
    EXPECT_TRUE(workspace.application(600).has_value());
    EXPECT_EQ(terminated.count(), 0);

    EXPECT_TRUE(workspace.forceTerminate(600));
    EXPECT_FALSE(workspace.application(600).has_value());
    ASSERT_EQ(terminated.count(), 1);
    EXPECT_EQ(std::get<0>(terminated.at(0)).pid, 600);
    EXPECT_FALSE(desktop->window(301));
    EXPECT_FALSE(workspace.forceTerminate(600));
}

TEST(SimulatedWorkspace, HideTakesWindowsOffScreenAndActivationBringsThemBack)
{
    auto desktop = minimalDesktop();
    auto& workspace = desktop->workspace();
    SignalLog<RunningApplication> hidden(&workspace, &Workspace::applicationHidden);
    SignalLog<RunningApplication> unhidden(&workspace, &Workspace::applicationUnhidden);

    ASSERT_TRUE(workspace.hide(500));
    EXPECT_EQ(hidden.count(), 1);
    EXPECT_TRUE(workspace.application(500)->isHidden);
    EXPECT_NE(workspace.frontmostApplication()->pid, 500);
    const auto onScreen = numbers(desktop->windowServer().windowList(WindowListOption::OnScreenOnly));
    EXPECT_FALSE(onScreen.contains(201));

    // Activation unhides and brings all windows of the application to the front.
    ASSERT_TRUE(workspace.activate(500, ActivationOption::AllWindows));
    EXPECT_EQ(unhidden.count(), 1);
    EXPECT_EQ(numbers(desktop->windowServer().windowList(WindowListOption::None)).mid(0, 2), QList<quint32>({201, 202}));
    EXPECT_FALSE(workspace.activate(4242, ActivationOption::AllWindows));
}

TEST(SimulatedWorkspace, DrawnIconsLeaveTheUsualPaddingAroundTheirArtwork)
{
    auto desktop = minimalDesktop();
    const QImage icon = desktop->workspace().icon(QStringLiteral("/Applications/Google Chrome.app"));
    ASSERT_FALSE(icon.isNull());
    ASSERT_EQ(icon.width(), icon.height());
    // The opaque part: about 80 % of the canvas, centred.
    int left = icon.width(), top = icon.height(), right = -1, bottom = -1;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x)
            if (qAlpha(icon.pixel(x, y)) > 127) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    const double share = (right - left + 1) / double(icon.width());
    EXPECT_NEAR(share, 0.8, 0.02);
    EXPECT_NEAR(bottom - top + 1, right - left + 1, 1);
    EXPECT_NEAR(left, icon.width() - 1 - right, 1);
    EXPECT_NEAR(top, icon.height() - 1 - bottom, 1);
    // The artwork's corners are rounded: its bounding box's corner stays clear.
    EXPECT_EQ(qAlpha(icon.pixel(left, top)), 0);
    EXPECT_EQ(QColor(icon.pixel(icon.width() / 4, icon.height() / 2)).name(), QStringLiteral("#fbbc04"));
}

TEST(SimulatedWindowServer, ListsFrontToBackAndFiltersByScreenAndSpace)
{
    auto desktop = minimalDesktop();
    auto& server = desktop->windowServer();
    EXPECT_EQ(numbers(server.windowList(WindowListOption::None)), QList<quint32>({201, 301, 101, 202, 102}));
    EXPECT_EQ(numbers(server.windowList(WindowListOption::OnScreenOnly)), QList<quint32>({201, 301, 101, 202}));

    SignalLog<> spaceChanged(&server, &WindowServer::activeSpaceChanged);
    SignalLog<> listChanged(&server, &WindowServer::windowListChanged);
    ASSERT_TRUE(desktop->switchSpace(1, 2));
    EXPECT_EQ(spaceChanged.count(), 1);
    EXPECT_EQ(listChanged.count(), 1);
    EXPECT_EQ(server.currentSpace(1), 2u);
    EXPECT_EQ(numbers(server.windowList(WindowListOption::OnScreenOnly)), QList<quint32>({202, 102}));
    EXPECT_FALSE(desktop->switchSpace(1, 3)); // space 3 belongs to the other display

    const auto window = server.window(202);
    ASSERT_TRUE(window.has_value());
    EXPECT_EQ(window->ownerName, QStringLiteral("Google Chrome"));
    EXPECT_EQ(window->title, QStringLiteral("Private"));
    EXPECT_EQ(window->bounds, QRectF(1500, -100, 1200, 800));

    // Without screen recording the window server withholds window names.
    desktop->setPermission(PrivacyPermission::ScreenRecording, PermissionStatus::Denied);
    EXPECT_FALSE(server.window(202)->title.has_value());
}

TEST(SimulatedWindowServer, WindowChangesReachAccessibilityObserversWithTheirElement)
{
    auto desktop = minimalDesktop();
    Heard heard;
    auto observer = listen(*desktop, 401,
                           {QStringLiteral("AXWindowCreated"), QStringLiteral("AXUIElementDestroyed"), QStringLiteral("AXWindowMoved"),
                            QStringLiteral("AXWindowResized"), QStringLiteral("AXTitleChanged"), QStringLiteral("AXFocusedWindowChanged")},
                           heard);
    SignalLog<> listChanged(&desktop->windowServer(), &WindowServer::windowListChanged);

    SimulatedWindow window;
    window.ownerPid = 401;
    window.title = QStringLiteral("Desktop");
    window.bounds = QRectF(10, 10, 600, 400);
    const auto number = desktop->openWindow(window);
    ASSERT_TRUE(number.has_value());
    const auto element = desktop->accessibility().windowElement(*number);
    EXPECT_EQ(heard.names(), QStringList({QStringLiteral("AXWindowCreated"), QStringLiteral("AXFocusedWindowChanged")}));
    EXPECT_EQ(heard.notifications[0].first, element);

    heard.notifications.clear();
    ASSERT_TRUE(desktop->moveWindow(*number, QRectF(20, 10, 600, 400)));
    ASSERT_TRUE(desktop->moveWindow(*number, QRectF(20, 10, 640, 480)));
    ASSERT_TRUE(desktop->retitleWindow(*number, QStringLiteral("Documents")));
    ASSERT_TRUE(desktop->retitleWindow(*number, QStringLiteral("Documents"))); // unchanged: nothing
    EXPECT_EQ(heard.names(), QStringList({QStringLiteral("AXWindowMoved"), QStringLiteral("AXWindowResized"), QStringLiteral("AXTitleChanged")}));
    EXPECT_EQ(desktop->windowServer().window(*number)->title, QStringLiteral("Documents"));

    heard.notifications.clear();
    ASSERT_TRUE(desktop->closeWindow(*number));
    ASSERT_FALSE(heard.notifications.isEmpty());
    EXPECT_EQ(heard.notifications[0], std::make_pair(element, QStringLiteral("AXUIElementDestroyed")));
    EXPECT_EQ(heard.notifications.last().second, QStringLiteral("AXFocusedWindowChanged")); // Downloads is in front again
    EXPECT_EQ(desktop->accessibility().copyAttribute(element, QStringLiteral("AXTitle")).error(), AccessibilityError::InvalidElement);
    EXPECT_EQ(listChanged.count(), 5);

    // Other processes' windows are not reported to this observer.
    heard.notifications.clear();
    desktop->retitleWindow(301, QStringLiteral("other.txt"));
    EXPECT_TRUE(heard.notifications.isEmpty());
}

TEST(SimulatedWindowServer, RaisingAWindowMovesFocusWithinItsApplication)
{
    auto desktop = minimalDesktop();
    Heard heard;
    auto observer = listen(*desktop, 401, {QStringLiteral("AXFocusedWindowChanged"), QStringLiteral("AXWindowMiniaturized")}, heard);
    desktop->switchSpace(1, 2);
    ASSERT_EQ(desktop->focusedWindow(401)->number, 102u);
    desktop->switchSpace(1, 1);
    ASSERT_EQ(desktop->focusedWindow(401)->number, 101u);
    heard.notifications.clear();

    ASSERT_TRUE(desktop->setWindowMinimized(101, true));
    EXPECT_EQ(heard.names(), QStringList({QStringLiteral("AXWindowMiniaturized")}));
    EXPECT_EQ(desktop->focusedWindow(401), nullptr);
    ASSERT_TRUE(desktop->raiseWindow(101)); // raising un-minimises
    EXPECT_FALSE(desktop->window(101)->isMinimized);
    EXPECT_EQ(desktop->state().windows.first().number, 101u);
    EXPECT_EQ(heard.notifications.last(), std::make_pair(desktop->accessibility().windowElement(101), QStringLiteral("AXFocusedWindowChanged")));
}

TEST(SimulatedDisplays, PointerButtonsAndScreenChanges)
{
    auto desktop = minimalDesktop();
    auto& displays = desktop->displays();
    ASSERT_EQ(displays.displays().size(), 2);
    const auto primary = displays.primaryDisplay();
    ASSERT_TRUE(primary.has_value());
    EXPECT_EQ(primary->id, 1u);
    EXPECT_EQ(primary->visibleFrame, QRectF(0, 60, 1440, 815));
    EXPECT_EQ(primary->notchArea, QRectF(620, 868, 200, 32));
    // The housing's screen reports the safe-area inset and the menu-bar areas on either side.
    EXPECT_EQ(primary->safeAreaTopInset, 32);
    EXPECT_EQ(primary->auxiliaryTopLeftArea, QRectF(0, 868, 620, 32));
    EXPECT_EQ(primary->auxiliaryTopRightArea, QRectF(820, 868, 620, 32));
    const auto external = displays.displays().at(1);
    EXPECT_EQ(external.safeAreaTopInset, 0);
    EXPECT_FALSE(external.auxiliaryTopLeftArea || external.auxiliaryTopRightArea || external.notchArea);
    EXPECT_EQ(displays.pointerLocation(), QPointF(700, 450));

    desktop->movePointer(QPointF(720, 899));
    desktop->setPressedMouseButtons(unsigned(MouseButton::Left) | unsigned(MouseButton::Right));
    EXPECT_EQ(displays.pointerLocation(), QPointF(720, 899));
    EXPECT_EQ(displays.pressedMouseButtons(), 3u);

    // Unplugging the external display: its Space goes, its windows move to the primary display.
    SignalLog<> changed(&displays, &Displays::screenParametersChanged);
    desktop->setDisplays({desktop->state().displays.first()});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(displays.displays().size(), 1);
    EXPECT_EQ(desktop->window(202)->space, 1u);
    EXPECT_TRUE(desktop->isWindowOnScreen(*desktop->window(202)));
}

TEST(SimulatedPermissions, ChangesAreAnnouncedAndGateAccessibility)
{
    auto desktop = minimalDesktop();
    auto& permissions = desktop->permissions();
    SignalLog<> changed(&permissions, &Permissions::permissionsChanged);
    EXPECT_EQ(permissions.status(PrivacyPermission::FullDiskAccess), PermissionStatus::Denied);
    EXPECT_EQ(permissions.automationStatus(QStringLiteral("com.google.Chrome")), PermissionStatus::Allowed);
    EXPECT_EQ(permissions.automationStatus(QStringLiteral("com.apple.Safari")), PermissionStatus::NotDetermined);

    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    desktop->setPermission(PrivacyPermission::Accessibility, PermissionStatus::Denied);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(desktop->accessibility().isProcessTrusted());
    desktop->setAutomationPermission(QStringLiteral("com.apple.Safari"), PermissionStatus::Denied);
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(permissions.automationStatus(QStringLiteral("com.apple.Safari")), PermissionStatus::Denied);
}

TEST(SimulatedPlatform, TheInterfaceSetKeepsItsDesktopAlive)
{
    Platform platform;
    {
        auto desktop = minimalDesktop();
        platform = desktop->platform();
    }
    ASSERT_TRUE(platform.workspace && platform.windowServer && platform.displays && platform.accessibility
                && platform.scriptRunner && platform.loginItems && platform.permissions && platform.volumes
                && platform.eventMonitor);
    EXPECT_EQ(platform.workspace->frontmostApplication()->bundleIdentifier, QStringLiteral("com.google.Chrome"));
    EXPECT_EQ(platform.loginItems->status(), LoginItemStatus::NotRegistered);
    ASSERT_TRUE(platform.loginItems->registerItem().has_value());
    EXPECT_EQ(platform.loginItems->status(), LoginItemStatus::Enabled);
}

TEST(SimulatedVolumes, MountAndUnmountSendDiskEventsThenTheWorkspaceNotification)
{
    auto desktop = minimalDesktop();
    Volumes& volumes = desktop->volumes();
    const auto session = volumes.openDiskSession();
    ASSERT_TRUE(session);

    // One log of every event in the order it arrived.
    QStringList heard;
    QObject context;
    QObject::connect(session.get(), &DiskSession::diskAppeared, &context, [&](const QString& d) { heard << "appeared " + d; });
    QObject::connect(session.get(), &DiskSession::volumePathChanged, &context, [&](const QString& d) { heard << "path " + d; });
    QObject::connect(session.get(), &DiskSession::diskDisappeared, &context, [&](const QString& d) { heard << "disappeared " + d; });
    QObject::connect(&volumes, &Volumes::didMount, &context, [&](const QString& p) { heard << "mount " + p; });
    QObject::connect(&volumes, &Volumes::didUnmount, &context, [&](const QString& p) { heard << "unmount " + p; });

    const MountedVolume usb{QStringLiteral("USB"), QStringLiteral("/Volumes/USB"), QStringLiteral("disk4s1"), true, false};
    const MountedVolume share{QStringLiteral("Share"), QStringLiteral("/Volumes/Share"), {}, false, false};
    ASSERT_TRUE(desktop->mountVolume(usb));
    EXPECT_FALSE(desktop->mountVolume(usb)) << "mounted already";
    ASSERT_TRUE(desktop->mountVolume(share));
    EXPECT_EQ(volumes.mountedVolumes(), (QList<MountedVolume>{usb, share}));
    ASSERT_TRUE(desktop->unmountVolume(usb.path));
    EXPECT_FALSE(desktop->unmountVolume(usb.path));
    EXPECT_EQ(heard, (QStringList{"appeared disk4s1", "path disk4s1", "mount /Volumes/USB", "mount /Volumes/Share",
                                  "disappeared disk4s1", "unmount /Volumes/USB"}))
        << "a network share has no disk: its mount sends the workspace notification only";
    EXPECT_EQ(volumes.mountedVolumes(), QList<MountedVolume>{share});
}

TEST(SimulatedVolumes, ARefusedDiskSessionHearsNothing)
{
    auto desktop = minimalDesktop();
    desktop->volumes().setDiskSessionsAvailable(false);
    EXPECT_EQ(desktop->volumes().openDiskSession(), nullptr);
    desktop->volumes().setDiskSessionsAvailable(true);
    auto session = desktop->volumes().openDiskSession();
    ASSERT_TRUE(session);
    EXPECT_EQ(desktop->volumes().openSessionCount(), 1);
    session.reset();
    EXPECT_EQ(desktop->volumes().openSessionCount(), 0) << "a released session is closed";
    EXPECT_TRUE(desktop->mountVolume({QStringLiteral("USB"), QStringLiteral("/Volumes/USB"), QStringLiteral("disk4s1"), true, false}));
}
