#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Settings/SettingsWindowService.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Views/Settings/Dock/DockSettingsPage.hpp"
#include "Views/Settings/SettingsView.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <memory>

namespace quaymark::docksettings {

// What the page asked of the program.
struct DockPageCalls {
    int previews = 0;
    int previewEnds = 0;
    QList<QUrl> externalLinks;
};

// The central state on the demo desktop and a settings window's view showing the Dock page with
// recording hooks. The view's settings live in the shared store: the fixture puts back the keys
// it touches.
class DockSettingsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto loaded = platform::SimulatedDesktop::fromFile(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"),
                                                           scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        desktop->setScheduler(&scheduler);
        configuration = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, runtime.get());
        env.configuration = configuration.get();
        env.runtime = runtime.get();
        env.notifications = &notifications;
        env.homeDirectory = dir.path();
        env.trashDirectory = dir.filePath(QStringLiteral("Trash/files"));
        state = std::make_unique<AppState>(std::move(env));
        resetSharedSettings();
    }
    void TearDown() override
    {
        view.reset();
        resetSharedSettings();
    }
    static void resetSharedSettings()
    {
        const SettingsViewSettings s;
        s.launchpadAppIconSize.setValue(60);
        s.launchpadAppShowsTitle.setValue(true);
        s.launchpadAppGridDensity.setValue(ApplicationDrawerGridDensity::comfortable);
        s.applicationDrawerShortcutEnabled.setValue(true);
        s.launchpadGestureOpensApplicationDrawer.setValue(false);
        s.defaultPlayerAppPath.setValue(QString());
    }

    DockPageEnvironment environment()
    {
        DockPageEnvironment env;
        env.showApplicationDrawerPreview = [this] { ++calls.previews; };
        env.endApplicationDrawerPreview = [this] { ++calls.previewEnds; };
        env.settingsPanes = desktop->platform().settingsPanes;
        env.workspace = desktop->platform().workspace;
        env.bundles = desktop->platform().applicationBundles;
        env.home = dir.path();
        env.applications = [this] { return applications; };
        env.openExternalLink = [this](const QUrl& url) { calls.externalLinks.append(url); };
        return env;
    }

    // Opens the view on the Dock page.
    DockSettingsPage* showDockPage()
    {
        SettingsPageRegistry registry;
        registry.pages[SettingsCategory::dock] = [this](SettingsView& v) -> QWidget* {
            return new DockSettingsPage(v, environment());
        };
        navigation.setSelectedCategory(SettingsCategory::dock);
        view = std::make_unique<SettingsView>(*state, navigation, std::move(registry));
        view->resize(880, 920);
        return page();
    }
    DockSettingsPage* page() const { return qobject_cast<DockSettingsPage*>(view->selectedPageContent()); }

    void settle()
    {
        for (int i = 0; i < 10; ++i)
            QCoreApplication::processEvents();
    }

    void setAppSetting(bool AppSettings::*field, bool on)
    {
        AppSettings settings = state->settings();
        settings.*field = on;
        state->setSettings(settings);
    }

    QTemporaryDir dir;
    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    NotificationCenter notifications;
    std::unique_ptr<AppState> state;
    SettingsNavigationState navigation;
    std::unique_ptr<SettingsView> view;
    DockPageCalls calls;
    QList<LaunchpadAppInfo> applications;
};

inline LaunchpadAppInfo application(const QString& name, const QString& path, const QString& bundleID = {})
{
    LaunchpadAppInfo app;
    app.id = path;
    app.name = name;
    app.appURL = QUrl::fromLocalFile(path);
    if (!bundleID.isEmpty())
        app.bundleIdentifier = bundleID;
    return app;
}

} // namespace quaymark::docksettings
