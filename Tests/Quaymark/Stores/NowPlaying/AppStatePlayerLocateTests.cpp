#include "Quaymark/Stores/Browsers/ChromeTabActionsFixture.hpp"

#include "Platform/System/InMemorySystemLog.hpp"
#include "Stores/NowPlaying/NowPlayingTabMatching.hpp"

// Finding the Chrome tab that plays a now-playing item: the tab named in its id, then the cached
// tabs, then the active tabs' media, every tab's media and every tab's title; and the scoring
// that decides a match.

namespace player_locate_tests {

using namespace chrome_tab_actions_tests;

class PlayerLocate : public ChromeTabActionsFixture {
protected:
    void SetUp() override
    {
        alsoBeforeCreate = [this](AppState::Environment& env) { env.systemLog = systemLog; };
        ChromeTabActionsFixture::SetUp();
    }
    NowPlayingInfo chromeItem(const QString& id, const QString& title) const
    {
        NowPlayingInfo item;
        item.id = id;
        item.title = title;
        item.source = QStringLiteral("Google Chrome");
        item.duration = 100;
        item.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QString(), QString());
        return item;
    }
    int activeTab(const QString& chromeWindowID) const { return browserWindow(chromeWindowID)->activeTabIndex; }
    QStringList locateLines() const
    {
        QStringList lines;
        for (const auto& line : systemLog->lines())
            if (line.message.startsWith(QStringLiteral("Quaymark 播放器打开 Chrome 标签页：")))
                lines.append(line.message.mid(QStringLiteral("Quaymark 播放器打开 Chrome 标签页：").size()));
        return lines;
    }
    bool waitForLine(const QString& start)
    {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            const QStringList lines = locateLines();
            return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(start); });
        });
    }

    // Answers that left the script runner reach the main thread within a few event rounds.
    void settle()
    {
        for (int round = 0; round < 20; ++round) {
            QThread::msleep(10);
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<platform::InMemorySystemLog> systemLog = std::make_shared<platform::InMemorySystemLog>();
};

TEST_F(PlayerLocate, AnItemNamingItsTabShowsThatTabWithoutMatching)
{
    ASSERT_EQ(activeTab("1"), 2);
    state().activateNowPlayingLink(chromeItem("chrome-tab:1:10", "Unrelated title"));
    ASSERT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return activeTab("1") == 1;
    }));
    settle();
    EXPECT_TRUE(locateLines().isEmpty()) << locateLines().join(" | ").toStdString();
}

TEST_F(PlayerLocate, AGoneTabOrAMissingIdentityFallsToTheCachedTabs)
{
    const struct {
        const char* name;
        QString id;
    } cases[] = {{"the named tab is gone", QStringLiteral("chrome-tab:2:99")}, {"no identity", QStringLiteral("web-item")}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        systemLog->clear();
        ASSERT_TRUE(h.desktop->selectTab(chromePID, QStringLiteral("11"))); // back to Beta
        ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return activeTab("1") == 2; }));
        state().activateNowPlayingLink(chromeItem(c.id, "Alpha"));
        ASSERT_TRUE(waitForLine(QStringLiteral("命中缓存标签：Alpha")));
        ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return activeTab("1") == 1; }));
        EXPECT_FALSE(locateLines().join('|').contains(QStringLiteral("现查"))) << "no fresh query";
    }
}

TEST_F(PlayerLocate, ABackgroundTabIsFoundByItsPageMedia)
{
    // Tab 10 (in the background) plays; its title says nothing of the song.
    platform::SimulatedTabMedia media;
    media.title = QStringLiteral("Midnight Harbour");
    media.artist = QStringLiteral("Quay Band");
    media.isPlaying = true;
    media.duration = 300;
    ASSERT_TRUE(h.desktop->setTabMedia(chromePID, QStringLiteral("10"), media));
    state().activateNowPlayingLink(chromeItem("web-item", "Midnight Harbour"));
    ASSERT_TRUE(waitForLine(QStringLiteral("网页媒体信息命中：Alpha"))) << locateLines().join(" | ").toStdString();
    const QStringList lines = locateLines();
    EXPECT_TRUE(lines.first().startsWith(QStringLiteral("缓存没命中，开始现查 Chrome 标签：Midnight Harbour")));
    EXPECT_FALSE(lines.join('|').contains(QStringLiteral("当前窗口媒体命中")));
    ASSERT_TRUE(waitUntil([&] { QCoreApplication::processEvents(); return activeTab("1") == 1; }));
}

TEST_F(PlayerLocate, NothingFoundAsksForExactlyOneForcedTabRead)
{
    ASSERT_TRUE(waitUntil([&] { return !values().isRefreshingChromeTabs; }));
    const int before = state().chromeTabValues().refreshRequests;
    state().activateNowPlayingLink(chromeItem("web-item", "A song no tab shows"));
    ASSERT_TRUE(waitForLine(QStringLiteral("没找到匹配标签：A song no tab shows")));
    settle();
    EXPECT_EQ(state().chromeTabValues().refreshRequests, before + 1);
    EXPECT_EQ(beeps, 0);
}

