// The probe client against the real probe (the library hosted by perl, and the tool) and the
// media commands against a real MPRIS player, both on a private session bus.

#include "Foundation/Clock.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Freedesktop/Session/MprisMediaRemote.hpp"
#include "Services/NowPlaying/NowPlayingProbeRoutes.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"
#include "Support/SanitizerRuntime.hpp"

#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <condition_variable>
#include <mutex>

namespace {

using quaymark::ManualClock;
using quaymark::NowPlayingInfo;
using quaymark::NowPlayingProbeRoutes;
using quaymark::SerialQueue;
using namespace quaymark::platform;

constexpr int childBoundMilliseconds = 20'000;
const QByteArray noBus = "unix:path=/nonexistent/quaymark-no-bus";

std::optional<QByteArray> readLine(QProcess& process)
{
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(childBoundMilliseconds))
            return std::nullopt;
    }
    QByteArray line = process.readLine();
    line.chop(1);
    return line;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.closeWriteChannel();
    process.terminate();
    if (!process.waitForFinished(childBoundMilliseconds))
        process.kill();
    process.waitForFinished(childBoundMilliseconds);
}

QString demoDesktop() { return QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"); }

class ProbeRouteRun : public ::testing::Test {
protected:
    NowPlayingProbeRoutes::Options options(const QByteArray& busAddress, const QString& sessionsFile)
    {
        NowPlayingProbeRoutes::Options o;
        o.library = QStringLiteral(QUAYMARK_MEDIA_PROBE_LIBRARY);
        o.tool = QStringLiteral(QUAYMARK_MEDIA_PROBE_TOOL);
        o.environment = {{"DBUS_SESSION_BUS_ADDRESS", busAddress},
                         {"QUAYMARK_MEDIA_SESSIONS", sessionsFile.isEmpty() ? QByteArray() : sessionsFile.toLocal8Bit()}};
        // A sanitized library loads into perl only with the sanitizer runtime preloaded.
        if (const QByteArray preload = sanitizerRuntimePreload(); !preload.isEmpty())
            o.environment.append({"LD_PRELOAD", preload});
        o.onSystemChange = [this] {
            std::lock_guard lock(mutex);
            ++changes;
            changed.notify_all();
        };
        return o;
    }
    std::optional<QList<NowPlayingInfo>> read(NowPlayingProbeRoutes& routes, const QStringList& arguments = {QStringLiteral("allowedBrowsers=")})
    {
        return queue->submit([&] { return routes.probeItems(arguments); }).result();
    }
    void release(std::unique_ptr<NowPlayingProbeRoutes>& routes)
    {
        queue->submit([&] { routes.reset(); }).waitForFinished();
    }
    bool waitForChanges(int count)
    {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(childBoundMilliseconds), [&] { return changes >= count; });
    }

    ManualClock clock;
    std::shared_ptr<SerialQueue> queue = std::make_shared<SerialQueue>(QStringLiteral("test.probe.e2e"));
    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
};

struct DemoRoute {
    const char* name;
    bool withLibrary;
};

class DemoSessionsThroughTheProbe : public ProbeRouteRun, public ::testing::WithParamInterface<DemoRoute> {};

TEST_P(DemoSessionsThroughTheProbe, ReadTheDemoPlayerWhereTheBusHasNone)
{
    NowPlayingProbeRoutes::Options o = options(noBus, demoDesktop());
    if (!GetParam().withLibrary)
        o.library.clear();
    auto routes = std::make_unique<NowPlayingProbeRoutes>(std::move(o), queue, clock);
    for (int round = 0; round < 2; ++round) {
        const auto items = read(*routes);
        ASSERT_TRUE(items) << round;
        ASSERT_EQ(items->size(), 1);
        const NowPlayingInfo& music = items->first();
        EXPECT_EQ(music.id, QStringLiteral("app:com.apple.Music"));
        EXPECT_EQ(music.title, QStringLiteral("Harbour Lights"));
        EXPECT_EQ(music.subtitle, QString::fromUtf8("The Quay Quartet · Tides"));
        EXPECT_DOUBLE_EQ(music.duration, 245);
        EXPECT_FALSE(music.isPlaying);
        ASSERT_TRUE(music.commandTarget.asSystemNowPlaying());
        EXPECT_EQ(music.commandTarget.asSystemNowPlaying()->bundleIdentifier, QStringLiteral("com.apple.Music"));
    }
    EXPECT_EQ(queue->submit([&] { return routes->perlFailureCount(); }).result(), 0);
    release(routes);
}

