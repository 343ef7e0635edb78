#include "Stores/NowPlaying/NowPlayingTabMatching.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"

#include <gtest/gtest.h>

// How strongly a Chrome tab (with or without what its page reports of its media) matches a
// now-playing item's title and subtitle, and which tab wins.

using namespace quaymark;
using namespace quaymark::NowPlayingTabMatching;

namespace {

TEST(NowPlayingKeywords, PiecesBetweenSeparatorsFollowTheWholeText)
{
    const struct {
        const char* text;
        QStringList keywords;
    } cases[] = {
        {"Harbour Song - The Quay (Live)", {"harbour song - the quay (live)", "harbour song", "the quay", "live"}},
        {"  Tides \u200B|  Quay  Quartet ", {"tides | quay quartet", "tides", "quay quartet"}},
        // The full-width colon folds to ":" first; both split.
        {"歌名【现场】：艺人", {"歌名【现场】:艺人", "歌名", "现场", "艺人"}},
        {"A/B\\CD·EF•GH", {"a/b\\cd·ef•gh", "cd", "ef", "gh"}},
        {"Song, Song — song", {"song, song — song", "song"}},
        {"x", {}},
        {" \u200D ", {}},
        {"", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(keywords(QString::fromUtf8(c.text)), c.keywords);
    }
}

struct TabCase {
    const char* name;
    const char* tabTitle;
    bool active;
    const char* mediaTitle; // raw: normalised here, its keywords are the title keywords
    const char* subtitle;
    int score;
};

TEST(NowPlayingTabScore, BaseActiveAndKeywordBonuses)
{
    const TabCase cases[] = {
        {"empty tab title scores nothing", "", true, "Harbour Song", "Harbour", 0},
        {"equal titles", "Harbour Song", false, "Harbour Song", "", 120},
        {"equal titles, active tab", "HARBOUR  song", true, "Harbour Song", "", 122},
        {"tab title contains the media title", "Harbour Song - VideoSite", false, "Harbour Song", "", 90},
        {"long media title contains the tab title", "Song", false, "Harbour Song", "", 70},
        {"6 characters take a contained tab title", "bcd", false, "abcdef", "", 70},
        {"5 characters do not", "song", false, "xsong", "", 0},
        {"each title keyword other than the title", "The Quay — Harbour Song live session", false,
         "Harbour Song - The Quay (Live)", "", 3 * 28},
        {"a subtitle keyword", "Harbour Song · Quay Quartet", false, "Harbour Song", "Quay Quartet, Night Owl", 90 + 12},
        {"only the first 5 subtitle keywords", "song a1 b2 c3 d4 e5 f6", false, "song", "a1,b2,c3,d4,e5,f6", 90 + 4 * 12},
    };
    for (const TabCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChromeTabInfo tab;
        tab.title = QString::fromUtf8(c.tabTitle);
        tab.isActive = c.active;
        const QString raw = QString::fromUtf8(c.mediaTitle);
        EXPECT_EQ(tabScore(tab, NowPlayingText::normalized(raw), keywords(raw), keywords(QString::fromUtf8(c.subtitle))),
                  c.score);
    }
}

struct MediaCase {
    const char* name;
    const char* tabTitle;
    bool active;
    const char* pageMediaTitle;
    const char* documentTitle;
    const char* artist;
    const char* album;
    int playingCount;
    bool recent;
    const char* mediaTitle;
    const char* subtitle;
    int score;
};

TEST(NowPlayingTabScore, PageMediaActivityFieldsAndKeywordBonuses)
{
    const MediaCase cases[] = {
        {"nothing known", "", false, "", "", "", "", 0, false, "Harbour Song", "", 0},
        {"playing in the active tab", "", true, "", "", "", "", 2, false, "Harbour Song", "", 84},
        {"played lately", "", false, "", "", "", "", 0, true, "Harbour Song", "", 24},
        {"playing counts over played lately", "", false, "", "", "", "", 1, true, "Harbour Song", "", 80},
        {"every field equal or containing", "Harbour Song", false, "Harbour Song", "Harbour Song - VideoSite", "", "", 1,
         false, "Harbour Song", "", 80 + 180 + 70 + 80},
        {"fields contained in a long media title", "live", false, "harbour song", "song live", "", "", 0, false,
         "Harbour Song Live", "", 115 + 55 + 45},
        {"media title field contains the title", "", false, "Harbour Song (Remastered)", "", "", "", 0, false,
         "Harbour Song", "", 130},
        {"page tab title contains the title", "Harbour Song | Radio", false, "", "", "", "", 0, false, "Harbour Song",
         "", 60},
        {"document title equal", "", false, "", "harbour song", "", "", 0, false, "Harbour Song", "", 90},
        {"keywords in artist and tab title", "Radio", false, "", "", "The Quay", "", 0, false, "Harbour Song - The Quay",
         "The Quay", 18 + 36},
        // Only its field score: none of the keywords is looked for in it.
        {"the page's media title is not searched for keywords", "", false, "the quay", "", "", "", 0, false,
         "Harbour Song - The Quay", "The Quay", 115},
        {"only the first 6 subtitle keywords", "", false, "", "", "a1 b2 c3 d4 e5 f6 g7", "", 0, false, "zz",
         "a1,b2,c3,d4,e5,f6,g7", 5 * 36},
        {"album joins the combined text", "", false, "", "", "", "Tides", 0, false, "Harbour Song", "Tides", 36},
    };
    for (const MediaCase& c : cases) {
        SCOPED_TRACE(c.name);
        ChromeTabMediaInfo entry;
        entry.tab.title = QString::fromUtf8(c.tabTitle);
        entry.tab.isActive = c.active;
        entry.media.mediaTitle = QString::fromUtf8(c.pageMediaTitle);
        entry.media.documentTitle = QString::fromUtf8(c.documentTitle);
        entry.media.mediaArtist = QString::fromUtf8(c.artist);
        entry.media.mediaAlbum = QString::fromUtf8(c.album);
        entry.media.playingCount = c.playingCount;
        entry.media.hasRecentMedia = c.recent;
        const QString raw = QString::fromUtf8(c.mediaTitle);
        EXPECT_EQ(mediaTabScore(entry, NowPlayingText::normalized(raw), keywords(raw),
                                keywords(QString::fromUtf8(c.subtitle))),
                  c.score);
    }
}

NowPlayingInfo scoringItem(const QString& title, const QString& subtitle)
{
    NowPlayingInfo item;
    item.id = QStringLiteral("chrome-tab:9:9");
    item.title = title;
    item.subtitle = subtitle;
    return item;
}

TEST(NowPlayingTabMatch, TheBarOfEachKindOfList)
{
    const NowPlayingInfo item = scoringItem(QStringLiteral("Harbour Song - The Quay (Live)"), QStringLiteral("Quartet"));
    ChromeTabInfo below;
    below.id = QStringLiteral("below");
    below.title = QStringLiteral("the quay live quartet"); // 28 + 28 + 12
    EXPECT_EQ(tabScore(below, NowPlayingText::normalized(item.title), keywords(item.title), keywords(item.subtitle)), 68);
    EXPECT_FALSE(bestTab(QList<ChromeTabInfo>{below}, item).has_value());
    ChromeTabInfo atBar = below;
    atBar.id = QStringLiteral("at");
    atBar.isActive = true; // + 2
    EXPECT_EQ(bestTab(QList<ChromeTabInfo>{below, atBar}, item)->id, QStringLiteral("at"));

    const NowPlayingInfo live = scoringItem(QStringLiteral("Harbour Song Live"), QStringLiteral("Night Owl"));
    ChromeTabMediaInfo quiet;
    quiet.tab.id = QStringLiteral("quiet");
    quiet.tab.isActive = true;                             // 4
    quiet.media.mediaTitle = QStringLiteral("harbour song"); // 115
    EXPECT_EQ(mediaTabScore(quiet, NowPlayingText::normalized(live.title), keywords(live.title), keywords(live.subtitle)),
              119);
    EXPECT_FALSE(bestTab(QList<ChromeTabMediaInfo>{quiet}, live).has_value());
    ChromeTabMediaInfo playing;
    playing.tab.id = QStringLiteral("playing");
    playing.tab.isActive = true;                          // 4
    playing.media.playingCount = 1;                       // 80
    playing.media.mediaArtist = QStringLiteral("Night Owl"); // 36
    EXPECT_EQ(bestTab(QList<ChromeTabMediaInfo>{quiet, playing}, live)->id, QStringLiteral("playing"));
}

TEST(NowPlayingTabMatch, TheHighestScoreWinsAndTheEarlierOnATie)
{
    const NowPlayingInfo item = scoringItem(QStringLiteral("Harbour Song"), QString());
    const auto tab = [](const char* id, const char* title, bool active) {
        ChromeTabInfo t;
        t.id = QString::fromLatin1(id);
        t.title = QString::fromUtf8(title);
        t.isActive = active;
        return t;
    };
    const struct {
        const char* name;
        QList<ChromeTabInfo> tabs;
        const char* winner; // none: no match
    } cases[] = {
        {"equal beats containing", {tab("contains", "Harbour Song - Site", true), tab("equal", "Harbour Song", false)}, "equal"},
        {"active breaks equal titles", {tab("a", "Harbour Song", false), tab("b", "Harbour Song", true)}, "b"},
        {"a tie goes to the earlier", {tab("first", "Harbour Song", true), tab("second", "harbour song", true)}, "first"},
        {"nothing near", {tab("x", "Weather", true), tab("y", "", true)}, nullptr},
        {"empty list", {}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<ChromeTabInfo> found = bestTab(c.tabs, item);
        if (!c.winner) {
            EXPECT_FALSE(found.has_value());
            continue;
        }
        ASSERT_TRUE(found.has_value());
        EXPECT_EQ(found->id, QString::fromLatin1(c.winner));
    }

    // No match for the placeholder item or a title under 2 characters.
    const QList<ChromeTabInfo> tabs{tab("t", "Harbour Song", true), tab("x", "x", true)};
    NowPlayingInfo placeholder = NowPlayingInfo::empty();
    placeholder.title = QStringLiteral("Harbour Song");
    EXPECT_FALSE(bestTab(tabs, placeholder).has_value());
    EXPECT_FALSE(bestTab(tabs, scoringItem(QStringLiteral(" x "), QString())).has_value());
}

} // namespace
