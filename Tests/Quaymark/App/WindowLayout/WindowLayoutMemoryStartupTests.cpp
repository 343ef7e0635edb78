// The started program on the demo desktop remembers a layout applied to Terminal on the studio
// display and puts Terminal's window back there when the studio display is connected again; with
// window layout switched off in the settings nothing is remembered.
#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/WindowLayout/WindowLayoutMemoryWiring.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Services/WindowLayout/WindowLayoutMemory.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <QCoreApplication>
#include <QFile>

using namespace quaymark;

namespace {

constexpr qint32 kTerminalPid = 1188;

class WindowLayoutMemoryStartupTest : public DemoDesktopStartup {
protected:
    void startWith(bool windowLayoutEnabled)
    {
        loadDemoDesktop();
        prepareDelegate = [this, windowLayoutEnabled](AppDelegate&) {
            configuration->updateConfiguration(
                [windowLayoutEnabled](QuaymarkConfiguration& c) { c.windowLayoutEnabled = windowLayoutEnabled; });
        };
        startDelegate();
        ASSERT_NE(delegate->windowLayoutMemory(), nullptr);
    }

    void advance(Duration by)
    {
        scheduler.advance(by);
        for (int i = 0; i < 3; ++i) {
            WindowFrameEngine::queue().waitUntilIdle();
            QCoreApplication::processEvents();
        }
    }

    QRectF terminalWindow() const
    {
        const auto guard = desktop->lock();
        const auto windows = desktop->windowsOf(kTerminalPid);
        return windows.isEmpty() ? QRectF() : windows.first()->bounds;
    }
};

TEST_F(WindowLayoutMemoryStartupTest, ALayoutComesBackWithTheDisplayItWasAppliedOn)
{
    startWith(true);
    WindowLayoutMemory& memory = delegate->windowLayoutMemory()->memory();
    ASSERT_TRUE(memory.isEnabled());
    const auto displays = desktop->state().displays;
    ASSERT_EQ(displays.size(), 2);
    const auto terminal = platform.workspace->application(kTerminalPid);
    ASSERT_TRUE(terminal);
    memory.record(*terminal, displays[1].display.id, WindowLayout::leftHalf);
    memory.waitForWrites();
    EXPECT_TRUE(QFile::exists(dir.filePath("data/window-layout-memory.json"))) << "beside the configuration document";

    const QRectF before = terminalWindow();
    desktop->setDisplays({displays[0]});
    advance(WindowLayoutMemory::kScreenChangeDelay);
    EXPECT_EQ(terminalWindow(), before);

    desktop->setDisplays(displays);
    advance(WindowLayoutMemory::kScreenChangeDelay);
    // The left half of the studio display's visible frame (1512, 0, 2560, 1415), top-left origin.
    EXPECT_EQ(terminalWindow(), QRectF(1512, 982 - 1415, 1280, 1415));
}

TEST_F(WindowLayoutMemoryStartupTest, NothingIsRememberedWhileWindowLayoutIsOff)
{
    startWith(false);
    WindowLayoutMemory& memory = delegate->windowLayoutMemory()->memory();
    EXPECT_FALSE(memory.isEnabled());
    const auto terminal = platform.workspace->application(kTerminalPid);
    ASSERT_TRUE(terminal);
    memory.record(*terminal, desktop->state().displays[1].display.id, WindowLayout::leftHalf);
    EXPECT_TRUE(memory.book().entries.isEmpty());

    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.windowLayoutEnabled = true; });
    EXPECT_TRUE(memory.isEnabled()) << "the settings are followed";
    configuration->updateConfiguration([](QuaymarkConfiguration& c) { c.windowLayoutRemembersPositions = false; });
    EXPECT_FALSE(memory.isEnabled());
}

} // namespace
