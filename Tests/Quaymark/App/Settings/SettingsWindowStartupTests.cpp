// The started program's settings window: Control-comma opens it once, whether a drawer's own key
// handling or the panel's hot key (taken while the window is open) sees the press, and typed in
// the application drawer it opens the window on its General page while the drawer makes way;
// closing it ends a waiting permission flow and gives the key back; and the simulated System
// Settings shows a privacy pane whose switch grants the permission.
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "App/Shortcuts/ShortcutsWiring.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Services/SettingsDrawer/SettingsDrawerController.hpp"
#include "Services/Shortcuts/DrawerShortcutOpeners.hpp"
#include "Models/Shortcuts/DrawerShortcutKind.hpp"
#include "Qt/QtDisplays.hpp"
#include "Simulated/Settings/SimulatedSettingsPanes.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Support/RunningAppsList/MainPanelIconFrames.hpp"
#include "Support/Settings/SettingsDesignToggle.hpp"
#include "Views/Settings/SettingsView.hpp"
#include "Views/Settings/SimulatedSettingsPaneWindow.hpp"
#include "X11/X11HotKeys.hpp"

#include "Services/Panel/PanelDisplayReason.hpp"
#include "Support/X11TestServer.hpp"
#include "X11/X11DesktopConnection.hpp"

#include <QCursor>
#include <QDeadlineTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace settings_window_startup_test {

class SettingsWindowStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = makeHotKeys();
        ASSERT_NE(platform.hotKeys, nullptr);
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        drawers = delegate->mainPanel()->hoverDrawers();
        ASSERT_NE(drawers, nullptr);
        if (!panel().isShown())
            panel().toggleFromKeyboardShortcut();
        ASSERT_TRUE(settleUntil([&] { return panel().isShown(); }));
        service = SettingsWindowService::shared();
        ASSERT_NE(service, nullptr) << "installed at start-up";
    }
    void TearDown() override
    {
        if (service && service->window())
            service->window()->close();
        DemoDesktopStartup::TearDown();
    }
    // The hot keys the program has where no key grab exists: its own windows' keys.
    virtual std::shared_ptr<platform::HotKeys> makeHotKeys() { return std::make_shared<platform::InProcessHotKeys>(); }
    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    PanelController& panel() { return delegate->mainPanel()->panel(); }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        return done();
    }
    // Lets queued work run without waiting on anything in particular.
    void settle()
    {
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
            scheduler.advance(20ms);
        }
    }
    QWindow* settingsDrawerWindow()
    {
        SettingsDrawerController& settings = drawers->settings();
        if (!settings.isVisible())
            ShortcutsWiring::shared()->openers().click(DrawerShortcutKind::settings);
        EXPECT_TRUE(settleUntil([&] { return settings.isVisible(); }));
        auto* window = dynamic_cast<QWidget*>(settings.drawer().panel());
        return window ? window->windowHandle() : nullptr;
    }

    HoverDrawerInstances* drawers = nullptr;
    SettingsWindowService* service = nullptr;
};

TEST_F(SettingsWindowStartup, ClosingTheWindowEndsAWaitingPermissionFlowAndGivesTheKeyBack)
{
    PermissionFlowCoordinator* flow = delegate->appState()->permissionFlow().get();
    ASSERT_NE(flow, nullptr);
    bool ran = false;
    PermissionActionRequest request;
    request.featureName = QStringLiteral("Test feature");
    request.permissions = {QuaymarkPermission::accessibility()};
    request.action = [&] { ran = true; };
    flow->setPendingRequest(request);

    service->open(SettingsCategory::permissions);
    ASSERT_NE(service->window(), nullptr);
    EXPECT_TRUE(panel().hasSettingsHotKey());
    service->window()->close();
    settle();

    EXPECT_EQ(service->window(), nullptr);
    EXPECT_FALSE(flow->pendingRequest().has_value()) << "the waiting request is gone";
    EXPECT_FALSE(panel().hasSettingsHotKey());
    EXPECT_EQ(service->navigation().selectedCategory(), SettingsCategory::general);
    // A check asked for after the close answers nothing: the action never runs.
    flow->refresh(false, PermissionFlowCoordinator::CheckIntent::resumeAction, std::nullopt);
    settle();
    EXPECT_FALSE(ran);
}

