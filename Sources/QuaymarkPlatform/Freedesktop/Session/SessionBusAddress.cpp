#include "Freedesktop/Session/SessionBusAddress.hpp"

#include <QtGlobal>

#include <sys/stat.h>

namespace quaymark::platform::SessionBusAddress {

namespace {

// A value in a D-Bus address: bytes outside the always-allowed set as %XX.
QByteArray escapedValue(const QByteArray& bytes)
{
    return bytes.toPercentEncoding("/.*", "~");
}

bool isSocket(const QByteArray& path)
{
    struct stat info = {};
    return ::stat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode);
}

} // namespace

QByteArray withoutAutolaunch(const QByteArray& setAddress, const QByteArray& runtimeDirectory)
{
    if (!setAddress.isEmpty())
        return setAddress;
    if (!runtimeDirectory.isEmpty() && runtimeDirectory.startsWith('/')) {
        const QByteArray socket = runtimeDirectory + (runtimeDirectory.endsWith('/') ? "bus" : "/bus");
        if (isSocket(socket))
            return "unix:path=" + escapedValue(socket);
    }
    return noBus;
}

void settleInEnvironment()
{
    const QByteArray address = withoutAutolaunch(qgetenv("DBUS_SESSION_BUS_ADDRESS"), qgetenv("XDG_RUNTIME_DIR"));
    if (address != qgetenv("DBUS_SESSION_BUS_ADDRESS"))
        qputenv("DBUS_SESSION_BUS_ADDRESS", address);
}

} // namespace quaymark::platform::SessionBusAddress
