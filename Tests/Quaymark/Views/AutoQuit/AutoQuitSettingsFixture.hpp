#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfiguration.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Views/AutoQuit/AutoQuitAddExceptionSheet.hpp"

#include <QMessageBox>
#include <QTemporaryDir>

#include <deque>
#include <memory>

namespace quaymark::autoquit_settings_test {

// A central state with auto-quit on (the default and rules chosen by the test), and add-sheet
// services whose running applications and file answers the test sets.
struct AutoQuitSettingsFixture {
    explicit AutoQuitSettingsFixture(AutoQuitChoice defaultChoice = AutoQuitChoice::oneHour,
                                     QMap<QString, AutoQuitChoice> rules = {})
    {
        configuration.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
        configuration.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
        configuration.updateConfiguration([&](QuaymarkConfiguration& c) {
            c.playback.defaultAutoQuitChoice = defaultChoice;
            c.playback.autoQuitRules = rules;
        });
        AppState::Environment env = AppState::Environment::forPlatform(desktop->platform(), scheduler, &runtime);
        env.configuration = &configuration;
        env.notifications = &notifications;
        env.homeDirectory = folder.path();
        env.runModalAlert = [](QMessageBox&) { return 0; };
        state = std::make_unique<AppState>(std::move(env));
        state->refreshAutoQuitApplicationRules();
    }

    AutoQuitAddSheetServices services()
    {
        AutoQuitAddSheetServices made;
        made.sources.ownPid = 1;
        made.sources.ownBundleIdentifier = QStringLiteral("com.quaymark.Quaymark");
        made.sources.locations = AutoQuitCandidateLocations::freedesktop(folder.path(), folder.filePath(QStringLiteral("data")),
                                                                         QStringLiteral("/usr/share"));
        made.sources.metadata = [](const QString& path) -> std::optional<platform::BundleMetadata> {
            if (path.endsWith(QStringLiteral("org.x.Paint.desktop")))
                return platform::BundleMetadata{QStringLiteral("org.x.Paint"), QStringLiteral("Paint"), std::nullopt};
            return std::nullopt;
        };
        made.runningApplications = [this] { return running; };
        made.chooseFile = [this](QWidget*, QStringList folders, std::function<void(QString)> chosen) {
            offeredFolders = folders;
            QString answer;
            if (!answers.empty()) {
                answer = answers.front();
                answers.pop_front();
            }
            chosen(answer);
        };
        return made;
    }

    static platform::RunningApplication app(qint32 pid, const QString& identifier, const QString& name,
                                            platform::ActivationPolicy policy = platform::ActivationPolicy::Regular)
    {
        platform::RunningApplication made;
        made.pid = pid;
        made.bundleIdentifier = identifier;
        made.bundlePath = QStringLiteral("/usr/share/applications/%1.desktop").arg(identifier);
        made.name = name;
        made.activationPolicy = policy;
        return made;
    }

    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop = std::make_shared<platform::SimulatedDesktop>();
    QuaymarkConfigurationStore configuration{folder.filePath(QStringLiteral("configuration.json"))};
    QuaymarkRuntimeStore runtime{folder.filePath(QStringLiteral("runtime.json"))};
    std::unique_ptr<AppState> state;
    QList<platform::RunningApplication> running;
    std::deque<QString> answers;
    QStringList offeredFolders;
};

} // namespace quaymark::autoquit_settings_test
