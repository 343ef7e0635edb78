#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/AppLibrary/ApplicationDrawerRuntimeItem.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeAlerts.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerRuntimeEnvironment.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>
#include <memory>

namespace quaymark {

// What the drawer does with a running program: its menu, open, reveal, copy path, quit after a
// confirmation and force quit. A quit that has not finished after a while marks the application,
// so that its next menu offers "Force Quit"; the mark holds the processes that were asked to quit
// and goes as soon as none of them runs.
class ApplicationDrawerRuntimeActions final : public QObject {
    Q_OBJECT
public:
    // The quit's check: processes that still run then are marked.
    static constexpr Duration quitCheckTimeout = seconds(2.5);
    static constexpr Duration forceQuitTimeout = seconds(12);
    static constexpr Duration finderRevealProtection = seconds(1.8);
    // Marked applications kept at most; a new one beyond it replaces none and is not marked.
    static constexpr qsizetype maximumMarkedApplications = 256;

    using Refresh = std::function<void()>;

    // The seams to the drawer's host: each may be empty.
    struct Dependencies {
        std::shared_ptr<platform::Workspace> workspace;
        Scheduler* scheduler = nullptr;
        ApplicationDrawerRuntimeEnvironment environment; // over the same workspace
        std::shared_ptr<ApplicationDrawerRuntimeAlerts> alerts;
        std::function<bool(const QUrl&)> reveal;          // the file manager's reveal; false: nothing there
        std::function<void(const QString&)> copyText;     // to the clipboard
        std::function<void()> openSettings;               // the settings window, from the drawer
        std::function<void()> closeDrawerAfterOpen;       // the drawer and the panel that showed it
        std::function<void(Duration)> protectFinderReveal; // keeps the drawer open while the file manager comes up
        std::function<void()> forceLibraryRescan;
    };

    explicit ApplicationDrawerRuntimeActions(Dependencies dependencies, QObject* parent = nullptr);

    // The catalogue ids of applications marked for a force quit.
    QSet<QString> forceQuitRequestedAppIDs() const;
    // The pids of an application's mark (empty when it has none).
    QList<qint32> forceQuitRequestedPids(const QString& appID) const;

    // Open (or the owner), separator, reveal, copy path, separator, Quit or Force Quit (fixed now).
    ActionMenu menu(const ApplicationDrawerRuntimeItem& item, Refresh refresh);
    void open(const ApplicationDrawerRuntimeItem& item);
    void revealInFinder(const ApplicationDrawerRuntimeItem& item);
    void copyPath(const ApplicationDrawerRuntimeItem& item);
    // The first process's bundle, else the item's app.
    static QUrl finderRevealTargetURL(const ApplicationDrawerRuntimeItem& item);
    void confirmQuit(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item, Refresh refresh);
    void quitRuntimeItem(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item, Refresh refresh);
    // After the given processes were asked to quit: marks the app when any of them still runs
    // after quitCheckTimeout, clears their part of the mark when they stopped before.
    void armForceQuitIfStillRunning(const LaunchpadAppInfo& app, const QList<platform::RunningApplication>& askedToQuit,
                                    Refresh refresh);
    // Kills the item's running processes (only the marked ones while the app is marked).
    void forceQuitRuntimeItem(const LaunchpadAppInfo& app, const ApplicationDrawerRuntimeItem& item, Refresh refresh);

Q_SIGNALS:
    void forceQuitRequestedAppIDsChanged();

private:
    QList<platform::RunningApplication> unterminated(const ApplicationDrawerRuntimeItem& item) const;
    bool isQuaymark(const ApplicationDrawerRuntimeItem& item) const;
    // Drops the marked processes `gone` names, and the marks left empty.
    void dropFromMarks(const std::function<bool(const platform::RunningApplication&)>& gone);
    void pruneMarks();
    void forgetProcess(qint32 pid);
    void removeFromMark(const QString& appID, const QList<platform::RunningApplication>& processes);
    // The termination waiter's answer, given only while this object lives.
    void waitUntilStopped(QSet<QString> keys, Duration timeout, std::function<void(bool stopped)> done);
    void showAlert(const QString& title, const QString& message);
    void showQuitBlockedAlert(const LaunchpadAppInfo& app, const QString& actionName);

    Dependencies m_deps;
    // App id → the processes asked to quit that still ran at the last check.
    QHash<QString, QList<platform::RunningApplication>> m_marks;
};

} // namespace quaymark
