#include "Stores/AppState/AppState.hpp"

#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Browsers/BrowserProgramAccessEvaluator.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"
#include "Services/Permissions/FullDiskAccessGate.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"

#include <QPointer>

#include <algorithm>
#include <limits>

namespace quaymark {

std::optional<BrowserProgramAccessSnapshot> AppState::browserProgramAccessSnapshot(const RunningAppInfo& app) const
{
    const auto found = m_tabs.browserProgramAccessByID.constFind(app.id);
    if (found == m_tabs.browserProgramAccessByID.constEnd() || found->processID != app.pid)
        return std::nullopt;
    return *found;
}

std::optional<BrowserProgramScanToken> AppState::browserProgramScanToken(const RunningAppInfo& app) const
{
    const auto snapshot = browserProgramAccessSnapshot(app);
    if (!snapshot || snapshot->state != BrowserProgramAccessState::unlocked)
        return std::nullopt;
    return BrowserProgramScanToken{snapshot->programID, snapshot->processID, snapshot->accessGeneration};
}

bool AppState::isBrowserProgramScanTokenCurrent(const BrowserProgramScanToken& token) const
{
    const auto found = m_tabs.browserProgramAccessByID.constFind(token.programID);
    if (found == m_tabs.browserProgramAccessByID.constEnd() || found->state != BrowserProgramAccessState::unlocked
        || found->programID != token.programID || found->accessGeneration != token.accessGeneration)
        return false;
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (app.id != token.programID)
            continue;
        if (app.pid != found->processID)
            return false;
        // A scan of one process of the program stays current while another one represents it
        // and that process still runs (its windows are listed).
        if (token.processID == app.pid)
            return true;
        return found->processID != token.processID
            && std::any_of(app.windows.cbegin(), app.windows.cend(), [&](const WindowInfo& window) { return window.ownerPID == token.processID; });
    }
    return false;
}

quint64 AppState::nextBrowserProgramAccessGeneration()
{
    // 0 is never handed out, also after the counter wraps.
    quint64& last = m_programAccess.nextAccessGeneration;
    last = last == std::numeric_limits<quint64>::max() ? 1 : last + 1;
    return last;
}

bool AppState::applyCheckingBrowserProgramAccess(const QList<BrowserProgramDescriptor>& descriptors, bool always)
{
    QSet<QString> programIDs;
    for (const BrowserProgramDescriptor& descriptor : descriptors)
        programIDs.insert(descriptor.programID);
    QHash<QString, BrowserProgramAccessSnapshot> snapshots = m_tabs.browserProgramAccessByID;
    snapshots.removeIf([&](const auto& entry) { return !programIDs.contains(entry.key()); });

    bool changed = false;
    for (const BrowserProgramDescriptor& descriptor : descriptors) {
        const QList<QuaymarkPermission> permissions = BrowserProgramAccessPolicy::permissions(descriptor);
        const auto found = snapshots.constFind(descriptor.programID);
        if (!always && found != snapshots.constEnd() && found->processID == descriptor.processID
            && found->kind == descriptor.kind && found->permissions == permissions)
            continue;
        snapshots.insert(descriptor.programID,
                         {descriptor.programID, descriptor.processID, descriptor.kind, permissions,
                          BrowserProgramAccessState::checking, nextBrowserProgramAccessGeneration()});
        changed = true;
    }
    applyBrowserProgramAccessSnapshots(std::move(snapshots));
    return changed;
}

