#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Platform/Accessibility/Accessibility.hpp"
#include "Platform/System/Permissions.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/ScreenRecordingSystemReader.hpp"

#include <QPointer>

namespace quaymark {

PermissionFlowCoordinator::PermissionFlowCoordinator(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies))
{
}

PermissionFlowCoordinator::~PermissionFlowCoordinator() = default;

void PermissionFlowCoordinator::setPendingRequest(std::optional<PermissionActionRequest> request)
{
    std::optional<PermissionActionRequest> replaced = std::exchange(m_pending, std::move(request));
    ++m_pendingSerial;
    m_missing.clear();
    // Told after the new request is in place, so a handler sees the coordinator as it now is.
    if (replaced && replaced->onSuperseded)
        replaced->onSuperseded();
}

void PermissionFlowCoordinator::refresh(bool openPageWhenBlocked, CheckIntent intent,
                                        std::optional<FullDiskAccessSnapshot> suppliedFullDiskAccessSnapshot)
{
    // The intent shapes the guidance of the permissions page, which reads it from there.
    Q_UNUSED(intent);
    if (!m_pending)
        return;
    const quint64 generation = ++m_refreshGeneration;
    const quint64 serial = m_pendingSerial;
    const QPointer<PermissionFlowCoordinator> self(this);
    auto work = [self, generation, serial, openPageWhenBlocked, supplied = std::move(suppliedFullDiskAccessSnapshot)] {
        if (self)
            self->check(generation, serial, openPageWhenBlocked, supplied);
    };
    if (m_deps.scheduler)
        m_deps.scheduler->after(Duration(0), this, std::move(work));
    else
        QMetaObject::invokeMethod(this, std::move(work), Qt::QueuedConnection);
}

bool PermissionFlowCoordinator::isGranted(const QuaymarkPermission& permission,
                                          const std::optional<FullDiskAccessSnapshot>& supplied) const
{
    switch (permission.kind) {
    case QuaymarkPermission::Kind::accessibility:
        return m_deps.accessibility && m_deps.accessibility->isProcessTrusted();
    case QuaymarkPermission::Kind::fullDiskAccess: {
        // Granted but waiting for a restart still blocks.
        const FullDiskAccessSnapshotStore& store =
            m_deps.fullDiskAccessStore ? *m_deps.fullDiskAccessStore : FullDiskAccessSnapshotStore::shared();
        const FullDiskAccessEffectiveState state = supplied ? supplied->effectiveState : store.effectiveState();
        return state == FullDiskAccessEffectiveState::effective;
    }
    case QuaymarkPermission::Kind::automation:
        return m_deps.permissions
            && m_deps.permissions->automationStatus(permission.targetBundleIdentifier) == platform::PermissionStatus::Allowed;
    case QuaymarkPermission::Kind::browserJavaScript:
        // The last probe's verdict; a browser never probed counts as accepting.
        return !BrowserJavaScriptAccessStore::shared().isDisabled(permission.targetBundleIdentifier);
    case QuaymarkPermission::Kind::appBackgroundActivity:
        return m_deps.appBackgroundActivityEnabled && m_deps.appBackgroundActivityEnabled();
    case QuaymarkPermission::Kind::screenRecording:
        // A check for a user action reads the platform now: a grant the user just made counts at once.
        return ScreenRecordingSystemReader::uncachedStatus(m_deps.permissions.get()) == TCCPermissionStatus::allowed;
    }
    return false;
}

void PermissionFlowCoordinator::check(quint64 generation, quint64 requestSerial, bool openPageWhenBlocked,
                                      const std::optional<FullDiskAccessSnapshot>& supplied)
{
    if (generation != m_refreshGeneration || requestSerial != m_pendingSerial || !m_pending)
        return;

    QList<QuaymarkPermission> missing;
    for (const QuaymarkPermission& permission : std::as_const(m_pending->permissions)) {
        if (!isGranted(permission, supplied))
            missing.append(permission);
    }

    if (!missing.isEmpty()) {
        QuaymarkDiagnostics::info(QStringLiteral("Permission flow blocked by missing or pending permissions"));
        m_missing = missing;
        // Copied: a handler may replace the pending request.
        const PermissionActionRequest request = *m_pending;
        Q_EMIT blocked(request.featureName, missing);
        if (openPageWhenBlocked && !request.context->didPresentPermissions) {
            request.context->didPresentPermissions = true;
            if (request.onBlocked)
                request.onBlocked();
            if (m_deps.openPermissionsPage)
                m_deps.openPermissionsPage(request);
        }
        return;
    }

    // Answered: the request leaves without hearing onSuperseded.
    const PermissionActionRequest request = std::move(*m_pending);
    m_pending.reset();
    ++m_pendingSerial;
    m_missing.clear();
    if (request.isStillValid && !request.isStillValid())
        return;
    QuaymarkDiagnostics::info(QStringLiteral("Permission flow resumed the user action"));
    if (request.action)
        request.action();
}

} // namespace quaymark
