#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Simulated/Workspace/SimulatedDisplays.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace menubartest {

using namespace quaymark;

// The panel's window as the controller drives it, without a real window.
class FakePanelWindow final : public PanelWindow {
public:
    int currentLevel = kFloatingLevel;
    bool onScreen = false;
    void setContentView(QWidget* content) override { delete content; }
    int level() const override { return currentLevel; }
    void setLevel(int level) override { currentLevel = level; }
    void setFrame(const QRect&) override {}
    void orderFront(bool) override { onScreen = true; }
    void orderOut() override { onScreen = false; }
    bool isOnScreen() const override { return onScreen; }
    void setPaintedAction(std::function<void()>) override {}
    void setResignedKeyAction(std::function<void()>) override {}
    void setInteractionAction(std::function<void()>) override {}
    void setBrowserTabShortcutTargetClearAction(std::function<void()>) override {}
};

inline platform::SimulatedApplication badged(qint32 pid, const QString& bundleIdentifier, const QString& name,
                                             std::optional<QString> label)
{
    auto application = desktopbuilder::app(pid, bundleIdentifier, name);
    application.statusLabel = std::move(label);
    return application;
}

// A central state on a small simulated desktop (Finder, Mail with 3, Slack with 12, Terminal
// without a badge, a kept Calculator), a manual clock, stores in a temporary folder and a panel
// controller with a fake window.
struct MenuBarHarness {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<AppState> state;
    std::unique_ptr<PanelController> panel;
    FakePanelWindow* panelWindow = nullptr;

    explicit MenuBarHarness(int displays = 1)
    {
        platform::SimulatedDesktopState setup = desktopbuilder::trustedState();
        if (displays > 1) {
            platform::SimulatedDisplay second = setup.displays.first();
            second.display.id = 2;
            second.display.isPrimary = false;
            second.display.frame.translate(1512, 0);
            second.display.visibleFrame.translate(1512, 0);
            setup.displays.append(second);
        }
        setup.applications.append(badged(101, "com.apple.finder", "Finder", std::nullopt));
        setup.applications.append(badged(102, "com.apple.mail", "Mail", QStringLiteral("3")));
        setup.applications.append(badged(103, "com.tinyspeck.slackmacgap", "Slack", QStringLiteral("12")));
        setup.applications.append(badged(104, "com.apple.Terminal", "Terminal", std::nullopt));
        setup.applications.append(badged(0, "com.apple.calculator", "Calculator", std::nullopt));
        desktop = desktopbuilder::make(std::move(setup));
        configuration = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath(QStringLiteral("runtime.json")));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, runtime.get());
        env.configuration = configuration.get();
        env.runtime = runtime.get();
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.trashDirectory = folder.filePath(QStringLiteral("Trash/files"));
        state = std::make_unique<AppState>(std::move(env));
        state->loadInitialRunningApps();
        panel = std::make_unique<PanelController>(desktop->displays(), scheduler, [this]() -> std::unique_ptr<PanelWindow> {
            auto window = std::make_unique<FakePanelWindow>();
            panelWindow = window.get();
            return window;
        }, notifications);
        panel->configure(state.get());
    }

    ~MenuBarHarness()
    {
        panel.reset();
        state.reset();
    }

    // Lets the badge reads that went to other threads come back.
    void deliver()
    {
        NotificationBadgeService* badges = state->badgeService();
        waitUntil([&] { return !badges || !badges->isRefreshing(); });
        QCoreApplication::processEvents();
    }
    void advance(Duration by)
    {
        scheduler.advance(by);
        deliver();
    }
    // Counts read and written into the running applications, as a full refresh does.
    void readBadges()
    {
        state->refreshBadgesForMenuBar();
        deliver();
    }
    const RunningAppInfo* app(const QString& bundleIdentifier) const
    {
        for (const auto& a : state->runningApps())
            if (a.bundleIdentifier == bundleIdentifier)
                return &a;
        return nullptr;
    }
};

} // namespace menubartest
