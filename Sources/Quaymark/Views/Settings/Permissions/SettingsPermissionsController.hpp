#pragma once

#include "Models/Permissions/AutomationPermissionSystemStatus.hpp"
#include "Services/Permissions/Settings/SettingsPermissionSnapshot.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AppBackgroundActivityService;
class FullDiskAccessGate;
class FullDiskAccessSnapshotStore;
class PermissionFlowCoordinator;
class PermissionGuideService;
class Scheduler;
class ScreenRecordingGate;
class ScreenRecordingSnapshotStore;
class SettingsView;
class SystemSettingsWatchLoops;

namespace platform {
class Accessibility;
class AccessibilitySwitch;
class SettingsPanes;
class Workspace;
} // namespace platform

// The permission data of one settings window: the snapshot the permission rows show, the stored
// Automation statuses with their batch refresh, the per-target requests and re-reads, and the
// re-reads while the desktop's settings program is in front. A child of its SettingsView (find
// it with SettingsPermissionsController::of(view)); follows the view's events. Main thread.
class SettingsPermissionsController final : public QObject {
    Q_OBJECT
public:
    // The desktop settings program's bundle identifier the loops wait for.
    static inline const QString systemSettingsBundleIdentifier = QStringLiteral("com.apple.systempreferences");
    static inline const QString systemEventsBundleIdentifier = QStringLiteral("com.apple.systemevents");
    // The settings id of the Automation page of the privacy settings.
    static inline const QString automationPaneID = QStringLiteral("com.apple.preference.security?Privacy_Automation");

    struct Dependencies {
        Scheduler* scheduler = nullptr; // the watch loops' waits
        FullDiskAccessGate* fullDiskAccessGate = nullptr;
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr;
        ScreenRecordingGate* screenRecordingGate = nullptr;
        ScreenRecordingSnapshotStore* screenRecordingStore = nullptr;
        // None: the central state's.
        std::shared_ptr<PermissionFlowCoordinator> coordinator;
        AppBackgroundActivityService* backgroundActivity = nullptr; // none: unknown
        PermissionGuideService* guide = nullptr;                    // stops watching when hidden
        std::shared_ptr<platform::Workspace> workspace;             // front app, icons, installed
        std::shared_ptr<platform::Accessibility> accessibility;     // trust
        // Where the desktop's switch is the Accessibility permission, the row shows it.
        std::shared_ptr<platform::AccessibilitySwitch> accessibilitySwitch;
        std::shared_ptr<platform::SettingsPanes> settingsPanes;     // the Automation page
        // Any thread; none: TCCPermissionReader::automationStatuses.
        std::function<QHash<QString, TCCPermissionStatus>(const QStringList&)> readAutomationStatuses;
        // The prompting request, run off the main thread; none: unavailable.
        std::function<AutomationPermissionSystemStatus(const QString& target)> requestAutomation;
        // Starts a target hidden; none: AutomationPermissionProcessProbe::prepareTargetForUserAction.
        std::function<QCoro::Task<bool>(QString target)> prepareTarget;
        // The silent re-read of one target; none: AutomationPermissionProcessProbe::refreshWithoutLaunching.
        std::function<QCoro::Task<TCCPermissionStatus>(QString target)> refreshTarget;
        // Whether the program is the active one; none: the application's state.
        std::function<bool()> isProgramActive;
        // Whether one of the program's own windows standing in for the desktop's settings program
        // is the active window; none: never.
        std::function<bool()> isSimulatedSystemSettingsActive;
        // Shows the failure of a request for the named target; none: an alert on the view.
        std::function<void(const QString& appName)> showRequestFailure;
    };

    SettingsPermissionsController(SettingsView& view, Dependencies dependencies);
    ~SettingsPermissionsController() override;

    static SettingsPermissionsController* of(const SettingsView& view);

    // ---- State ---------------------------------------------------------------------------------
    const SettingsPermissionSnapshot& permissionSnapshot() const { return m_snapshot; }
    const QHash<QString, TCCPermissionStatus>& storedAutomationStatuses() const { return m_storedAutomationStatuses; }
    // Targets whose request or re-read runs.
    const QSet<QString>& automationPermissionRequests() const { return m_automationPermissionRequests; }
    bool hasLoadedStoredAutomationStatuses() const { return m_hasLoadedStoredAutomationStatuses; }
    bool isRefreshingAutomationStatuses() const { return m_isRefreshingAutomationStatuses; }
    SystemSettingsWatchLoops& watchLoops() const { return *m_loops; }

