#include "Services/AppLibrary/Runtime/ApplicationDrawerParentProcessOwnerResolver.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"

namespace quaymark {

std::optional<QUrl> ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(const platform::RunningApplication& application,
                                                                                    const ApplicationDrawerRuntimeEnvironment& environment)
{
    if (application.pid <= 0)
        return std::nullopt;
    const auto child = environment.processRecord(application.pid);
    if (!child || child->parentPid <= 1)
        return std::nullopt;
    const auto parentRecord = environment.processRecord(child->parentPid);
    if (!parentRecord)
        return std::nullopt;
    const auto parent = environment.runningApplication(child->parentPid);
    if (!parent || parent->bundlePath.isEmpty())
        return std::nullopt;
    const QString parentPath = standardizedPath(parent->bundlePath);
    if (child->userId != parentRecord->userId || parent->activationPolicy != platform::ActivationPolicy::Regular
        || application.bundlePath.isEmpty() || !ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(parentPath))
        return std::nullopt;
    if (standardizedPath(application.bundlePath) == parentPath)
        return std::nullopt;
    return QUrl::fromLocalFile(parentPath);
}

} // namespace quaymark
