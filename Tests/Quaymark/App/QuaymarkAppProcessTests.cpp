// Starts the built program as a child against a private home and stops it the way a logout does.
#include "Foundation/ProcessRunner.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QTemporaryDir>

using namespace quaymark;

namespace {

TEST(QuaymarkAppProcess, NormalStartLogsAndTerminationWritesConfigurationAndLog)
{
    QTemporaryDir home;
    ProcessRequest request;
    request.program = QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark");
    request.timeout = seconds(2.5); // then SIGTERM, the normal quit path
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    request.environment = environment.toStringList();

    const ProcessResult result = ProcessRunner::runBlocking(request);
    ASSERT_FALSE(result.has_value());
    ASSERT_EQ(result.error().kind, ProcessErrorKind::TimedOut) << result.error().standardError.toStdString();

    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    QFile log(data.filePath("diagnostics.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no diagnostic log; stderr: " << result.error().standardError.toStdString();
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("[INFO] Application launch started\n"));
    EXPECT_TRUE(text.contains("[INFO] Application services started\n"));
    EXPECT_TRUE(QFile::exists(data.filePath("configuration.json")));
}

} // namespace