bool AppState::reconcileBrowserProgramAccess(const QList<RunningAppInfo>& apps)
{
    const QList<BrowserProgramDescriptor> descriptors = browserProgramDescriptors(apps);
    QHash<QString, QSet<qint32>> processes;
    for (const BrowserProgramDescriptor& descriptor : descriptors)
        processes.insert(descriptor.programID, {});
    for (const RunningAppInfo& app : apps) {
        const auto found = processes.find(app.id);
        if (!app.isRunning || found == processes.end())
            continue;
        found->insert(app.pid);
        for (const WindowInfo& window : app.windows)
            found->insert(window.ownerPID);
    }
    // Another process of a program (a second profile, the one now in front) represents it while
    // the checked one still runs: the program's access stays as it was checked.
    QHash<QString, BrowserProgramAccessSnapshot> snapshots = m_tabs.browserProgramAccessByID;
    bool moved = false;
    for (const BrowserProgramDescriptor& descriptor : descriptors) {
        const auto found = snapshots.find(descriptor.programID);
        const QSet<qint32>& running = processes[descriptor.programID];
        if (found == snapshots.end() || found->processID == descriptor.processID || found->kind != descriptor.kind
            || found->permissions != BrowserProgramAccessPolicy::permissions(descriptor) || !running.contains(found->processID)
            || !running.contains(descriptor.processID))
            continue;
        found->processID = descriptor.processID;
        moved = true;
    }
    if (moved)
        applyBrowserProgramAccessSnapshots(std::move(snapshots));
    return applyCheckingBrowserProgramAccess(descriptors, false) || moved;
}

void AppState::markBrowserProgramAccessChecking(const QList<BrowserProgramDescriptor>& descriptors)
{
    applyCheckingBrowserProgramAccess(descriptors, true);
}

void AppState::applyBrowserProgramAccessSnapshots(QHash<QString, BrowserProgramAccessSnapshot> snapshots)
{
    if (snapshots == m_tabs.browserProgramAccessByID)
        return;
    m_tabs.browserProgramAccessByID = std::move(snapshots);
    const auto& published = m_tabs.browserProgramAccessByID;
    m_programAccess.recoveryScheduledGenerationByProgramID.removeIf(
        [&](const auto& entry) { return !published.contains(entry.key()); });
    m_programAccess.pendingBrowserProgramRecoveryTokens.removeIf([&](const auto& entry) {
        const BrowserProgramScanToken& token = entry.value();
        const auto found = published.constFind(entry.key());
        return found == published.constEnd() || found->state != BrowserProgramAccessState::unlocked
            || found->programID != token.programID || found->processID != token.processID
            || found->accessGeneration != token.accessGeneration;
    });
    Q_EMIT browserProgramAccessByIDChanged();
}

bool AppState::isRefreshingBrowserProgramPermissions() const
{
    return m_tasks->browserProgramProbe.isRunning();
}

bool AppState::needsBrowserProgramPermissionRefreshAfterCurrentRun() const
{
    return m_tasks->browserProgramProbe.hasPendingRun();
}

quint64 AppState::permissionRefreshGeneration() const
{
    return m_tasks->browserProgramProbe.generation();
}

void AppState::refreshBrowserProgramAccess(const QList<RunningAppInfo>& apps, bool marksCheckingBeforeProbe)
{
    const QList<BrowserProgramDescriptor> descriptors = browserProgramDescriptors(apps);
    if (marksCheckingBeforeProbe)
        markBrowserProgramAccessChecking(descriptors);
    else
        reconcileBrowserProgramAccess(apps);
    if (descriptors.isEmpty())
        return;
    // A request during a run is remembered as one more run after it.
    if (m_tasks->browserProgramProbe.request(true) != CoalescedRefresh::Decision::Start)
        return;
    probeBrowserProgramAccess(descriptors, m_tasks->browserProgramProbe.generation());
}

namespace {

// What one probe run has read so far; both halves arrive on the main thread, in either order.
struct ProgramAccessProbeReads {
    struct Statuses {
        TCCPermissionStatus accessibility = TCCPermissionStatus::unknown;
        QHash<QString, TCCPermissionStatus> automation;
    };
    std::optional<Statuses> statuses;
    std::optional<FullDiskAccessSnapshot> fullDiskAccess;
};

} // namespace

