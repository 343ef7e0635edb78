#include "X11/X11DesktopPermissions.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace quaymark::platform {

X11DesktopPermissions::X11DesktopPermissions(std::shared_ptr<Permissions> fallback, QString fullDiskAccessProbePath)
    : m_fallback(std::move(fallback)), m_probePath(std::move(fullDiskAccessProbePath))
{
    if (m_fallback)
        connect(m_fallback.get(), &Permissions::permissionsChanged, this, &Permissions::permissionsChanged);
    if (!m_probePath.isEmpty())
        m_inotify = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
}

X11DesktopPermissions::~X11DesktopPermissions()
{
    if (m_inotify >= 0)
        ::close(m_inotify);
}

bool X11DesktopPermissions::drainProbeEvents() const
{
    alignas(inotify_event) char buffer[4096];
    bool any = false;
    for (;;) {
        const ssize_t got = ::read(m_inotify, buffer, sizeof buffer);
        if (got > 0) {
            any = true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        return any;
    }
}

PermissionStatus X11DesktopPermissions::fullDiskAccess() const
{
    const std::lock_guard guard(m_probeLock);
    if (m_inotify < 0)
        return openTest(m_probePath);
    const bool changed = drainProbeEvents();
    if (m_probeAnswer && m_probeWatch >= 0 && !changed)
        return *m_probeAnswer;
    // Watched before the test: a change during it is seen at the next look.
    m_probeWatch = ::inotify_add_watch(m_inotify, NativePath::toNative(m_probePath).constData(),
                                       IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT);
    m_probeAnswer = openTest(m_probePath);
    return *m_probeAnswer;
}

PermissionStatus X11DesktopPermissions::status(PrivacyPermission permission) const
{
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        return fullDiskAccess();
    case PrivacyPermission::ScreenRecording:
        return PermissionStatus::Allowed;
    case PrivacyPermission::Accessibility:
        // The window manager answers for the windows without a grant; AT-SPI is the switch's.
        if (!m_fallback)
            return PermissionStatus::Allowed;
        break;
    }
    return m_fallback ? m_fallback->status(permission) : PermissionStatus::Unknown;
}

PermissionStatus X11DesktopPermissions::freshProcessStatus(PrivacyPermission permission) const
{
    if (permission == PrivacyPermission::Accessibility && m_fallback)
        return m_fallback->freshProcessStatus(permission);
    return status(permission);
}

bool X11DesktopPermissions::publishForFreshProcesses(const QString& path)
{
    (void)path;
    return false;
}

bool X11DesktopPermissions::answersInPlace(PrivacyPermission permission) const
{
    switch (permission) {
    case PrivacyPermission::FullDiskAccess: {
        const std::lock_guard guard(m_probeLock);
        return m_probeAnswer && m_probeWatch >= 0;
    }
    case PrivacyPermission::ScreenRecording:
        return true;
    case PrivacyPermission::Accessibility:
        if (!m_fallback)
            return true;
        break;
    }
    return m_fallback && m_fallback->answersInPlace(permission);
}

PermissionStatus X11DesktopPermissions::automationStatus(const QString& targetBundleIdentifier) const
{
    // No consent stands before sending events to another program here: what the program would
    // script meets this desktop's own services, or the script runner's plain refusal.
    return m_fallback ? m_fallback->automationStatus(targetBundleIdentifier) : PermissionStatus::Allowed;
}

PermissionStatus X11DesktopPermissions::openTest(const QString& path)
{
    if (path.isEmpty())
        return PermissionStatus::Unknown;
    const QByteArray native = NativePath::toNative(path);
    int descriptor = -1;
    do {
        descriptor = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor >= 0) {
        ::close(descriptor);
        return PermissionStatus::Allowed;
    }
    return errno == EACCES || errno == EPERM ? PermissionStatus::Denied : PermissionStatus::Unknown;
}

QString X11DesktopPermissions::defaultProbePath()
{
    return QDir::homePath();
}

} // namespace quaymark::platform
