// The probe as the main program runs it: the library inside perl (loaded through DynaLoader by
// path) and the tool, speaking the line protocol over pipes; against a private session bus with
// an MPRIS player of the tests, or against a media-sessions file.

#include "MprisMediaRemote.hpp"
#include "ProbeItem.hpp"
#include "ProbeStartup.hpp"
#include "Support/SanitizerRuntime.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

#include <memory>
#include <optional>

namespace {

// Generous bounds for a child to answer: they only end a test that would otherwise hang.
constexpr int childAnswerBoundMilliseconds = 20000;

const QString loaderScript = QStringLiteral(
    "use DynaLoader;\n"
    "my $h = DynaLoader::dl_load_file($ARGV[0], 0) or die DynaLoader::dl_error();\n"
    "my $s = DynaLoader::dl_find_symbol($h, \"QuaymarkMediaProbeMain\") or die DynaLoader::dl_error();\n"
    "DynaLoader::dl_install_xsub(\"main::run\", $s);\n"
    "run();");

std::optional<QByteArray> readLine(QProcess& process, int boundMilliseconds = childAnswerBoundMilliseconds)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(boundMilliseconds))
            return std::nullopt;
    }
    QByteArray line = process.readLine();
    line.chop(1);
    return line;
}

QJsonArray itemsOf(const QByteArray& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    return document.object().value(QStringLiteral("items")).toArray();
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

class ProbeProcess {
public:
    // The library in perl, or the tool with `toolArguments`.
    ProbeProcess(const QProcessEnvironment& environment, const QString& workingDirectory,
                 std::optional<QStringList> toolArguments = std::nullopt)
    {
        m_process.setWorkingDirectory(workingDirectory);
        if (toolArguments) {
            m_process.setProcessEnvironment(environment);
            m_process.start(QStringLiteral(QUAYMARK_MEDIA_PROBE_TOOL), *toolArguments);
        } else {
            // A sanitized library loads into perl only with the sanitizer runtime preloaded.
            QProcessEnvironment host = environment;
            if (const QByteArray preload = sanitizerRuntimePreload(); !preload.isEmpty())
                host.insert(QStringLiteral("LD_PRELOAD"), QString::fromLocal8Bit(preload));
            m_process.setProcessEnvironment(host);
            m_process.start(QStringLiteral("/usr/bin/perl"),
                            {QStringLiteral("-e"), loaderScript, QStringLiteral(QUAYMARK_MEDIA_PROBE_LIBRARY)});
        }
        EXPECT_TRUE(m_process.waitForStarted(childAnswerBoundMilliseconds));
    }
    ~ProbeProcess() { stop(m_process); }

    void send(const QByteArray& line)
    {
        m_process.write(line + '\n');
        EXPECT_TRUE(m_process.waitForBytesWritten(childAnswerBoundMilliseconds));
    }
    std::optional<QByteArray> line() { return readLine(m_process); }
    // The next answer line; event lines met on the way are counted.
    std::optional<QByteArray> answer()
    {
        while (auto next = line()) {
            if (!next->startsWith('!'))
                return next;
            ++eventsSeen;
        }
        return std::nullopt;
    }
    // Closes the input and returns the exit status, with what was still written.
    int finish(QByteArray* rest = nullptr)
    {
        m_process.closeWriteChannel();
        EXPECT_TRUE(m_process.waitForFinished(childAnswerBoundMilliseconds));
        if (rest)
            *rest = m_process.readAllStandardOutput();
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }
    QProcess& process() { return m_process; }

    int eventsSeen = 0;

private:
    QProcess m_process;
};

QProcessEnvironment environmentWithout(const QString& busAddress, const QString& sessionsFile)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QString::fromLatin1(quaymark::probe::sessionsFileVariable));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    if (!sessionsFile.isEmpty())
        environment.insert(QString::fromLatin1(quaymark::probe::sessionsFileVariable), sessionsFile);
    return environment;
}

const QString noBus = QStringLiteral("unix:path=/nonexistent/quaymark-no-bus");

class SessionsFileProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        sessionsFile = folder.filePath(QStringLiteral("desktop.json"));
        QFile file(sessionsFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The desktop file's own form: the name and process come from its applications.
        file.write(R"({"format":"quaymark.desktop",
          "applications":[{"name":"Music","bundleIdentifier":"com.apple.Music","pid":901}],
          "mediaSessions":[
            {"bundleIdentifier":"com.apple.Music","title":"Harbour Lights",
             "artist":"The Quayside Trio","album":"Low Tide","duration":254,"elapsed":73,"playing":true,
             "mode":"off","listLoop":true,"listShuffle":true},
            {"bundleIdentifier":"com.finetuneapp.finetune","name":"FineTune","pid":77,"title":"EQ","playing":true},
            {"name":"Radio","pid":1234,"title":"News","playing":false}]})");
    }

    QTemporaryDir folder;
    QString sessionsFile;
};

