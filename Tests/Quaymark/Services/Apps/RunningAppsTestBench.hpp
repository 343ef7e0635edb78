#pragma once

#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/NewWindowCommandService.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Services/Apps/WindowListService.hpp"
#include "Simulated/Workspace/SimulatedOpenCommand.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"

#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

// The running-apps service over a simulated desktop with every collaborator of the program: the
// new-window command, the open command, Finder's scripts, a manual scheduler and a runtime store
// and saved-state folder of the test's own.
struct RunningAppsTestBench {
    static constexpr qint32 ownPID = 999;
    static inline const QString ownBundleIdentifier = QStringLiteral("app.quaymark.Quaymark");

    explicit RunningAppsTestBench(quaymark::platform::SimulatedDesktopState state, bool clearsSavedState = true)
    {
        using namespace quaymark;
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state), scheduler.clock());
        desktop->setScheduler(&scheduler);
        platform = desktop->platform();
        accessibility = std::make_shared<AccessibilityService>(AccessibilityService::Dependencies{
            platform.accessibility, platform.windowServer, platform.keyEvents, {}, &scheduler});
        windows = std::make_shared<WindowListService>(
            WindowListService::Dependencies{platform.windowServer, platform.workspace, accessibility, &scheduler.clock()});
        runtime = std::make_unique<QuaymarkRuntimeStore>(folder.filePath("runtime.json"));
        RunningAppsService::Dependencies deps{platform.workspace, windows, ownBundleIdentifier, accessibility, runtime.get()};
        deps.newWindowCommand = std::make_shared<NewWindowCommandService>(NewWindowCommandService::Dependencies{
            platform.accessibility, platform.workspace, platform.keyEvents, &scheduler.clock()});
        deps.openCommand = platform.openCommand;
        deps.scriptRunner = platform.scriptRunner;
        deps.scheduler = &scheduler;
        deps.savedApplicationStateDirectory = savedStateRoot();
        deps.ownPID = ownPID;
        deps.clearsSavedApplicationState = clearsSavedState;
        service = std::make_unique<RunningAppsService>(std::move(deps));
    }

    QString savedStateRoot() const { return folder.filePath("Saved Application State"); }

    // The entry with that id in a fresh snapshot.
    quaymark::RunningAppInfo entry(const QString& id)
    {
        const auto apps = service->snapshot(std::nullopt, nullptr, kept);
        const auto it = std::find_if(apps.cbegin(), apps.cend(), [&](const auto& a) { return a.id == id; });
        EXPECT_NE(it, apps.cend()) << id.toStdString();
        return it != apps.cend() ? *it : quaymark::RunningAppInfo{};
    }
    bool isRunning(const QString& bundleIdentifier) const
    {
        const auto* app = desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }
    qint32 pidOf(const QString& bundleIdentifier) const
    {
        const auto* app = desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning ? app->info.pid : 0;
    }
    int windowCount(qint32 pid) const { return int(desktop->windowsOf(pid).size()); }
    const std::optional<quaymark::platform::OpenConfiguration>& lastOpen() const
    {
        return desktop->workspace().lastOpenConfiguration();
    }
    // Lets started tasks and queued deliveries run, and time pass on the manual clock.
    void settle(quaymark::Duration by = quaymark::Duration(0))
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    QTemporaryDir folder;
    quaymark::ManualScheduler scheduler;
    std::shared_ptr<quaymark::platform::SimulatedDesktop> desktop;
    quaymark::platform::Platform platform;
    std::shared_ptr<quaymark::AccessibilityService> accessibility;
    std::shared_ptr<quaymark::WindowListService> windows;
    std::unique_ptr<quaymark::QuaymarkRuntimeStore> runtime;
    std::unique_ptr<quaymark::RunningAppsService> service;
    QList<quaymark::KeptDockApp> kept;
};
