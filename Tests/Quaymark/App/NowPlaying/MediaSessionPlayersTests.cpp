#include "App/NowPlaying/MediaSessionPlayers.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Quaymark/Services/SimulatedDesktopBuilder.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

// The now-playing service over the desktop's media sessions: which sessions become items, and
// which commands reach a session.

using namespace quaymark;

namespace {

class MediaSessionPlayersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::SimulatedDesktopState state = desktopbuilder::trustedState();
        state.applications.append(desktopbuilder::app(501, QStringLiteral("com.example.Radio"), QStringLiteral("Radio")));
        platform::MediaSession running;
        running.bundleIdentifier = QStringLiteral("com.example.Radio");
        running.title = QStringLiteral("Evening News");
        running.artist = QStringLiteral("Desk");
        running.duration = 100;
        running.elapsed = 20;
        running.supportsListLoop = true;
        running.isPrimary = true;
        platform::MediaSession quit = running;
        quit.bundleIdentifier = QStringLiteral("com.example.Gone"); // its player does not run
        state.mediaSessions = {running, quit};
        // The sessions' positions run on the test's clock: a playing session does not move on by itself.
        desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state), clock);
        service = std::make_unique<MediaSessionPlayers>(desktop->platform().mediaRemote, desktop->platform().workspace, scheduler);
    }
    template <typename T>
    T await(std::function<void(std::function<void(T)>)> start)
    {
        std::optional<T> result;
        int calls = 0;
        start([&](T value) {
            result = value;
            ++calls;
        });
        EXPECT_FALSE(result.has_value()) << "answered later, on the main thread";
        EXPECT_TRUE(waitUntil([&] {
            QCoreApplication::processEvents();
            return result.has_value();
        }));
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        EXPECT_EQ(calls, 1);
        return result.value_or(T{});
    }
    QList<NowPlayingInfo> refresh()
    {
        return await<QList<NowPlayingInfo>>([&](auto done) { service->refreshSystemPlayers(done); });
    }
    bool send(MediaCommand command, const MediaCommandTarget& target)
    {
        return await<bool>([&](auto done) { service->sendOnly(command, target, done); });
    }

    ManualScheduler scheduler;
    ManualClock& clock = scheduler.manualClock();
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::unique_ptr<MediaSessionPlayers> service;
};