void AppState::probeBrowserProgramAccess(const QList<BrowserProgramDescriptor>& descriptors, quint64 generation)
{
    QSet<QString> targets;
    for (const BrowserProgramDescriptor& descriptor : descriptors) {
        for (const QuaymarkPermission& permission : BrowserProgramAccessPolicy::permissions(descriptor)) {
            if (permission.kind == QuaymarkPermission::Kind::automation)
                targets.insert(permission.targetBundleIdentifier);
        }
    }

    auto reads = std::make_shared<ProgramAccessProbeReads>();
    const QPointer<AppState> self(this);
    const auto finishIfComplete = [self, reads, descriptors, generation] {
        if (!self || !reads->statuses || !reads->fullDiskAccess)
            return;
        self->applyBrowserProgramPermissionResult(descriptors, reads->statuses->accessibility, reads->statuses->automation,
                                                  *reads->fullDiskAccess, generation);
    };

    // The trust and the stored Automation decisions are read off the main thread (the read may
    // start a probe process).
    CoalescedRefresh::runDetached(
        this,
        [accessibility = m_env.accessibility, permissions = m_env.permissions, targets] {
            ProgramAccessProbeReads::Statuses statuses;
            statuses.accessibility = accessibility && accessibility->isProcessTrusted() ? TCCPermissionStatus::allowed
                                                                                       : TCCPermissionStatus::denied;
            for (const QString& target : targets) {
                statuses.automation.insert(target, permissions ? toTCCPermissionStatus(permissions->automationStatus(target))
                                                               : TCCPermissionStatus::unknown);
            }
            return statuses;
        },
        [reads, finishIfComplete](ProgramAccessProbeReads::Statuses statuses) {
            reads->statuses = std::move(statuses);
            finishIfComplete();
        },
        /*priority*/ -1);

    // Full Disk Access is sampled meanwhile by the gate, which shares a sampling already running.
    if (m_env.fullDiskAccessGate) {
        m_env.fullDiskAccessGate->refresh(false, [reads, finishIfComplete](FullDiskAccessSnapshot snapshot) {
            reads->fullDiskAccess = std::move(snapshot);
            finishIfComplete();
        });
    } else {
        reads->fullDiskAccess = m_background.fullDiskAccessSnapshot;
    }
}

void AppState::applyBrowserProgramPermissionResult(const QList<BrowserProgramDescriptor>& descriptors,
                                                   TCCPermissionStatus accessibilityStatus,
                                                   const QHash<QString, TCCPermissionStatus>& automationStatuses,
                                                   const FullDiskAccessSnapshot& fullDiskAccess, quint64 resultGeneration)
{
    CoalescedRefresh& probe = m_tasks->browserProgramProbe;
    if (probe.isCurrent(resultGeneration)) {
        updateFullDiskAccessSnapshot(fullDiskAccess);
        FullDiskAccessSnapshotStore& store =
            m_env.fullDiskAccessStore ? *m_env.fullDiskAccessStore : FullDiskAccessSnapshotStore::shared();
        store.apply(fullDiskAccess);

        QHash<QString, BrowserProgramAccessSnapshot> snapshots = m_tabs.browserProgramAccessByID;
        for (const BrowserProgramDescriptor& descriptor : descriptors) {
            const auto found = snapshots.find(descriptor.programID);
            // A program whose process restarted meanwhile waits for the next run.
            if (found == snapshots.end() || found->processID != descriptor.processID || found->kind != descriptor.kind)
                continue;
            const QList<QuaymarkPermission> permissions = BrowserProgramAccessPolicy::permissions(descriptor);
            const BrowserProgramAccessState decided = BrowserProgramAccessEvaluator::decide(
                permissions, accessibilityStatus, automationStatuses, fullDiskAccess.effectiveState);
            if (decided == found->state)
                continue; // the same state keeps its generation, and the tokens taken under it
            *found = {found->programID, found->processID, found->kind, permissions, decided,
                      nextBrowserProgramAccessGeneration()};
        }
        applyBrowserProgramAccessSnapshots(std::move(snapshots));
        prefetchBrowserHistoryMenus(m_apps.runningApps);
        scheduleBrowserProgramRecoveriesIfNeeded();
    }
    if (probe.finish(resultGeneration))
        refreshBrowserProgramAccess(m_apps.runningApps, false);
}

