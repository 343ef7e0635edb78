#include "Services/WindowLayout/WindowLayoutMemory.hpp"

#include "Platform/Workspace/DisplayUUID.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace desktopbuilder;

const QRectF kMemoryPrimaryFrame{0, 0, 1512, 982};

SimulatedDisplay memoryDisplay(quint32 id, const QString& name, const QRectF& frame, const QRectF& visible)
{
    SimulatedDisplay display;
    display.display.id = id;
    display.display.name = name;
    display.display.frame = frame;
    display.display.visibleFrame = visible;
    display.display.isPrimary = id == 1;
    return display;
}

const SimulatedDisplay kMemoryBuiltIn = memoryDisplay(1, QStringLiteral("Built-in"), kMemoryPrimaryFrame, {0, 0, 1512, 950});
const SimulatedDisplay kMemoryStudio = memoryDisplay(2, QStringLiteral("Studio"), {1512, 0, 2560, 1440}, {1512, 0, 2560, 1415});

class WindowLayoutMemoryTest : public ::testing::Test {
protected:
    WindowLayoutMemoryTest()
    {
        SimulatedDesktopState state = trustedState();
        state.displays = {kMemoryBuiltIn, kMemoryStudio};
        state.applications = {app(200, "com.example.Editor", "Editor"),
                              app(300, "com.example.Menu", "Menu", {}, ActivationPolicy::Accessory),
                              app(0, "com.example.Late", "Late")};
        desktop = make(std::move(state));
        desktop->setScheduler(&scheduler);
        auto editor = window(11, 200, "notes.txt", {100, 100, 400, 300});
        editor.exposesWindowNumber = true;
        desktop->openWindow(editor);
        desktop->openWindow(window(31, 300, "menu", {50, 50, 200, 200}));
        memory = makeMemory();
    }

    std::unique_ptr<WindowLayoutMemory> makeMemory()
    {
        const platform::Platform& p = desktop->platform();
        auto made = std::make_unique<WindowLayoutMemory>(path(),
                                                         WindowLayoutMemory::Environment{p.workspace, p.displays, p.accessibility,
                                                                                         p.windowServer, {}, &scheduler});
        made->onRestored = [this](quint32 windowID, const QSizeF& before, const QSizeF& applied) {
            restored.append({windowID, before, applied});
        };
        return made;
    }

    QString path() const { return folder.filePath(QStringLiteral("Quaymark/window-layout-memory.json")); }
    platform::RunningApplication running(qint32 pid) const { return *desktop->platform().workspace->application(pid); }
    platform::RunningApplication late() const
    {
        platform::RunningApplication application;
        application.bundleIdentifier = QStringLiteral("com.example.Late");
        return application;
    }
    QRectF bounds(quint32 number) const { return desktop->window(number)->bounds; }

    void settle()
    {
        for (int i = 0; i < 3; ++i) {
            WindowFrameEngine::queue().waitUntilIdle();
            QCoreApplication::processEvents();
        }
    }
    void advance(Duration by)
    {
        scheduler.advance(by);
        settle();
    }

    struct Restored {
        quint32 windowID;
        QSizeF before;
        QSizeF applied;
    };

    QTemporaryDir folder;
    ManualScheduler scheduler;
    std::shared_ptr<SimulatedDesktop> desktop;
    std::unique_ptr<WindowLayoutMemory> memory;
    QList<Restored> restored;
};

// The left half of the studio display: AppKit (1512, 0, 1280, 1415), top-left y 982 - 1415.
const QRectF kMemoryStudioLeftHalf{1512, -433, 1280, 1415};

TEST_F(WindowLayoutMemoryTest, DisplaysThatComeBackWithinTheDelayAreOneEvaluationThatMovesNothing)
{
    memory->setEnabled(true);
    memory->record(running(200), 2, WindowLayout::leftHalf);
    const QRectF before = bounds(11);

    desktop->setDisplays({kMemoryBuiltIn});
    advance(seconds(1.0));
    desktop->setDisplays({kMemoryBuiltIn, kMemoryStudio});
    advance(seconds(1.4));
    advance(seconds(0.2));
    EXPECT_EQ(bounds(11), before) << "the same set as before: nothing restored";

    desktop->setDisplays({kMemoryBuiltIn});
    advance(WindowLayoutMemory::kScreenChangeDelay);
    EXPECT_EQ(bounds(11), before) << "nothing remembered for the built-in display alone";

    desktop->setDisplays({kMemoryBuiltIn, kMemoryStudio});
    advance(seconds(1.4));
    EXPECT_EQ(bounds(11), before) << "still within the delay";
    advance(seconds(0.1));
    EXPECT_EQ(bounds(11), kMemoryStudioLeftHalf);
    ASSERT_EQ(restored.size(), 1);
    EXPECT_EQ(restored[0].windowID, 11u);
    EXPECT_EQ(restored[0].before, QSizeF(400, 300));
    EXPECT_EQ(restored[0].applied, QSizeF(1280, 1415));
}