// On a real X server, the stand-in pane's switch clicked through XTest where the server shows it
// (SimulatedSettingsPaneStartupOnX11 under Xvfb; skipped elsewhere).
class SimulatedSettingsPaneOnX11 : public SettingsWindowStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as SimulatedSettingsPaneStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        SettingsWindowStartup::SetUp();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        SettingsWindowStartup::TearDown();
    }

    quaymark::testing::X11StartupUser user{[this] {
        scheduler.advance(20ms);
        QCoreApplication::processEvents();
    }};
};

TEST_F(SimulatedSettingsPaneOnX11, TheSimulatedSystemSettingsShowsAPrivacyPaneWhoseSwitchGrants)
{
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, platform::PermissionStatus::Denied);
    std::shared_ptr<platform::SettingsPanes> panes = platform.settingsPanes;
    ASSERT_NE(panes, nullptr);
    const QString id = QStringLiteral("com.apple.preference.security?Privacy_ScreenCapture");
    ASSERT_TRUE(panes->supports(id));

    std::optional<std::optional<QString>> result;
    auto opening = [&]() -> QCoro::Task<> { result = co_await panes->open(id); };
    auto task = opening();
    ASSERT_TRUE(settleUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());

    SimulatedSettingsPaneWindow* window = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<SimulatedSettingsPaneWindow*>(top))
            window = candidate;
    ASSERT_NE(window, nullptr) << "the stand-in window is joined at start-up";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->paneID(), id);
    EXPECT_EQ(window->paneTitle(), QStringLiteral("Screen & System Audio Recording"));
    const QList<SettingsDesignToggle*> switches = window->permissionSwitches();
    ASSERT_EQ(switches.size(), 1);
    EXPECT_FALSE(switches.front()->isOn());
    ASSERT_TRUE(user.clickOn(switches.front(), switches.front()->rect().center())) << "the click reached the switch";
    EXPECT_TRUE(user.stepUntil([&] { return switches.front()->isOn(); })) << "the click turned the switch on";
    EXPECT_EQ(platform.permissions->status(platform::PrivacyPermission::ScreenRecording), platform::PermissionStatus::Allowed);
    EXPECT_EQ(desktop->settingsPanes().openedPanes().last(), id);
}

// On a real X server: the open window's key is a grab on the server, the screens and the pointer
// are the server's, and the pointer and the keys come through XTest, as a user's do. Runs under
// Xvfb through xcb (skipped elsewhere).
class SettingsWindowOnX11 : public SettingsWindowStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as SettingsWindowStartupOnX11 under Xvfb)";
        SettingsWindowStartup::SetUp();
    }
    std::shared_ptr<platform::HotKeys> makeHotKeys() override { return std::shared_ptr<platform::HotKeys>(platform::X11HotKeys::connect()); }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void typeControlComma(quaymark::testing::XTestKeyboard& keyboard)
    {
        constexpr quint32 control = 0xffe3, comma = 0x2c;
        keyboard.press(control);
        keyboard.press(comma);
        keyboard.release(comma);
        keyboard.release(control);
    }
    // The pointer brought along a path from where it is to a point of the screen, the program's
    // loop and clock going on at each step until the server has it there.
    void moveAlong(quaymark::testing::XTestKeyboard& user, QPoint to)
    {
        user.movePointerAlong({QCursor::pos(), to}, 8, [&](QPoint at) { settleUntil([&] { return QCursor::pos() == at; }); });
    }
    // A left click with the pointer on the panel's Quick Settings shortcut; the drawer's window
    // once it shows, none when it did not open.
    QWindow* clickSettingsShortcut(quaymark::testing::XTestKeyboard& user)
    {
        const auto tile = [] { return MainPanelIconFrames::shortcuts().screenFrame(drawerShortcutID(DrawerShortcutKind::settings)); };
        if (!settleUntil([&] { return tile().has_value(); }))
            return nullptr;
        moveAlong(user, tile()->center().toPoint());
        for (const bool down : {true, false}) {
            user.pressButton(1, down);
            if (!quaymark::testing::processEventsUntil([&] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton) == down; }))
                return nullptr;
        }
        SettingsDrawerController& settings = drawers->settings();
        if (!settleUntil([&] { return settings.isVisible(); }))
            return nullptr;
        auto* window = dynamic_cast<QWidget*>(settings.drawer().panel());
        return window ? window->windowHandle() : nullptr;
    }
    // The user looks at the settings window a moment once it opened: its own return to the front,
    // a short while after it opened, has come before the next click.
    static void lookAtTheNewWindow()
    {
        const QDeadlineTimer looked(10 * SettingsWindowService::kRefrontDelayMilliseconds);
        quaymark::testing::processEventsUntil([&] { return looked.hasExpired(); });
    }
    // Whether the server gives the keyboard to this window, in the time a busy machine takes.
    static bool holdsTheKeyboard(quaymark::testing::XTestKeyboard& user, const QWindow* window)
    {
        return quaymark::testing::processEventsUntil([&] { return user.inputFocus() == quint32(window->winId()); });
    }
};