void AppState::scheduleBrowserProgramRecoveriesIfNeeded()
{
    if (!isPanelShown())
        return;
    bool scheduled = false;
    for (const BrowserProgramAccessSnapshot& snapshot : std::as_const(m_tabs.browserProgramAccessByID)) {
        if (snapshot.state != BrowserProgramAccessState::unlocked)
            continue;
        const auto recorded = m_programAccess.recoveryScheduledGenerationByProgramID.constFind(snapshot.programID);
        if (recorded != m_programAccess.recoveryScheduledGenerationByProgramID.constEnd()
            && *recorded == snapshot.accessGeneration)
            continue;
        m_programAccess.recoveryScheduledGenerationByProgramID.insert(snapshot.programID, snapshot.accessGeneration);
        m_programAccess.pendingBrowserProgramRecoveryTokens.insert(
            snapshot.programID, {snapshot.programID, snapshot.processID, snapshot.accessGeneration});
        scheduled = true;
    }
    if (scheduled)
        refreshBrowserWindowInventory(false, std::nullopt);
}

bool AppState::completePendingBrowserProgramRecoveries(const QHash<QString, BrowserProgramScanToken>& coveredBy)
{
    QStringList completed;
    for (auto it = m_programAccess.pendingBrowserProgramRecoveryTokens.cbegin();
         it != m_programAccess.pendingBrowserProgramRecoveryTokens.cend(); ++it) {
        const auto covering = coveredBy.constFind(it.key());
        if (covering != coveredBy.constEnd() && *covering == it.value() && isBrowserProgramScanTokenCurrent(it.value()))
            completed.append(it.key());
    }
    if (completed.isEmpty())
        return false;
    // The scheduled generations stay recorded, so the same generation is never recovered twice.
    for (const QString& programID : std::as_const(completed))
        m_programAccess.pendingBrowserProgramRecoveryTokens.remove(programID);
    // The forced refreshes below cover a tab scan the window scan held back.
    m_tasks->browserWindows.consumeAccessibilityTabRefreshAfterCurrentRun();
    forceTabRefreshesAfterBrowserWindows(true, true);
    refreshAllSidebars(m_apps.runningApps, true);
    return true;
}

void AppState::requestBrowserProgramAccess(QList<RunningAppInfo> apps, std::optional<QString> featureName)
{
    // Programs without a snapshot for their process are skipped.
    while (!apps.isEmpty() && !browserProgramAccessSnapshot(apps.first()))
        apps.removeFirst();
    if (apps.isEmpty())
        return;
    const RunningAppInfo app = apps.takeFirst();
    const BrowserProgramAccessSnapshot snapshot = *browserProgramAccessSnapshot(app);

    PermissionActionRequest request;
    request.featureName = featureName ? *featureName
                                      : BrowserProgramAccessPolicy::guideTitle(snapshot.kind) + QStringLiteral(" · ") + app.name;
    request.permissions = snapshot.permissions;
    request.resumePolicy = PermissionResumePolicy::automaticOnce;
    request.presentationContext = QuaymarkWindowStyle::currentContext();
    request.isStillValid = [] { return true; };
    QPointer<AppState> self(this);
    if (snapshot.kind == BrowserProgramKind::chrome) {
        request.onBlocked = [self] {
            if (self)
                self->m_tabActions.chromeAutomationPermissionCache.isConfirmed = false;
        };
    }
    request.action = [self, rest = std::move(apps), featureName] {
        if (!self)
            return;
        self->refreshBrowserProgramAccess(self->m_apps.runningApps, false);
        self->requestBrowserProgramAccess(rest, featureName);
    };
    submitPermissionRequest(std::move(request));
}

} // namespace quaymark
