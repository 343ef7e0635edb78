#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include <cerrno>

namespace quaymark {

bool PermissionErrorClassifier::isPOSIXAccessDenied(int code)
{
    return code == EACCES || code == EPERM;
}

bool PermissionErrorClassifier::isPOSIXAccessDenied(const platform::FileError& error)
{
    std::vector<const platform::FileError*> pending{&error};
    int visited = 0;
    while (!pending.empty() && visited < kMaximumVisitedErrors) {
        const platform::FileError* current = pending.back();
        pending.pop_back();
        ++visited;
        if (isPOSIXAccessDenied(current->code))
            return true;
        for (const platform::FileError& cause : current->underlying)
            pending.push_back(&cause);
    }
    return false;
}

} // namespace quaymark
