#include "X11/X11DesktopPermissions.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace quaymark::platform {

X11DesktopPermissions::X11DesktopPermissions(std::shared_ptr<Permissions> fallback, QString fullDiskAccessProbePath)
    : m_fallback(std::move(fallback)), m_probePath(std::move(fullDiskAccessProbePath))
{
    if (m_fallback)
        connect(m_fallback.get(), &Permissions::permissionsChanged, this, &Permissions::permissionsChanged);
}

PermissionStatus X11DesktopPermissions::status(PrivacyPermission permission) const
{
    switch (permission) {
    case PrivacyPermission::FullDiskAccess:
        return openTest(m_probePath);
    case PrivacyPermission::ScreenRecording:
        return PermissionStatus::Allowed;
    case PrivacyPermission::Accessibility:
        break;
    }
    return m_fallback ? m_fallback->status(permission) : PermissionStatus::Unknown;
}

PermissionStatus X11DesktopPermissions::automationStatus(const QString& targetBundleIdentifier) const
{
    return m_fallback ? m_fallback->automationStatus(targetBundleIdentifier) : PermissionStatus::Unknown;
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
