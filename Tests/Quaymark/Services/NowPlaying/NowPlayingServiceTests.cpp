#include "Services/NowPlaying/NowPlayingService.hpp"

#include "Foundation/Scheduler.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <mutex>

// The now-playing service over fake lanes answering at once: full and system-only refreshes,
// the stored list, closed tabs, late artwork by generation, and the commands.

namespace quaymark {
namespace {

using Items = QList<NowPlayingInfo>;

// Thread-safe record of one callback's calls.
class Calls {
public:
    NowPlayingService::Report report()
    {
        return [this](const Items& items) {
            std::lock_guard lock(m_lock);
            m_calls.append(items);
        };
    }
    int count() const
    {
        std::lock_guard lock(m_lock);
        return int(m_calls.size());
    }
    Items last() const
    {
        std::lock_guard lock(m_lock);
        return m_calls.isEmpty() ? Items{} : m_calls.last();
    }

private:
    mutable std::mutex m_lock;
    QList<Items> m_calls;
};

QStringList ids(const Items& items)
{
    QStringList result;
    for (const NowPlayingInfo& item : items)
        result << item.id;
    return result;
}

NowPlayingInfo systemItem(const QString& bundle, const QString& source)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("app:") + bundle;
    item.title = source + QStringLiteral(" song");
    item.source = source;
    item.commandTarget = MediaCommandTarget::systemNowPlaying(bundle);
    return item;
}

ChromePlaybackSource tab(const QString& browser, const QString& tabID, const QString& url = QStringLiteral("https://music.example/t"))
{
    ChromePlaybackSource source;
    source.browserName = browser;
    source.windowID = QStringLiteral("1");
    source.tabID = tabID;
    source.title = QStringLiteral("Tab ") + tabID;
    source.url = QUrl(url + tabID);
    source.duration = 100;
    source.elapsed = 30;
    source.isPlaying = true;
    return source;
}

class NowPlayingServiceTest : public ::testing::Test {
protected:
    void SetUp() override { make(); }
    void make()
    {
        service.reset();
        NowPlayingService::Lanes lanes;
        lanes.system = [this](const QStringList& arguments) -> std::optional<Items> {
            std::lock_guard lock(laneLock);
            systemArguments.append(arguments);
            return systemAnswer;
        };
        lanes.browser = [this](const QStringList& names) -> std::optional<ChromePlaybackSnapshot> {
            std::lock_guard lock(laneLock);
            browserNames = names;
            return browserAnswer;
        };
        lanes.artworkTarget = [this](const std::optional<QUrl>& artworkURL,
                                     const QUrl& pageURL) -> std::optional<NowPlayingArtworkTarget> {
            std::lock_guard lock(laneLock);
            const QString key = artworkURL ? artworkURL->toString() : pageURL.toString();
            const auto found = artworkFiles.constFind(key);
            if (found == artworkFiles.constEnd())
                return std::nullopt;
            return NowPlayingArtworkTarget{QUrl(key), *found};
        };
        service = std::make_unique<NowPlayingService>(std::move(lanes), remote, scheduler);
    }
    void setLanes(std::optional<Items> system, std::optional<ChromePlaybackSnapshot> browser)
    {
        std::lock_guard lock(laneLock);
        systemAnswer = std::move(system);
        browserAnswer = std::move(browser);
    }
    static bool arrived(const Calls& calls, int count)
    {
        return ::waitUntil([&] { return calls.count() >= count; });
    }
    Items refresh(Calls* system = nullptr, Calls* artwork = nullptr)
    {
        Calls fallbackSystem, fallbackArtwork, done;
        service->refresh((system ? system : &fallbackSystem)->report(), (artwork ? artwork : &artworkCalls)->report(), done.report());
        EXPECT_TRUE(arrived(done, 1));
        return done.last();
    }
    Items refreshSystem()
    {
        Calls done;
        service->refreshSystemPlayers(done.report());
        EXPECT_TRUE(arrived(done, 1));
        return done.last();
    }
    // A service-queue round trip: every step queued before it has run.
    void drain()
    {
        Calls done;
        service->seek(0, MediaCommandTarget::uncontrollable(), done.report());
        ASSERT_TRUE(arrived(done, 1));
    }
    QString writeFile(const QString& name, const QByteArray& data)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(data);
        return path;
    }
    static QByteArray pngOfSize(qsizetype size)
    {
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        EXPECT_LT(data.size(), 500);
        data.append(QByteArray(size - data.size(), '\0')); // bytes after the image's end are ignored
        return data;
    }
    // Lets the artwork step be scheduled on the main thread.
    bool artworkScheduled(int count = 1)
    {
        return ::waitUntil([&] { return scheduler.pendingCount() >= count; });
    }

