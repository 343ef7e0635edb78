#pragma once

#include "Platform/System/Permissions.hpp"

namespace quaymark::platform {

class SimulatedDesktop;

class SimulatedPermissions final : public Permissions {
    Q_OBJECT
public:
    explicit SimulatedPermissions(SimulatedDesktop& desktop) : m_desktop(desktop) {}

    PermissionStatus status(PrivacyPermission permission) const override;
    PermissionStatus automationStatus(const QString& targetBundleIdentifier) const override;

private:
    SimulatedDesktop& m_desktop;
};

} // namespace quaymark::platform
