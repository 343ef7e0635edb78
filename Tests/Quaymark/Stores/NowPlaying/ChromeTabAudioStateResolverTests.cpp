#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace chrome_tab_audio_state_resolver_tests {

ChromeTabInfo resolverTab(const QString& window, const QString& tab)
{
    ChromeTabInfo info;
    info.id = window + QLatin1Char(':') + tab;
    info.chromeWindowID = window;
    info.chromeTabID = tab;
    return info;
}

NowPlayingInfo resolverItem(const QString& browser, const QString& window, const QString& tab, bool playing)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:%1:%2").arg(window, tab);
    item.isPlaying = playing;
    item.commandTarget = MediaCommandTarget::chromeTab(browser, window, tab);
    return item;
}

NowPlayingInfo systemItem(bool playing)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("app:com.apple.Music");
    item.isPlaying = playing;
    item.commandTarget = MediaCommandTarget{MediaCommandTarget::SystemNowPlaying{QStringLiteral("com.apple.Music")}};
    return item;
}

TEST(ChromeTabAudioStateResolver, MarksTheTabsPlayingItemsTarget)
{
    const QString chrome = QStringLiteral("Google Chrome");
    const QList<ChromeTabInfo> tabs{resolverTab("1", "10"), resolverTab("1", "11"), resolverTab("2", "20")};
    struct Case {
        const char* name;
        QList<NowPlayingInfo> items;
        QSet<QString> audible;
    };
    const Case cases[] = {
        {"nothing plays", {}, {}},
        {"one playing tab", {resolverItem(chrome, "1", "11", true)}, {"1:11"}},
        {"a paused tab is silent", {resolverItem(chrome, "1", "11", false)}, {}},
        {"two windows", {resolverItem(chrome, "1", "10", true), resolverItem(chrome, "2", "20", true)}, {"1:10", "2:20"}},
        {"another browser's tab of the same ids", {resolverItem(QStringLiteral("Microsoft Edge"), "1", "10", true)}, {}},
        {"a tab not given", {resolverItem(chrome, "3", "30", true)}, {}},
        {"a window id is not a tab id", {resolverItem(chrome, "11", "1", true)}, {}},
        {"system players mark nothing", {systemItem(true)}, {}},
        {"the same tab twice", {resolverItem(chrome, "2", "20", false), resolverItem(chrome, "2", "20", true)}, {"2:20"}},
    };
    for (const Case& c : cases) {
        const QHash<QString, ChromeTabAudioState> states = ChromeTabAudioStateResolver::states(c.items, tabs);
        QSet<QString> audible;
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            EXPECT_EQ(it.value(), ChromeTabAudioState::audible) << c.name;
            audible.insert(it.key());
        }
        EXPECT_EQ(audible, c.audible) << c.name;
    }
}

TEST(ChromeTabAudioStateResolver, TellsWhetherTwoListsMarkTheSameTabs)
{
    const QString chrome = QStringLiteral("Google Chrome");
    const NowPlayingInfo one = resolverItem(chrome, "1", "10", true);
    const NowPlayingInfo two = resolverItem(chrome, "2", "20", true);
    struct Case {
        const char* name;
        QList<NowPlayingInfo> a;
        QList<NowPlayingInfo> b;
        bool same;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"the same playing tab", {one}, {one}, true},
        {"system players and paused tabs around it", {systemItem(true), one}, {one, resolverItem(chrome, "2", "20", false)}, true},
        {"another browser's tab counts for nothing", {one, resolverItem(QStringLiteral("Microsoft Edge"), "3", "30", true)}, {one}, true},
        {"one more playing tab", {one}, {one, two}, false},
        {"one fewer", {one, two}, {two}, false},
        {"the tab stopped", {one}, {resolverItem(chrome, "1", "10", false)}, false},
        {"another tab of the window", {one}, {resolverItem(chrome, "1", "11", true)}, false},
        {"another window", {one}, {resolverItem(chrome, "3", "10", true)}, false},
        {"another order is taken for a change", {one, two}, {two, one}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ChromeTabAudioStateResolver::marksTheSameTabs(c.a, c.b), c.same) << c.name;
        EXPECT_EQ(ChromeTabAudioStateResolver::marksTheSameTabs(c.b, c.a), c.same) << c.name << " (swapped)";
    }
}

} // namespace chrome_tab_audio_state_resolver_tests