    ManualScheduler scheduler;
    std::shared_ptr<platform::SimulatedMediaRemote> remote = std::make_shared<platform::SimulatedMediaRemote>(scheduler.clock());
    QTemporaryDir dir;
    std::mutex laneLock;
    std::optional<Items> systemAnswer;
    std::optional<ChromePlaybackSnapshot> browserAnswer;
    QList<QStringList> systemArguments;
    QStringList browserNames;
    QHash<QString, QString> artworkFiles;
    Calls artworkCalls;
    std::unique_ptr<NowPlayingService> service;
};

TEST_F(NowPlayingServiceTest, FailingLanesGiveTheEmptyStartListWithoutASystemReport)
{
    setLanes(std::nullopt, ChromePlaybackSnapshot{{}, false});
    Calls system;
    EXPECT_TRUE(refresh(&system).isEmpty());
    EXPECT_EQ(system.count(), 0);
    EXPECT_EQ(systemArguments.value(0), QStringList{QStringLiteral("allowedBrowsers=")});
    EXPECT_TRUE(browserNames.contains(QStringLiteral("Google Chrome")));
}

TEST_F(NowPlayingServiceTest, FullRefreshPutsTabsInPlaceOfTheirBrowsersOwnEntry)
{
    const NowPlayingInfo chromeEntry = systemItem(QStringLiteral("com.google.Chrome"), QStringLiteral("Google Chrome"));
    const NowPlayingInfo radio = systemItem(QStringLiteral("com.example.Radio"), QStringLiteral("Radio"));
    setLanes(Items{chromeEntry, radio}, ChromePlaybackSnapshot{{tab(QStringLiteral("Google Chrome"), QStringLiteral("7"))}, true});
    Calls system;
    const Items final = refresh(&system);
    ASSERT_EQ(system.count(), 1);
    EXPECT_EQ(ids(system.last()), (QStringList{chromeEntry.id, radio.id}));
    EXPECT_EQ(ids(final), (QStringList{radio.id, QStringLiteral("chrome-tab:1:7")}));
    const NowPlayingInfo& tabItem = final[1];
    EXPECT_EQ(tabItem.commandTarget, MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QStringLiteral("1"), QStringLiteral("7")));
    EXPECT_DOUBLE_EQ(tabItem.elapsed, 30);

    // The next system read keeps the tab and leaves Chrome's own entry out while it is stored;
    // an empty probe answer stores too.
    EXPECT_EQ(ids(refreshSystem()), (QStringList{radio.id, QStringLiteral("chrome-tab:1:7")}));
    setLanes(Items{}, std::nullopt);
    EXPECT_EQ(ids(refreshSystem()), QStringList{QStringLiteral("chrome-tab:1:7")});
    // A failed read calls nothing and changes nothing.
    setLanes(std::nullopt, std::nullopt);
    Calls none;
    service->refreshSystemPlayers(none.report());
    drain();
    EXPECT_EQ(none.count(), 0);
}

