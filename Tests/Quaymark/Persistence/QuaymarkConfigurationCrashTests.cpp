#include "Persistence/QuaymarkConfigurationCodec.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <random>

using namespace quaymark;

// A writer killed with SIGKILL at any moment leaves either the old or the new file, whole.
TEST(ConfigurationCrash, AWriterKilledAtRandomMomentsNeverLeavesAPartialFile)
{
    constexpr int kRounds = 200;
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("configuration.json"));
    std::mt19937 random(20261216);
    std::uniform_int_distribution<int> pauseMicroseconds(0, 60'000);

    int kills = 0;
    qint64 lastCounter = 0;
    for (int round = 0; round < kRounds; ++round) {
        QProcess writer;
        writer.setProgram(QStringLiteral(QUAYMARK_CONFIGURATION_CRASH_WRITER));
        writer.setArguments({folder.path()});
        // The writer's diagnostic log goes to the state folder of its own, beside its file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_STATE_HOME"), folder.path());
        writer.setProcessEnvironment(environment);
        writer.start();
        ASSERT_TRUE(writer.waitForStarted(5000));
        ASSERT_TRUE(writer.waitForReadyRead(10'000)) << "round " << round;
        ASSERT_EQ(writer.readLine().trimmed(), QByteArray("ready")) << "round " << round << ": the file did not load";
        QThread::usleep(pauseMicroseconds(random));
        ::kill(static_cast<pid_t>(writer.processId()), SIGKILL);
        ASSERT_TRUE(writer.waitForFinished(5000));
        ASSERT_EQ(writer.exitStatus(), QProcess::CrashExit) << "round " << round << ": the writer stopped by itself";
        ++kills;

        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const auto document = QuaymarkConfigurationCodec::decode(file.readAll());
        ASSERT_TRUE(document.has_value()) << "round " << round << ": the file is not whole";
        const qint64 counter = document->configuration.preferences.value(QStringLiteral("Quaymark.crashCounter"), "0").toLongLong();
        EXPECT_GE(counter, lastCounter) << "round " << round << ": an older file came back";
        lastCounter = counter;
    }
    EXPECT_EQ(kills, kRounds);
    EXPECT_GT(lastCounter, kRounds / 4) << "the writer was killed while writing, not only before";
    RecordProperty("kills", kills);
    RecordProperty("writes", static_cast<int>(lastCounter));
    std::printf("configuration crash test: %d kills, %lld completed writes\n", kills, static_cast<long long>(lastCounter));
}