TEST_F(SettingsWindowOnX11, ControlCommaTypedOpensTheWindowOnceFromADrawerAndFromTheGrab)
{
    quaymark::testing::XTestKeyboard keyboard(qgetenv("DISPLAY"));
    ASSERT_TRUE(keyboard.isConnected());
    QSignalSpy opened(service, &SettingsWindowService::opened);
    QWindow* drawer = clickSettingsShortcut(keyboard);
    ASSERT_NE(drawer, nullptr) << "the click on the Quick Settings shortcut opened its drawer";
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return drawer->isExposed(); }));

    // No window, no grab: the click gave the drawer the keyboard, and the drawer takes the key.
    ASSERT_FALSE(panel().hasSettingsHotKey());
    ASSERT_TRUE(holdsTheKeyboard(keyboard, drawer)) << "the clicked drawer has the keyboard: " << keyboard.inputFocus();
    typeControlComma(keyboard);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return service->window() != nullptr; }));
    settle();
    EXPECT_EQ(opened.size(), 1);
    ASSERT_TRUE(panel().hasSettingsHotKey()) << "the open window grabs the key on the server";
    ASSERT_TRUE(holdsTheKeyboard(keyboard, service->window()->windowHandle())) << "the window came to the front: " << keyboard.inputFocus();
    lookAtTheNewWindow();

    // With the grab, over the panel: the grab's handler takes it and the drawer never sees it. A
    // drawer still open gets the keyboard back by a click on its shortcut, which is on the panel.
    if (drawers->settings().isVisible()) {
        ASSERT_EQ(clickSettingsShortcut(keyboard), drawer);
        ASSERT_TRUE(holdsTheKeyboard(keyboard, drawer));
    }
    moveAlong(keyboard, QuaymarkScreens::toTopLeft(panel().restingFrame().center()).toPoint());
    settle();
    typeControlComma(keyboard);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return opened.size() >= 2; }));
    settle();
    EXPECT_EQ(opened.size(), 2);

    // With the grab, the pointer in the drawer away from the panel: the press the grab's handler
    // leaves still opens the window, and it stays one window.
    lookAtTheNewWindow();
    ASSERT_EQ(clickSettingsShortcut(keyboard), drawer);
    moveAlong(keyboard, drawer->geometry().center());
    settle();
    ASSERT_TRUE(drawers->settings().isVisible()) << "the pointer in the drawer keeps it";
    ASSERT_TRUE(holdsTheKeyboard(keyboard, drawer)) << "the drawer has the keyboard: " << keyboard.inputFocus();
    typeControlComma(keyboard);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return opened.size() >= 3; })) << "the drawer took what the grab left";
    settle();
    EXPECT_EQ(opened.size(), 3);
    EXPECT_EQ(QApplication::topLevelWidgets().count(service->window()), 1);
}

