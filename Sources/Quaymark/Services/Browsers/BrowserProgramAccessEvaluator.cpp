#include "Services/Browsers/BrowserProgramAccessEvaluator.hpp"

#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"

namespace quaymark::BrowserProgramAccessEvaluator {

QHash<QString, BrowserProgramAccessSnapshot>
snapshots(const QList<BrowserProgramDescriptor>& descriptors,
          const std::function<PermissionState(const QuaymarkPermission&)>& permissionState,
          BrowserProgramAccessGeneration generation)
{
    QHash<QString, BrowserProgramAccessSnapshot> result;
    for (const auto& descriptor : descriptors) {
        BrowserProgramAccessSnapshot snapshot;
        snapshot.programID = descriptor.programID;
        snapshot.processID = descriptor.processID;
        snapshot.kind = descriptor.kind;
        snapshot.permissions = BrowserProgramAccessPolicy::permissions(descriptor);
        snapshot.accessGeneration = generation;
        bool missing = false;
        bool waitsForRestart = false;
        for (const auto& permission : std::as_const(snapshot.permissions)) {
            switch (permissionState(permission)) {
            case PermissionState::granted:
                break;
            case PermissionState::missing:
                missing = true;
                break;
            case PermissionState::grantedAfterRestart:
                waitsForRestart = true;
                break;
            }
        }
        snapshot.state = missing           ? BrowserProgramAccessState::locked
                         : waitsForRestart ? BrowserProgramAccessState::needsRestart
                                           : BrowserProgramAccessState::unlocked;
        result.insert(snapshot.programID, std::move(snapshot));
    }
    return result;
}

BrowserProgramAccessState decide(const QList<QuaymarkPermission>& permissions, TCCPermissionStatus accessibility,
                                 const QHash<QString, TCCPermissionStatus>& automationStatuses,
                                 FullDiskAccessEffectiveState fullDiskAccess)
{
    using Kind = QuaymarkPermission::Kind;
    bool needsFullDiskAccess = false;
    bool automationUnread = false;
    for (const QuaymarkPermission& permission : permissions) {
        switch (permission.kind) {
        case Kind::accessibility:
            if (accessibility != TCCPermissionStatus::allowed)
                return BrowserProgramAccessState::locked;
            break;
        case Kind::fullDiskAccess:
            needsFullDiskAccess = true;
            if (fullDiskAccess == FullDiskAccessEffectiveState::unavailable)
                return BrowserProgramAccessState::locked;
            break;
        case Kind::automation: {
            const auto found = automationStatuses.constFind(permission.targetBundleIdentifier);
            if (found == automationStatuses.constEnd() || *found == TCCPermissionStatus::unknown)
                automationUnread = true;
            else if (*found == TCCPermissionStatus::denied || *found == TCCPermissionStatus::notDetermined)
                return BrowserProgramAccessState::locked;
            break;
        }
        case Kind::browserJavaScript:
        case Kind::appBackgroundActivity:
        case Kind::screenRecording:
            // Neither page scripts, the Trash helper nor pictures of the screen decide whether the program may be read.
            break;
        }
    }
    if (needsFullDiskAccess && fullDiskAccess == FullDiskAccessEffectiveState::needsRestart)
        return BrowserProgramAccessState::needsRestart;
    return automationUnread ? BrowserProgramAccessState::checking : BrowserProgramAccessState::unlocked;
}

} // namespace quaymark::BrowserProgramAccessEvaluator