// The child processes of this test program, as the kernel lists them for each of its threads.
QList<pid_t> childProcesses()
{
    QList<pid_t> children;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile file(tasks.filePath(task + QStringLiteral("/children")));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& pid : file.readAll().split(' ')) {
            bool ok = false;
            const int value = pid.trimmed().toInt(&ok);
            if (ok && value > 0)
                children.append(pid_t(value));
        }
    }
    return children;
}

QByteArray procFile(pid_t pid, const char* name)
{
    QFile file(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name)));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The host of the probe library shows in ps and top as the probe, not as the interpreter.
TEST_F(ProbeRouteRun, TheHostedProbeRunsUnderItsOwnName)
{
    auto routes = std::make_unique<NowPlayingProbeRoutes>(options(noBus, demoDesktop()), queue, clock);
    ASSERT_TRUE(read(*routes));
    ASSERT_EQ(queue->submit([&] { return routes->perlFailureCount(); }).result(), 0);
    const QByteArray name(NowPlayingProbeRoutes::hostProcessName);
    QStringList seen;
    bool found = false;
    for (pid_t child : childProcesses()) {
        const QByteArray command = procFile(child, "cmdline");
        const QByteArray comm = procFile(child, "comm").trimmed();
        seen << QStringLiteral("%1 %2 [%3]").arg(child).arg(QString::fromLocal8Bit(comm), QString::fromLocal8Bit(command).replace(QChar(0), u' '));
        EXPECT_NE(comm, QByteArray("perl")) << "a probe host still shows as perl";
        if (command.split('\0').value(0) == name) {
            EXPECT_EQ(comm, name.left(15)) << "the kernel's process name is the probe's, cut to 15 bytes";
            found = true;
        }
    }
    EXPECT_TRUE(found) << "no child runs as " << name.constData() << ": " << seen.join(QStringLiteral("; ")).toStdString();
    release(routes);
}

