#include "Services/Permissions/PermissionFlowPresentation.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>

namespace quaymark {

namespace {

QSet<QString> idsIn(const PermissionFlowPresentation& presentation, PermissionEffectiveState wanted)
{
    QSet<QString> ids;
    for (auto it = presentation.statesByPermissionID.cbegin(); it != presentation.statesByPermissionID.cend(); ++it) {
        if (it.value() == wanted)
            ids.insert(it.key());
    }
    return ids;
}

int rank(QuaymarkPermission::Kind kind)
{
    using Kind = QuaymarkPermission::Kind;
    switch (kind) {
    case Kind::accessibility: return 0;
    case Kind::screenRecording: return 1;
    case Kind::appBackgroundActivity: return 2;
    case Kind::fullDiskAccess: return 3;
    case Kind::automation: return 4;
    case Kind::browserJavaScript: return 5;
    }
    return 6;
}

} // namespace

QSet<QString> PermissionFlowPresentation::missingPermissionIDs() const
{
    return idsIn(*this, PermissionEffectiveState::missing);
}

QSet<QString> PermissionFlowPresentation::restartPermissionIDs() const
{
    return idsIn(*this, PermissionEffectiveState::grantedNeedsRestart);
}

std::optional<QString> PermissionFlowPresentation::scrollTargetID() const
{
    for (const PermissionEffectiveState wanted :
         {PermissionEffectiveState::missing, PermissionEffectiveState::grantedNeedsRestart}) {
        for (const QString& id : orderedPermissionIDs) {
            const auto it = statesByPermissionID.constFind(id);
            if (it != statesByPermissionID.cend() && it.value() == wanted)
                return id;
        }
    }
    return std::nullopt;
}

std::optional<QString> PermissionFlowPresentation::headerText() const
{
    if (!missingPermissionIDs().isEmpty())
        return QuaymarkL10n::format(QStringLiteral("permission.flow.enable"),
                                    QStringLiteral("To use %@, enable the permissions outlined in blue."), featureName);
    if (!restartPermissionIDs().isEmpty())
        return QuaymarkL10n::format(QStringLiteral("permission.flow.restart"),
                                    QStringLiteral("Restart Quaymark to finish enabling %@."), featureName);
    return std::nullopt;
}

namespace PermissionEffectiveStates {

PermissionEffectiveState fromStatus(TCCPermissionStatus status)
{
    return status == TCCPermissionStatus::allowed ? PermissionEffectiveState::effective : PermissionEffectiveState::missing;
}

PermissionEffectiveState fromFullDiskAccess(std::optional<FullDiskAccessEffectiveState> state)
{
    if (!state)
        return PermissionEffectiveState::missing;
    switch (*state) {
    case FullDiskAccessEffectiveState::unavailable: return PermissionEffectiveState::missing;
    case FullDiskAccessEffectiveState::needsRestart: return PermissionEffectiveState::grantedNeedsRestart;
    case FullDiskAccessEffectiveState::effective: return PermissionEffectiveState::effective;
    }
    return PermissionEffectiveState::missing;
}

PermissionEffectiveState fromScreenRecording(std::optional<ScreenRecordingEffectiveState> state)
{
    if (!state)
        return PermissionEffectiveState::missing;
    switch (*state) {
    case ScreenRecordingEffectiveState::unavailable: return PermissionEffectiveState::missing;
    case ScreenRecordingEffectiveState::needsRestart: return PermissionEffectiveState::grantedNeedsRestart;
    case ScreenRecordingEffectiveState::effective: return PermissionEffectiveState::effective;
    }
    return PermissionEffectiveState::missing;
}

} // namespace PermissionEffectiveStates

QList<QuaymarkPermission> orderedUniquePermissions(const QList<QuaymarkPermission>& permissions)
{
    struct Keyed {
        int rank;
        QString id;
        const QuaymarkPermission* permission;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(permissions.size()));
    for (const QuaymarkPermission& permission : permissions)
        keyed.push_back({rank(permission.kind), permission.id(), &permission});
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        return a.rank != b.rank ? a.rank < b.rank : a.id < b.id;
    });
    QList<QuaymarkPermission> ordered;
    QSet<QString> seen;
    for (const Keyed& k : keyed) {
        if (!seen.contains(k.id)) {
            seen.insert(k.id);
            ordered.append(*k.permission);
        }
    }
    return ordered;
}

} // namespace quaymark
