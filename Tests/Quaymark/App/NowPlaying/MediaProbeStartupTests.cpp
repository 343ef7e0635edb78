#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/AppStateWiring.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <QFile>
#include <QThread>

// The started program reads its system players through the media probe installed beside it
// (the test programs sit where the program does, so the build's probe is found the same way).

using namespace quaymark;

namespace {

class MediaProbeStartup : public DemoDesktopStartup {
protected:
    void TearDown() override
    {
        DemoDesktopStartup::TearDown();
        AppStateWiring::setMediaProbe(std::nullopt);
    }

    // The demo desktop file with its music session renamed, so an item of that name can only
    // have come through the probe.
    QString probeDesktopFile()
    {
        QFile demo(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        EXPECT_TRUE(demo.open(QIODevice::ReadOnly));
        QByteArray text = demo.readAll();
        EXPECT_TRUE(text.contains("\"Harbour Lights\""));
        text.replace("\"Harbour Lights\"", "\"Harbour Lights (probe)\"");
        const QString path = dir.filePath(QStringLiteral("probe-desktop.json"));
        QFile copy(path);
        EXPECT_TRUE(copy.open(QIODevice::WriteOnly));
        copy.write(text);
        return path;
    }

    std::optional<NowPlayingInfo> musicItem() const
    {
        for (const NowPlayingInfo& item : delegate->appState()->nowPlayingItems()) {
            if (item.id == QLatin1String("app:com.apple.Music"))
                return item;
        }
        return std::nullopt;
    }
};

TEST_F(MediaProbeStartup, DemoMusicSessionArrivesThroughTheProbe)
{
    std::optional<NowPlayingProbeRoutes::Options> probe =
        AppStateWiring::installedMediaProbe(QCoreApplication::applicationDirPath(), probeDesktopFile());
    ASSERT_TRUE(probe) << "no probe beside the test program";
    EXPECT_FALSE(probe->library.isEmpty());
    EXPECT_FALSE(probe->tool.isEmpty());
    // No bus player here: the probe answers with the desktop file's session.
    probe->environment.append(std::pair<QByteArray, QByteArray>("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/quaymark-no-bus"));
    AppStateWiring::setMediaProbe(probe);

    ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
    startDelegate();
    ASSERT_TRUE(delegate->didStart());
    ASSERT_NE(delegate->appState(), nullptr);

    std::optional<NowPlayingInfo> music;
    // The read runs on the service queue with a real child; this only bounds the wait.
    for (int turn = 0; turn < 400 && !(music = musicItem()); ++turn) {
        if (turn % 50 == 0)
            delegate->appState()->refreshNowPlaying();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    ASSERT_TRUE(music) << "the demo's music session never arrived";
    EXPECT_EQ(music->title, QStringLiteral("Harbour Lights (probe)"));
    EXPECT_EQ(music->subtitle, QString::fromUtf8("The Quay Quartet · Tides"));
    EXPECT_DOUBLE_EQ(music->duration, 245);
    ASSERT_TRUE(music->commandTarget.asSystemNowPlaying());
    EXPECT_EQ(music->commandTarget.asSystemNowPlaying()->bundleIdentifier, QStringLiteral("com.apple.Music"));
    EXPECT_FALSE(music->isPlaying);

    // Commands go to the desktop's session; its live state is laid over the probe's record.
    ASSERT_TRUE(desktop->mediaRemote().send(QStringLiteral("com.apple.Music"), platform::MediaSessionCommand::togglePlayPause));
    for (int turn = 0; turn < 400 && !musicItem().value_or(NowPlayingInfo{}).isPlaying; ++turn) {
        if (turn % 50 == 0)
            delegate->appState()->refreshNowPlaying();
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    music = musicItem();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->isPlaying);
    EXPECT_EQ(music->title, QStringLiteral("Harbour Lights (probe)"));
}

// The probe the program installs drops the audio-tuning tool's records however its name is
// written (letter case, width, accents), as the probe's own filter does not.
TEST(MediaProbeWiring, TheInstalledProbeDropsTheTuningToolsRecords)
{
    const std::optional<NowPlayingProbeRoutes::Options> probe =
        AppStateWiring::installedMediaProbe(QCoreApplication::applicationDirPath(), QString());
    ASSERT_TRUE(probe) << "no probe beside the test program";
    ASSERT_TRUE(probe->merged);
    struct Case {
        const char* id;
        const char* title;
        const char* source;
        bool kept;
    };
    const Case cases[] = {
        {"app:org.example.Player", "Harbour Lights", "org.example.Player", true},
        {"app:org.example.Player", "\xEF\xBC\xA6\xEF\xBD\x89\xEF\xBD\x8E\xEF\xBD\x85\xEF\xBD\x94\xEF\xBD\x95\xEF\xBD\x8E\xEF\xBD\x85", "org.example.Player", false},
        {"app:org.example.Player", "  Fin\xC3\xA9tune ", "org.example.Player", false},
        {"com.finetuneapp.FineTune", "Harbour Lights", "", false},
    };
    for (const Case& c : cases) {
        ProbeSnapshot snapshot;
        snapshot.id = QString::fromUtf8(c.id);
        snapshot.title = QString::fromUtf8(c.title);
        snapshot.source = QString::fromUtf8(c.source);
        snapshot.duration = 200;
        EXPECT_EQ(NowPlayingProbeRoutes::keeps(snapshot, probe->isFakeSource), c.kept) << c.title;
    }
}

} // namespace
