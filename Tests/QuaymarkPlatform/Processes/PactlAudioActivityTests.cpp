#include "Processes/PactlAudioActivity.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Simulated/Media/SimulatedAudioActivity.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// What the sound server's client prints, read back; and the simulated output device.

using namespace quaymark;
using namespace quaymark::platform;

namespace {

TEST(PactlAudioActivity, ReadsTheDefaultSinkAndItsState)
{
    EXPECT_EQ(PactlAudioActivity::parseDefaultSink("alsa_output.pci.analog-stereo\n"), QStringLiteral("alsa_output.pci.analog-stereo"));
    EXPECT_FALSE(PactlAudioActivity::parseDefaultSink("\n").has_value());
    EXPECT_FALSE(PactlAudioActivity::parseDefaultSink("@DEFAULT_SINK@\n").has_value());

    const QByteArray sinks = "47\talsa_output.analog\tPipeWire\ts32le 2ch 48000Hz\tSUSPENDED\n"
                             "52\tbluez_output.headset\tPipeWire\ts16le 2ch 48000Hz\tRUNNING\n"
                             "broken line\n";
    struct Case {
        const char* sink;
        std::optional<const char*> state;
    };
    for (const Case& c : {Case{"alsa_output.analog", "SUSPENDED"}, Case{"bluez_output.headset", "RUNNING"},
                          Case{"bluez_output", std::nullopt}, Case{"PipeWire", std::nullopt}}) {
        const std::optional<QString> state = PactlAudioActivity::parseSinkState(sinks, QString::fromLatin1(c.sink));
        if (c.state)
            EXPECT_EQ(state, std::optional(QString::fromLatin1(*c.state))) << c.sink;
        else
            EXPECT_FALSE(state.has_value()) << c.sink;
    }
}

TEST(PactlAudioActivity, TellsSinkAndServerEventsFromOthers)
{
    using Event = PactlAudioActivity::Event;
    struct Case {
        const char* line;
        Event event;
    };
    for (const Case& c : {Case{"Event 'change' on sink #56", Event::sinkChanged},
                          Case{"Event 'new' on sink-input #12\n", Event::sinkChanged},
                          Case{"Event 'remove' on sink-input #12", Event::sinkChanged},
                          Case{"Event 'change' on server #-1", Event::serverChanged},
                          Case{"Event 'change' on source #3", Event::none},
                          Case{"Event 'change' on client #9", Event::none},
                          Case{"nonsense", Event::none}}) {
        EXPECT_EQ(PactlAudioActivity::parseEvent(c.line), c.event) << c.line;
    }
}

TEST(SimulatedAudioActivity, TheOutputRunsWhileASessionPlays)
{
    ManualClock clock;
    auto remote = std::make_shared<SimulatedMediaRemote>(clock);
    SimulatedAudioActivity audio(remote);
    const QString device = audio.defaultOutputDevice().value_or(QString());
    ASSERT_FALSE(device.isEmpty());
    int calls = 0;
    const auto id = audio.addRunningListener(device, [&] { ++calls; });
    MediaSession session;
    session.bundleIdentifier = QStringLiteral("com.example.Radio");
    remote->setSessions({session});
    EXPECT_EQ(audio.isRunningSomewhere(device), false);
    session.isPlaying = true;
    remote->setSessions({session});
    EXPECT_EQ(audio.isRunningSomewhere(device), true);
    QCoreApplication::processEvents(); // the sessions announce their change later
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(audio.isRunningSomewhere(QStringLiteral("other")).has_value());
    audio.removeListener(id);
    remote->setSessions({});
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, 2);
}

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

// The client runs only where a server listens: without one it would make the runtime folder's
// "pulse" folder for nothing.
TEST(PactlAudioActivity, RunsOnlyWhereAServerListens)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QByteArray withSocket = QFile::encodeName(folder.filePath(QStringLiteral("run1")));
    const QByteArray withFile = QFile::encodeName(folder.filePath(QStringLiteral("run2")));
    const QByteArray empty = QFile::encodeName(folder.filePath(QStringLiteral("run3")));
    for (const QByteArray& path : {withSocket, withFile, empty})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path)));
    for (const QByteArray& path : {withSocket, withFile})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path + "/pulse")));
    const int socket = listenAt(withSocket + "/pulse/native");
    ASSERT_GE(socket, 0);
    QFile plain(QFile::decodeName(withFile + "/pulse/native"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    const struct {
        const char* name;
        QByteArray server;
        QByteArray runtime;
        bool listens;
    } cases[] = {
        {"a named server", "tcp:sound.example", empty, true},
        {"the runtime folder's socket", {}, withSocket, true},
        {"the socket, trailing slash", {}, withSocket + "/", true},
        {"a plain file", {}, withFile, false},
        {"no server in the folder", {}, empty, false},
        {"no runtime folder", {}, {}, false},
        {"a relative runtime folder", {}, "run1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PactlAudioActivity::serverListens(c.server, c.runtime), c.listens) << c.name;
    EXPECT_FALSE(QDir(QFile::decodeName(empty + "/pulse")).exists()) << "asking makes nothing";
    ::close(socket);
}

} // namespace
