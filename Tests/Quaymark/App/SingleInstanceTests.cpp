#include "App/SingleInstance.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace {

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    SingleInstance::Location location() const
    {
        return {dir.filePath("data/instance.lock"), dir.filePath("instance.sock")};
    }

    // What the first instance received, once it has read it.
    static QList<QStringList> received(QSignalSpy& spy, int count)
    {
        EXPECT_TRUE(QTest::qWaitFor([&] { return spy.count() >= count; }, 5000)) << "got " << spy.count();
        QList<QStringList> all;
        for (const auto& signal : spy)
            all << signal.at(0).toStringList();
        return all;
    }

    QTemporaryDir dir;
};

TEST_F(SingleInstanceTest, FirstClaimsAndLaterStartsHandTheirArgumentsToIt)
{
    SingleInstance first(location());
    ASSERT_EQ(first.claim({"Quaymark"}), SingleInstance::Claim::primary);
    EXPECT_TRUE(first.isPrimary());
    EXPECT_TRUE(first.isListening());
    EXPECT_TRUE(QFile::exists(location().lockFilePath));
    QSignalSpy spy(&first, &SingleInstance::argumentsReceived);

    const QStringList secondArguments{"Quaymark", "--debug-keep-panels-open", QString::fromUtf8("Ünïcode path/with spaces")};
    SingleInstance second(location());
    EXPECT_EQ(second.claim(secondArguments), SingleInstance::Claim::handedOver);
    EXPECT_FALSE(second.isPrimary());
    EXPECT_FALSE(second.isListening());
    SingleInstance third(location());
    EXPECT_EQ(third.claim({"Quaymark"}), SingleInstance::Claim::handedOver);

    EXPECT_EQ(received(spy, 2), (QList<QStringList>{secondArguments, {"Quaymark"}}));
}

TEST_F(SingleInstanceTest, WhenTheFirstEndsTheNextStartBecomesTheInstance)
{
    {
        SingleInstance first(location());
        ASSERT_EQ(first.claim({"Quaymark"}), SingleInstance::Claim::primary);
    }
    EXPECT_FALSE(QFile::exists(location().lockFilePath));
    EXPECT_FALSE(QFile::exists(location().serverName));
    SingleInstance next(location());
    EXPECT_EQ(next.claim({"Quaymark"}), SingleInstance::Claim::primary);
    EXPECT_TRUE(next.isListening());
}

TEST_F(SingleInstanceTest, LockAndSocketLeftByACrashedFirstAreTakenOver)
{
    // A lock file as a first instance writes it, but naming a process that has ended.
    QProcess ended;
    ended.start("/bin/true", {});
    ASSERT_TRUE(ended.waitForStarted(5000));
    const qint64 deadPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished(5000));
    QDir().mkpath(dir.filePath("data"));
    QByteArray contents;
    {
        QLockFile live(location().lockFilePath);
        ASSERT_TRUE(live.tryLock(0));
        QFile file(location().lockFilePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        contents = file.readAll();
    }
    ASSERT_TRUE(contents.startsWith(QByteArray::number(QCoreApplication::applicationPid()) + '\n'));
    contents = QByteArray::number(deadPid) + contents.mid(contents.indexOf('\n'));
    QFile stale(location().lockFilePath);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.write(contents);
    stale.close();
    // And something left where its socket was.
    QFile leftover(location().serverName);
    ASSERT_TRUE(leftover.open(QIODevice::WriteOnly));
    leftover.close();

    SingleInstance restarted(location());
    ASSERT_EQ(restarted.claim({"Quaymark"}, 0), SingleInstance::Claim::primary);
    EXPECT_TRUE(restarted.isListening());
    QSignalSpy spy(&restarted, &SingleInstance::argumentsReceived);
    SingleInstance later(location());
    EXPECT_EQ(later.claim({"Quaymark", "again"}), SingleInstance::Claim::handedOver);
    EXPECT_EQ(received(spy, 1), (QList<QStringList>{{"Quaymark", "again"}}));
}