TEST_F(NowPlayingServiceTest, AnIncompleteSnapshotWithoutTabsCarriesThePreviousTabsOver)
{
    const NowPlayingInfo radio = systemItem(QStringLiteral("com.example.Radio"), QStringLiteral("Radio"));
    setLanes(Items{radio}, ChromePlaybackSnapshot{{tab(QStringLiteral("Google Chrome"), QStringLiteral("7")),
                                                   tab(QStringLiteral("Brave Browser"), QStringLiteral("8"))},
                                                  true});
    ASSERT_EQ(refresh().size(), 3);

    struct Case {
        bool complete;
        QStringList expected;
    };
    for (const Case& c : {Case{false, {radio.id, QStringLiteral("chrome-tab:1:7"), QStringLiteral("browser-tab:brave-browser:1:8")}},
                          Case{true, {radio.id}}}) {
        setLanes(Items{radio}, ChromePlaybackSnapshot{{}, c.complete});
        EXPECT_EQ(ids(refresh()), c.expected) << "complete " << c.complete;
    }
}

TEST_F(NowPlayingServiceTest, ForgottenChromeTabsLeaveNowAndInEveryLaterStore)
{
    setLanes(Items{}, ChromePlaybackSnapshot{{tab(QStringLiteral("Google Chrome"), QStringLiteral("42")),
                                              tab(QStringLiteral("Arc"), QStringLiteral("42")),
                                              tab(QStringLiteral("Google Chrome"), QStringLiteral("43"))},
                                             true});
    ASSERT_EQ(refresh().size(), 3);
    service->forgetClosedChromeTabs({QStringLiteral("42")});
    const QStringList left{QStringLiteral("browser-tab:arc:1:42"), QStringLiteral("chrome-tab:1:43")};
    EXPECT_EQ(ids(refreshSystem()), left);
    EXPECT_EQ(ids(refresh()), left) << "the browser still lists it";

    // Past 500 identifiers the set restarts from the latest batch.
    QSet<QString> many;
    for (int i = 0; i < 499; ++i)
        many.insert(QStringLiteral("old-%1").arg(i));
    service->forgetClosedChromeTabs(many);
    EXPECT_EQ(ids(refresh()), left) << "500 identifiers are kept";
    service->forgetClosedChromeTabs({QStringLiteral("43")});
    EXPECT_EQ(ids(refresh()), (QStringList{QStringLiteral("chrome-tab:1:42"), QStringLiteral("browser-tab:arc:1:42")}));
}

TEST_F(NowPlayingServiceTest, LateArtworkIsAttachedThreeSecondsAfterTheNewestRefreshOnly)
{
    ChromePlaybackSource withArtwork = tab(QStringLiteral("Google Chrome"), QStringLiteral("1"));
    withArtwork.artworkURL = QUrl(QStringLiteral("https://img.example/cover.png"));
    artworkFiles.insert(withArtwork.artworkURL->toString(), writeFile(QStringLiteral("cover"), pngOfSize(501)));
    setLanes(Items{}, ChromePlaybackSnapshot{{withArtwork}, true});

    Calls firstArtwork, secondArtwork;
    ASSERT_FALSE(refresh(nullptr, &firstArtwork).value(0).artwork.has_value());
    ASSERT_TRUE(artworkScheduled(1));
    scheduler.advance(std::chrono::milliseconds(1500));
    ASSERT_FALSE(refresh(nullptr, &secondArtwork).value(0).artwork.has_value());
    ASSERT_TRUE(artworkScheduled(2));
    scheduler.advance(std::chrono::milliseconds(1499));
    drain();
    EXPECT_EQ(firstArtwork.count(), 0) << "a newer refresh has started";
    ASSERT_EQ(secondArtwork.count(), 0);
    scheduler.advance(std::chrono::milliseconds(1501));
    ASSERT_TRUE(arrived(secondArtwork, 1));
    ASSERT_EQ(secondArtwork.last().size(), 1);
    EXPECT_TRUE(secondArtwork.last()[0].artwork.has_value());
    drain();
    EXPECT_EQ(firstArtwork.count(), 0);
}