TEST_F(SessionsFileProbe, PerlHostedLibraryAnswersEachRequestInOrderAndEndsWithInput)
{
    ProbeProcess probe(environmentWithout(noBus, sessionsFile), folder.path());
    for (const QByteArray& request : {QByteArray("snapshot"), QByteArray(""), QByteArray("playbackMode off"),
                                      QByteArray("playbackMode listShuffle system-player:COM.APPLE.MUSIC")}) {
        probe.send(request);
        const auto answer = probe.answer();
        ASSERT_TRUE(answer) << request.toStdString();
        const QJsonArray items = itemsOf(*answer);
        ASSERT_EQ(items.size(), 2) << answer->toStdString();
        const QJsonObject music = items.at(0).toObject();
        EXPECT_EQ(music.value("id").toString(), "app:com.apple.Music");
        EXPECT_EQ(music.value("subtitle").toString(), QString::fromUtf8("The Quayside Trio · Low Tide"));
        EXPECT_EQ(music.value("duration").toDouble(), 254);
        EXPECT_GE(music.value("elapsed").toDouble(), 73);
        EXPECT_TRUE(music.value("isPlaying").toBool());
        const QJsonObject radio = items.at(1).toObject();
        EXPECT_EQ(radio.value("id").toString(), "app:pid:1234");
        EXPECT_EQ(radio.value("source").toString(), "Radio");
        EXPECT_FALSE(radio.contains("commandTargetBundleIdentifier"));
    }
    QByteArray rest;
    EXPECT_EQ(probe.finish(&rest), 0);
    EXPECT_TRUE(rest.isEmpty());
}

TEST_F(SessionsFileProbe, EndOfInputWithoutRequestWritesNothing)
{
    ProbeProcess probe(environmentWithout(noBus, sessionsFile), folder.path());
    QByteArray rest;
    EXPECT_EQ(probe.finish(&rest), 0);
    EXPECT_TRUE(rest.isEmpty());
}

TEST_F(SessionsFileProbe, ToolAnswersOneRequestFromItsArguments)
{
    ProbeProcess probe(environmentWithout(noBus, sessionsFile), folder.path(),
                       QStringList{QStringLiteral("playbackMode"), QStringLiteral("singleLoop"),
                                   QStringLiteral("system-player:com.apple.Music"), QStringLiteral("allowedBrowsers=")});
    QByteArray output;
    EXPECT_EQ(probe.finish(&output), 0);
    ASSERT_TRUE(output.endsWith('\n'));
    EXPECT_EQ(output.count('\n'), 1);
    EXPECT_EQ(itemsOf(output.trimmed()).size(), 2);
}

TEST_F(SessionsFileProbe, RelativeSessionsPathIsNeverRead)
{
    // The probe runs in the folder that holds the file, but a relative name does not count.
    ProbeProcess probe(environmentWithout(noBus, QStringLiteral("desktop.json")), folder.path());
    QByteArray rest;
    EXPECT_EQ(probe.finish(&rest), quaymark::probe::exitNoMediaService);
    EXPECT_TRUE(rest.isEmpty());
}

TEST(ProbeWithoutService, ExitsWithStatusTwoAndWritesNothing)
{
    QTemporaryDir folder;
    ProbeProcess probe(environmentWithout(noBus, QString()), folder.path());
    // The probe ends before it reads anything, so the request may meet a closed pipe.
    probe.process().write("snapshot\n");
    probe.process().waitForBytesWritten(childAnswerBoundMilliseconds);
    QByteArray rest;
    EXPECT_EQ(probe.finish(&rest), quaymark::probe::exitNoMediaService);
    EXPECT_TRUE(rest.isEmpty());
}

TEST(ProbeLibrary, ExportsExactlyTheEntryPoint)
{
    const QString nm = QStandardPaths::findExecutable(QStringLiteral("nm"));
    if (nm.isEmpty())
        GTEST_SKIP() << "nm is not installed";
    QProcess process;
    process.start(nm, {QStringLiteral("-D"), QStringLiteral("--defined-only"), QStringLiteral(QUAYMARK_MEDIA_PROBE_LIBRARY)});
    ASSERT_TRUE(process.waitForFinished(childAnswerBoundMilliseconds));
    QStringList symbols;
    for (const QByteArray& line : process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 3)
            symbols << QString::fromLatin1(fields.last());
    }
    EXPECT_EQ(symbols, QStringList{QStringLiteral("QuaymarkMediaProbeMain")});
}

