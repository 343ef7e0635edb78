#include "Platform/System/PermissionStatus.hpp"

namespace quaymark::platform {

QString toRaw(PermissionStatus status)
{
    switch (status) {
    case PermissionStatus::Allowed:
        return QStringLiteral("allowed");
    case PermissionStatus::Denied:
        return QStringLiteral("denied");
    case PermissionStatus::NotDetermined:
        return QStringLiteral("notDetermined");
    case PermissionStatus::Unknown:
        return QStringLiteral("unknown");
    }
    return {};
}

std::optional<PermissionStatus> permissionStatusFromRaw(const QString& raw)
{
    for (auto status : {PermissionStatus::Allowed, PermissionStatus::Denied, PermissionStatus::NotDetermined,
                        PermissionStatus::Unknown}) {
        if (toRaw(status) == raw)
            return status;
    }
    return std::nullopt;
}

} // namespace quaymark::platform
