#include "Platform/System/LoginItems.hpp"

namespace quaymark::platform {

QString toRaw(LoginItemStatus status)
{
    switch (status) {
    case LoginItemStatus::NotRegistered:
        return QStringLiteral("notRegistered");
    case LoginItemStatus::Enabled:
        return QStringLiteral("enabled");
    case LoginItemStatus::RequiresApproval:
        return QStringLiteral("requiresApproval");
    case LoginItemStatus::NotFound:
        return QStringLiteral("notFound");
    }
    return {};
}

std::optional<LoginItemStatus> loginItemStatusFromRaw(const QString& raw)
{
    for (auto status : {LoginItemStatus::NotRegistered, LoginItemStatus::Enabled, LoginItemStatus::RequiresApproval,
                        LoginItemStatus::NotFound}) {
        if (toRaw(status) == raw)
            return status;
    }
    return std::nullopt;
}

} // namespace quaymark::platform
