#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Services/Browsers/Chromium/ChromeTabsService.hpp"

// The started program's Chrome tabs service on the demo desktop: its media probes find the tab
// that plays music, and the tab actions open and copy tabs in the simulated Chrome.

using namespace quaymark;

namespace {

class ChromeTabMediaStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NE(delegate->appState(), nullptr);
        service = delegate->appState()->chromeTabsService();
        ASSERT_TRUE(service);
    }
    std::shared_ptr<ChromeTabsService> service;
};

TEST_F(ChromeTabMediaStartup, TheProbesFindTheDemosPlayingTab)
{
    const auto all = offMainThread([this] { return service->tabMediaSnapshots(); });
    const auto playing = std::find_if(all.cbegin(), all.cend(), [](const ChromeTabMediaInfo& info) { return info.media.playingCount > 0; });
    ASSERT_NE(playing, all.cend());
    EXPECT_EQ(playing->tab.id, QStringLiteral("2:22"));
    EXPECT_EQ(playing->media.mediaTitle, QStringLiteral("Lo-fi beats to code to"));
    EXPECT_EQ(playing->media.mediaArtist, QStringLiteral("Night Owl Radio"));
    EXPECT_TRUE(playing->media.hasRecentMedia);
    EXPECT_EQ(std::count_if(all.cbegin(), all.cend(), [](const ChromeTabMediaInfo& info) { return info.media.playingCount > 0; }), 1);

    const auto states = offMainThread([this] {
        return service->mediaPlaybackStates({{"2", "22"}, {"2", "21"}, {"2", "404"}}, QStringLiteral("Google Chrome"));
    });
    EXPECT_EQ(states.value(QStringLiteral("2:22")), (ChromeTabsService::MediaPlaybackState{true, 754, 3600}));
    EXPECT_EQ(states.value(QStringLiteral("2:21")), (ChromeTabsService::MediaPlaybackState{false, -1, -1}));
    EXPECT_FALSE(states.contains(QStringLiteral("2:404")));
}

TEST_F(ChromeTabMediaStartup, NewTabsAndCopiesLandWhereTheServiceSays)
{
    ChromeTabInfo tab;
    tab.chromeWindowID = QStringLiteral("1");
    tab.chromeTabID = QStringLiteral("12");
    tab.index = 2;
    tab.url = QStringLiteral("https://doc.qt.io/qt-6/qwidget.html");
    const auto copy = offMainThread([this, tab] { return service->duplicate(tab); });
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->index, 3);
    const auto* window = desktop->browserWindowFor(2101);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->tabs.at(2).id, copy->chromeTabID);
    EXPECT_EQ(window->tabs.at(2).url, tab.url);

    const auto after = offMainThread([this, tab] { return service->newTabAfter(tab); });
    ASSERT_TRUE(after);
    EXPECT_EQ(desktop->browserWindowFor(2101)->tabs.at(after->index - 1).url, QStringLiteral("chrome://newtab/"));
    EXPECT_EQ(after->index, 3);
}

} // namespace