// A private session bus with the test player on it.
class MprisProbe : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(folder.isValid());
        artworkPath = folder.filePath(QStringLiteral("cover art.png"));
        artwork = QByteArray("\x89PNG\r\n\x1a\n", 8) + QByteArray(3000, '\x42');
        QFile file(artworkPath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(artwork);
        file.close();

        // A bus of its own configuration: no system files, no services to start.
        const QString configuration = folder.filePath(QStringLiteral("bus.conf"));
        QFile config(configuration);
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                     " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                     "<busconfig><type>session</type><listen>unix:dir="
                     + folder.path().toHtmlEscaped().toUtf8()
                     + "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                       "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                       "<allow own=\"*\"/></policy></busconfig>\n");
        config.close();
        bus.start(daemon, {QStringLiteral("--config-file=") + configuration, QStringLiteral("--nofork"),
                           QStringLiteral("--print-address=1")});
        ASSERT_TRUE(bus.waitForStarted(childAnswerBoundMilliseconds));
        const auto address = readLine(bus);
        ASSERT_TRUE(address && !address->isEmpty());
        busAddress = QString::fromUtf8(*address);

        QProcessEnvironment environment = environmentWithout(busAddress, QString());
        player.setProcessEnvironment(environment);
        player.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), {artworkPath});
        ASSERT_TRUE(player.waitForStarted(childAnswerBoundMilliseconds));
        ASSERT_EQ(readLine(player), QByteArray("ready"));
    }
    void TearDown() override
    {
        probe.reset();
        stop(player);
        stop(bus);
    }

    void startProbe(std::optional<QStringList> toolArguments = std::nullopt)
    {
        probe = std::make_unique<ProbeProcess>(environmentWithout(busAddress, QString()), folder.path(),
                                               std::move(toolArguments));
    }
    void tellPlayer(const QByteArray& command)
    {
        player.write(command + '\n');
        ASSERT_TRUE(player.waitForBytesWritten(childAnswerBoundMilliseconds));
        ASSERT_EQ(readLine(player), "did " + command);
    }

    QTemporaryDir folder;
    QString artworkPath;
    QByteArray artwork;
    QProcess bus;
    QString busAddress;
    QProcess player;
    std::unique_ptr<ProbeProcess> probe;
};

TEST_F(MprisProbe, SnapshotReadsThePlayersMetadata)
{
    startProbe();
    probe->send("snapshot");
    const auto answer = probe->answer();
    ASSERT_TRUE(answer);
    const QJsonArray items = itemsOf(*answer);
    ASSERT_EQ(items.size(), 1) << answer->toStdString();
    const QJsonObject item = items.at(0).toObject();
    EXPECT_EQ(item.value("id").toString(), "app:org.quaymark.TestPlayer");
    EXPECT_EQ(item.value("title").toString(), "First Song");
    EXPECT_EQ(item.value("subtitle").toString(), QString::fromUtf8("Artist A · Album"));
    EXPECT_EQ(item.value("source").toString(), "org.quaymark.TestPlayer");
    EXPECT_EQ(item.value("duration").toDouble(), 200);
    EXPECT_GE(item.value("elapsed").toDouble(), 12);
    EXPECT_LT(item.value("elapsed").toDouble(), 200);
    EXPECT_TRUE(item.value("isPlaying").toBool());
    EXPECT_EQ(item.value("playbackRate").toDouble(), 1);
    EXPECT_EQ(item.value("playbackMode").toString(), "off");
    // The player has LoopStatus and Shuffle: every mode is offered.
    EXPECT_TRUE(item.value("supportsSingleLoop").toBool());
    EXPECT_TRUE(item.value("supportsListLoop").toBool());
    EXPECT_TRUE(item.value("supportsListShuffle").toBool());
    EXPECT_EQ(item.value("sourceURL").toString(), "https://music.example/track/1");
    EXPECT_EQ(item.value("commandTargetBundleIdentifier").toString(), "org.quaymark.TestPlayer");
    EXPECT_EQ(QByteArray::fromBase64(item.value("artworkBase64").toString().toLatin1()), artwork);
    EXPECT_EQ(probe->finish(), 0);
}

