#include "Services/AppLibrary/Runtime/ApplicationDrawerParentProcessOwnerResolver.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/AppLibrary/Runtime/ApplicationDrawerOwnerAppPolicy.hpp"

namespace quaymark {

std::optional<ApplicationDrawerParentProcessOwnerResolver::ProcessIdentity>
ApplicationDrawerParentProcessOwnerResolver::processIdentity(const platform::ProcessRecords* records, qint32 pid)
{
    if (!records || pid <= 0)
        return std::nullopt;
    const auto record = records->record(pid);
    if (!record)
        return std::nullopt;
    return ProcessIdentity{record->parentPid, record->userId};
}

std::optional<QUrl> ApplicationDrawerParentProcessOwnerResolver::ownerApplicationURL(const platform::RunningApplication& application,
                                                                                    const ApplicationDrawerRuntimeEnvironment& environment)
{
    if (application.pid <= 0)
        return std::nullopt;
    const auto child = processIdentity(environment.processRecords, application.pid);
    if (!child || child->parentPID <= 1)
        return std::nullopt;
    const auto parentIdentity = processIdentity(environment.processRecords, child->parentPID);
    if (!parentIdentity)
        return std::nullopt;
    const auto parent = environment.runningApplication(child->parentPID);
    if (!parent || parent->bundlePath.isEmpty())
        return std::nullopt;
    const QString parentPath = standardizedPath(parent->bundlePath);
    if (child->userID != parentIdentity->userID || parent->activationPolicy != platform::ActivationPolicy::Regular
        || application.bundlePath.isEmpty() || !ApplicationDrawerOwnerAppPolicy::isApplicationBundlePath(parentPath))
        return std::nullopt;
    if (standardizedPath(application.bundlePath) == parentPath)
        return std::nullopt;
    return QUrl::fromLocalFile(parentPath);
}

} // namespace quaymark
