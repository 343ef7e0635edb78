#include "Freedesktop/Session/SessionBusAddress.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using namespace quaymark::platform;

// A listening Unix socket at the path; -1 when it could not be made.
int listenAt(const QByteArray& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= qsizetype(sizeof address.sun_path))
        return -1;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 1) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

TEST(SessionBusAddress, TheSetAddressElseTheRuntimeFoldersSocketElseNoBus)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A runtime folder with the session bus's socket (a space and a tilde in its path), one with
    // a plain file named "bus", one without.
    const QByteArray withSocket = QFile::encodeName(folder.filePath(QStringLiteral("run ~1")));
    const QByteArray withFile = QFile::encodeName(folder.filePath(QStringLiteral("run2")));
    const QByteArray empty = QFile::encodeName(folder.filePath(QStringLiteral("run3")));
    for (const QByteArray& path : {withSocket, withFile, empty})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path)));
    const int socket = listenAt(withSocket + "/bus");
    ASSERT_GE(socket, 0);
    QFile plain(QFile::decodeName(withFile + "/bus"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    const QByteArray escapedSocket = QByteArray("unix:path=") + QByteArray(withSocket).replace(" ", "%20").replace("~", "%7E") + "/bus";
    const struct {
        const char* name;
        QByteArray set;
        QByteArray runtime;
        QByteArray expected;
    } cases[] = {
        {"set address", "unix:path=/somewhere/bus", withSocket, "unix:path=/somewhere/bus"},
        {"runtime socket", {}, withSocket, escapedSocket},
        {"runtime socket, trailing slash", {}, QFile::encodeName(folder.filePath(QStringLiteral("run ~1/"))), escapedSocket},
        {"a plain file", {}, withFile, SessionBusAddress::noBus},
        {"no bus in the folder", {}, empty, SessionBusAddress::noBus},
        {"no runtime folder", {}, {}, SessionBusAddress::noBus},
        {"a relative runtime folder", {}, "run ~1", SessionBusAddress::noBus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionBusAddress::withoutAutolaunch(c.set, c.runtime), c.expected);
    }
    ::close(socket);
}

// No bus: a connection fails at once instead of starting one.
TEST(SessionBusAddress, NoBusConnectsNowhere)
{
    const QDBusConnection connection = QDBusConnection::connectToBus(QString::fromLatin1(SessionBusAddress::noBus), QStringLiteral("no-bus"));
    EXPECT_FALSE(connection.isConnected());
    QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
}

} // namespace
