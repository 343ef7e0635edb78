#include "Platform/System/ServiceManagement.hpp"

namespace quaymark::platform {

QString toText(ServiceStatus status)
{
    switch (status) {
    case ServiceStatus::notRegistered:
        return QStringLiteral("notRegistered");
    case ServiceStatus::enabled:
        return QStringLiteral("enabled");
    case ServiceStatus::requiresApproval:
        return QStringLiteral("requiresApproval");
    case ServiceStatus::notFound:
        return QStringLiteral("notFound");
    case ServiceStatus::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

} // namespace quaymark::platform
