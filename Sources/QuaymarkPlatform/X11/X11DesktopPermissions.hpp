#pragma once

#include "Platform/System/Permissions.hpp"

#include <memory>
#include <mutex>
#include <optional>

namespace quaymark::platform {

// The privacy permissions on the user's own X11 desktop. Full Disk Access is the real test: can
// this process open a protected path read-only (a sandbox or a security profile refuses it with
// EACCES or EPERM); its answer is kept and tested again only after inotify reports a change of the
// path itself (its mode, owner or ACL, or the path deleted, moved or unmounted). Screen pictures
// need no grant under X11. Accessibility needs none either (the window manager answers for the
// windows; AT-SPI is the session's switch), nor does sending events to other programs (Linux has
// no such consent). A `fallback` (a test's) answers these two instead. Safe from any thread.
class X11DesktopPermissions final : public Permissions {
    Q_OBJECT
public:
    X11DesktopPermissions(std::shared_ptr<Permissions> fallback, QString fullDiskAccessProbePath);
    ~X11DesktopPermissions() override;

    PermissionStatus status(PrivacyPermission permission) const override;
    PermissionStatus automationStatus(const QString& targetBundleIdentifier) const override;
    // Screen Recording's fixed answer; Full Disk Access once its kept answer is watched; the
    // fallback's for those it gives.
    bool answersInPlace(PrivacyPermission permission) const override;
    // A new copy reads the same system; for the permissions the fallback answers, the fallback's.
    PermissionStatus freshProcessStatus(PrivacyPermission permission) const override;
    // No file: a new copy tests the system itself, as this one does (nor the fallback's, whose
    // Full Disk Access and screen answers are not this desktop's).
    bool publishForFreshProcesses(const QString& path) override;

    // Allowed when `path` opens read-only (close-on-exec, never waiting on a pipe), denied on EACCES or EPERM, unknown for
    // any other failure (a missing path says nothing about the grant).
    static PermissionStatus openTest(const QString& path);
    // The user's home: what a sandboxed or confined copy of the program may not read.
    static QString defaultProbePath();

private:
    PermissionStatus fullDiskAccess() const;
    // Whether inotify reported anything since the last look; reads every pending event.
    bool drainProbeEvents() const;

    std::shared_ptr<Permissions> m_fallback;
    QString m_probePath;
    mutable std::mutex m_probeLock;
    int m_inotify = -1;
    mutable int m_probeWatch = -1;
    mutable std::optional<PermissionStatus> m_probeAnswer;
};

} // namespace quaymark::platform
