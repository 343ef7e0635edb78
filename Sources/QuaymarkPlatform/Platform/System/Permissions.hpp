#pragma once

#include "Platform/System/PermissionStatus.hpp"

#include <QObject>

namespace quaymark::platform {

// The privacy permissions of this program as the system stores them. Reading never prompts.
class Permissions : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Permissions() override = default;

    virtual PermissionStatus status(PrivacyPermission permission) const = 0;
    // Automation (sending Apple Events) of the application with this bundle identifier.
    virtual PermissionStatus automationStatus(const QString& targetBundleIdentifier) const = 0;
    // The state a newly started copy of the program reads: differs from status() while a grant
    // takes effect only after a restart.
    virtual PermissionStatus freshProcessStatus(PrivacyPermission permission) const { return status(permission); }
    // Whether status(permission) answers from memory (a fixed answer, or states the process
    // keeps): a caller reads it in place instead of handing the read to the pool.
    virtual bool answersInPlace(PrivacyPermission permission) const
    {
        (void)permission;
        return false;
    }
    // Keeps the states a newly started copy reads in the file at `path`, now and after every
    // change. False where such a copy reads the system itself and needs no file.
    virtual bool publishForFreshProcesses(const QString& path)
    {
        (void)path;
        return false;
    }

Q_SIGNALS:
    void permissionsChanged();
};

} // namespace quaymark::platform
