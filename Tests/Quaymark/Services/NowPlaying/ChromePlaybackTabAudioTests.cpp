#include "Services/NowPlaying/ChromePlaybackTabAudio.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace chrome_playback_tab_audio_tests {

NowPlayingInfo item(const QString& id, const QString& title, bool playing, std::optional<QUrl> url = std::nullopt)
{
    NowPlayingInfo info;
    info.id = id;
    info.title = title;
    info.isPlaying = playing;
    info.sourceURL = std::move(url);
    return info;
}

GenericTabInfo genericTab(const QString& id, const QString& title, std::optional<QString> url = std::nullopt,
                          std::optional<QString> bundle = QStringLiteral("com.brave.Browser"), bool isPrivate = false)
{
    GenericTabInfo info;
    info.id = id;
    info.title = title;
    info.url = std::move(url);
    info.bundleIdentifier = std::move(bundle);
    info.isPrivate = isPrivate;
    return info;
}

struct MatchCase {
    const char* name;
    NowPlayingInfo item;
    QList<GenericTabInfo> tabs;
    std::optional<QString> expected;
};

TEST(GenericTabAudioStateResolverTest, MatchesByAddressThenByFoldedTitle)
{
    const QUrl address(QStringLiteral("https://music.example/track/1"));
    const MatchCase cases[] = {
        {"address first", item("i", "Nothing alike", true, address),
         {genericTab("t1", "Song Title - Artist"), genericTab("t2", "Other", address.toString())}, "t2"},
        {"tab key contains item key", item("i", "song title", true), {genericTab("t1", "Song Title - Artist")}, "t1"},
        {"item key contains tab key", item("i", "Long Song Title (Live)", true), {genericTab("t1", "Song Title")}, "t1"},
        {"folded", item("i", "CAFÉ del mar", true), {genericTab("t1", "cafe DEL Mar")}, "t1"},
        {"three letters", item("i", "a b c", true), {genericTab("t1", "abc")}, std::nullopt},
        {"short tab keys skipped", item("i", "Song Title", true), {genericTab("t1", "Son"), genericTab("t2", "xSongTitlex")}, "t2"},
        {"nothing", item("i", "Song Title", true), {genericTab("t1", "Weather")}, std::nullopt},
        {"shared title names none", item("i", "Song Title", true),
         {genericTab("t1", "Song Title"), genericTab("t2", "song  title")}, std::nullopt},
        {"address decides a shared title", item("i", "Song Title", true, address),
         {genericTab("t1", "Song Title"), genericTab("t2", "Song Title", address.toString())}, "t2"},
        {"another address leaves the title", item("i", "Song Title", true, QUrl(QStringLiteral("https://elsewhere.example/"))),
         {genericTab("t1", "Weather", address.toString()), genericTab("t2", "Song Title")}, "t2"},
        {"equal title before overlapping ones", item("i", "Song Title", true),
         {genericTab("t1", "Song Title (Live)"), genericTab("t2", "Song Title"), genericTab("t3", "Song Title - Artist")}, "t2"},
        {"several overlapping name none", item("i", "Song Title", true),
         {genericTab("t1", "Song Title (Live)"), genericTab("t2", "Song Title - Artist")}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto found = GenericTabAudioStateResolver::match(c.item, c.tabs);
        EXPECT_EQ(found ? std::optional(found->id) : std::nullopt, c.expected) << c.name;
    }
}

TEST(GenericTabAudioStateResolverTest, KeepsToTheBrowsersOwnNonPrivateTabs)
{
    const QList<GenericTabInfo> tabs{genericTab("private", "Song Title", std::nullopt, "com.brave.Browser", true),
                                     genericTab("other", "Song Title", std::nullopt, "org.mozilla.firefox"),
                                     genericTab("none", "Song Title", std::nullopt, std::nullopt),
                                     genericTab("mine", "Song Title", std::nullopt, "COM.Brave.browser")};
    const auto found = GenericTabAudioStateResolver::tab(item("i", "Song Title", true), QStringLiteral("com.brave.browser"), tabs);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->id, "mine");

    const QList<NowPlayingInfo> items{item("a", "Song Title", true), item("b", "Song Title", false), item("c", "Song Title", true)};
    const auto ids = GenericTabAudioStateResolver::audibleTabIDs(items, tabs, [](const NowPlayingInfo& i) -> std::optional<QString> {
        if (i.id == QLatin1String("c"))
            return std::nullopt; // the caller owns no browser for it
        return QStringLiteral("com.brave.Browser");
    });
    EXPECT_EQ(ids, QSet<QString>{"mine"});
}

} // namespace chrome_playback_tab_audio_tests
