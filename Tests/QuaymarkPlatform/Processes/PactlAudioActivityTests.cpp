#include "Processes/PactlAudioActivity.hpp"
#include "Platform/Media/MediaRemote.hpp"
#include "Simulated/Media/SimulatedAudioActivity.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>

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

} // namespace