TEST_F(MprisProbe, PlaybackModeRequestSetsShuffleThenLoopBeforeItsAnswer)
{
    startProbe();
    probe->send("playbackMode singleLoop system-player:ORG.QUAYMARK.TESTPLAYER");
    EXPECT_EQ(readLine(player), QByteArray("Shuffle false"));
    EXPECT_EQ(readLine(player), QByteArray("LoopStatus Track"));
    const auto answer = probe->answer();
    ASSERT_TRUE(answer);
    ASSERT_EQ(itemsOf(*answer).size(), 1);
    // The answer reads the mode the player now has.
    EXPECT_EQ(itemsOf(*answer).at(0).toObject().value("playbackMode").toString(), "singleLoop");
    // Another player's name changes nothing.
    probe->send("playbackMode listShuffle system-player:org.example.Other");
    ASSERT_TRUE(probe->answer());
    probe->send("playbackMode listShuffle system-player:org.quaymark.TestPlayer");
    EXPECT_EQ(readLine(player), QByteArray("LoopStatus None"));
    EXPECT_EQ(readLine(player), QByteArray("Shuffle true"));
    const auto shuffled = probe->answer();
    ASSERT_TRUE(shuffled);
    ASSERT_EQ(itemsOf(*shuffled).size(), 1);
    EXPECT_EQ(itemsOf(*shuffled).at(0).toObject().value("playbackMode").toString(), "listShuffle");
    EXPECT_EQ(probe->finish(), 0);
}

TEST_F(MprisProbe, AChangeRightAfterRegisteringIsHeard)
{
    // The probe's own bus client, in this process, on the private bus.
    const quaymark::testing::ScopedEnvironmentVariable bus("DBUS_SESSION_BUS_ADDRESS", busAddress.toUtf8());
    std::unique_ptr<quaymark::probe::MprisMediaRemote> remote = quaymark::probe::MprisMediaRemote::connect();
    ASSERT_NE(remote, nullptr);
    QDBusConnection sender = QDBusConnection::connectToBus(busAddress, QStringLiteral("quaymark-probe-change"));
    ASSERT_TRUE(sender.isConnected());
    const auto closeSender = qScopeGuard([] { QDBusConnection::disconnectFromBus(QStringLiteral("quaymark-probe-change")); });

    std::mutex mutex;
    std::condition_variable heard;
    QList<std::string> names;
    remote->registerForNowPlayingNotifications([&](const std::string& name) {
        std::lock_guard lock(mutex);
        names.append(name);
        heard.notify_all();
    });
    // Sent the moment registering returns: a listener still subscribing would miss it.
    QDBusMessage changed = QDBusMessage::createSignal(QStringLiteral("/org/mpris/MediaPlayer2"),
                                                      QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("PropertiesChanged"));
    changed << QStringLiteral("org.mpris.MediaPlayer2.Player")
            << QVariantMap{{QStringLiteral("PlaybackStatus"), QStringLiteral("Paused")}} << QStringList();
    ASSERT_TRUE(sender.send(changed));

    std::unique_lock lock(mutex);
    EXPECT_TRUE(heard.wait_for(lock, std::chrono::milliseconds(childAnswerBoundMilliseconds), [&] { return !names.isEmpty(); }))
        << "the change sent right after registering was missed";
    EXPECT_EQ(names.value(0), std::string(quaymark::probe::notification_name::isPlayingDidChange));
    lock.unlock();
    remote.reset();
}

TEST_F(MprisProbe, TrackChangeWritesTheEventLine)
{
    startProbe();
    probe->send("snapshot");
    ASSERT_TRUE(probe->answer());
    EXPECT_EQ(probe->eventsSeen, 0);
    tellPlayer("track Second Song");
    EXPECT_EQ(probe->line(), QByteArray(quaymark::probe::changedEvent));
    probe->send("snapshot");
    const auto answer = probe->answer();
    ASSERT_TRUE(answer);
    const QJsonArray items = itemsOf(*answer);
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.at(0).toObject().value("title").toString(), "Second Song");
    tellPlayer("pause");
    EXPECT_EQ(probe->line(), QByteArray(quaymark::probe::changedEvent));
    EXPECT_EQ(probe->finish(), 0);
}

TEST_F(MprisProbe, PlayerLeavingTheBusEmptiesTheAnswer)
{
    startProbe({QStringList{QStringLiteral("serve")}});
    probe->send("snapshot");
    ASSERT_TRUE(probe->answer());
    stop(player);
    EXPECT_EQ(probe->line(), QByteArray(quaymark::probe::changedEvent));
    probe->send("snapshot");
    EXPECT_EQ(probe->answer(), QByteArray(quaymark::probe::emptyAnswer));
    EXPECT_EQ(probe->finish(), 0);
}

} // namespace
