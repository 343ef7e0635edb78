#include "Freedesktop/Session/SyslogSystemLog.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace quaymark::platform;

TEST(SyslogSystemLog, WritesOnlyWhileTheLogSocketIsThere)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray socketPath = QFile::encodeName(dir.filePath(QStringLiteral("log")));
    const QByteArray plainFile = QFile::encodeName(dir.filePath(QStringLiteral("file")));
    QFile file(QString::fromUtf8(plainFile));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));

    struct Case {
        const char* name;
        QByteArray path;
        bool enabled;
    };
    const int listening = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    ASSERT_GE(listening, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socketPath.constData(), sizeof(address.sun_path) - 1);
    ASSERT_EQ(::bind(listening, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);
    for (const Case& c : {Case{"a socket", socketPath, true}, Case{"missing", dir.filePath("none").toUtf8(), false},
                          Case{"a plain file", plainFile, false}}) {
        SCOPED_TRACE(c.name);
        SyslogSystemLog log(QStringLiteral("test"), c.path);
        EXPECT_EQ(log.isEnabled(SystemLogType::Error), c.enabled);
        log.write(SystemLogType::Error, QStringLiteral("test"), QStringLiteral("a line")); // never fails
    }
    ::close(listening);
}