TEST_F(MediaSessionPlayersTest, EachSessionOfARunningPlayerIsOneItemAimedAtIt)
{
    const QList<NowPlayingInfo> items = refresh();
    ASSERT_EQ(items.size(), 1);
    const NowPlayingInfo& item = items[0];
    EXPECT_EQ(item.id, QStringLiteral("app:com.example.Radio"));
    EXPECT_EQ(item.title, QStringLiteral("Evening News"));
    EXPECT_EQ(item.subtitle, QStringLiteral("Desk"));
    EXPECT_EQ(item.source, QStringLiteral("Radio"));
    EXPECT_DOUBLE_EQ(item.elapsed, 20);
    EXPECT_EQ(item.elapsedSampledAt, clock.now());
    EXPECT_TRUE(item.supportsListLoop);
    EXPECT_TRUE(item.isSystemPrimary);
    EXPECT_EQ(item.commandTarget, MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.Radio")));
}

TEST_F(MediaSessionPlayersTest, OnlyTransportCommandsForASystemPlayerReachItsSession)
{
    const auto radio = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.Radio"));
    const struct {
        const char* name;
        MediaCommand command;
        MediaCommandTarget target;
        bool confirmed;
    } cases[] = {
        {"play/pause", MediaCommand::togglePlayPause, radio, true},
        {"the mode cycle is no transport command", MediaCommand::cyclePlaybackMode, radio, false},
        {"a browser tab", MediaCommand::togglePlayPause, MediaCommandTarget::chromeTab("Google Chrome", "1", "2"), false},
        {"an uncontrollable item", MediaCommand::togglePlayPause, MediaCommandTarget::uncontrollable(), false},
        {"a player without a session", MediaCommand::togglePlayPause, MediaCommandTarget::systemNowPlaying("com.example.None"), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(send(c.command, c.target), c.confirmed);
    }
    EXPECT_TRUE(refresh().value(0).isPlaying) << "one play/pause went through";

    // Seek and mode answer with the list after the step.
    const QList<NowPlayingInfo> afterSeek =
        await<QList<NowPlayingInfo>>([&](auto done) { service->seek(-4, radio, done); });
    EXPECT_DOUBLE_EQ(afterSeek.value(0).elapsed, 0);
    const QList<NowPlayingInfo> afterMode =
        await<QList<NowPlayingInfo>>([&](auto done) { service->setPlaybackMode(PlayerPlaybackMode::listLoop, radio, done); });
    EXPECT_EQ(afterMode.value(0).playbackMode, PlayerPlaybackMode::listLoop);
    const QList<NowPlayingInfo> refused = await<QList<NowPlayingInfo>>(
        [&](auto done) { service->setPlaybackMode(PlayerPlaybackMode::listShuffle, radio, done); });
    EXPECT_EQ(refused.value(0).playbackMode, PlayerPlaybackMode::listLoop) << "a mode the player does not offer";
}

// A browser's own player marks the tab it plays in: its address first, else its title where only
// one tab bears it; another application's session marks no tab.
TEST_F(MediaSessionPlayersTest, ABrowsersPlayerMarksTheTabItPlaysIn)
{
    platform::SimulatedDesktopState state = desktopbuilder::trustedState();
    state.applications.append(desktopbuilder::app(501, QStringLiteral("com.example.Radio"), QStringLiteral("Radio")));
    state.applications.append(desktopbuilder::app(777, QStringLiteral("firefox"), QStringLiteral("Firefox")));
    platform::MediaSession browser;
    browser.bundleIdentifier = QStringLiteral("firefox");
    browser.title = QStringLiteral("Night Drive");
    browser.url = QStringLiteral("https://video.example/watch?v=7");
    browser.isPlaying = true;
    platform::MediaSession radio;
    radio.bundleIdentifier = QStringLiteral("com.example.Radio");
    radio.title = QStringLiteral("Night Drive");
    radio.isPlaying = true;
    state.mediaSessions = {browser, radio};
    desktop = std::make_shared<platform::SimulatedDesktop>(std::move(state), clock);
    service = std::make_unique<MediaSessionPlayers>(desktop->platform().mediaRemote, desktop->platform().workspace, scheduler);

    const QList<NowPlayingInfo> items = refresh();
    ASSERT_EQ(items.size(), 2);
    const NowPlayingInfo& fromBrowser = items[0];
    const NowPlayingInfo& fromRadio = items[1];
    ASSERT_EQ(fromBrowser.commandTarget, MediaCommandTarget::systemNowPlaying(QStringLiteral("firefox")));
    EXPECT_EQ(fromBrowser.sourceURL, QUrl(browser.url));
    EXPECT_FALSE(fromRadio.sourceURL);
    EXPECT_TRUE(service->isAudibleGenericBrowserSession(fromBrowser));
    EXPECT_FALSE(service->isAudibleGenericBrowserSession(fromRadio)) << "not a browser";
    NowPlayingInfo paused = fromBrowser;
    paused.isPlaying = false;
    EXPECT_FALSE(service->isAudibleGenericBrowserSession(paused));

    const auto tab = [](const char* id, const char* title, std::optional<QString> url = std::nullopt) {
        return GenericTabInfo{.id = id, .title = title, .url = std::move(url), .bundleIdentifier = QStringLiteral("firefox")};
    };
    GenericTabInfo otherBrowsers = tab("a", "Night Drive");
    otherBrowsers.bundleIdentifier = QStringLiteral("chromium");
    GenericTabInfo privateTab = tab("a", "Night Drive", browser.url);
    privateTab.isPrivate = true;
    const struct {
        const char* name;
        QList<NowPlayingInfo> playing;
        QList<GenericTabInfo> tabs;
        QSet<QString> audible;
    } cases[] = {
        {"its address", {fromBrowser}, {tab("a", "Night Drive"), tab("b", "Elsewhere", browser.url)}, {"b"}},
        {"its title, one tab", {fromBrowser}, {tab("a", "Weather"), tab("b", "Night Drive")}, {"b"}},
        {"a shared title", {fromBrowser}, {tab("a", "Night Drive"), tab("b", "Night Drive")}, {}},
        {"another browser's tab", {fromBrowser}, {otherBrowsers}, {}},
        {"a private tab", {fromBrowser}, {privateTab}, {}},
        {"an application's session", {fromRadio}, {tab("a", "Night Drive")}, {}},
        {"paused", {paused}, {tab("a", "Night Drive", browser.url)}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(service->audibleGenericTabIDs(c.playing, c.tabs), c.audible);
    }
}

// The probe's persistent child is stopped once its idle time has passed since the last request,
// on the program's clock: no check waits before a child runs, each request moves the check on,
// and once the child is stopped no check is left waiting.
TEST_F(MediaSessionPlayersTest, TheProbesChildStopsOnceIdleAndNoCheckWaitsWithoutOne)
{
    QTemporaryDir folder;
    const QString pids = folder.filePath(QStringLiteral("pids"));
    const QString tool = folder.filePath(QStringLiteral("tool"));
    {
        QFile file(tool);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("#!/bin/sh\nif [ \"$1\" = serve ]; then echo $$ >> '%1'; while read l; do echo '{\"items\":[]}'; done; fi\n")
                       .arg(pids)
                       .toUtf8());
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    NowPlayingProbeRoutes::Options options;
    options.tool = tool;
    service->useProbeRoutes(std::move(options));
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(service->isProbeIdleCheckDue()) << "no child runs yet";

    EXPECT_TRUE(refresh().isEmpty());
    QFile started(pids);
    ASSERT_TRUE(started.open(QIODevice::ReadOnly));
    const pid_t child = pid_t(started.readAll().trimmed().toLongLong());
    ASSERT_GT(child, 0);
    const auto running = [child] { return ::kill(child, 0) == 0; };
    EXPECT_TRUE(running());
    const auto checkDue = [&] {
        return waitUntil([&] {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            return service->isProbeIdleCheckDue();
        });
    };
    EXPECT_TRUE(checkDue()) << "a request arms the check";

    // A second request within the idle time moves the check on: past the first one's time the
    // child still runs and a check still waits.
    const Duration idle = MediaSessionPlayers::probeIdleCheckDelay;
    scheduler.advance(idle / 2);
    EXPECT_TRUE(refresh().isEmpty());
    EXPECT_TRUE(checkDue());
    scheduler.advance(idle / 2 + std::chrono::seconds(2));
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(running()) << "stopped by the check the second request moved on";
    EXPECT_TRUE(service->isProbeIdleCheckDue());

    // The idle time since the last request passes: the check stops the child, none follows.
    scheduler.advance(idle / 2);
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return !running();
    })) << "the child outlived its idle time";
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_FALSE(service->isProbeIdleCheckDue()) << "a check waits with no child to stop";
}

} // namespace