TEST_F(SingleInstanceTest, ALiveHolderThatTakesNoArgumentsGetsNoAnswer)
{
    QDir().mkpath(dir.filePath("data"));
    QLockFile holder(location().lockFilePath);
    ASSERT_TRUE(holder.tryLock(0)); // alive (this process), but no socket
    SingleInstance second(location());
    EXPECT_EQ(second.claim({"Quaymark"}, 0), SingleInstance::Claim::noAnswer);
    EXPECT_FALSE(second.isPrimary());
    EXPECT_TRUE(QFile::exists(location().lockFilePath)); // the holder's lock stays
}

TEST_F(SingleInstanceTest, MessagesThatAreNoArgumentListAreIgnored)
{
    SingleInstance first(location());
    ASSERT_EQ(first.claim({"Quaymark"}), SingleInstance::Claim::primary);
    QSignalSpy spy(&first, &SingleInstance::argumentsReceived);
    const QByteArray messages[] = {
        "not json\n",
        "{\"arguments\": \"Quaymark\"}\n",
        "{\"arguments\": [\"Quaymark\", 3]}\n",
        "[\"Quaymark\"]\n",
        QByteArray(SingleInstance::maximumMessageBytes + 10, 'x'),
        "{\"arguments\": [\"Quaymark\", \"last\"]}\n",
    };
    for (const QByteArray& bytes : messages) {
        QLocalSocket socket;
        socket.connectToServer(location().serverName);
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) {
        }
        socket.disconnectFromServer();
    }
    EXPECT_EQ(received(spy, 1), (QList<QStringList>{{"Quaymark", "last"}}));
}

TEST(SingleInstanceLocationTest, OneInstancePerUserAndConfigurationFolderWithLockAndSocketInTheRuntimeFolder)
{
    QTemporaryDir dir;
    const auto folders = [&](const QString& home, const QString& runtime) {
        QProcessEnvironment environment;
        environment.insert("HOME", home);
        environment.insert("XDG_RUNTIME_DIR", runtime);
        environment.insert("TMPDIR", dir.filePath("tmp"));
        return QuaymarkFolders::of(environment);
    };
    QDir().mkpath(dir.filePath("tmp"));
    const auto a = SingleInstance::forFolders(folders("/home/ada", dir.filePath("run")));
    const auto again = SingleInstance::forFolders(folders("/home/ada/", dir.filePath("run")));
    const auto other = SingleInstance::forFolders(folders("/home/bob", dir.filePath("run")));
    const auto withoutRuntime = SingleInstance::forFolders(folders("/home/ada", QString()));
    ASSERT_TRUE(a && again && other && withoutRuntime);

    EXPECT_EQ(QFileInfo(a->lockFilePath).absolutePath(), dir.filePath("run/quaymark"));
    EXPECT_EQ(QFileInfo(a->serverName).absolutePath(), dir.filePath("run/quaymark"));
    EXPECT_TRUE(a->lockFilePath.endsWith(".lock"));
    EXPECT_EQ(again->serverName, a->serverName);
    EXPECT_EQ(again->lockFilePath, a->lockFilePath);
    EXPECT_NE(other->serverName, a->serverName);
    EXPECT_NE(other->lockFilePath, a->lockFilePath);
    EXPECT_EQ(QFileInfo(withoutRuntime->serverName).absolutePath(), dir.filePath("tmp/quaymark-%1").arg(::getuid()));
    EXPECT_EQ(QFileInfo(withoutRuntime->serverName).fileName(), QFileInfo(a->serverName).fileName());

    // A runtime folder others could enter is not used.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.filePath("run/quaymark")).constData(), 0755), 0);
    EXPECT_FALSE(SingleInstance::forFolders(folders("/home/ada", dir.filePath("run"))).has_value());
}

} // namespace