TEST_F(WindowLayoutMemoryTest, DisablingDropsThePendingRestoreAndAccessoryApplicationsStayPut)
{
    memory->setEnabled(true);
    memory->record(running(200), 2, WindowLayout::leftHalf);
    memory->record(running(300), 2, WindowLayout::fill);
    desktop->setDisplays({kMemoryBuiltIn});
    advance(WindowLayoutMemory::kScreenChangeDelay);
    const QRectF editorBefore = bounds(11);
    const QRectF menuBefore = bounds(31);

    desktop->setDisplays({kMemoryBuiltIn, kMemoryStudio});
    advance(seconds(1));
    memory->setEnabled(false);
    advance(seconds(2));
    EXPECT_EQ(bounds(11), editorBefore);

    memory->setEnabled(true);
    desktop->setDisplays({kMemoryBuiltIn});
    advance(WindowLayoutMemory::kScreenChangeDelay);
    desktop->setDisplays({kMemoryBuiltIn, kMemoryStudio});
    advance(WindowLayoutMemory::kScreenChangeDelay);
    EXPECT_EQ(bounds(11), kMemoryStudioLeftHalf);
    EXPECT_EQ(bounds(31), menuBefore) << "an application without a Dock icon is not restored on a display change";
}

TEST_F(WindowLayoutMemoryTest, ALaunchedApplicationIsPlacedWhenItsWindowOpensWithinTheTries)
{
    struct Case {
        int ticksBeforeWindow;
        bool placed;
    };
    // One try at launch, then twelve 0.25 s apart: a window that opens after the last one stays put.
    const Case cases[] = {{8, true}, {11, true}, {12, false}};
    memory->setEnabled(true);
    memory->record(late(), 1, WindowLayout::rightHalf);
    for (const auto& c : cases) {
        const auto pid = desktop->launch(QStringLiteral("com.example.Late"), true, false);
        ASSERT_TRUE(pid);
        settle();
        for (int i = 0; i < c.ticksBeforeWindow; ++i)
            advance(WindowFrameEngine::kAppearanceRetryInterval);
        const auto number = desktop->openWindow(window(0, *pid, "late", {10, 10, 300, 300}));
        ASSERT_TRUE(number);
        advance(WindowFrameEngine::kAppearanceRetryInterval);
        // The right half of the built-in display's visible frame (0, 0, 1512, 950), top-left y 32.
        const QRectF expected = c.placed ? QRectF(756, 32, 756, 950) : QRectF(10, 10, 300, 300);
        EXPECT_EQ(bounds(*number), expected) << c.ticksBeforeWindow << " tries without a window";
        EXPECT_EQ(scheduler.pendingCount(), 0);
        desktop->quit(*pid, true);
        settle();
    }
}

TEST_F(WindowLayoutMemoryTest, AnUnreadableFileIsKeptAsideAndTheLastSaveWins)
{
    memory.reset();
    QDir().mkpath(QFileInfo(path()).absolutePath());
    const QByteArray unreadable = R"({"entries":{"S":{"com.example.Editor":{"displayUUID":"D","layout":"leftThird"}}}})";
    {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    memory = makeMemory();
    EXPECT_TRUE(memory->book().entries.isEmpty());
    memory->setEnabled(true);
    const QList<WindowLayout> layouts = windowlayout::allLayouts();
    for (int i = 0; i < 40; ++i)
        memory->record(running(200), 1 + (i % 2), layouts[i % layouts.size()]);
    memory->waitForWrites();

    QFile aside(path() + WindowLayoutMemory::keptAsideSuffix);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), unreadable);

    const WindowLayoutMemoryBook saved = memory->book();
    auto reread = makeMemory();
    EXPECT_EQ(reread->book(), saved);
    const QString signature = memory->currentScreens().signature;
    EXPECT_EQ(reread->book().entry(QStringLiteral("com.example.Editor"), signature),
              (WindowLayoutMemoryBook::Entry{platform::DisplayUUID::nameBased("Studio"), layouts[39 % layouts.size()]}));
}

TEST_F(WindowLayoutMemoryTest, NothingIsRecordedWhileDisabledOrForAnUnknownDisplay)
{
    memory->record(running(200), 1, WindowLayout::fill);
    memory->setEnabled(true);
    memory->record(running(200), 9, WindowLayout::fill);
    platform::RunningApplication nameless = running(200);
    nameless.bundleIdentifier.clear();
    memory->record(nameless, 1, WindowLayout::fill);
    EXPECT_TRUE(memory->book().entries.isEmpty());
    memory->waitForWrites();
    EXPECT_FALSE(QFile::exists(path()));
}

TEST(DisplayUUIDTest, NamesGiveStableUpperCaseUUIDs)
{
    const QString a = platform::DisplayUUID::nameBased("HDMI-1");
    EXPECT_TRUE(platform::DisplayUUID::isWellFormed(a)) << a.toStdString();
    EXPECT_EQ(a, platform::DisplayUUID::nameBased("HDMI-1"));
    EXPECT_NE(a, platform::DisplayUUID::nameBased("HDMI-2"));
    EXPECT_FALSE(platform::DisplayUUID::isWellFormed(a.toLower()));
    EXPECT_FALSE(platform::DisplayUUID::isWellFormed(QStringLiteral("{") + a + u'}'));
}

} // namespace
} // namespace quaymark
