#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/WindowLayout/WindowLayoutAssistWiring.hpp"
#include "App/WindowLayout/WindowLayoutWiring.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Views/WindowLayout/Assist/WindowLayoutAssist.hpp"
#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include <QWidget>

namespace quaymark {
namespace {

const qint32 kChrome = 512;
const quint32 kChromeWindow = 2101;

class WindowLayoutStartup : public DemoDesktopStartup {
protected:
    // The demo desktop with window layout switched on and Command-L recorded for it.
    void start(bool enabled = true)
    {
        loadDemoDesktop();
        platform.hotKeys = hotKeys;
        prepareDelegate = [this, enabled](AppDelegate&) {
            configuration->updateConfiguration([enabled](QuaymarkConfiguration& c) {
                c.windowLayoutEnabled = enabled;
                c.windowLayoutShortcutData =
                    platform::HotKeyShortcut{0x25, platform::HotKeyShortcut::commandModifier}.toStoredData();
            });
        };
        startDelegate();
        wiring = delegate->findChild<WindowLayoutWiring*>();
    }

    bool pressShortcut() { return hotKeys->deliver(QKeyCombination(Qt::ControlModifier, Qt::Key_L), true); }

    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    WindowLayoutWiring* wiring = nullptr;
};

TEST_F(WindowLayoutStartup, TheShortcutShowsThePaletteOnEveryDisplayAndAPickLaysOutTheFrontWindow)
{
    start();
    ASSERT_NE(wiring, nullptr);
    ASSERT_EQ(desktop->frontmostPid(), kChrome);
    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(waitUntil([&] { return wiring->overlay().isVisible(); }));
    WindowLayoutController& controller = wiring->controller();
    EXPECT_EQ(controller.model().appName(), QStringLiteral("Google Chrome"));
    // One panel a display of the demo desktop, each marked as a window-layout panel.
    ASSERT_EQ(wiring->overlay().slots().size(), 2u);
    for (const auto& [id, slot] : wiring->overlay().slots()) {
        ASSERT_TRUE(slot.panel);
        EXPECT_TRUE(slot.panel->isVisible()) << id;
        EXPECT_EQ(slot.panel->objectName(), QString::fromLatin1(kWindowLayoutPanelIdentifier));
    }

    controller.model().pick(WindowLayout::leftHalf, 1);
    EXPECT_FALSE(wiring->overlay().isVisible());
    // The left half of the built-in display's visible frame (70 up from the bottom, 875 high).
    ASSERT_TRUE(waitUntil([&] { return desktop->window(kChromeWindow)->bounds == QRectF(0, 37, 756, 875); }))
        << desktop->window(kChromeWindow)->bounds.x() << "," << desktop->window(kChromeWindow)->bounds.y();
    EXPECT_EQ(desktop->frontmostPid(), kChrome);
    // The other half is offered through the program's assist.
    WindowLayoutAssist* assist = WindowLayoutAssistWiring::of(delegate.get());
    ASSERT_NE(assist, nullptr);
    ASSERT_TRUE(waitUntil([&] { return assist->mode() == WindowLayoutAssist::Mode::pill; }));
    ASSERT_TRUE(assist->panel());
    EXPECT_TRUE(isWindowLayoutPanelWindow(assist->panel()));

    // A second press closes the offer; the next one opens the palette again.
    ASSERT_TRUE(pressShortcut());
    EXPECT_EQ(assist->mode(), WindowLayoutAssist::Mode::hidden);
    EXPECT_FALSE(wiring->overlay().isVisible());

    // A second press opens the palette again; Escape in another program closes it.
    ASSERT_TRUE(pressShortcut());
    ASSERT_TRUE(waitUntil([&] { return wiring->overlay().isVisible(); }));
    platform::GlobalEvent escape;
    escape.type = platform::GlobalEventType::KeyDown;
    escape.keyCode = WindowLayoutController::kEscapeKeyCode;
    desktop->eventMonitor().send(escape);
    ASSERT_TRUE(waitUntil([&] { return !wiring->overlay().isVisible(); }));
}

TEST_F(WindowLayoutStartup, SwitchedOffTheShortcutShowsNothing)
{
    start(false);
    ASSERT_NE(wiring, nullptr);
    EXPECT_FALSE(hotKeys->shortcut(AppDelegate::windowLayoutShortcutName));
    pressShortcut();
    QCoreApplication::processEvents();
    EXPECT_FALSE(wiring->overlay().isVisible());
}

} // namespace
} // namespace quaymark