TEST_F(SettingsWindowOnX11, ControlCommaTypedOverThePanelOpensTheWindowBeforeAnyGrab)
{
    quaymark::testing::XTestKeyboard keyboard(qgetenv("DISPLAY"));
    ASSERT_TRUE(keyboard.isConnected());
    QSignalSpy opened(service, &SettingsWindowService::opened);
    auto* panelWindow = dynamic_cast<QWidget*>(panel().panel());
    ASSERT_NE(panelWindow, nullptr);
    QWindow* handle = panelWindow->windowHandle();
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return handle->isExposed(); }));
    ASSERT_FALSE(panel().hasSettingsHotKey());

    // The panel has the keyboard, no drawer is open and nothing grabs the key yet.
    moveAlong(keyboard, QuaymarkScreens::toTopLeft(panel().restingFrame().center()).toPoint());
    settle();
    ASSERT_TRUE(holdsTheKeyboard(keyboard, handle)) << "the panel has the keyboard: " << keyboard.inputFocus() << " not " << handle->winId();
    typeControlComma(keyboard);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return service->window() != nullptr; }));
    settle();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_TRUE(panel().hasSettingsHotKey());
    auto* view = qobject_cast<SettingsView*>(service->content());
    ASSERT_NE(view, nullptr) << "the window shows the settings pages";
    EXPECT_EQ(view->selectedCategory(), SettingsCategory::general);
    EXPECT_EQ(QApplication::topLevelWidgets().count(service->window()), 1);
}

TEST_F(SettingsWindowOnX11, ControlCommaTypedInTheApplicationDrawerOpensTheWindowAndTheDrawerMakesWay)
{
    quaymark::testing::X11StartupUser user([&] { settle(); });
    ASSERT_TRUE(user.isConnected());
    QSignalSpy opened(service, &SettingsWindowService::opened);
    ApplicationDrawerController& application = drawers->application();
    ASSERT_TRUE(user.clickDrawerShortcut(DrawerShortcutKind::application));
    ASSERT_TRUE(settleUntil([&] { return application.isVisible(); })) << "the click on the Apps shortcut opened the drawer";
    auto* window = dynamic_cast<QWidget*>(application.drawer().panel());
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(user.holdsTheKeyboard(window->windowHandle())) << "the drawer has the keyboard: " << user.keyboard().inputFocus();

    typeControlComma(user.keyboard());
    ASSERT_TRUE(settleUntil([&] { return service->window() != nullptr && !application.isVisible(); }))
        << "window " << (service->window() != nullptr) << ", drawer " << application.isVisible();
    settle();
    EXPECT_EQ(opened.size(), 1);
    EXPECT_FALSE(application.isVisible()) << "the drawer made way";
}

// Under a window manager (openbox), as the user works: the settings window keeps the panel shown
// only while it is in use. Another program made active by a click, or the window minimised, gives
// the panel's "settings" reason back; coming back to the window takes it again. Runs as
// SettingsPreviewOnX11 (skipped elsewhere).
class SettingsPreviewOnX11 : public SettingsWindowOnX11 {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server with a window manager (runs as SettingsPreviewOnX11)";
        const auto desktopConnection = platform::X11DesktopConnection::connect();
        if (!desktopConnection || !desktopConnection->hasWindowManager())
            GTEST_SKIP() << "no window manager runs (SettingsPreviewOnX11 starts openbox)";
        SettingsWindowOnX11::SetUp();
    }
    void TearDown() override
    {
        if (other.state() != QProcess::NotRunning) {
            other.kill();
            other.waitForFinished(10000);
        }
        SettingsWindowOnX11::TearDown();
    }
    bool holdsThePanel() const
    {
        return delegate->mainPanel()->panel().displayReasons().contains(PanelDisplayReason::previewWindow(QStringLiteral("settings")));
    }
    // Another program's window at this frame of the screen; its id, 0 when it did not come.
    quint32 startOtherProgram(const QRect& frame)
    {
        other.start(QStringLiteral(QUAYMARK_X11_TEST_CLIENT),
                    {"--class", "notes", "--title", "Other Program",
                     "--geometry", QStringLiteral("%1x%2+%3+%4").arg(frame.width()).arg(frame.height()).arg(frame.x()).arg(frame.y())});
        if (!other.waitForStarted(20000))
            return 0;
        QByteArray line;
        while (!line.contains('\n') && other.state() == QProcess::Running && other.waitForReadyRead(30000))
            line += other.readAllStandardOutput();
        return line.trimmed().toUInt();
    }
    // A left click at a point of the screen, the pointer brought there along a path.
    static void clickAt(quaymark::testing::XTestKeyboard& pointer, QPoint from, QPoint to)
    {
        pointer.movePointerAlong({from, to}, 20, [](QPoint) { QCoreApplication::processEvents(); });
        pointer.pressButton(1, true);
        pointer.pressButton(1, false);
    }

    QProcess other;
};

