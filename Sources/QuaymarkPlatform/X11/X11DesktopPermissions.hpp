#pragma once

#include "Platform/System/Permissions.hpp"

#include <memory>

namespace quaymark::platform {

// The privacy permissions on the user's own X11 desktop. Full Disk Access is the real test: can
// this process open a protected path read-only (a sandbox or a security profile refuses it with
// EACCES or EPERM). Screen pictures need no grant under X11. The rest (accessibility trust,
// sending events to other programs) has no Linux counterpart and comes from `fallback`.
class X11DesktopPermissions final : public Permissions {
    Q_OBJECT
public:
    X11DesktopPermissions(std::shared_ptr<Permissions> fallback, QString fullDiskAccessProbePath);

    PermissionStatus status(PrivacyPermission permission) const override;
    PermissionStatus automationStatus(const QString& targetBundleIdentifier) const override;

    // Allowed when `path` opens read-only (close-on-exec, never waiting on a pipe), denied on EACCES or EPERM, unknown for
    // any other failure (a missing path says nothing about the grant).
    static PermissionStatus openTest(const QString& path);
    // The user's home: what a sandboxed or confined copy of the program may not read.
    static QString defaultProbePath();

private:
    std::shared_ptr<Permissions> m_fallback;
    QString m_probePath;
};

} // namespace quaymark::platform
