// Two RandR monitors on one X screen, as Qt reads them through xcb: the palette stands on each
// monitor, and the layout memory names each monitor by its name (no EDID) and, when the monitor
// a layout was applied on comes back, puts the window (a simulated one) back on it. Runs in its own test entry (xvfb-run, the monitors set with
// `xrandr --setmonitor` before the start); skips elsewhere.
#include "Views/WindowLayout/WindowLayoutOverlay.hpp"

#include "Models/WindowLayout/WindowLayoutPaletteModel.hpp"
#include "Platform/Workspace/DisplayUUID.hpp"
#include "Qt/QtDisplays.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Services/Apps/WindowFrameEngine.hpp"
#include "Services/WindowLayout/WindowLayoutMemory.hpp"
#include "Support/X11TestServer.hpp"
#include "X11/X11DisplayEdids.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QWidget>

namespace quaymark {
namespace {

using testing::processEventsUntil;

// The monitors the test entry sets: two halves of a 1920 x 1080 screen.
const QString kLeftMonitor = QStringLiteral("QMLEFT");
const QString kRightMonitor = QStringLiteral("QMRIGHT");

bool runXrandr(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xrandr"), arguments);
    return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QStringList screenNames()
{
    QStringList names;
    for (const QScreen* screen : QGuiApplication::screens())
        names << screen->name();
    names.sort();
    return names;
}

class WindowLayoutTwoMonitorsOnX11 : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs the xcb platform";
        if (QGuiApplication::screens().size() != 2)
            GTEST_SKIP() << "needs the two monitors of its test entry";
        displays = std::make_shared<platform::QtDisplays>();
    }

    std::shared_ptr<platform::QtDisplays> displays;
};

TEST_F(WindowLayoutTwoMonitorsOnX11, ThePaletteStandsOnEachMonitor)
{
    ASSERT_EQ(screenNames(), (QStringList{kLeftMonitor, kRightMonitor}));
    WindowLayoutPaletteModel model;
    WindowLayoutOverlay overlay(model, displays);
    overlay.show(false);
    ASSERT_TRUE(overlay.isVisible());
    ASSERT_EQ(overlay.slots().size(), 2u);
    QStringList shownOn;
    for (const auto& [id, slot] : overlay.slots()) {
        ASSERT_NE(slot.panel, nullptr);
        EXPECT_TRUE(slot.panel->isVisible());
        QScreen* screen = slot.panel->screen();
        ASSERT_NE(screen, nullptr);
        shownOn << screen->name();
        EXPECT_TRUE(screen->geometry().contains(slot.panel->frameGeometry()))
            << screen->name().toStdString() << " holds its whole panel";
    }
    shownOn.sort();
    EXPECT_EQ(shownOn, (QStringList{kLeftMonitor, kRightMonitor})) << "one panel on each monitor";
    overlay.hide();
}

TEST_F(WindowLayoutTwoMonitorsOnX11, TheMemoryPutsAWindowBackOnTheMonitorItWasLaidOutOnWhenThatReturns)
{
    // The window is a simulated one; the monitors are the X server's.
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    state.applications = {desktopbuilder::app(200, QStringLiteral("com.example.Editor"), QStringLiteral("Editor"))};
    const auto windows = desktopbuilder::make(std::move(state));
    ManualScheduler scheduler;
    windows->setScheduler(&scheduler);
    windows->openWindow(desktopbuilder::window(11, 200, QStringLiteral("notes.txt"), {100, 100, 400, 300}));
    const platform::Platform& simulated = windows->platform();
    WindowLayoutMemory::Environment environment{simulated.workspace, displays, simulated.accessibility, simulated.windowServer,
                                                platform::X11DisplayEdids::uuidFunction(qgetenv("DISPLAY")), &scheduler};
    WindowLayoutMemory memory(QString(), environment);
    memory.setEnabled(true);
    const auto settle = [&](Duration by) {
        scheduler.advance(by);
        for (int i = 0; i < 3; ++i) {
            WindowFrameEngine::queue().waitUntilIdle();
            QCoreApplication::processEvents();
        }
    };
    const auto bounds = [&] { return windows->window(11)->bounds; };
    const auto uuids = [&] {
        QStringList keys = memory.currentScreens().screensByUUID.keys();
        keys.sort();
        return keys;
    };
    QStringList expected{platform::DisplayUUID::nameBased(kLeftMonitor.toUtf8()),
                         platform::DisplayUUID::nameBased(kRightMonitor.toUtf8())};
    expected.sort();
    EXPECT_EQ(uuids(), expected) << "without an EDID a monitor is named by its name";
    const QString both = memory.currentScreens().signature;
    std::optional<platform::Display> right;
    for (const platform::Display& display : displays->displays())
        if (display.name == kRightMonitor)
            right = display;
    ASSERT_TRUE(right);
    memory.record(*simulated.workspace->application(200), right->id, WindowLayout::leftHalf);
    const QRectF before = bounds();

    // The right monitor goes: its output's own monitor covers the screen beside the left one.
    ASSERT_TRUE(runXrandr({QStringLiteral("--delmonitor"), kRightMonitor}));
    ASSERT_TRUE(processEventsUntil([] { return !screenNames().contains(kRightMonitor); }));
    EXPECT_FALSE(memory.currentScreens().screensByUUID.contains(platform::DisplayUUID::nameBased(kRightMonitor.toUtf8())));
    EXPECT_NE(memory.currentScreens().signature, both);
    settle(WindowLayoutMemory::kScreenChangeDelay);
    EXPECT_EQ(bounds(), before) << "nothing was laid out for this set of monitors";

    ASSERT_TRUE(runXrandr({QStringLiteral("--setmonitor"), kRightMonitor, QStringLiteral("960/254x1080/286+960+0"),
                           QStringLiteral("screen")}));
    ASSERT_TRUE(processEventsUntil([] { return screenNames() == QStringList{kLeftMonitor, kRightMonitor}; }));
    EXPECT_EQ(uuids(), expected);
    EXPECT_EQ(memory.currentScreens().signature, both) << "the same set of monitors again";
    settle(WindowLayoutMemory::kScreenChangeDelay);
    // The left half of the right monitor (x 960 to 1920, no panels on the screen), top-left origin.
    EXPECT_EQ(bounds(), QRectF(960, 0, 480, 1080));
}

} // namespace
} // namespace quaymark