TEST_F(SettingsPreviewOnX11, AnotherProgramActiveOrTheWindowMinimisedGivesThePanelsReasonBack)
{
    quaymark::testing::XTestKeyboard pointer(qgetenv("DISPLAY"));
    ASSERT_TRUE(pointer.isConnected());
    // Opened as the user opens it: Control-comma typed with the pointer over the panel.
    moveAlong(pointer, QuaymarkScreens::toTopLeft(panel().restingFrame().center()).toPoint());
    settle();
    typeControlComma(pointer);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return service->window() != nullptr; })) << "Control-comma opened the window";
    QWidget* window = service->window();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    ASSERT_TRUE(settleUntil([&] { return holdsThePanel(); })) << "the open window holds the panel";
    ASSERT_TRUE(holdsTheKeyboard(pointer, window->windowHandle())) << "the window the key opened has the keyboard: " << pointer.inputFocus();
    lookAtTheNewWindow();

    // Another program beside it, clicked: this program is no longer active.
    const QRect settingsFrame = window->frameGeometry();
    const QRect otherFrame(settingsFrame.right() + 40, settingsFrame.top() + 40, 300, 240);
    ASSERT_NE(startOtherProgram(otherFrame), 0u);
    // The client tells its window before the window manager has mapped it.
    ASSERT_TRUE(quaymark::testing::processEventsUntil([&] { return pointer.showsTopLevel("Other Program"); }));
    const QRect shownOther = pointer.topLevelFrame("Other Program");
    ASSERT_FALSE(shownOther.isEmpty());
    clickAt(pointer, settingsFrame.center(), shownOther.center());
    EXPECT_TRUE(settleUntil([&] { return QGuiApplication::applicationState() != Qt::ApplicationActive; }))
        << "the click made the other program active";
    EXPECT_TRUE(settleUntil([&] { return !holdsThePanel(); })) << "with another program active the window holds nothing";
    EXPECT_TRUE(window->isVisible()) << "the window itself stays open";

    // Back in the window: it holds the panel again.
    clickAt(pointer, shownOther.center(), window->frameGeometry().center());
    EXPECT_TRUE(settleUntil([&] { return QGuiApplication::applicationState() == Qt::ApplicationActive && holdsThePanel(); }))
        << "clicking the window again takes the panel's reason";

    // Minimised (the window manager's iconify), it holds nothing; shown again, it does.
    window->showMinimized();
    EXPECT_TRUE(settleUntil([&] { return window->isMinimized() && !holdsThePanel(); })) << "a minimised window holds nothing";
    window->showNormal();
    window->raise();
    window->activateWindow();
    EXPECT_TRUE(settleUntil([&] { return !window->isMinimized() && holdsThePanel(); })) << "shown again it holds the panel";

    window->close();
    EXPECT_TRUE(settleUntil([&] { return !holdsThePanel(); }));
}

} // namespace settings_window_startup_test