TEST_F(PlayerLocate, AnItemOfAnotherApplicationIsNotLookedForInChrome)
{
    NowPlayingInfo item = chromeItem("app:com.example.player", "Alpha");
    item.source = QStringLiteral("Player");
    item.commandTarget = MediaCommandTarget::uncontrollable();
    state().activateNowPlayingLink(item);
    settle();
    EXPECT_TRUE(locateLines().isEmpty());
    EXPECT_EQ(activeTab("1"), 2);
}

TEST(NowPlayingTabMatching, Identities)
{
    using namespace quaymark::NowPlayingTabMatching;
    EXPECT_EQ(chromeTabIdentity("chrome-tab:12:34"), (std::pair<QString, QString>{"12", "34"}));
    for (const char* id : {"chrome-tab:1:2:3", "chrome-tab::2", "chrome-tab:1:", "chrome-tab:1", "app:1:2"})
        EXPECT_FALSE(chromeTabIdentity(QString::fromLatin1(id)).has_value()) << id;
    EXPECT_EQ(appWindowIdentity("app-window:com.example:odd:42"), (std::pair<QString, quint32>{"com.example:odd", 42}));
    for (const char* id : {"app-window:com.example:", "app-window:com.example:x1", "app-window:com.example:4294967296",
                           "app-window: :5", "app-window:5", "chrome-tab:1:2"})
        EXPECT_FALSE(appWindowIdentity(QString::fromLatin1(id)).has_value()) << id;
}

TEST(NowPlayingTabMatching, KeywordsAndScores)
{
    using namespace quaymark::NowPlayingTabMatching;
    EXPECT_EQ(keywords(QStringLiteral("Harbour Song - The Quay (Live)")),
              (QStringList{"harbour song - the quay (live)", "harbour song", "the quay", "live"}));
    EXPECT_EQ(keywords(QStringLiteral("a/a/b")), QStringList{"a/a/b"});

    ChromeTabInfo tab;
    tab.title = QStringLiteral("Harbour Song");
    tab.isActive = true;
    EXPECT_EQ(tabScore(tab, "harbour song", {}, {}), 122);
    tab.isActive = false;
    tab.title = QStringLiteral("Song");
    EXPECT_EQ(tabScore(tab, "xsong", {}, {}), 0) << "a 5-character media title takes no contained tab title";
    EXPECT_EQ(tabScore(tab, "harbour song", {}, {}), 70);

    NowPlayingInfo item;
    item.id = QStringLiteral("x");
    item.title = QStringLiteral("Harbour Song");
    ChromeTabInfo first;
    first.id = QStringLiteral("first");
    first.title = QStringLiteral("Harbour Song");
    ChromeTabInfo second = first;
    second.id = QStringLiteral("second");
    ChromeTabInfo weak;
    weak.id = QStringLiteral("weak");
    weak.title = QStringLiteral("Quay Radio"); // 0
    EXPECT_EQ(bestTab(QList<ChromeTabInfo>{weak, first, second}, item)->id, QStringLiteral("first")) << "ties go to the earlier";
    EXPECT_FALSE(bestTab(QList<ChromeTabInfo>{weak}, item).has_value());
    item.id = NowPlayingInfo::empty().id;
    EXPECT_FALSE(bestTab(QList<ChromeTabInfo>{first}, item).has_value());

    // With page media a match needs 120.
    item.id = QStringLiteral("x");
    ChromeTabMediaInfo quiet{first, {}};
    quiet.tab.title = QStringLiteral("Other page");
    quiet.media.documentTitle = QStringLiteral("Harbour Song extended"); // 70
    quiet.media.hasRecentMedia = true;                                     // + 24
    EXPECT_LT(mediaTabScore(quiet, "harbour song", {}, {}), 120);
    EXPECT_FALSE(bestTab(QList<ChromeTabMediaInfo>{quiet}, item).has_value());
    quiet.media.playingCount = 1; // 80 instead of 24
    EXPECT_TRUE(bestTab(QList<ChromeTabMediaInfo>{quiet}, item).has_value());
}

TEST(NowPlayingTabMatching, FromChrome)
{
    using namespace quaymark::NowPlayingTabMatching;
    const struct {
        const char* name;
        QString id;
        std::optional<QString> address;
        QString source;
        bool fromChrome;
    } cases[] = {
        {"a tab id", "chrome-tab:1:2", std::nullopt, "Music", true},
        {"a web address", "app:x", "https://video.example/", "Music", true},
        {"a file address", "app:x", "file:///Music/a.mp3", "Music", false},
        {"the browser's name", "app:x", std::nullopt, "Google  CHROME", true},
        {"its bundle identifier", "app:x", std::nullopt, "com.google.Chrome", true},
        {"another player", "app:x", std::nullopt, "Music", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NowPlayingInfo item;
        item.id = c.id;
        item.source = c.source;
        if (c.address)
            item.sourceURL = QUrl(*c.address);
        EXPECT_EQ(isFromChrome(item), c.fromChrome);
    }
}

} // namespace player_locate_tests
