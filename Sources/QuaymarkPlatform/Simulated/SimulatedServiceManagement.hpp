#pragma once

#include "Platform/System/ServiceManagement.hpp"

#include <QHash>
#include <QStringList>

namespace quaymark::platform {

// The service manager of the demo desktop and of tests: units and their states in memory.
class SimulatedServiceManagement final : public ServiceManagement {
public:
    QCoro::Task<ServiceStatus> status(QString unit) override;
    QCoro::Task<std::expected<void, QString>> enable(QString unit) override;
    QCoro::Task<std::expected<void, QString>> disable(QString unit) override;
    void openApprovalSettings() override { ++approvalSettingsOpened; }

    // A unit not named here is notFound.
    QHash<QString, ServiceStatus> units;
    // Enabling leaves the unit waiting for an administrator's approval.
    bool enablingNeedsApproval = false;
    // What enable() and disable() answer instead of changing anything (empty: they work).
    QString enableError;
    QString disableError;
    // Disabling answers but the unit stays as it was (a registration that does not go away).
    bool disablingIsIgnored = false;
    int approvalSettingsOpened = 0;
    QStringList calls;
};

} // namespace quaymark::platform
