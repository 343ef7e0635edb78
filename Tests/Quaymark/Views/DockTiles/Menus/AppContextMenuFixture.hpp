#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Stores/AppState/AppStateEnvironment.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/DockTiles/Menus/AppContextMenuFactory.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDeadlineTimer>
#include <QTemporaryDir>
#include <QThread>

#include <memory>

namespace quaymark::testing {

// The central state on the demo desktop and a menu factory over it whose outside services record
// what they are asked.
class AppContextMenuFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        QString path = QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json");
        if (!refusesToQuit.isEmpty()) {
            // The demo desktop with one application that ignores a quit request.
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
            QJsonArray applications = root.value(QStringLiteral("applications")).toArray();
            for (qsizetype i = 0; i < applications.size(); ++i) {
                QJsonObject entry = applications.at(i).toObject();
                if (entry.value(QStringLiteral("bundleIdentifier")).toString() == refusesToQuit)
                    entry.insert(QStringLiteral("refusesToQuit"), true);
                applications.replace(i, entry);
            }
            root.insert(QStringLiteral("applications"), applications);
            path = dir.filePath(QStringLiteral("desktop.json"));
            QFile out(path);
            ASSERT_TRUE(out.open(QIODevice::WriteOnly));
            out.write(QJsonDocument(root).toJson());
        }
        auto loaded = platform::SimulatedDesktop::fromFile(path, scheduler.clock());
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
        PermissionFlowCoordinator::Dependencies gate;
        gate.permissions = desktop->platform().permissions;
        gate.accessibility = desktop->platform().accessibility;
        gate.fullDiskAccessStore = &fullDiskAccess;
        gate.scheduler = &scheduler;
        env.permissionFlow = std::make_shared<PermissionFlowCoordinator>(std::move(gate));
        state = std::make_unique<AppState>(std::move(env));
        state->loadInitialRunningApps();
    }

    AppContextMenuEnvironment environment()
    {
        AppContextMenuEnvironment env;
        env.state = state.get();
        env.scheduler = &scheduler;
        env.armPanelProtection = [this] { ++armed; if (onArm) onArm(); };
        env.workspace = desktop->platform().workspace;
        env.keyEvents = desktop->platform().keyEvents;
        env.isAccessibilityTrusted = [] { return true; };
        env.shortcutSelection = [this](const QString& path) { return shortcutSelections.value(path); };
        env.toggleShortcut = [this](const QString&, const QString& path, bool uncommon) {
            toggles.append(path + (uncommon ? QStringLiteral(" pinned") : QStringLiteral(" dock")));
        };
        env.reveal = [this](const QUrl& url) { revealed.append(url); return true; };
        env.ownBundleIdentifier = QStringLiteral("com.quaymark.Quaymark");
        env.isLocked = [this](const QString& id) { return locked.contains(id); };
        env.toggleLock = [this](const QString& id, const QString&) { lockToggles.append(id); };
        env.hiddenListAppIDs = [this] { return hidden; };
        env.setListHidden = [this](bool isHidden, const QString& id) { hiddenChanges.append({isHidden, id}); };
        env.openSettingsPane = [this](const QString& pane) { panes.append(pane); return true; };
        return env;
    }

    std::optional<RunningAppInfo> app(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& entry : state->runningApps())
            if (entry.bundleIdentifier == bundleIdentifier)
                return entry;
        return std::nullopt;
    }

    bool runs(const QString& bundleIdentifier) const
    {
        const auto* installed = desktop->installedApplication(bundleIdentifier);
        return installed && installed->isRunning;
    }

    // The rows of a menu: "|" a separator, ">" after a submenu's title, "*" checked, "(off)" disabled.
    static QStringList shape(const ActionMenu& menu)
    {
        QStringList rows;
        for (const ActionMenuItem& item : menu.items) {
            if (item.isSeparator) {
                rows.append(QStringLiteral("|"));
                continue;
            }
            QString row = item.makeSubmenu ? QStringLiteral("[loading menu]>") : item.title + (item.submenu ? QStringLiteral(">") : QString());
            if (item.checked)
                row += QLatin1Char('*');
            if (!item.enabled)
                row += QStringLiteral("(off)");
            rows.append(row);
        }
        return rows;
    }

    static const ActionMenu* submenu(const ActionMenu& menu, const QString& title)
    {
        for (const ActionMenuItem& item : menu.items)
            if (item.submenu && item.title == title)
                return item.submenu.get();
        return nullptr;
    }

    static const ActionMenuItem* item(const ActionMenu& menu, const QString& title)
    {
        for (const ActionMenuItem& entry : menu.items)
            if (!entry.isSeparator && entry.title == title)
                return &entry;
        return nullptr;
    }
    // Pointers into a menu: never into one that goes at the end of the statement.
    static const ActionMenu* submenu(ActionMenu&& menu, const QString& title) = delete;
    static const ActionMenuItem* item(ActionMenu&& menu, const QString& title) = delete;

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    // Some of the state's work runs on worker threads: real time passes as well as the test's.
    // The test's clock runs on for 20 s at most; the threads get a minute of real time (a
    // sanitized build on a busy machine is slow).
    bool settleUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(std::chrono::minutes(1));
        for (int i = 0; !done() && !deadline.hasExpired(); ++i) {
            settle(i < 200 ? Duration(std::chrono::milliseconds(100)) : Duration(0));
            QThread::msleep(10);
        }
        return done();
    }

    QString refusesToQuit; // set before SetUp: that application refuses quit requests
    QTemporaryDir dir;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<AppState> state;

    int armed = 0;
    std::function<void()> onArm;
    QHash<QString, std::optional<bool>> shortcutSelections;
    QStringList toggles;
    QList<QUrl> revealed;
    QSet<QString> locked;
    QStringList lockToggles;
    QSet<QString> hidden;
    QList<std::pair<bool, QString>> hiddenChanges;
    QStringList panes;
};

} // namespace quaymark::testing
