// Starts the built program as a child against a private home and stops it the way a logout does.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

namespace {

TEST(QuaymarkAppProcess, NormalStartLogsAndTerminationWritesWhatIsPending)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME", "QUAYMARK_DESKTOP"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUAYMARK_TEST_BINARY_DIR "/bin/Quaymark"), {});
    ASSERT_TRUE(program.waitForStarted(5000));

    // The configuration file appears once start-up has opened the configuration; the log's own
    // write comes a second after its first line, so what follows is written by the shutdown.
    const QDir data(home.filePath(".local/share/Quaymark/Quaymark"));
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(data.filePath("configuration.json")) && timer.elapsed() < 10000 && program.state() == QProcess::Running)
        QThread::msleep(10);
    QThread::msleep(100); // let the start-up job log its second line
    program.terminate();  // SIGTERM
    ASSERT_TRUE(program.waitForFinished(5000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << program.readAllStandardError().toStdString();
    EXPECT_EQ(program.exitCode(), 0);

    QFile log(data.filePath("diagnostics.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << "no diagnostic log";
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("[INFO] Application launch started\n"));
    EXPECT_TRUE(text.contains("[INFO] Application services started\n"));
    EXPECT_FALSE(QFile::exists(home.filePath(".config/autostart/quaymark.desktop"))); // launch at login is off
}

} // namespace