INSTANTIATE_TEST_SUITE_P(Routes, DemoSessionsThroughTheProbe,
                         ::testing::Values(DemoRoute{"HostedByPerl", true}, DemoRoute{"Tool", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A private bus with the MPRIS test player on it.
class PrivateBusPlayer : public ProbeRouteRun {
protected:
    void SetUp() override
    {
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        if (daemon.isEmpty())
            GTEST_SKIP() << "dbus-daemon is not installed";
        ASSERT_TRUE(folder.isValid());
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
        ASSERT_TRUE(bus.waitForStarted(childBoundMilliseconds));
        const auto address = readLine(bus);
        ASSERT_TRUE(address && !address->isEmpty());
        busAddress = *address;

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QString::fromUtf8(busAddress));
        player.setProcessEnvironment(environment);
        player.start(QStringLiteral(QUAYMARK_MPRIS_TEST_PLAYER), {});
        ASSERT_TRUE(player.waitForStarted(childBoundMilliseconds));
        ASSERT_EQ(readLine(player), QByteArray("ready"));
    }
    void TearDown() override
    {
        stop(player);
        stop(bus);
    }
    void tellPlayer(const QByteArray& command)
    {
        player.write(command + '\n');
        ASSERT_TRUE(player.waitForBytesWritten(childBoundMilliseconds));
        ASSERT_EQ(readLine(player), "did " + command);
    }
    // The lines the player printed for the calls it took, up to `count`.
    QList<QByteArray> playerSaid(int count)
    {
        QList<QByteArray> lines;
        while (lines.size() < count) {
            const auto line = readLine(player);
            if (!line)
                break;
            lines << *line;
        }
        return lines;
    }

    QTemporaryDir folder;
    QProcess bus;
    QByteArray busAddress;
    QProcess player;
};

TEST_F(PrivateBusPlayer, RequestLineToDecodedItemsThroughPerlAndChangesAsEvents)
{
    auto routes = std::make_unique<NowPlayingProbeRoutes>(options(busAddress, demoDesktop()), queue, clock);
    const auto items = read(*routes);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1) << "the bus player hides the demo's sessions";
    EXPECT_EQ(items->first().title, QStringLiteral("First Song"));
    EXPECT_TRUE(items->first().subtitle.startsWith(QStringLiteral("Artist A")));
    EXPECT_DOUBLE_EQ(items->first().duration, 200);
    EXPECT_TRUE(items->first().isPlaying);
    EXPECT_EQ(items->first().sourceURL, QUrl(QStringLiteral("https://music.example/track/1")));

    tellPlayer("track Second Song");
    ASSERT_TRUE(waitForChanges(1)) << "no event line reached the routes";
    const auto after = read(*routes);
    ASSERT_TRUE(after);
    ASSERT_EQ(after->size(), 1);
    EXPECT_EQ(after->first().title, QStringLiteral("Second Song"));
    EXPECT_EQ(queue->submit([&] { return routes->perlFailureCount(); }).result(), 0);
    release(routes);
}

TEST_F(PrivateBusPlayer, MediaCommandsReachTheBusPlayer)
{
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(busAddress), QStringLiteral("quaymark-test"));
    ASSERT_TRUE(connection.isConnected());
    {
        MprisMediaRemote remote(connection);
        const QString bundle = QStringLiteral("ORG.quaymark.TestPlayer");
        ASSERT_EQ(remote.playerService(bundle), QStringLiteral("org.mpris.MediaPlayer2.quaymarktest"));
        EXPECT_EQ(remote.playerService(QStringLiteral("quaymarktest")), QStringLiteral("org.mpris.MediaPlayer2.quaymarktest"));
        EXPECT_FALSE(remote.playerService(QStringLiteral("org.example.Other")));

        const QList<MediaSession> before = remote.sessions();
        ASSERT_EQ(before.size(), 1);
        EXPECT_EQ(before.first().bundleIdentifier, QStringLiteral("org.quaymark.TestPlayer"));
        EXPECT_EQ(before.first().title, QStringLiteral("First Song"));
        EXPECT_DOUBLE_EQ(before.first().elapsed, 12);
        EXPECT_TRUE(before.first().isPlaying);

        EXPECT_TRUE(remote.send(bundle, MediaSessionCommand::togglePlayPause));
        EXPECT_EQ(playerSaid(1), QList<QByteArray>{"PlayPause"});
        EXPECT_FALSE(remote.sessions().first().isPlaying);
        EXPECT_TRUE(remote.send(bundle, MediaSessionCommand::togglePlayPause));
        EXPECT_EQ(playerSaid(1), QList<QByteArray>{"PlayPause"});
        EXPECT_TRUE(remote.sessions().first().isPlaying);

        EXPECT_TRUE(remote.send(bundle, MediaSessionCommand::skipForward));
        EXPECT_TRUE(remote.send(bundle, MediaSessionCommand::nextTrack));
        EXPECT_TRUE(remote.seek(bundle, 30));
        EXPECT_EQ(playerSaid(3), (QList<QByteArray>{"Seek 10000000", "Next", "SetPosition /org/quaymark/track/1 30000000"}));
        EXPECT_DOUBLE_EQ(remote.sessions().first().elapsed, 30);

        EXPECT_TRUE(remote.setMode(bundle, MediaSessionMode::listShuffle));
        EXPECT_EQ(playerSaid(2), (QList<QByteArray>{"LoopStatus None", "Shuffle true"}));
        EXPECT_EQ(remote.sessions().first().mode, MediaSessionMode::listShuffle);
        EXPECT_TRUE(remote.setMode(bundle, MediaSessionMode::singleLoop));
        EXPECT_EQ(playerSaid(2), (QList<QByteArray>{"Shuffle false", "LoopStatus Track"}));
        EXPECT_EQ(remote.sessions().first().mode, MediaSessionMode::singleLoop);

        // No such player, nothing beside: refused.
        EXPECT_FALSE(remote.send(QStringLiteral("org.example.Other"), MediaSessionCommand::togglePlayPause));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quaymark-test"));
}

TEST_F(PrivateBusPlayer, OtherPlayersGoToTheRemoteBeside)
{
    QDBusConnection connection = QDBusConnection::connectToBus(QString::fromUtf8(busAddress), QStringLiteral("quaymark-beside"));
    ASSERT_TRUE(connection.isConnected());
    {
        auto simulated = std::make_shared<SimulatedMediaRemote>(clock);
        MediaSession music;
        music.bundleIdentifier = QStringLiteral("com.apple.Music");
        music.title = QStringLiteral("Harbour Lights");
        music.duration = 245;
        music.supportsListLoop = true;
        simulated->setSessions({music});
        MprisMediaRemote remote(connection, simulated);

        const QList<MediaSession> sessions = remote.sessions();
        ASSERT_EQ(sessions.size(), 2);
        EXPECT_EQ(sessions.at(0).bundleIdentifier, QStringLiteral("org.quaymark.TestPlayer"));
        EXPECT_EQ(sessions.at(1).bundleIdentifier, QStringLiteral("com.apple.Music"));

        EXPECT_TRUE(remote.send(QStringLiteral("com.apple.Music"), MediaSessionCommand::togglePlayPause));
        EXPECT_EQ(simulated->commandCount(), 1);
        EXPECT_TRUE(simulated->sessions().first().isPlaying);
        // The bus player did not take it.
        EXPECT_TRUE(remote.sessions().first().isPlaying);
        EXPECT_TRUE(remote.setMode(QStringLiteral("com.apple.Music"), MediaSessionMode::listLoop));
        EXPECT_EQ(simulated->sessions().first().mode, MediaSessionMode::listLoop);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("quaymark-beside"));
}

} // namespace
