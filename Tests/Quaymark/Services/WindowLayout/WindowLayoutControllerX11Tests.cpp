// The controller on a real X server run by a real window manager (Xvfb and openbox): the
// shortcut is a key grab typed through XTest, the picks move test clients' windows.
#include "Quaymark/Services/WindowLayout/WindowLayoutControllerFixture.hpp"

#include "Support/X11TestDesktop.hpp"
#include "X11/X11DesktopConnection.hpp"
#include "X11/X11DesktopEntries.hpp"
#include "X11/X11HotKeys.hpp"
#include "X11/X11PointerMonitor.hpp"
#include "X11/X11WindowAccessibility.hpp"
#include "X11/X11WindowActions.hpp"
#include "X11/X11WindowServer.hpp"
#include "X11/X11Workspace.hpp"

namespace quaymark {
namespace {

using testing::PrivateX11Desktop;
using testing::processEventsUntil;
using testing::XTestKeyboard;

constexpr quint32 kControlL = 0xffe3;
constexpr quint32 kLetterL = 0x6c;

class WindowLayoutControllerX11Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (x11.display().isEmpty())
            GTEST_SKIP() << x11.skipReason().toStdString();
        connection = platform::X11DesktopConnection::connect(x11.display());
        ASSERT_TRUE(connection);
        actions = platform::X11WindowActions::connect(x11.display());
        ASSERT_TRUE(actions);
        workspace = std::make_shared<platform::X11Workspace>(connection, std::make_shared<platform::LiveDesktopEntryIndex>());
        accessibility = std::make_shared<platform::X11WindowAccessibility>(actions, nullptr);
        auto windowServer = std::make_shared<platform::X11WindowServer>(connection, 1);
        hotKeys = std::shared_ptr<platform::X11HotKeys>(platform::X11HotKeys::connect(x11.display()).release());
        ASSERT_TRUE(hotKeys);
        pointer = platform::X11PointerMonitor::connect(x11.display());
        // The screen's 1280 x 800, all of it visible (openbox runs without panels).
        platform::SimulatedDesktopState state;
        platform::SimulatedDisplay screen;
        screen.display.id = 1;
        screen.display.frame = screen.display.visibleFrame = QRectF(0, 0, 1280, 800);
        screen.display.isPrimary = true;
        state.displays = {screen};
        displays = desktopbuilder::make(std::move(state));
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("configuration.json"));
        configuration->updateConfiguration([](QuaymarkConfiguration& c) {
            c.windowLayoutEnabled = true;
            c.windowLayoutShortcutData = platform::HotKeyShortcut{0x25, platform::HotKeyShortcut::commandModifier}.toStoredData();
        });
        WindowLayoutController::Dependencies deps;
        deps.workspace = workspace;
        deps.displays = displays->platform().displays;
        deps.accessibility = accessibility;
        deps.hotKeys = hotKeys;
        deps.globalMonitors = {pointer};
        deps.engine = WindowFrameEngine(accessibility, windowServer);
        deps.configuration = configuration.get();
        deps.scheduler = &scheduler;
        deps.palette = &palette;
        deps.assist = &assist;
        deps.ownPid = 1; // no window of this test is the program's
        controller = std::make_unique<WindowLayoutController>(std::move(deps));
        QObject::connect(controller.get(), &WindowLayoutController::layoutApplied, controller.get(),
                         [this](qint32, WindowLayout, bool moved) { moves << moved; });
        controller->start();
    }

    PrivateX11Desktop::Client start(const QString& name, const QStringList& options = {})
    {
        const auto client = x11.startClient(QStringList{QStringLiteral("--class"), name, QStringLiteral("--title"), name,
                                                        QStringLiteral("--geometry"), QStringLiteral("500x300+200+150")}
                                            + options);
        EXPECT_NE(client.window, 0u);
        processEventsUntil([&] {
            const auto facts = actions->facts(client.window);
            return facts && !facts->frameExtents.isNull() && workspace->application(client.pid());
        });
        return client;
    }

    // The server's active window and the workspace's frontmost application both name the client.
    bool isFrontmost(const PrivateX11Desktop::Client& client) const
    {
        const auto front = workspace->frontmostApplication();
        return x11.activeWindow() == client.window && front && front->pid == client.pid();
    }

    QRect frame(quint32 window) const { return actions->facts(window).value_or(platform::X11WindowFacts{}).frame; }

    void typeShortcut()
    {
        XTestKeyboard user(x11.display());
        user.press(kControlL);
        user.press(kLetterL);
        user.release(kLetterL);
        user.release(kControlL);
    }

    PrivateX11Desktop x11{QSize(1280, 800)};
    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::shared_ptr<platform::X11DesktopConnection> connection;
    std::shared_ptr<platform::X11WindowActions> actions;
    std::shared_ptr<platform::X11WindowAccessibility> accessibility;
    std::shared_ptr<platform::X11Workspace> workspace;
    std::shared_ptr<platform::X11HotKeys> hotKeys;
    std::shared_ptr<platform::X11PointerMonitor> pointer;
    std::shared_ptr<platform::SimulatedDesktop> displays;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    RecordingPalette palette;
    RecordingAssist assist;
    std::unique_ptr<WindowLayoutController> controller;
    QList<bool> moves;
};

