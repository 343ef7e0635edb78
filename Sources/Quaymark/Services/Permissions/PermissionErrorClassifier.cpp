#include "Services/Permissions/PermissionErrorClassifier.hpp"

#include <cerrno>
#include <unordered_set>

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

bool PermissionErrorClassifier::isPOSIXAccessDenied(const std::shared_ptr<const ErrorGraphNode>& error)
{
    std::vector<const ErrorGraphNode*> pending;
    if (error)
        pending.push_back(error.get());
    std::unordered_set<const ErrorGraphNode*> visited;
    while (!pending.empty()) {
        const ErrorGraphNode* current = pending.back();
        pending.pop_back();
        if (!current || !visited.insert(current).second)
            continue;
        if (current->domain == ErrorGraphNode::Domain::posix && isPOSIXAccessDenied(current->code))
            return true;
        if (current->underlying)
            pending.push_back(current->underlying.get());
        for (const auto* list : {&current->detailedErrors, &current->multipleUnderlyingErrors, &current->namedDetailedErrors}) {
            for (const auto& linked : *list)
                pending.push_back(linked.get());
        }
    }
    return false;
}

} // namespace quaymark
