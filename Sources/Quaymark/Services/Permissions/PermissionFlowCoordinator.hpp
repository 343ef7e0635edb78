#pragma once

#include "Foundation/Scheduler.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Models/Permissions/ScreenRecordingEffectiveState.hpp"
#include "Services/Permissions/PermissionFlowPresentation.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class FullDiskAccessSnapshotStore;

namespace platform {
class Accessibility;
class Permissions;
class ScriptRunner;
} // namespace platform

// How a blocked user action comes back once its permissions are granted.
enum class PermissionResumePolicy { automaticOnce, manualRetry };

// What one user action has gone through on its way past the permissions; shared by every copy
// of its request.
class PermissionActionContext {
public:
    QUuid id = QUuid::createUuid();
    std::optional<FullDiskAccessSnapshot> fullDiskAccessSnapshot;
    bool didPresentPermissions = false;
    bool didRecheckFailure = false;

    static std::shared_ptr<PermissionActionContext> make() { return std::make_shared<PermissionActionContext>(); }
};

// One user action that waits on permissions. The callbacks run on the main thread.
struct PermissionActionRequest {
    std::shared_ptr<PermissionActionContext> context = PermissionActionContext::make();
    QString featureName;
    QList<QuaymarkPermission> permissions; // any order, duplicates allowed
    PermissionResumePolicy resumePolicy = PermissionResumePolicy::automaticOnce;
    QuaymarkWindowPresentationContext presentationContext;
    std::function<bool()> isStillValid; // none: always valid
    std::function<void()> onBlocked;
    std::function<void()> action;
    // The request left the coordinator unanswered: another request replaced it, or it was
    // withdrawn. Neither onBlocked nor action will run for it any more.
    std::function<void()> onSuperseded;
};

// The one gate through which user actions that need privacy permissions pass. A caller makes its
// request the pending one (replacing any earlier) and asks for a refresh; the check runs in a
// main-thread task that awaits the readers, with the status reads off the main thread. Missing
// permissions (or ones waiting for a restart) block the request: the presentation is published
// and the permissions page opens once per action. With all in force the flow ends and the action
// runs, by the intent and the request's policy. Only the newest check of the pending request is
// applied. Main thread only.
class PermissionFlowCoordinator final : public QObject {
    Q_OBJECT
public:
    enum class CheckIntent { initialAction, resumeAction, presentationOnly };

    using RawStates = QHash<QString, TCCPermissionStatus>;
    // Callable from any thread; may block.
    using StatusReader = std::function<TCCPermissionStatus(const QuaymarkPermission&)>;
    // Asynchronous readers: each answers through its callback on the main thread.
    using FullDiskAccessSnapshotReader = std::function<void(std::function<void(FullDiskAccessSnapshot)>)>;
    using ScreenRecordingSnapshotReader = std::function<void(std::function<void(ScreenRecordingEffectiveState)>)>;
    using AutomationTargetPreparer = std::function<void(const QString& bundleIdentifier, std::function<void(bool)>)>;
    // Runs `read` somewhere and hands its result to `deliver` on the context's thread.
    using StatusExecutor =
        std::function<void(QObject* context, std::function<RawStates()> read, std::function<void(RawStates)> deliver)>;

    struct Dependencies {
        std::shared_ptr<platform::Permissions> permissions;     // stored decisions
        std::shared_ptr<platform::Accessibility> accessibility; // trust
        FullDiskAccessSnapshotStore* fullDiskAccessStore = nullptr; // none: the shared store
        Scheduler* scheduler = nullptr;                              // starts the check tasks
        // Opens the permissions page for a blocked request; none: the blocked request is only logged.
        std::function<void(const PermissionActionRequest&)> openPermissionsPage;
        // The root Trash helper's daemon may run (read on the main thread); none: never allowed.
        std::function<bool()> appBackgroundActivityEnabled;
        // None: a SystemPermissionStatusReader over the sources above.
        StatusReader statusReader;
        // None: the store's latest sample.
        FullDiskAccessSnapshotReader fullDiskAccessSnapshotReader;
        // None: the platform's stored Screen Recording state, in force when allowed.
        ScreenRecordingSnapshotReader screenRecordingSnapshotReader;
        // None: nothing to prepare.
        AutomationTargetPreparer prepareAutomationTarget;
        // Where status reads that may block run (a given statusReader's, or the default reader's
        // browser probe); none: in the check task itself. The platform's stored states are
        // in-memory answers and are read in the check task.
        StatusExecutor statusExecutor;
        // The browser JavaScript probe of the default status reader; none: its last verdict.
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
    };

    // Reads on the shared pool and delivers through the context's event loop.
    static StatusExecutor pooledExecutor();

