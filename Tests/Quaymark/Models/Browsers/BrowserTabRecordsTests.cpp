#include "Models/Browsers/Chromium/ChromeTabInfo.hpp"
#include "Models/NowPlaying/ChromeTabMediaInfo.hpp"
#include "Models/Browsers/Chromium/ChromeTabResults.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

ChromeTabInfo tab(const char* tabID, int index)
{
    return {QStringLiteral("1:") + QLatin1String(tabID), QStringLiteral("1"), QString::fromLatin1(tabID), index,
            QStringLiteral("Title"), QStringLiteral("https://example.org/"), false, std::nullopt, std::nullopt, index == 1};
}

TEST(ChromeTabInfo, OptionalFieldsDistinguishNoneFromEmpty)
{
    const ChromeTabInfo base = tab("7", 1);
    ChromeTabInfo emptyFavicon = base;
    emptyFavicon.faviconData = QByteArray();
    ChromeTabInfo otherFavicon = base;
    otherFavicon.faviconData = QByteArray("png");
    ChromeTabInfo audible = base;
    audible.audioState = ChromeTabAudioState::audible;

    EXPECT_NE(base, emptyFavicon);
    EXPECT_NE(emptyFavicon, otherFavicon);
    EXPECT_NE(base, audible);
    EXPECT_NE(qHash(base, 1), qHash(emptyFavicon, 1));
    EXPECT_EQ(base, tab("7", 1));
    EXPECT_EQ(qHash(base, 1), qHash(tab("7", 1), 1));
}

TEST(ChromeTabAudioState, AcceptsOnlyTheExactRawText)
{
    EXPECT_EQ(fromRaw<ChromeTabAudioState>(u"audible"), ChromeTabAudioState::audible);
    EXPECT_EQ(fromRaw<ChromeTabAudioState>(u"Audible"), std::nullopt);
    EXPECT_EQ(fromRaw<ChromeTabAudioState>(u""), std::nullopt);
    EXPECT_FALSE(decodeJsonValue<ChromeTabAudioState>(QJsonValue(QStringLiteral("silent"))).has_value());
}

TEST(ChromeWindowTabsInfo, TabOrderMattersAndEmptyWindowsAreValid)
{
    const ChromeWindowTabsInfo window{QStringLiteral("1"), 42, QStringLiteral("1"), 1, {tab("7", 1), tab("8", 2)}};
    ChromeWindowTabsInfo swapped = window;
    std::swap(swapped.tabs[0], swapped.tabs[1]);
    EXPECT_NE(window, swapped);
    const ChromeWindowTabsInfo empty{QStringLiteral("2"), 43, QStringLiteral("2"), 1, {}};
    EXPECT_TRUE(empty.tabs.isEmpty());
    EXPECT_EQ(qHash(window, 0), qHash(ChromeWindowTabsInfo(window), 0));

    const ChromeTabCloseResult closedWindowGone{true, std::nullopt};
    EXPECT_NE(closedWindowGone, (ChromeTabCloseResult{true, ChromeTabOperationResult{QStringLiteral("1"), 1, {}}}));
}

TEST(ChromeTabInsertionResultRecord, ReadsOnlyThreePartAnswers)
{
    EXPECT_EQ(ChromeTabInsertionResult::parse(QStringLiteral("12|345|3\n")),
              (ChromeTabInsertionResult{QStringLiteral("12"), QStringLiteral("345"), 3}));
    for (const char* bad : {"", "12|345", "12|345|x", "12|345|3|4", "|345|3", "12|345|3.5"})
        EXPECT_EQ(ChromeTabInsertionResult::parse(QString::fromLatin1(bad)), std::nullopt) << bad;
}

TEST(ChromeTabPageMediaInfo, DecodesOnlyCompleteObjects)
{
    const QByteArray full = R"({"documentTitle":"Doc","mediaTitle":"Song","mediaArtist":"Band","mediaAlbum":"",)"
                            R"("playingCount":2,"hasRecentMedia":true)";
    const auto decoded = decodeJsonBytes<ChromeTabPageMediaInfo>(full + R"(,"extra":"ignored"})");
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, (ChromeTabPageMediaInfo{QStringLiteral("Doc"), QStringLiteral("Song"), QStringLiteral("Band"),
                                                QString(), 2, true}));
    EXPECT_EQ(decodeJsonValue<ChromeTabPageMediaInfo>(encodeJsonValue(*decoded)), *decoded);

    for (const QByteArray& bad : {QByteArray("{}"), QByteArray(R"({"documentTitle":"Doc"})"),
                                  QByteArray(full).replace("\"playingCount\":2", "\"playingCount\":\"2\"") + "}",
                                  QByteArray(full).replace("true", "1") + "}"})
        EXPECT_FALSE(decodeJsonBytes<ChromeTabPageMediaInfo>(bad).has_value()) << bad.constData();
}

} // namespace
