#pragma once

#include "Foundation/Clock.hpp"
#include "Processes/DetachedWatchdogProcess.hpp"
#include "Services/SystemDock/DockSettingsBackup.hpp"
#include "Services/SystemDock/SystemDockWatchdog.hpp"

#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <optional>

namespace quaymark {

class QuaymarkRuntimeStore;

// Always hides the system Dock (auto-hide on, a reveal delay it never reaches) and gives the user's
// own Dock values back: when the mode is left, at quit, and through a watchdog process when the
// program ends any other way. A restart hands the hidden Dock over to the next instance through a
// marker file. The debt is the stored backup: it exists exactly while the Dock holds values the
// program must give back. Main thread; the preference tool runs synchronously, each run bounded by
// its time-out.
class SystemDockService {
public:
    static constexpr const char* dockDomain = "com.apple.dock";
    static constexpr const char* backupKey = "Quaymark.systemDockBackup.v1";
    static constexpr const char* handoffKey = "Quaymark.systemDockHandoff.v1";
    static constexpr const char* handoffPrefix = "quaymark-dock-handoff-";

    struct Environment {
        QuaymarkRuntimeStore* runtime = nullptr;
        SystemDockWatchdog::Tools tools;
        // Of the preference tool, the Dock restart and the watchdog; unset: this process's.
        std::optional<QStringList> toolEnvironment;
        QString shell = QStringLiteral("/bin/sh");
        // This user's private folder for the handoff marker; empty: no restart handoff.
        QString markerFolder;
        Duration commandTimeout = seconds(5);
        int handoffRounds = SystemDockWatchdog::handoffRounds;
        // The identifier of a restart handoff; unset: a new random one.
        std::function<QUuid()> handoffIdentifier;
    };

    explicit SystemDockService(Environment environment);

    // At start-up, before the services start, with the configuration's choice.
    void protectOnLaunch(bool isDisabled);
    // True when the Dock is now hidden and the watchdog guards it.
    bool disableSystemDock();
    // True when nothing is owed any more.
    bool restoreSystemDock();
    // Once the relaunch waiter runs, just before this instance quits.
    void prepareForRestart();
    // At quit, after the configuration was flushed.
    void applicationWillTerminate();

    bool isWatching() const { return m_watchdog.has_value(); }
    bool isRestarting() const { return m_isRestarting; }
    std::optional<DockSettingsBackup> loadBackup() const;
    // The marker file of a handoff identifier; empty without a marker folder.
    QString handoffPath(const QUuid& identifier) const;

    // Reads of the preference tool's output.
    static std::optional<bool> parseBool(const QString& output);
    static std::optional<double> parseDouble(const QString& output);

private:
    struct RunResult {
        int status = 1;
        QString output;
    };
    RunResult run(const QString& program, const QStringList& arguments) const;
    RunResult runTool(const QStringList& arguments) const;
    void restartDock() const;
    std::optional<DockSettingsBackup> currentOrStoredBackup() const;
    bool storeBackup(const DockSettingsBackup& backup);
    bool startWatchdog(const DockSettingsBackup& backup);
    bool sendToWatchdog(const QByteArray& line);
    void closeWatchdog();
    std::optional<bool> readBool(const QString& key) const;
    std::optional<double> readDouble(const QString& key) const;
    bool writeOptionalBool(std::optional<bool> value, const QString& key) const;
    bool writeOptionalDouble(std::optional<double> value, const QString& key) const;
    bool deleteIfPresent(const QString& key) const;

    Environment m_environment;
    std::optional<DetachedWatchdogProcess> m_watchdog;
    bool m_isRestarting = false;
};

} // namespace quaymark
