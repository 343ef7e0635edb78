#pragma once

#include <QString>

#include <expected>

#include <qcoro/qcorotask.h>

namespace quaymark::platform {

// The registration state of a system service the program installs.
enum class ServiceStatus {
    notRegistered, // installed but not enabled
    enabled,
    requiresApproval, // an administrator must allow it first (masked)
    notFound, // not installed
    unknown, // a state the program does not expect
};

QString toText(ServiceStatus status);

// The system's service manager (systemd on Linux): the state of a unit and enabling or disabling
// it, which the manager lets an administrator approve (polkit). Every call is asynchronous.
class ServiceManagement {
public:
    virtual ~ServiceManagement() = default;

    virtual QCoro::Task<ServiceStatus> status(QString unit) = 0;
    // Enables the unit and starts it; a refusal or a failure comes back as its text.
    virtual QCoro::Task<std::expected<void, QString>> enable(QString unit) = 0;
    // Stops and disables the unit.
    virtual QCoro::Task<std::expected<void, QString>> disable(QString unit) = 0;
    // Shows the user where a waiting approval is given; nothing where the approval is asked at once.
    virtual void openApprovalSettings() {}
};

} // namespace quaymark::platform
