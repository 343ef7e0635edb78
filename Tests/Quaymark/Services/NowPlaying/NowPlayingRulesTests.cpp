#include "Services/NowPlaying/NowPlayingItemMerger.hpp"
#include "Services/NowPlaying/NowPlayingSourceFilter.hpp"
#include "Services/NowPlaying/NowPlayingSourceLane.hpp"

#include <gtest/gtest.h>

#include <QImage>

// The rules that join and filter now-playing items: the tuning tool's entries, identity keys and
// the merge, and which system items give way to browser tabs.

namespace quaymark {
namespace {

NowPlayingInfo item(const QString& id, const QString& url = {}, const QString& source = {})
{
    NowPlayingInfo info;
    info.id = id;
    info.title = id;
    info.source = source;
    if (!url.isEmpty())
        info.sourceURL = QUrl(url);
    return info;
}

struct FakeSourceCase {
    const char* bundle;
    const char* name;
    bool fake;
};

class FakeSourceTest : public ::testing::TestWithParam<FakeSourceCase> {};

TEST_P(FakeSourceTest, RecognisesTheToolWhateverItsSpelling)
{
    const FakeSourceCase& c = GetParam();
    EXPECT_EQ(NowPlayingSourceFilter::isFakeSource(QString::fromUtf8(c.bundle), QString::fromUtf8(c.name)), c.fake)
        << c.bundle << " / " << c.name;
}

INSTANTIATE_TEST_SUITE_P(Spellings, FakeSourceTest,
                         ::testing::Values(FakeSourceCase{"com.example.radio", "FineTune", true},
                                           FakeSourceCase{"com.example.radio", "  fInEtUnE \n", true},
                                           FakeSourceCase{"com.example.radio", "Fíñétüné", true},
                                           FakeSourceCase{"com.example.radio", "ＦｉｎｅＴｕｎｅ", true},
                                           FakeSourceCase{"COM.FINETUNEAPP.FINETUNE", "Anything", true},
                                           FakeSourceCase{" com.finetuneapp.finetune ", "", true},
                                           FakeSourceCase{"com.example.radio", "Fine Tune", false},
                                           FakeSourceCase{"com.example.radio", "FineTune Radio", false},
                                           FakeSourceCase{"com.finetuneapp.finetune.helper", "Helper", false}));

struct URLCase {
    const char* url;
    std::optional<const char*> normalized;
};

class NormalizedURLTest : public ::testing::TestWithParam<URLCase> {};

TEST_P(NormalizedURLTest, LowersSchemeAndHostAndDropsDefaultPorts)
{
    const URLCase& c = GetParam();
    const std::optional<QString> got = NowPlayingItemMerger::normalizedURL(QUrl(QString::fromUtf8(c.url)));
    if (c.normalized)
        EXPECT_EQ(got, std::optional(QString::fromUtf8(*c.normalized))) << c.url;
    else
        EXPECT_FALSE(got.has_value()) << c.url << " gave " << got.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Addresses, NormalizedURLTest,
                         ::testing::Values(URLCase{"HTTPS://Music.Example.COM:443/Song?a=B#t", "https://music.example.com/Song?a=B#t"},
                                           URLCase{"http://example.com:80/x", "http://example.com/x"},
                                           URLCase{"http://example.com:443/x", "http://example.com:443/x"},
                                           URLCase{"https://example.com:8443/x", "https://example.com:8443/x"},
                                           URLCase{"file:///home/a/Song.mp3", "file:///home/a/Song.mp3"},
                                           URLCase{"mailto:someone@example.com", std::nullopt},
                                           URLCase{"just some words", std::nullopt},
                                           URLCase{"", std::nullopt}));

TEST(NowPlayingItemMerger, KeysUseTheAddressOnlyForItemsNotKnownByID)
{
    EXPECT_EQ(NowPlayingItemMerger::keys(item(QStringLiteral("  app:com.example.Radio "), QStringLiteral("https://a.example/x"))),
              (QStringList{QStringLiteral("id:app:com.example.Radio"), QStringLiteral("url:https://a.example/x")}));
    for (const QString& id : {QStringLiteral("chrome-tab:1:2"), QStringLiteral("browser-tab:arc:1:2"), QStringLiteral("app-window:com.x:3")})
        EXPECT_EQ(NowPlayingItemMerger::keys(item(id, QStringLiteral("https://a.example/x"))), QStringList{QStringLiteral("id:") + id});
    EXPECT_TRUE(NowPlayingItemMerger::keys(item(QStringLiteral("  "), QStringLiteral("about:blank"))).isEmpty());
}

TEST(NowPlayingItemMerger, SameAddressMergesUnlessTheItemsAreTabs)
{
    const QList<NowPlayingInfo> apps{item(QStringLiteral("app:a"), QStringLiteral("HTTPS://Example.com:443/v")),
                                     item(QStringLiteral("app:b"), QStringLiteral("https://example.com/v"))};
    ASSERT_EQ(NowPlayingItemMerger::merged(apps).size(), 1);
    EXPECT_EQ(NowPlayingItemMerger::merged(apps)[0].id, QStringLiteral("app:a"));

    const QList<NowPlayingInfo> tabs{item(QStringLiteral("chrome-tab:1:2"), QStringLiteral("https://example.com/v")),
                                     item(QStringLiteral("chrome-tab:1:3"), QStringLiteral("https://example.com/v"))};
    EXPECT_EQ(NowPlayingItemMerger::merged(tabs).size(), 2);
    // The same id twice is one item.
    EXPECT_EQ(NowPlayingItemMerger::merged({tabs[0], tabs[0], item(QString())}).size(), 2);
}

TEST(NowPlayingItemMerger, ASystemPrimaryIncomingItemBecomesTheBaseAndFillsItsGaps)
{
    NowPlayingInfo existing = item(QStringLiteral("app:radio"), QStringLiteral("https://radio.example/live"), QStringLiteral("Radio"));
    existing.subtitle = QStringLiteral("Host");
    existing.artwork = QImage(2, 2, QImage::Format_RGB32);
    existing.title = QStringLiteral("old title");
    NowPlayingInfo incoming = item(QStringLiteral("system"), QStringLiteral("https://radio.example/live"), QStringLiteral("  "));
    incoming.title = QStringLiteral("fresh title");
    incoming.subtitle = QStringLiteral(" \n");
    incoming.isSystemPrimary = true;
    incoming.isPlaying = true;

    const QList<NowPlayingInfo> result = NowPlayingItemMerger::merged({existing, incoming});
    ASSERT_EQ(result.size(), 1);
    EXPECT_EQ(result[0].id, QStringLiteral("system"));
    EXPECT_EQ(result[0].title, QStringLiteral("fresh title"));
    EXPECT_TRUE(result[0].isPlaying);
    EXPECT_EQ(result[0].source, QStringLiteral("Radio"));
    EXPECT_EQ(result[0].subtitle, QStringLiteral("Host"));
    EXPECT_TRUE(result[0].artwork.has_value());
    EXPECT_TRUE(result[0].isSystemPrimary);

    // Neither primary: the existing item stays the base, the incoming one only fills gaps.
    NowPlayingInfo plain = incoming;
    plain.isSystemPrimary = false;
    existing.subtitle.clear();
    plain.subtitle = QStringLiteral("Guest");
    const QList<NowPlayingInfo> kept = NowPlayingItemMerger::merged({existing, plain});
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(kept[0].id, QStringLiteral("app:radio"));
    EXPECT_EQ(kept[0].title, QStringLiteral("old title"));
    EXPECT_EQ(kept[0].subtitle, QStringLiteral("Guest"));
    EXPECT_FALSE(kept[0].isSystemPrimary);
}

TEST(NowPlayingItemMerger, OnlyTheFirstSharingEntryIsMerged)
{
    const NowPlayingInfo a = item(QStringLiteral("app:a"), QStringLiteral("https://one.example/"));
    const NowPlayingInfo b = item(QStringLiteral("app:b"), QStringLiteral("https://two.example/"));
    NowPlayingInfo bridge = item(QStringLiteral("app:b"), QStringLiteral("https://one.example/"));
    const QList<NowPlayingInfo> result = NowPlayingItemMerger::merged({a, b, bridge});
    ASSERT_EQ(result.size(), 2);
    EXPECT_EQ(result[0].id, QStringLiteral("app:a"));
    EXPECT_EQ(result[1].id, QStringLiteral("app:b"));
}

struct BrowserCase {
    const char* id;
    const char* source;
    const char* targetBundle; // empty: no system target
    std::optional<const char*> browser;
};

class SupportedBrowserTest : public ::testing::TestWithParam<BrowserCase> {};

TEST_P(SupportedBrowserTest, NamesAKnownBrowserOnlyByItsWholeIdentity)
{
    const BrowserCase& c = GetParam();
    NowPlayingInfo info = item(QString::fromUtf8(c.id), {}, QString::fromUtf8(c.source));
    if (*c.targetBundle)
        info.commandTarget = MediaCommandTarget::systemNowPlaying(QString::fromUtf8(c.targetBundle));
    const std::optional<QString> got = NowPlayingSourceLane::supportedBrowserBundleIdentifier(info);
    if (c.browser)
        EXPECT_EQ(got, std::optional(QString::fromUtf8(*c.browser))) << c.id << " / " << c.source;
    else
        EXPECT_FALSE(got.has_value()) << c.id << " / " << c.source << " gave " << got.value_or(QString()).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Items, SupportedBrowserTest,
    ::testing::Values(BrowserCase{"app:com.google.Chrome.canary", "Google Chrome Canary", "", "com.google.chrome.canary"},
                      BrowserCase{"app:com.google.Chrome", "Google Chrome", "", "com.google.chrome"},
                      BrowserCase{"system", "", "com.microsoft.edgemac", "com.microsoft.edgemac"},
                      BrowserCase{"player-1", "Arc", "", "company.thebrowser.browser"},
                      BrowserCase{"player-2", " opera ", "", "com.operasoftware.opera"},
                      // Names that merely contain a browser's name are other applications.
                      BrowserCase{"app:com.example.Search", "Searcher", "", std::nullopt},
                      BrowserCase{"app:com.example.EdgeRadio", "Knowledge Edge", "", std::nullopt},
                      BrowserCase{"app:com.example.opera-house", "Operator", "", std::nullopt},
                      BrowserCase{"app:pid:77", "", "", std::nullopt},
                      BrowserCase{"app:com.example.Radio", "Radio", "com.example.Radio", std::nullopt}));

TEST(NowPlayingSourceLane, TabLaneReplacesOnlyTheBrowsersItRead)
{
    const NowPlayingAllowedBrowsers browsers = NowPlayingAllowedBrowsers::knownChromiumBrowsers();
    ChromePlaybackSource chrome;
    chrome.browserName = QStringLiteral("Google Chrome");
    ChromePlaybackSource unknown;
    unknown.browserName = QStringLiteral("Netscape");
    const QSet<QString> replaced = NowPlayingSourceLane::replacementBundleIdentifiers({chrome, unknown, chrome}, browsers.bundleIdentifiersByName);
    EXPECT_EQ(replaced, QSet<QString>{QStringLiteral("com.google.Chrome")});

    const QList<NowPlayingInfo> items{item(QStringLiteral("app:com.google.Chrome"), {}, QStringLiteral("Google Chrome")),
                                      item(QStringLiteral("app:com.google.Chrome.canary"), {}, QStringLiteral("Google Chrome Canary")),
                                      item(QStringLiteral("app:com.example.Radio"), {}, QStringLiteral("Radio"))};
    QStringList kept;
    for (const NowPlayingInfo& info : NowPlayingSourceLane::systemItems(items, replaced))
        kept << info.id;
    EXPECT_EQ(kept, (QStringList{QStringLiteral("app:com.google.Chrome.canary"), QStringLiteral("app:com.example.Radio")}));
    EXPECT_EQ(NowPlayingSourceLane::systemItems(items, {}).size(), 3);
}

} // namespace
} // namespace quaymark
