#include "App/NowPlaying/NowPlayingPlayers.hpp"

#include "Foundation/Scheduler.hpp"
#include "Platform/Media/AudioActivity.hpp"
#include "Platform/ListenerTable.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Simulated/SimulatedDesktop.hpp"

#include <gtest/gtest.h>

#include <QThread>

#include <mutex>

// The central state's player seam over the now-playing service: reports arrive on the main
// thread and never after the seam is gone; an audio-output change asks for a refresh there; the
// browser lane is asked only of the browsers that run.

using namespace quaymark;

namespace {

class OneDeviceAudio final : public platform::AudioActivity {
public:
    std::optional<QString> defaultOutputDevice() override { return QStringLiteral("speakers"); }
    std::optional<bool> isRunningSomewhere(const QString&) override
    {
        std::lock_guard lock(m_lock);
        return m_running;
    }
    ListenerID addDefaultDeviceListener(std::function<void()> listener) override { return listeners.add({}, std::move(listener)); }
    ListenerID addRunningListener(const QString& device, std::function<void()> listener) override
    {
        return listeners.add(device, std::move(listener));
    }
    void removeListener(ListenerID id) override { listeners.remove(id); }
    void setRunning(bool running)
    {
        {
            std::lock_guard lock(m_lock);
            m_running = running;
        }
        listeners.notify(QStringLiteral("speakers"));
    }
    platform::ListenerTable listeners;

private:
    std::mutex m_lock;
    bool m_running = false;
};

TEST(NowPlayingPlayers, ReportsComeOnTheMainThreadAndAudioChangesAskForARefresh)
{
    ManualScheduler scheduler;
    auto audio = std::make_shared<OneDeviceAudio>();
    NowPlayingInfo radio;
    radio.id = QStringLiteral("app:com.example.Radio");
    radio.title = QStringLiteral("News");
    NowPlayingPlayers::Options options;
    options.scheduler = &scheduler;
    options.audioActivity = audio;
    options.systemLane = [radio](const QStringList&) { return std::optional(QList<NowPlayingInfo>{radio}); };
    auto players = std::make_unique<NowPlayingPlayers>(std::move(options));

    const QThread* mainThread = QThread::currentThread();
    QList<const QThread*> reportThreads;
    QList<NowPlayingInfo> final;
    players->refresh([&](const QList<NowPlayingInfo>&) { reportThreads << QThread::currentThread(); }, {},
                     [&](const QList<NowPlayingInfo>& items) {
                         reportThreads << QThread::currentThread();
                         final = items;
                     });
    ASSERT_TRUE(waitUntil([&] { return reportThreads.size() == 2; }));
    EXPECT_EQ(reportThreads, (QList<const QThread*>{mainThread, mainThread}));
    ASSERT_EQ(final.size(), 1);
    EXPECT_EQ(final[0].id, radio.id);
    EXPECT_EQ(players->serviceReportCount(), 2);

    int audioChanges = 0;
    players->startAudioOutputMonitor([&] {
        EXPECT_EQ(QThread::currentThread(), mainThread);
        ++audioChanges;
    });
    players->startAudioOutputMonitor([&] { ADD_FAILURE() << "a second watch"; });
    ASSERT_TRUE(waitUntil([&] { return audio->listeners.topics().count(QStringLiteral("speakers")) == 1; }));
    audio->setRunning(true);
    ASSERT_TRUE(waitUntil([&] { return audioChanges == 1; }));

    // Nothing arrives once the seam is gone.
    bool late = false;
    players->refreshSystemPlayers([&](const QList<NowPlayingInfo>&) { late = true; });
    players.reset();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(late);
}

TEST(NowPlayingPlayers, TheBrowserLaneAsksOnlyTheBrowsersThatRun)
{
    const auto application = [](const char* name, const char* bundle, qint32 pid) {
        platform::SimulatedApplication app;
        app.info.name = QString::fromLatin1(name);
        app.info.bundleIdentifier = QString::fromLatin1(bundle);
        app.info.pid = pid;
        app.isRunning = true;
        return app;
    };
    const struct {
        const char* name;
        QList<platform::SimulatedApplication> running;
        QStringList asked; // empty: the lane is not asked
    } cases[] = {
        {"no browser runs", {application("Notes", "org.example.Notes", 40)}, {}},
        {"Chrome runs", {application("Notes", "org.example.Notes", 40), application("Google Chrome", "com.google.Chrome", 41)}, {"Google Chrome"}},
        {"Edge and Vivaldi run", {application("Microsoft Edge", "com.microsoft.edgemac", 42), application("Vivaldi", "com.vivaldi.Vivaldi", 43)},
         {"Microsoft Edge", "Vivaldi"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        platform::SimulatedDesktopState state;
        state.applications = c.running;
        auto desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state));
        ManualScheduler scheduler;
        NowPlayingInfo radio;
        radio.id = QStringLiteral("app:com.example.Radio");
        radio.title = QStringLiteral("News");
        std::mutex lock;
        QList<QStringList> asked;
        NowPlayingPlayers::Options options;
        options.scheduler = &scheduler;
        options.workspace = desktop->platform().workspace;
        options.systemLane = [radio](const QStringList&) { return std::optional(QList<NowPlayingInfo>{radio}); };
        options.browserLane = [&](const QStringList& browsers) -> std::optional<ChromePlaybackSnapshot> {
            std::lock_guard guard(lock);
            asked << browsers;
            return ChromePlaybackSnapshot{{}, true};
        };
        NowPlayingPlayers players(std::move(options));
        std::optional<QList<NowPlayingInfo>> final;
        players.refresh({}, {}, [&](const QList<NowPlayingInfo>& items) { final = items; });
        ASSERT_TRUE(waitUntil([&] { return final.has_value(); }));
        ASSERT_EQ(final->size(), 1);
        EXPECT_EQ(final->first().id, radio.id);
        std::lock_guard guard(lock);
        EXPECT_EQ(asked, c.asked.isEmpty() ? QList<QStringList>{} : QList<QStringList>{c.asked});
        EXPECT_EQ(players.browserLaneReadCount(), c.asked.isEmpty() ? 0 : 1);
    }
}

} // namespace
