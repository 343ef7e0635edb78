#pragma once

#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Services/Apps/WindowListService.hpp"

#include <QCollator>
#include <QHash>
#include <QList>
#include <QSet>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace quaymark {

class AccessibilityService;
class NewWindowCommandService;
class NotificationBadgeService;
class QuaymarkRuntimeStore;
class Scheduler;

namespace platform {
class OpenCommand;
class ScriptRunner;
class Workspace;
} // namespace platform

// Turns the running processes into the running-apps list: regular applications only (not this
// program, not helper bundles that merely repeat their host), one entry per app ID with its windows
// in a stable order and its badge count, then the kept applications that are not running; sorted
// by name. Main thread only.
class RunningAppsService {
public:
    static constexpr auto freshLaunchAppIDsKey = "Quaymark.freshLaunchAppIDs.v1";
    // Every activation made by this service brings all windows of the application forward.
    static constexpr platform::ActivationOption frontmostActivationOptions = platform::ActivationOption::AllWindows;

    struct Dependencies {
        std::shared_ptr<platform::Workspace> workspace;
        std::shared_ptr<WindowListService> windowListService;
        std::optional<QString> ownBundleIdentifier; // this program's; never listed
        // For the activations: minimised windows come back, fresh-launch marks are kept here.
        std::shared_ptr<AccessibilityService> accessibility;
        QuaymarkRuntimeStore* runtime = nullptr;
        // For new windows, fresh launches, Finder's scripts and the relaunch's wait.
        std::shared_ptr<NewWindowCommandService> newWindowCommand;
        std::shared_ptr<platform::OpenCommand> openCommand;
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
        Scheduler* scheduler = nullptr; // none: a relaunch of a running application only quits it
        // The folder of other applications' saved window state; empty: savedStateDirectory().
        QString savedApplicationStateDirectory;
        // Whether a force quit deletes that state and the next launch asks the program to ignore
        // it. Off on the user's own desktop: no Linux program brings its windows back from that
        // folder, and the session files Linux programs do keep (a browser's open tabs) are the
        // user's, never deleted.
        bool clearsSavedApplicationState = true;
        // The process never to quit; 0: this one.
        qint64 ownPID = 0;
    };

    static constexpr auto finderBundleIdentifier = "com.apple.finder";
    // How long a Finder script may run before it is stopped (a pending consent prompt, a hung Finder).
    static constexpr Duration finderScriptTimeout = Duration(10000);
    // How long "open -F -a" may run before it is stopped.
    static constexpr Duration openCommandTimeout = Duration(10000);
    // How long a relaunch waits for the application to end before it gives up.
    static constexpr Duration relaunchTimeout = Duration(12000);
    static inline const QString newFinderWindowScript =
        QStringLiteral("tell application \"Finder\"\n    activate\n    make new Finder window\nend tell");
    static inline const QString closeFinderWindowsScript =
        QStringLiteral("tell application \"Finder\"\n    close every Finder window\nend tell");

    // The user's saved-application-state folder: "Saved Application State" in the user's data folder.
    static QString savedStateDirectory();
    bool clearsSavedApplicationState() const { return m_deps.clearsSavedApplicationState; }

    explicit RunningAppsService(Dependencies dependencies);

    QList<RunningAppInfo> snapshot(const std::optional<QString>& activeBundleIdentifier,
                                   const NotificationBadgeService* badgeService, const QList<KeptDockApp>& keptApps);

    static QString appID(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL, qint32 pid);
    static QString appID(const platform::RunningApplication& application);

    // The workspace's regular applications that belong to an entry (this program included).
    QList<platform::RunningApplication> matchingRunningApplications(const RunningAppInfo& app) const;
    // The same, with the given application appended when its process is not among them.
    QList<platform::RunningApplication> matchingApplications(const RunningAppInfo& app,
                                                             const platform::RunningApplication& including) const;

    // Activates the entry's process; an entry that does not run is launched (fresh after a force
    // quit). Other processes stay as they are.
    void activate(const RunningAppInfo& app);
    // As a click on the Dock icon: every process unhidden and activated (the entry's own last),
    // minimised windows restored, and without any restored window the application asked to reopen.
    void activateLikeDock(const RunningAppInfo& app);
    // One new window of a running application (Finder by its script, others by the new-window
    // command); an entry that does not run is launched and answers true. Main thread.
    QCoro::Task<bool> newWindow(RunningAppInfo app);
    // The entry's next launch through this service starts without restoring its windows.
    void markForFreshLaunch(const RunningAppInfo& app);

    // Asks every process of the entry to quit; Finder only closes its windows; never this program.
    void quit(const RunningAppInfo& app);
    // As quit, by force; the next launch is fresh and the saved window state is deleted first.
    void forceQuit(const RunningAppInfo& app);
    // Quits a running entry and, once it has ended (within 12 s), opens it with the arguments; an
    // entry that does not run is opened (without them). Completes after the call returns.
    void relaunch(const RunningAppInfo& app, const QStringList& arguments);
    // Deletes the entry's folders in the saved-application-state folder.
    void clearSavedApplicationState(const RunningAppInfo& app);
    // Those folders, only for a checked bundle identifier: "<bundle identifier>.savedState" and
    // "<bundle file name without extension>.savedState" when the entry has a bundle.
    QStringList savedApplicationStateURLs(const RunningAppInfo& app) const;

    // A process's windows in the order first seen: known windows keep their places, new ones follow.
    QList<WindowInfo> orderedWindows(qint32 pid, const QList<WindowInfo>& windows);

    WindowListService& windowListService() { return *m_deps.windowListService; }
    const QHash<qint32, QList<quint32>>& windowOrderByPID() const { return m_windowOrderByPID; }

    // Stable sort by name: case-insensitive order first, then the standard (numeric-aware) order.
    void sortByName(QList<RunningAppInfo>& apps) const;

    // Icons made from the workspace's images, by image; cleared when it holds this many.
    static constexpr qsizetype iconCacheLimit = 256;

private:
    // Consumes the entry's fresh-launch mark; true when there was one.
    bool shouldFreshLaunch(const RunningAppInfo& app);
    void launch(const RunningAppInfo& app);
    void openApplication(const QString& bundlePath, bool activates);
    void openFreshApplication(const QString& bundlePath);
    QCoro::Task<bool> openNewFinderWindow();
    bool isQuaymarkProcess(const RunningAppInfo& app) const;
    qint64 ownPID() const;
    // Sends the quit (or force quit) to every process of the entry other than this one.
    void terminateProcesses(const RunningAppInfo& app, bool force);
    void closeAllFinderWindows(const RunningAppInfo& app);
    // Each window as the accessibility service closes one (its close button, else command-W).
    static void closeKnownFinderWindows(AccessibilityService& accessibility, const QList<WindowInfo>& windows);
    QString savedApplicationStateRoot() const;
    QSet<QString> freshLaunchMarks() const;
    void storeFreshLaunchMarks(const QSet<QString>& marks);

    std::optional<QIcon> iconOf(const QImage& image);

    Dependencies m_deps;
    QHash<qint64, QIcon> m_iconCache;
    QHash<qint32, QList<quint32>> m_windowOrderByPID;
    QCollator m_caseInsensitive;
    QCollator m_standard;
};

} // namespace quaymark