TEST_F(NowPlayingServiceTest, ArtworkFilesOfFiveHundredBytesOrUnreadableOrGoneItemsAreSkipped)
{
    struct Case {
        const char* name;
        QByteArray data;
        bool closeTabFirst;
        bool attached;
    };
    const QList<Case> cases{{"501", pngOfSize(501), false, true},
                            {"500", pngOfSize(500), false, false},
                            {"noise", QByteArray(2000, 'x'), false, false},
                            {"closed", pngOfSize(2000), true, false}};
    int tabNumber = 0;
    for (const Case& c : cases) {
        make();
        ChromePlaybackSource source = tab(QStringLiteral("Google Chrome"), QString::number(++tabNumber));
        source.artworkURL = QUrl(QStringLiteral("https://img.example/") + QString::fromLatin1(c.name));
        artworkFiles.insert(source.artworkURL->toString(), writeFile(QString::fromLatin1(c.name), c.data));
        setLanes(Items{}, ChromePlaybackSnapshot{{source}, true});
        Calls artwork;
        refresh(nullptr, &artwork);
        if (c.closeTabFirst)
            service->forgetClosedChromeTabs({source.tabID});
        ASSERT_TRUE(artworkScheduled(1)) << c.name;
        scheduler.advance(std::chrono::milliseconds(NowPlayingService::artworkDelayMilliseconds));
        if (c.attached) {
            ASSERT_TRUE(arrived(artwork, 1)) << c.name;
            EXPECT_TRUE(artwork.last().value(0).artwork.has_value()) << c.name;
        } else {
            drain();
            EXPECT_EQ(artwork.count(), 0) << c.name;
        }
    }
}

TEST(NowPlayingServiceRules, ArtworkCandidatesHaveAnArtworkAddressOrAVideoSitePage)
{
    struct Case {
        const char* page;
        bool hasArtworkURL;
        bool hasArtwork;
        bool candidate;
    };
    for (const Case& c : {Case{"https://www.youtube.com/watch?v=1", false, false, true},
                          Case{"https://music.example/watch?v=1", false, false, false},
                          Case{"https://music.example/", true, false, true},
                          Case{"https://www.youtube.com/watch?v=1", true, true, false}}) {
        ChromePlaybackSource source = tab(QStringLiteral("Google Chrome"), QStringLiteral("1"));
        source.url = QUrl(QString::fromLatin1(c.page));
        if (c.hasArtworkURL)
            source.artworkURL = QUrl(QStringLiteral("https://img.example/a.png"));
        NowPlayingInfo item = NowPlayingService::tabItem(source, QDateTime::currentDateTimeUtc());
        if (c.hasArtwork)
            item.artwork = QImage(1, 1, QImage::Format_RGB32);
        EXPECT_EQ(NowPlayingService::isArtworkCandidate(source, item), c.candidate) << c.page;
    }
}

TEST(NowPlayingServiceRules, ATabsPositionStaysWithinItsLength)
{
    struct Case {
        double duration, elapsed, shown;
    };
    for (const Case& c : {Case{100, 130, 100}, Case{100, -4, 0}, Case{0, 42, 42}, Case{-1, 42, 42}}) {
        ChromePlaybackSource source = tab(QStringLiteral("Arc"), QStringLiteral("1"));
        source.duration = c.duration;
        source.elapsed = c.elapsed;
        EXPECT_DOUBLE_EQ(NowPlayingService::tabItem(source, QDateTime::currentDateTimeUtc()).elapsed, c.shown)
            << c.duration << " " << c.elapsed;
    }
}

class NowPlayingCommandsTest : public NowPlayingServiceTest {
protected:
    void SetUp() override
    {
        make();
        platform::MediaSession session;
        session.bundleIdentifier = QStringLiteral("com.example.Radio");
        session.title = QStringLiteral("News");
        session.duration = 600;
        session.supportsListLoop = true;
        remote->setSessions({session});
        radio = systemItem(QStringLiteral("com.example.Radio"), QStringLiteral("Radio"));
        setLanes(Items{radio}, ChromePlaybackSnapshot{{tab(QStringLiteral("Google Chrome"), QStringLiteral("5"))}, true});
        ASSERT_EQ(refresh().size(), 2);
    }
    bool send(MediaCommand command, const MediaCommandTarget& target)
    {
        std::mutex lock;
        std::optional<bool> answer;
        service->sendOnly(command, target, [&](bool confirmed) {
            std::lock_guard guard(lock);
            answer = confirmed;
        });
        EXPECT_TRUE(::waitUntil([&] {
            std::lock_guard guard(lock);
            return answer.has_value();
        }));
        return answer.value_or(false);
    }

