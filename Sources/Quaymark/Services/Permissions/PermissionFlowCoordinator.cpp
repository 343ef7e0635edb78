#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"
#include "Services/Permissions/SystemPermissionStatusReader.hpp"

#include <QMetaObject>
#include <QPointer>
#include <QUuid>

namespace quaymark {

// One check in flight: the request as it was when the check began and the readers it took.
struct PermissionFlowCoordinator::Check {
    PermissionActionRequest request;
    QList<QuaymarkPermission> permissions;
    qint64 generation = 0;
    bool openPageWhenBlocked = false;
    CheckIntent intent = CheckIntent::initialAction;
    std::optional<FullDiskAccessSnapshot> supplied;
    StatusReader statusReader;
    FullDiskAccessSnapshotReader fullDiskAccessReader;
    ScreenRecordingSnapshotReader screenRecordingReader;
    AutomationTargetPreparer prepareAutomationTarget;
    StatusExecutor executor;
    std::optional<FullDiskAccessSnapshot> fullDiskAccess;
    std::optional<ScreenRecordingEffectiveState> screenRecording;
    bool needsFullDiskAccess = false;
    bool needsScreenRecording = false;
};

namespace {

bool stillValid(const PermissionActionRequest& request)
{
    return !request.isStillValid || request.isStillValid();
}

} // namespace

PermissionFlowCoordinator::StatusExecutor PermissionFlowCoordinator::pooledExecutor()
{
    return [](QObject* context, std::function<RawStates()> read, std::function<void(RawStates)> deliver) {
        QPointer<QObject> target(context);
        // Above ordinary background work: a user waits on it.
        SerialQueue::runConcurrently(
            [target, read = std::move(read), deliver = std::move(deliver)]() mutable {
                RawStates states = read();
                if (!target)
                    return;
                QMetaObject::invokeMethod(
                    target.data(),
                    [target, states = std::move(states), deliver = std::move(deliver)] {
                        if (target)
                            deliver(states);
                    },
                    Qt::QueuedConnection);
            },
            /*priority*/ 1);
    };
}

PermissionFlowCoordinator::PermissionFlowCoordinator(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

PermissionFlowCoordinator::~PermissionFlowCoordinator() = default;

void PermissionFlowCoordinator::setPendingRequest(std::optional<PermissionActionRequest> request)
{
    const bool withdrawn = !request.has_value();
    std::optional<PermissionActionRequest> replaced = std::exchange(m_pending, std::move(request));
    m_missing.clear();
    // An unanswered resume belongs to the action it was asked for, not to one that replaces it.
    const auto contextID = [](const std::optional<PermissionActionRequest>& r) {
        return r && r->context ? std::optional<QUuid>(r->context->id) : std::nullopt;
    };
    if (!contextID(m_pending) || contextID(m_pending) != contextID(replaced))
        m_resumeUnanswered = false;
    if (withdrawn)
        setPresentation(std::nullopt);
    // Told after the new request is in place, so a handler sees the coordinator as it now is.
    if (replaced && replaced->onSuperseded)
        replaced->onSuperseded();
}

FullDiskAccessSnapshotStore& PermissionFlowCoordinator::fullDiskAccessStore() const
{
    return m_deps.fullDiskAccessStore ? *m_deps.fullDiskAccessStore : FullDiskAccessSnapshotStore::shared();
}

PermissionFlowCoordinator::StatusReader PermissionFlowCoordinator::currentStatusReader() const
{
    if (m_deps.statusReader)
        return m_deps.statusReader;
    SystemPermissionStatusReader::Sources sources;
    sources.permissions = m_deps.permissions;
    sources.accessibility = m_deps.accessibility;
    sources.scriptRunner = m_deps.scriptRunner;
    // The helper's state lives on the main thread: read here, handed over as a value.
    const bool helperEnabled = m_deps.appBackgroundActivityEnabled && m_deps.appBackgroundActivityEnabled();
    sources.appBackgroundActivity = [helperEnabled] {
        return helperEnabled ? TCCPermissionStatus::allowed : TCCPermissionStatus::denied;
    };
    return [reader = SystemPermissionStatusReader(std::move(sources))](const QuaymarkPermission& permission) {
        return reader.status(permission);
    };
}

PermissionFlowCoordinator::FullDiskAccessSnapshotReader PermissionFlowCoordinator::currentFullDiskAccessReader() const
{
    if (m_deps.fullDiskAccessSnapshotReader)
        return m_deps.fullDiskAccessSnapshotReader;
    return [store = QPointer<FullDiskAccessSnapshotStore>(&fullDiskAccessStore())](std::function<void(FullDiskAccessSnapshot)> done) {
        done(store ? store->snapshot() : FullDiskAccessSnapshot::unavailable());
    };
}

PermissionFlowCoordinator::ScreenRecordingSnapshotReader PermissionFlowCoordinator::currentScreenRecordingReader() const
{
    if (m_deps.screenRecordingSnapshotReader)
        return m_deps.screenRecordingSnapshotReader;
    return [permissions = m_deps.permissions](std::function<void(ScreenRecordingEffectiveState)> done) {
        // A check for a user action reads the platform now: a grant the user just made counts at once.
        const bool allowed = ScreenRecordingSystemReader::uncachedStatus(permissions.get()) == TCCPermissionStatus::allowed;
        done(allowed ? ScreenRecordingEffectiveState::effective : ScreenRecordingEffectiveState::unavailable);
    };
}

void PermissionFlowCoordinator::post(std::function<void()> work)
{
    if (m_deps.scheduler)
        m_deps.scheduler->after(Duration(0), this, std::move(work));
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

void PermissionFlowCoordinator::refresh(bool openPageWhenBlocked, CheckIntent intent,
                                        std::optional<FullDiskAccessSnapshot> suppliedFullDiskAccessSnapshot)
{
    if (!m_pending)
        return;
    if (intent == CheckIntent::resumeAction)
        m_resumeUnanswered = true;
    else if (intent == CheckIntent::presentationOnly && m_resumeUnanswered)
        intent = CheckIntent::resumeAction;
    auto check = std::make_shared<Check>();
    check->generation = ++m_refreshGeneration;
    check->request = *m_pending;
    check->permissions = orderedUniquePermissions(check->request.permissions);
    check->openPageWhenBlocked = openPageWhenBlocked;
    check->intent = intent;
    check->supplied = std::move(suppliedFullDiskAccessSnapshot);
    check->statusReader = currentStatusReader();
    check->fullDiskAccessReader = currentFullDiskAccessReader();
    check->screenRecordingReader = currentScreenRecordingReader();
    check->prepareAutomationTarget = m_deps.prepareAutomationTarget;
    bool probesBrowser = false;
    for (const QuaymarkPermission& permission : std::as_const(check->permissions)) {
        check->needsFullDiskAccess |= permission.kind == QuaymarkPermission::Kind::fullDiskAccess;
        check->needsScreenRecording |= permission.kind == QuaymarkPermission::Kind::screenRecording;
        probesBrowser |= permission.kind == QuaymarkPermission::Kind::browserJavaScript;
    }
    // The platform's own reads are in-memory answers; a browser probe runs a script for up to 2 s,
    // and a given reader may block anywhere: those go to the executor.
    const bool mayBlock = m_deps.statusReader || (probesBrowser && m_deps.scriptRunner);
    if (mayBlock)
        check->executor = m_deps.statusExecutor;
    const QPointer<PermissionFlowCoordinator> self(this);
    post([self, check] {
        if (self)
            self->prepareTargets(check, 0);
    });
}

void PermissionFlowCoordinator::prepareTargets(std::shared_ptr<Check> check, qsizetype index)
{
    if (check->intent != CheckIntent::initialAction) {
        readFullDiskAccess(std::move(check));
        return;
    }
    for (; index < check->permissions.size(); ++index) {
        if (check->generation != m_refreshGeneration)
            return;
        // No longer wanted: the flow ends here as it would when the result is applied.
        if (!stillValid(check->request)) {
            if (m_pending && m_pending->context == check->request.context)
                endFlow();
            return;
        }
        const QuaymarkPermission& permission = check->permissions.at(index);
        if (permission.kind != QuaymarkPermission::Kind::automation || !check->prepareAutomationTarget)
            continue;
        // The answer does not matter: an unprepared target still has its state read.
        const QPointer<PermissionFlowCoordinator> self(this);
        check->prepareAutomationTarget(permission.targetBundleIdentifier, [self, check, index](bool) {
            if (self)
                self->prepareTargets(check, index + 1);
        });
        return;
    }
    readFullDiskAccess(std::move(check));
}

void PermissionFlowCoordinator::readFullDiskAccess(std::shared_ptr<Check> check)
{
    if (!check->needsFullDiskAccess) {
        readScreenRecording(std::move(check));
        return;
    }
    if (check->supplied) {
        check->fullDiskAccess = check->supplied;
        readScreenRecording(std::move(check));
        return;
    }
    const QPointer<PermissionFlowCoordinator> self(this);
    check->fullDiskAccessReader([self, check](FullDiskAccessSnapshot snapshot) {
        check->fullDiskAccess = std::move(snapshot);
        if (self)
            self->readScreenRecording(check);
    });
}

void PermissionFlowCoordinator::readScreenRecording(std::shared_ptr<Check> check)
{
    if (!check->needsScreenRecording) {
        readStatuses(std::move(check));
        return;
    }
    const QPointer<PermissionFlowCoordinator> self(this);
    check->screenRecordingReader([self, check](ScreenRecordingEffectiveState state) {
        check->screenRecording = state;
        if (self)
            self->readStatuses(check);
    });
}

void PermissionFlowCoordinator::readStatuses(std::shared_ptr<Check> check)
{
    auto read = [reader = check->statusReader, permissions = check->permissions] {
        RawStates states;
        for (const QuaymarkPermission& permission : permissions) {
            if (permission.kind == QuaymarkPermission::Kind::fullDiskAccess
                || permission.kind == QuaymarkPermission::Kind::screenRecording)
                continue;
            states.insert(permission.id(), reader(permission));
        }
        return states;
    };
    const QPointer<PermissionFlowCoordinator> self(this);
    auto deliver = [self, check](RawStates states) {
        if (self)
            self->apply(states, check->fullDiskAccess, check->screenRecording, check->permissions, check->request,
                        check->generation, check->openPageWhenBlocked, check->intent);
    };
    if (check->executor)
        check->executor(this, std::move(read), std::move(deliver));
    else
        deliver(read());
}

void PermissionFlowCoordinator::apply(const RawStates& rawStates,
                                      const std::optional<FullDiskAccessSnapshot>& fullDiskAccessSnapshot,
                                      const std::optional<ScreenRecordingEffectiveState>& screenRecordingState,
                                      const QList<QuaymarkPermission>& permissions, const PermissionActionRequest& request,
                                      qint64 generation, bool openPageWhenBlocked, CheckIntent intent)
{
    if (generation != m_refreshGeneration)
        return;
    m_resumeUnanswered = false;
    if (!m_pending || !m_pending->context || !request.context || m_pending->context->id != request.context->id)
        return;
    if (!stillValid(request)) {
        endFlow();
        return;
    }
    if (fullDiskAccessSnapshot) {
        request.context->fullDiskAccessSnapshot = fullDiskAccessSnapshot;
        fullDiskAccessStore().apply(*fullDiskAccessSnapshot);
    }

    PermissionFlowPresentation presentation;
    presentation.featureName = request.featureName;
    QList<QuaymarkPermission> blocking;
    for (const QuaymarkPermission& permission : permissions) {
        PermissionEffectiveState state = PermissionEffectiveState::missing;
        switch (permission.kind) {
        case QuaymarkPermission::Kind::fullDiskAccess:
            state = PermissionEffectiveStates::fromFullDiskAccess(
                fullDiskAccessSnapshot ? std::optional(fullDiskAccessSnapshot->effectiveState) : std::nullopt);
            break;
        case QuaymarkPermission::Kind::screenRecording:
            state = PermissionEffectiveStates::fromScreenRecording(screenRecordingState);
            break;
        default:
            state = PermissionEffectiveStates::fromStatus(rawStates.value(permission.id(), TCCPermissionStatus::unknown));
            break;
        }
        const QString id = permission.id();
        presentation.statesByPermissionID.insert(id, state);
        presentation.orderedPermissionIDs.append(id);
        if (permission.kind == QuaymarkPermission::Kind::automation)
            presentation.automationTargets.append({permission.targetApplicationName, permission.targetBundleIdentifier});
        if (state != PermissionEffectiveState::effective)
            blocking.append(permission);
    }

    if (!blocking.isEmpty()) {
        QuaymarkDiagnostics::info(QStringLiteral("Permission flow blocked by missing or pending permissions"));
        m_missing = blocking;
        setPresentation(std::move(presentation));
        // Copied: a handler may replace the pending request.
        const PermissionActionRequest blockedRequest = request;
        Q_EMIT blocked(blockedRequest.featureName, blocking);
        if (openPageWhenBlocked && !blockedRequest.context->didPresentPermissions) {
            blockedRequest.context->didPresentPermissions = true;
            if (blockedRequest.onBlocked)
                blockedRequest.onBlocked();
            if (m_deps.openPermissionsPage)
                m_deps.openPermissionsPage(blockedRequest);
        }
        return;
    }

    const bool resumes = intent == CheckIntent::resumeAction
        || (intent == CheckIntent::presentationOnly && m_answersAwaited.value(request.context->id) > 0);
    const bool runs = intent == CheckIntent::initialAction
        || (resumes && request.resumePolicy == PermissionResumePolicy::automaticOnce);
    // Answered: the request leaves without hearing onSuperseded.
    const PermissionActionRequest answered = request;
    endFlow();
    if (!runs || !stillValid(answered))
        return;
    QuaymarkDiagnostics::info(QStringLiteral("Permission flow resumed the user action"));
    if (answered.action)
        answered.action();
}

void PermissionFlowCoordinator::endFlow()
{
    ++m_refreshGeneration;
    m_resumeUnanswered = false;
    m_pending.reset();
    m_missing.clear();
    setPresentation(std::nullopt);
}

void PermissionFlowCoordinator::cancelPendingRequest()
{
    endFlow();
}

std::shared_ptr<void> PermissionFlowCoordinator::holdResumeForAnswer()
{
    if (!m_pending || !m_pending->context)
        return nullptr;
    const QUuid context = m_pending->context->id;
    ++m_answersAwaited[context];
    const QPointer<PermissionFlowCoordinator> self(this);
    return std::shared_ptr<void>(new QUuid(context), [self](void* held) {
        const std::unique_ptr<QUuid> context(static_cast<QUuid*>(held));
        if (!self)
            return;
        const auto it = self->m_answersAwaited.find(*context);
        if (it != self->m_answersAwaited.end() && --it.value() <= 0)
            self->m_answersAwaited.erase(it);
    });
}

void PermissionFlowCoordinator::setPresentation(std::optional<PermissionFlowPresentation> presentation)
{
    const bool wasShown = m_presentation.has_value();
    m_presentation = std::move(presentation);
    // Published every time a blocked check is applied, also when unchanged.
    if (wasShown || m_presentation)
        Q_EMIT presentationChanged();
}

std::optional<PermissionEffectiveState> PermissionFlowCoordinator::state(const QString& permissionID) const
{
    if (!m_presentation)
        return std::nullopt;
    const auto it = m_presentation->statesByPermissionID.constFind(permissionID);
    if (it == m_presentation->statesByPermissionID.cend())
        return std::nullopt;
    return it.value();
}

void PermissionFlowCoordinator::recheckFullDiskAccessAfterPOSIXPermissionFailure(
    std::shared_ptr<PermissionActionContext> context, const QString& featureName,
    const QuaymarkWindowPresentationContext& presentationContext, std::function<void()> onFullDiskAccessStillEffective)
{
    if (!context)
        return;
    const FullDiskAccessSnapshotReader reader = currentFullDiskAccessReader();
    const QPointer<PermissionFlowCoordinator> self(this);
    post([self, reader, context, featureName, presentationContext, still = std::move(onFullDiskAccessStillEffective)] {
        if (!self)
            return;
        reader([self, context, featureName, presentationContext, still](FullDiskAccessSnapshot snapshot) {
            if (!self)
                return;
            context->fullDiskAccessSnapshot = snapshot;
            self->fullDiskAccessStore().apply(snapshot);
            if (snapshot.effectiveState == FullDiskAccessEffectiveState::effective) {
                if (still)
                    still();
                return;
            }
            PermissionActionRequest request;
            request.context = context;
            request.featureName = featureName;
            request.permissions = {QuaymarkPermission::fullDiskAccess()};
            request.resumePolicy = PermissionResumePolicy::manualRetry;
            request.presentationContext = presentationContext;
            self->setPendingRequest(std::move(request));
            self->refresh(true, CheckIntent::presentationOnly, snapshot);
        });
    });
}

} // namespace quaymark
