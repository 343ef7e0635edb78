#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Views/Panel/List/RunningAppsListModel.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsState.hpp"

#include <QColor>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace quaymark::testing {

// The name tooltip on a manual clock with a pointer the test places; put back on destruction.
struct ManualTooltipEnvironment {
    ManualScheduler scheduler;
    QPointF pointer;

    ManualTooltipEnvironment()
    {
        AppNameTooltipEnvironment environment;
        environment.scheduler = &scheduler;
        environment.clock = &scheduler.clock();
        environment.pointerLocation = [this] { return pointer; };
        AppNameTooltipEnvironment::install(environment);
    }
    ~ManualTooltipEnvironment()
    {
        AppNameTooltipWindowService::shared().hide();
        AppNameTooltipEnvironment::install({});
    }
    ManualTooltipEnvironment(const ManualTooltipEnvironment&) = delete;
    ManualTooltipEnvironment& operator=(const ManualTooltipEnvironment&) = delete;
};

inline WindowInfo makeWindow(quint32 id, qint32 pid, QString title, std::optional<QString> bundle = std::nullopt)
{
    WindowInfo window;
    window.id = id;
    window.ownerPID = pid;
    window.title = std::move(title);
    window.bundleIdentifier = std::move(bundle);
    window.frame = QRectF(0, 0, 800, 600);
    return window;
}

inline RunningAppInfo makeApp(const QString& bundle, const QString& name, qint32 pid, QList<WindowInfo> windows = {},
                              int badge = 0)
{
    RunningAppInfo app;
    app.bundleIdentifier = bundle;
    app.id = makeAppID(app.bundleIdentifier, std::nullopt, pid);
    app.pid = pid;
    app.name = name;
    app.notificationBadgeCount = badge;
    for (auto& window : windows)
        window.bundleIdentifier = bundle;
    app.windows = std::move(windows);
    // Fixtures made before the application exists (file-scope constants) go without an icon.
    if (QGuiApplication::instance()) {
        QPixmap pixmap(64, 64);
        pixmap.fill(QColor::fromHsv((pid * 47) % 360, 160, 220));
        app.icon = QIcon(pixmap);
    }
    return app;
}

// The shared navigator in the "app" mode while this lives, so that the list shows its applications
// (the "time" mode shows the time page instead); the mode before is put back at the end.
class AppModeListScope {
public:
    AppModeListScope() : m_before(PanelListNavigator::shared().mode())
    {
        PanelListNavigator& navigator = PanelListNavigator::shared();
        navigator.switchMode(PanelListNavigator::appMode, 0);
        for (int i = 0; i < 10 && !navigator.isRenderingComplete(); ++i)
            QCoreApplication::processEvents();
    }
    ~AppModeListScope() { PanelListNavigator::shared().switchMode(m_before, 0); }
    AppModeListScope(const AppModeListScope&) = delete;
    AppModeListScope& operator=(const AppModeListScope&) = delete;

private:
    QString m_before;
};

// The central state as the views see it, with the activations they asked for recorded.
class RecordingRunningAppsState : public RunningAppsState {
public:
    QList<RunningAppInfo> apps;
    QList<MountedVolumeInfo> volumes;
    QStringList activatedApps;
    QList<qint32> activatedAppPIDs;
    QList<quint32> activatedWindows;
    QList<qint32> activatedWindowOwners;
    // Preparations and Dock-like activations, in the order they came.
    QStringList activationSteps;
    ShadowrocketInfo shadowrocket;
    QSet<QString> locked;

    QList<RunningAppInfo> runningApps() const override { return apps; }
    QList<MountedVolumeInfo> mountedVolumes() const override { return volumes; }
    void activateLikeDock(const RunningAppInfo& app) override
    {
        activatedApps.append(app.id);
        activatedAppPIDs.append(app.pid);
        activationSteps.append(QStringLiteral("activate ") + app.id);
    }
    void prepareForContentActivation() override { activationSteps.append(QStringLiteral("prepare")); }
    void activate(const WindowInfo& window) override
    {
        activatedWindows.append(window.id);
        activatedWindowOwners.append(window.ownerPID);
    }
    ShadowrocketInfo shadowrocketInfo() const override { return shadowrocket; }
    QSet<QString> lockedBundleIdentifiers() const override { return locked; }
    // The tray segments built, by application id, with the window their menu is for.
    QList<std::pair<QString, std::optional<quint32>>> segmentMenus;
    void barSegmentBuilt(QWidget&, const RunningAppInfo& app, const std::optional<WindowInfo>& window) override
    {
        segmentMenus.append({app.id, window ? std::optional(window->id) : std::nullopt});
    }
    // Application ids that count as browsers.
    QSet<QString> browsers;
    bool isBrowser(const RunningAppInfo& app) const override { return browsers.contains(app.id); }

    void setLocked(QSet<QString> bundleIdentifiers)
    {
        locked = std::move(bundleIdentifiers);
        Q_EMIT lockedBundleIdentifiersChanged();
    }

    void setShadowrocketConnected(bool connected)
    {
        shadowrocket.isConnected = connected;
        Q_EMIT shadowrocketInfoChanged();
    }

    // The workspace and window server as the views ask them: the frontmost application, the window
    // in front, and how long a window-list query takes on the manual timers.
    mutable ManualScheduler timers;
    std::optional<QString> frontmost;
    std::optional<quint32> frontWindow;
    Duration queryTime{0};
    QList<QSet<quint32>> windowQueries;

    std::optional<QString> frontmostBundleIdentifier() const override { return frontmost; }
    QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32> windowIDs) override
    {
        windowQueries.append(windowIDs);
        co_await timers.delay(queryTime);
        co_return (frontWindow && windowIDs.contains(*frontWindow)) ? frontWindow : std::nullopt;
    }
    Scheduler& scheduler() const override { return timers; }

    void publish(QList<RunningAppInfo> next)
    {
        apps = std::move(next);
        Q_EMIT runningAppsChanged();
    }
};

// Views under a root widget with a configuration store of their own, over three running
// applications (Safari with a window, Mail with a badge, Terminal with a window) fed to one model.
class RunningAppsViewFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(folder.filePath(QStringLiteral("configuration.json")));
        QuaymarkConfigurationStoreEnvironment::install(&root, store.get());
        state.apps = {makeApp(QStringLiteral("com.apple.Safari"), QStringLiteral("Safari"), 11,
                              {makeWindow(101, 11, QStringLiteral("Start"))}),
                      makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 12, {}, 3),
                      makeApp(QStringLiteral("com.apple.Terminal"), QStringLiteral("Terminal"), 13,
                              {makeWindow(131, 13, QStringLiteral("zsh"))})};
        root.resize(320, 600);
    }

    // The model gets the state's applications and the orders as they are now.
    void feed()
    {
        RunningAppsListInputs inputs;
        inputs.runningApps = state.apps;
        inputs.verticalOrder = verticalOrder;
        inputs.horizontalOrder = horizontalOrder;
        model.setInputs(inputs);
    }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    QWidget root;
    RecordingRunningAppsState state;
    RunningAppsListModel model;
    QStringList verticalOrder;
    QStringList horizontalOrder;
};

} // namespace quaymark::testing