    // ---- Refreshes -----------------------------------------------------------------------------
    // Rebuilds the snapshot whole from the stores and the stored statuses.
    void refreshPermissionSnapshot();
    // Samples Full Disk Access with a fresh process (one at a time: a call while one runs returns
    // when it ends), hands it to the stores and the central state and re-checks a waiting flow.
    QCoro::Task<void> refreshFullDiskAccessStatus();
    // Screen Recording with a fresh process, likewise one at a time.
    QCoro::Task<void> refreshScreenRecordingStatus();
    // Everything the page shows, in order.
    QCoro::Task<void> refreshPermissionPageStatus();
    // All targets' statuses off the main thread; a call while one runs returns at once.
    QCoro::Task<void> refreshStoredAutomationStatuses(bool prepareSystemEvents);
    // The re-read button of one target: starts it if needed, reads without prompting.
    void refreshAutomationPermission(const AutomationPermissionStatusItem& item);
    // The switch of one target: a decided one opens the Automation page; else the prompting
    // request runs off the main thread. A second call for a running target is ignored.
    void requestAutomationPermission(const AutomationPermissionStatusItem& item);
    // Brings the row of a permission id into view (the row's object name is the id); nothing
    // while another page shows or without an id.
    void scrollToPermission(const std::optional<QString>& permissionID);
    // Opens the desktop's Automation page of the privacy settings.
    void openAutomationSettings();
    void showAutomationPermissionRequestFailure(const QString& appName);

    // Whether the desktop's settings program is in front now.
    bool isSystemSettingsFrontmost() const;

Q_SIGNALS:
    // Anything above changed; rows re-read.
    void changed();
    void automationRequestFailed(const QString& appName);

private:
    void connectView();
    void updateWatching();
    // Starts the page's refresh and watching when the Permissions page comes into view, stops
    // the watching when it goes.
    void updatePageTasks();
    // Starts the target where it must run; false (after the failure alert) when it cannot, or
    // when the controller went meanwhile.
    QCoro::Task<bool> targetPrepared(AutomationPermissionStatusItem item);
    QCoro::Task<void> runAutomationRequest(AutomationPermissionStatusItem item);
    QCoro::Task<void> runAutomationRefresh(AutomationPermissionStatusItem item);
    QCoro::Task<void> runBackgroundActivityCheck();
    QCoro::Task<void> screenRecordingLoopRefresh();
    QCoro::Task<void> fullDiskAccessLoopRefresh();
    bool isPermissionsPageShown() const;
    bool isProgramActive() const;
    void recheckFlow(bool resume);
    SettingsPermissionSnapshot::Sources snapshotSources() const;
    PermissionFlowCoordinator* coordinator() const;

    SettingsView& m_view;
    Dependencies m_deps;
    // The delegate's objects of the dependencies, watched: a read that ends after they are gone
    // (the window may outlive them) finds none instead of a freed one.
    QPointer<FullDiskAccessGate> m_fullDiskAccessGate;
    QPointer<FullDiskAccessSnapshotStore> m_fullDiskAccessStore;
    QPointer<ScreenRecordingGate> m_screenRecordingGate;
    QPointer<ScreenRecordingSnapshotStore> m_screenRecordingStore;
    QPointer<AppBackgroundActivityService> m_backgroundActivity;
    QPointer<PermissionGuideService> m_guide;
    SettingsPermissionSnapshot m_snapshot;
    QHash<QString, TCCPermissionStatus> m_storedAutomationStatuses;
    QSet<QString> m_automationPermissionRequests;
    quint64 m_automationStatusRefreshGeneration = 0;
    bool m_hasLoadedStoredAutomationStatuses = false;
    bool m_isRefreshingAutomationStatuses = false;
    bool m_pageTasksActive = false;
    // Installed targets and their icons, read off the main thread with the statuses.
    QSet<QString> m_installedTargets;
    QHash<QString, QImage> m_icons;
    // One fresh-process sampling per permission at a time; later callers wait for it.
    struct InFlight;
    std::shared_ptr<InFlight> m_fullDiskAccessInFlight;
    std::shared_ptr<InFlight> m_screenRecordingInFlight;
    SystemSettingsWatchLoops* m_loops = nullptr;
    std::shared_ptr<bool> m_alive;
};

} // namespace quaymark