TEST_F(WindowLayoutControllerX11Test, TheShortcutOpensThePaletteAndAPickPutsTheActiveClientIntoItsHalf)
{
    const auto back = start(QStringLiteral("Back"));
    const auto front = start(QStringLiteral("Front"));
    ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(front); }));
    const QSize before = frame(front.window).size();

    typeShortcut();
    ASSERT_TRUE(processEventsUntil([&] { return palette.visible; }));
    EXPECT_EQ(controller->model().windowSize(), QSizeF(before));
    // The key went to the grab, not to the client; Escape there closes the palette.
    XTestKeyboard user(x11.display());
    user.press(0xff1b);
    user.release(0xff1b);
    if (pointer) {
        ASSERT_TRUE(processEventsUntil([&] { return !palette.visible; }));
    }
    controller->dismiss();

    typeShortcut();
    ASSERT_TRUE(processEventsUntil([&] { return palette.visible; }));
    controller->apply(WindowLayout::leftHalf, 1);
    ASSERT_TRUE(processEventsUntil([&] { return !moves.isEmpty(); }));
    EXPECT_TRUE(moves[0]);
    EXPECT_TRUE(processEventsUntil([&] { return frame(front.window) == QRect(0, 0, 640, 800); })) << "the outer frame fills the half";

    // The other half goes to the client behind it, which the offer lists first.
    ASSERT_EQ(assist.currentMode, WindowLayoutAssistMode::pill);
    assist.onExpand();
    ASSERT_FALSE(assist.listed.isEmpty());
    EXPECT_EQ(assist.listed[0].pid, back.pid());
    assist.onPick(WindowLayoutFillChoice{assist.listed[0], {}});
    ASSERT_TRUE(processEventsUntil([&] { return moves.size() == 2; }));
    EXPECT_TRUE(processEventsUntil([&] { return frame(back.window) == QRect(640, 0, 640, 800); }));

    // The first client gets its size back, centred on the half it held.
    ASSERT_TRUE(processEventsUntil([&] { return x11.activeWindow() == back.window; }));
    workspace->activate(front.pid());
    ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(front); }));
    typeShortcut();
    ASSERT_TRUE(processEventsUntil([&] { return palette.visible; }));
    ASSERT_TRUE(controller->model().canRestoreSize());
    controller->restoreSize();
    // Rounded in screen coordinates (y up): the bottom edge lands on a whole point.
    const int bottom = qRound(400 - before.height() / 2.0);
    const QRect restored(QPoint(std::max(0, qRound(320 - before.width() / 2.0)), 800 - bottom - before.height()), before);
    EXPECT_TRUE(processEventsUntil([&] { return frame(front.window) == restored; }))
        << frame(front.window).x() << "," << frame(front.window).y() << " " << frame(front.window).width() << "x"
        << frame(front.window).height();
}

// Windows that take no size exactly, as every terminal (size steps) and a window with a minimum:
// after a layout the palette offers their size back, and a second layout keeps the size from
// before the first as the one to restore.
TEST_F(WindowLayoutControllerX11Test, AWindowThatTookAnotherSizeIsOfferedItsSizeBackThroughAChainOfLayouts)
{
    struct Case {
        const char* what;
        QString name;
        QStringList options;
    };
    const Case cases[] = {
        {"size steps of 7 x 13", QStringLiteral("Stepped"), {QStringLiteral("--size-steps"), QStringLiteral("7x13")}},
        {"a minimum of 700 x 100", QStringLiteral("Minimum"), {QStringLiteral("--min-size"), QStringLiteral("700x100")}},
    };
    for (const Case& c : cases) {
        const auto client = start(c.name, c.options);
        workspace->activate(client.pid());
        ASSERT_TRUE(processEventsUntil([&] { return isFrontmost(client); })) << c.what;
        const QSize before = frame(client.window).size();
        const auto layOut = [&](WindowLayout layout) {
            const qsizetype done = moves.size();
            typeShortcut();
            ASSERT_TRUE(processEventsUntil([&] { return palette.visible; })) << c.what;
            controller->apply(layout, 1);
            ASSERT_TRUE(processEventsUntil([&] { return moves.size() > done; })) << c.what;
            ASSERT_TRUE(moves.last()) << c.what;
            controller->dismiss();
        };

        const quint64 timeouts = accessibility->frameAnswerTimeouts();
        ASSERT_NO_FATAL_FAILURE(layOut(WindowLayout::leftHalf));
        EXPECT_EQ(accessibility->frameAnswerTimeouts(), timeouts) << c.what << ": the offer of the other half comes at once";
        const QSize taken = frame(client.window).size();
        ASSERT_NE(taken, QSize(640, 800)) << c.what << ": the window took another size than the half";
        typeShortcut();
        ASSERT_TRUE(processEventsUntil([&] { return palette.visible; })) << c.what;
        EXPECT_TRUE(controller->model().canRestoreSize()) << c.what << ": " << taken.width() << "x" << taken.height();
        controller->dismiss();

        ASSERT_NO_FATAL_FAILURE(layOut(WindowLayout::rightHalf));
        ASSERT_TRUE(controller->sizeRecords().record(client.window)) << c.what;
        EXPECT_EQ(controller->sizeRecords().record(client.window)->own, QSizeF(before)) << c.what << ": the size from before the first";
        typeShortcut();
        ASSERT_TRUE(processEventsUntil([&] { return palette.visible; })) << c.what;
        ASSERT_TRUE(controller->model().canRestoreSize()) << c.what;
        controller->restoreSize();
        EXPECT_TRUE(processEventsUntil([&] { return frame(client.window).size() == before; }))
            << c.what << ": " << frame(client.window).width() << "x" << frame(client.window).height();
        client.process->kill();
        client.process->waitForFinished();
        ASSERT_TRUE(processEventsUntil([&] { return !workspace->application(client.pid()); })) << c.what;
    }
}

} // namespace
} // namespace quaymark
