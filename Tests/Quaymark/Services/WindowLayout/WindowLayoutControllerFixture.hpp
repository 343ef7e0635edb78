#pragma once

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Services/WindowLayout/WindowLayoutController.hpp"
#include "Simulated/Accessibility/SimulatedAccessibility.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quaymark {

// Palette panels that only say what the controller asked of them.
class RecordingPalette final : public WindowLayoutPaletteSurface {
public:
    bool isVisible() const override { return visible; }
    void show(bool quarters) override
    {
        visible = true;
        showsQuarters = quarters;
        ++shows;
    }
    void hide() override { visible = false; }
    std::optional<WindowLayoutPanelHit> hit(const QPointF& point) const override
    {
        // One 200 x 100 panel per display, its bottom-left corner at the display's panelOrigin.
        for (const auto& [id, origin] : panels)
            if (QRectF(origin, QSizeF(200, 100)).contains(point))
                return WindowLayoutPanelHit{id, QPointF(point.x() - origin.x(), origin.y() + 100 - point.y())};
        return std::nullopt;
    }

    bool visible = false;
    bool showsQuarters = false;
    int shows = 0;
    std::vector<std::pair<quint32, QPointF>> panels;
};

// The fill offer's pill and list, recorded.
class RecordingAssist final : public WindowLayoutAssistSurface {
public:
    WindowLayoutAssistMode mode() const override { return currentMode; }
    void showPill(const QPointF& center, std::function<void()> expand) override
    {
        currentMode = WindowLayoutAssistMode::pill;
        pillCenter = center;
        onExpand = std::move(expand);
    }
    void showList(const QList<platform::RunningApplication>& running, const QList<LaunchpadAppInfo>& library,
                  const ApplicationSearchAliases& shownAliases, const QPointF&, std::function<void(const WindowLayoutFillChoice&)> pick,
                  std::function<void()> close) override
    {
        currentMode = WindowLayoutAssistMode::list;
        listed = running;
        installed = library;
        aliases = shownAliases;
        onPick = std::move(pick);
        onClose = std::move(close);
    }
    void hide() override { currentMode = WindowLayoutAssistMode::hidden; }
    bool pillContains(const QPointF& point) const override
    {
        return currentMode == WindowLayoutAssistMode::pill && QRectF(pillCenter - QPointF(60, 20), QSizeF(120, 40)).contains(point);
    }
    bool contains(const QPointF& point) const override { return currentMode != WindowLayoutAssistMode::hidden && pillContains(point); }
    Duration deadline() const override { return currentDeadline; }
    void setDeadline(Duration value) override { currentDeadline = value; }

    WindowLayoutAssistMode currentMode = WindowLayoutAssistMode::hidden;
    QPointF pillCenter;
    Duration currentDeadline{0};
    std::function<void()> onExpand;
    std::function<void(const WindowLayoutFillChoice&)> onPick;
    std::function<void()> onClose;
    QList<platform::RunningApplication> listed;
    QList<LaunchpadAppInfo> installed;
    ApplicationSearchAliases aliases;
};

struct RecordedLayout {
    qint32 pid;
    quint32 displayID;
    WindowLayout layout;
    bool operator==(const RecordedLayout&) const = default;
};

// The controller over a simulated desktop of one 1512 x 982 display (visible 1512 x 950 from the
// bottom), Terminal (pid 200, window 11 of 1000 x 700) frontmost, Notes (300, window 21) and Zed
// (400) running; the program itself is pid 999 without windows there.
class WindowLayoutControllerFixture : public ::testing::Test {
protected:
    static constexpr qint32 kOwnPid = 999;
    static constexpr quint32 kDisplay = 1;

    void SetUp() override
    {
        platform::SimulatedDesktopState state = desktopbuilder::trustedState();
        state.applications = {desktopbuilder::app(200, "com.example.Terminal", "Terminal"),
                              desktopbuilder::app(300, "com.example.Notes", "Notes"),
                              desktopbuilder::app(400, "com.example.Zed", "Zed"),
                              desktopbuilder::app(0, "com.example.Preview", "Preview"),
                              desktopbuilder::app(kOwnPid, "com.quaymark.Quaymark", "Quaymark")};
        desktop = desktopbuilder::make(std::move(state));
        desktop->openWindow(desktopbuilder::window(21, 300, "notes", {300, 200, 600, 500}));
        desktop->openWindow(desktopbuilder::window(11, 200, "terminal", {100, 100, 1000, 700}));
        desktop->activate(200);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath("configuration.json"));
        configuration->updateConfiguration([](QuaymarkConfiguration& c) {
            c.windowLayoutEnabled = true;
            c.windowLayoutShortcutData = platform::HotKeyShortcut{0x25, platform::HotKeyShortcut::commandModifier}.toStoredData();
        });
        makeController();
    }

    void makeController()
    {
        const platform::Platform p = desktop->platform();
        WindowLayoutController::Dependencies deps;
        deps.workspace = p.workspace;
        deps.displays = p.displays;
        deps.accessibility = p.accessibility;
        deps.hotKeys = hotKeys;
        deps.globalMonitors = {p.eventMonitor};
        deps.engine = WindowFrameEngine(p.accessibility, p.windowServer);
        deps.configuration = configuration.get();
        deps.scheduler = &scheduler;
        deps.palette = &palette;
        deps.assist = &assist;
        deps.beep = [this] { ++beeps; };
        deps.openSettings = [this] { ++settingsOpened; };
        deps.setMemoryEnabled = [this](bool on) { memoryEnabled = on; };
        deps.recordLayout = [this](const platform::RunningApplication& app, quint32 displayID, WindowLayout layout) {
            recorded.push_back({app.pid, displayID, layout});
        };
        deps.libraryApps = [this] { return library; };
        deps.refreshLibrary = [this] { ++libraryRefreshes; };
        deps.ownWindows = [this] { return ownWindows; };
        deps.ownPid = kOwnPid;
        controller = std::make_unique<WindowLayoutController>(std::move(deps));
        QObject::connect(controller.get(), &WindowLayoutController::layoutApplied, controller.get(),
                         [this](qint32 pid, WindowLayout layout, bool moved) { applied.push_back({pid, layout, moved}); });
        controller->start();
    }

    // Opens the palette for the frontmost window and waits until it shows.
    void openPalette()
    {
        const int before = palette.shows;
        controller->show();
        ASSERT_TRUE(waitUntil([&] { return palette.shows > before; }));
    }

    void waitForApplied(std::size_t count = 1) { ASSERT_TRUE(waitUntil([&] { return applied.size() >= count; })); }

    QRectF bounds(quint32 window) const { return desktop->window(window)->bounds; }

    struct Applied {
        qint32 pid;
        WindowLayout layout;
        bool moved;
    };

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<platform::InProcessHotKeys> hotKeys = std::make_shared<platform::InProcessHotKeys>();
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    RecordingPalette palette;
    RecordingAssist assist;
    std::unique_ptr<WindowLayoutController> controller;
    int beeps = 0;
    int settingsOpened = 0;
    int libraryRefreshes = 0;
    std::optional<bool> memoryEnabled;
    std::vector<RecordedLayout> recorded;
    std::vector<Applied> applied;
    QList<LaunchpadAppInfo> library;
    QList<QWidget*> ownWindows;
};

} // namespace quaymark