    NowPlayingInfo radio;
};

TEST_F(NowPlayingCommandsTest, TransportCommandsReachOnlySystemPlayers)
{
    struct Case {
        MediaCommand command;
        MediaCommandTarget target;
        bool confirmed;
        bool sent; // reached the desktop's media sessions
    };
    const MediaCommandTarget radioTarget = radio.commandTarget;
    const QList<Case> cases{
        {MediaCommand::togglePlayPause, radioTarget, true, true},
        {MediaCommand::nextTrack, radioTarget, true, true},
        {MediaCommand::skipBackward, radioTarget, true, true},
        {MediaCommand::cyclePlaybackMode, radioTarget, false, false},
        {MediaCommand::togglePlayPause, MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QStringLiteral("1"), QStringLiteral("5")), false, false},
        {MediaCommand::togglePlayPause, MediaCommandTarget::uncontrollable(), false, false},
        {MediaCommand::togglePlayPause, MediaCommandTarget::systemNowPlaying(QStringLiteral("com.example.Absent")), false, true},
    };
    for (const Case& c : cases) {
        const int before = remote->commandCount();
        const bool confirmed = send(c.command, c.target);
        EXPECT_EQ(confirmed, c.confirmed) << int(c.command);
        EXPECT_EQ(remote->commandCount() - before, c.sent ? 1 : 0) << int(c.command);
    }
    EXPECT_TRUE(remote->sessions().value(0).isPlaying);
    remote->setRefusesCommands(QStringLiteral("com.example.Radio"), true);
    EXPECT_FALSE(send(MediaCommand::togglePlayPause, radioTarget));
}

TEST_F(NowPlayingCommandsTest, SeekAndModeChangeKeepTheBrowserPlayers)
{
    const QStringList both{radio.id, QStringLiteral("chrome-tab:1:5")};
    Calls seeked;
    service->seek(-20, radio.commandTarget, seeked.report());
    ASSERT_TRUE(arrived(seeked, 1));
    EXPECT_EQ(ids(seeked.last()), both);
    EXPECT_DOUBLE_EQ(remote->sessions().value(0).elapsed, 0) << "a negative position is sent as 0";

    Calls moded;
    {
        std::lock_guard lock(laneLock);
        systemArguments.clear();
    }
    service->setPlaybackMode(PlayerPlaybackMode::listShuffle, radio.commandTarget, moded.report());
    ASSERT_TRUE(arrived(moded, 1));
    EXPECT_EQ(ids(moded.last()), both);
    EXPECT_EQ(systemArguments.value(0), (QStringList{QStringLiteral("playbackMode"), QStringLiteral("listShuffle"),
                                                     QStringLiteral("system-player:com.example.Radio"),
                                                     QStringLiteral("allowedBrowsers=")}));

    // Other targets leave the list alone and read nothing.
    Calls other;
    service->setPlaybackMode(PlayerPlaybackMode::off, MediaCommandTarget::uncontrollable(), other.report());
    ASSERT_TRUE(arrived(other, 1));
    EXPECT_EQ(ids(other.last()), both);
    EXPECT_EQ(systemArguments.size(), 1);
}

TEST_F(NowPlayingCommandsTest, ACallbackStillComesOnceWhenTheServiceGoes)
{
    Calls done;
    service->refresh({}, {}, done.report());
    service.reset();
    EXPECT_EQ(done.count(), 1);
}

} // namespace
} // namespace quaymark
