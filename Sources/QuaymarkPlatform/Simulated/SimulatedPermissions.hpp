#pragma once

#include "Platform/System/Permissions.hpp"
#include "Simulated/PermissionStateFile.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

class SimulatedPermissions final : public Permissions {
    Q_OBJECT
public:
    explicit SimulatedPermissions(SimulatedDesktop& desktop);

    PermissionStatus status(PrivacyPermission permission) const override;
    PermissionStatus automationStatus(const QString& targetBundleIdentifier) const override;
    PermissionStatus freshProcessStatus(PrivacyPermission permission) const override;
    // The simulated desktop's states are in memory.
    bool answersInPlace(PrivacyPermission) const override { return true; }
    bool publishForFreshProcesses(const QString& path) override;

    // What a newly started copy reads now.
    FreshProcessPermissionStates freshProcessStates() const;

private:
    void publish();

    SimulatedDesktop& m_desktop;
    QString m_publishedPath;
    bool m_followsWorkspace = false;
};

} // namespace quaymark::platform