    explicit PermissionFlowCoordinator(Dependencies dependencies, QObject* parent = nullptr);
    ~PermissionFlowCoordinator() override;

    // Replaces the Dependencies' openPermissionsPage (the program sets it once its panel exists).
    void setOpenPermissionsPage(std::function<void(const PermissionActionRequest&)> open)
    {
        m_deps.openPermissionsPage = std::move(open);
    }
    // Replaces the Dependencies' appBackgroundActivityEnabled (the program sets it once the
    // helper's daemon service exists).
    void setAppBackgroundActivityEnabled(std::function<bool()> enabled) { m_deps.appBackgroundActivityEnabled = std::move(enabled); }
    // Replace one reader; checks already started keep the ones they took.
    void setScreenRecordingSnapshotReader(ScreenRecordingSnapshotReader reader) { m_deps.screenRecordingSnapshotReader = std::move(reader); }
    void setPrepareAutomationTarget(AutomationTargetPreparer prepare) { m_deps.prepareAutomationTarget = std::move(prepare); }

    const std::optional<PermissionActionRequest>& pendingRequest() const { return m_pending; }
    // Replaces the pending request; one that had no answer yet hears onSuperseded.
    void setPendingRequest(std::optional<PermissionActionRequest> request);

    // Starts one check of the pending request and returns; nothing without a pending request.
    void refresh(bool openPageWhenBlocked, CheckIntent intent,
                 std::optional<FullDiskAccessSnapshot> suppliedFullDiskAccessSnapshot);

    // Ends the flow without running anything (the permissions page, when the user leaves it).
    void cancelPendingRequest();

    // The user is answering a prompt for a grant, and an allowed answer resumes the pending
    // request: while the returned hold lives, a check that finds everything granted resumes it
    // as that answer's check would, so one that only presents cannot end the flow unrun. None
    // without a pending request.
    [[nodiscard]] std::shared_ptr<void> holdResumeForAnswer();

    // One recheck of Full Disk Access after a file operation of this action was refused: still in
    // force, `onFullDiskAccessStillEffective` runs; else the permissions page shows it.
    void recheckFullDiskAccessAfterPOSIXPermissionFailure(std::shared_ptr<PermissionActionContext> context,
                                                          const QString& featureName,
                                                          const QuaymarkWindowPresentationContext& presentationContext,
                                                          std::function<void()> onFullDiskAccessStillEffective);

    const std::optional<PermissionFlowPresentation>& presentation() const { return m_presentation; }
    // The state of that id in the current presentation.
    std::optional<PermissionEffectiveState> state(const QString& permissionID) const;
    qint64 refreshGeneration() const { return m_refreshGeneration; }

    // The permissions the pending request still lacks (missing or waiting for a restart), in
    // listing order, as the last applied check found them.
    const QList<QuaymarkPermission>& missingPermissions() const { return m_missing; }

    // Applies one check's result (public for the check task; also the seam of its tests).
    void apply(const RawStates& rawStates, const std::optional<FullDiskAccessSnapshot>& fullDiskAccessSnapshot,
               const std::optional<ScreenRecordingEffectiveState>& screenRecordingState,
               const QList<QuaymarkPermission>& permissions, const PermissionActionRequest& request, qint64 generation,
               bool openPageWhenBlocked, CheckIntent intent);

Q_SIGNALS:
    // The pending request was blocked by the permissions named.
    void blocked(const QString& featureName, const QList<quaymark::QuaymarkPermission>& missing);
    void presentationChanged();

private:
    struct Check;
    void post(std::function<void()> work);
    void prepareTargets(std::shared_ptr<Check> check, qsizetype index);
    void readFullDiskAccess(std::shared_ptr<Check> check);
    void readScreenRecording(std::shared_ptr<Check> check);
    void readStatuses(std::shared_ptr<Check> check);
    void endFlow();
    void setPresentation(std::optional<PermissionFlowPresentation> presentation);
    FullDiskAccessSnapshotStore& fullDiskAccessStore() const;
    StatusReader currentStatusReader() const;
    FullDiskAccessSnapshotReader currentFullDiskAccessReader() const;
    ScreenRecordingSnapshotReader currentScreenRecordingReader() const;

    Dependencies m_deps;
    std::optional<PermissionActionRequest> m_pending;
    std::optional<PermissionFlowPresentation> m_presentation;
    qint64 m_refreshGeneration = 0;
    // A resume check not yet answered: a newer check that only presents takes its intent over, so
    // the waiting action still runs when the newer one finds everything granted.
    bool m_resumeUnanswered = false;
    // The holds of answers on their way, by the context of the request they resume.
    QHash<QUuid, int> m_answersAwaited;
    QList<QuaymarkPermission> m_missing;
};

} // namespace quaymark
