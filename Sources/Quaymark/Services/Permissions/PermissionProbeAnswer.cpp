#include "Services/Permissions/PermissionProbeAnswer.hpp"

namespace quaymark::PermissionProbeAnswers {

TCCPermissionStatus statusFromText(const QByteArray& standardOutput)
{
    if (standardOutput == QByteArrayLiteral("allowed"))
        return TCCPermissionStatus::allowed;
    if (standardOutput == QByteArrayLiteral("denied"))
        return TCCPermissionStatus::denied;
    return TCCPermissionStatus::unknown;
}

TCCPermissionStatus statusFromExit(bool exited, int exitStatus)
{
    if (!exited)
        return TCCPermissionStatus::unknown;
    switch (exitStatus) {
    case 0:
        return TCCPermissionStatus::allowed;
    case 1:
        return TCCPermissionStatus::denied;
    case 3:
        return TCCPermissionStatus::notDetermined;
    default:
        return TCCPermissionStatus::unknown;
    }
}

} // namespace quaymark::PermissionProbeAnswers
