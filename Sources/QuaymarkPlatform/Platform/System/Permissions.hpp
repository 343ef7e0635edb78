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

Q_SIGNALS:
    void permissionsChanged();
};

} // namespace quaymark::platform
