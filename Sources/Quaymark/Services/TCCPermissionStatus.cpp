#include "Services/TCCPermissionStatus.hpp"

namespace quaymark::TCCPermissionStatuses {

QString statusWord(TCCPermissionStatus status)
{
    switch (status) {
    case TCCPermissionStatus::allowed:
        return QStringLiteral("allowed");
    case TCCPermissionStatus::denied:
        return QStringLiteral("denied");
    case TCCPermissionStatus::notDetermined:
        return QStringLiteral("not_determined");
    case TCCPermissionStatus::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<TCCPermissionStatus> fromStatusWord(const QString& word)
{
    for (auto status : {TCCPermissionStatus::allowed, TCCPermissionStatus::denied, TCCPermissionStatus::notDetermined,
                        TCCPermissionStatus::unknown}) {
        if (statusWord(status) == word)
            return status;
    }
    return std::nullopt;
}

} // namespace quaymark::TCCPermissionStatuses
