#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Stores/NowPlaying/NowPlayingText.hpp"
#include "Stores/NowPlaying/PlayerSourceIdentity.hpp"

#include <gtest/gtest.h>

#include <QTimeZone>

#include <QPixmap>

#include <cmath>
#include <functional>
#include <limits>

using namespace quaymark;

namespace {

const QDateTime nowPlayingEpoch = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);

NowPlayingInfo titled(const QString& title, const QString& source = QString())
{
    NowPlayingInfo item;
    item.id = QStringLiteral("x");
    item.title = title;
    item.source = source;
    item.elapsedSampledAt = nowPlayingEpoch;
    return item;
}

} // namespace

TEST(NowPlayingItemRules, WidthFoldingNarrowsOnlyWideAndNarrowForms)
{
    const struct {
        QString input;
        QString expected;
    } cases[] = {
        {QStringLiteral("\uFF76"), QStringLiteral("\u30AB")}, // half-width katakana
        {QStringLiteral("\u3000A\u3000"), QStringLiteral("a")}, // the ideographic space is a wide space
        {QStringLiteral("x\u00B2"), QStringLiteral("x\u00B2")},  // a superscript is no width form
        {QStringLiteral("Ba\u0308r"), QStringLiteral("bar")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NowPlayingText::normalized(c.input), c.expected) << qPrintable(c.input);
}

TEST(NowPlayingItemRules, RealTitleAndContentDisagreeOnInvisibleTitles)
{
    const struct {
        const char* name;
        NowPlayingInfo item;
        bool hasContent;
        bool realTitle;
    } cases[] = {
        {"plain title", titled(QStringLiteral("Song")), true, true},
        {"blanks", titled(QStringLiteral("  \t ")), false, false},
        {"zero-width only", titled(QStringLiteral("\u200B\u200D")), true, false},
        {"placeholder", titled(QStringLiteral("\u6682\u65E0\u6807\u9898")), false, false},
        {"placeholder in full width spacing", titled(QStringLiteral("\u3000\u6682\u65E0\u6807\u9898 ")), false, false},
        {"repeats the source", titled(QStringLiteral("MUSIC"), QStringLiteral("Mus\u00EDc")), false, false},
        {"differs from the source", titled(QStringLiteral("Track"), QStringLiteral("Music")), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AppState::hasNowPlayingContent(c.item), c.hasContent);
        EXPECT_EQ(AppState::hasRealNowPlayingTitle(c.item), c.realTitle);
    }
}

TEST(NowPlayingItemRules, AnApplicationBundleURLCarriesNoContentEvenWithATrailingSlash)
{
    NowPlayingInfo item = titled(QStringLiteral("Music"), QStringLiteral("Music"));
    for (const QString& path : {QStringLiteral("/Applications/Music.app/"), QStringLiteral("/Applications/Music.App")}) {
        item.sourceURL = QUrl::fromLocalFile(path);
        EXPECT_FALSE(AppState::hasNowPlayingContent(item)) << qPrintable(path);
    }
    item.sourceURL = QUrl::fromLocalFile(QStringLiteral("/Music/song.m4a"));
    EXPECT_TRUE(AppState::hasNowPlayingContent(item));
    item.sourceURL = QUrl(QStringLiteral("https://example.com/app"));
    EXPECT_TRUE(AppState::hasNowPlayingContent(item));
}

TEST(NowPlayingItemRules, DismissalKeysUseTheComparisonForm)
{
    EXPECT_EQ(AppState::dismissedNowPlayingKeys(titled(QStringLiteral(" \uFF33ong  One "))),
              (QStringList{"x", "title:song one"}));
    EXPECT_EQ(AppState::dismissedNowPlayingKeys(titled(QStringLiteral("\u200B"))), QStringList{"x"});
}

TEST(NowPlayingItemRules, SignatureIgnoresWhatThePlayerDoesNotShow)
{
    NowPlayingInfo base = titled(QStringLiteral("Song"));
    base.duration = 200;
    base.elapsed = 30.2;
    base.playbackRate = 1.0;
    QImage red(4, 4, QImage::Format_ARGB32);
    red.fill(Qt::red);
    base.artwork = red;
    const NowPlayingSignature signature(base);

    const struct {
        const char* name;
        std::function<void(NowPlayingInfo&)> change;
        bool changes;
    } cases[] = {
        {"elapsed within the same second", [](NowPlayingInfo& i) { i.elapsed = 30.4; }, false},
        {"elapsed to the next second", [](NowPlayingInfo& i) { i.elapsed = 30.6; }, true},
        {"another artwork", [](NowPlayingInfo& i) { QImage b(4, 4, QImage::Format_ARGB32); b.fill(Qt::blue); i.artwork = b; }, false},
        {"artwork gone", [](NowPlayingInfo& i) { i.artwork.reset(); }, true},
        {"rate below a thousandth", [](NowPlayingInfo& i) { i.playbackRate = 1.0004; }, false},
        {"rate by a thousandth", [](NowPlayingInfo& i) { i.playbackRate = 1.001; }, true},
        {"source URL", [](NowPlayingInfo& i) { i.sourceURL = QUrl(QStringLiteral("https://a.test")); }, false},
        {"primary flag", [](NowPlayingInfo& i) { i.isSystemPrimary = true; }, false},
        {"sample time", [](NowPlayingInfo& i) { i.elapsedSampledAt = nowPlayingEpoch.addSecs(5); }, false},
        {"command target", [](NowPlayingInfo& i) { i.commandTarget = MediaCommandTarget::systemNowPlaying(QStringLiteral("b")); }, true},
        {"mode", [](NowPlayingInfo& i) { i.playbackMode = PlayerPlaybackMode::listLoop; }, true},
    };
    for (const auto& c : cases) {
        NowPlayingInfo changed = base;
        c.change(changed);
        EXPECT_EQ(NowPlayingSignature(changed) != signature, c.changes) << c.name;
    }
}

TEST(NowPlayingItemRules, NonFiniteNumbersCountAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    NowPlayingInfo item = titled(QStringLiteral("Song"));
    item.duration = nan;
    item.elapsed = -inf;
    item.playbackRate = inf;
    const NowPlayingSignature signature(item);
    EXPECT_EQ(signature.duration, 0);
    EXPECT_EQ(signature.elapsed, 0);
    EXPECT_EQ(signature.playbackRate, 0);
    item.elapsed = 1.0e300;
    EXPECT_EQ(NowPlayingSignature(item).elapsed, 0) << "beyond the 64-bit range";

    const struct {
        double duration;
        double elapsed;
        double rate;
        bool playing;
        double expected;
    } cases[] = {
        {nan, 30, 1, true, 30},  // no known length: not extrapolated
        {200, nan, 1, true, 10}, // extrapolated from 0
        {200, 30, nan, true, 40}, // normal speed
        {inf, 30, 1, true, 30},
        {200, inf, 1, false, 0},
    };
    for (const auto& c : cases) {
        item.duration = c.duration;
        item.elapsed = c.elapsed;
        item.playbackRate = c.rate;
        item.isPlaying = c.playing;
        item.elapsedSampledAt = nowPlayingEpoch.addSecs(-10);
        const double position = AppState::currentNowPlayingElapsed(item, nowPlayingEpoch);
        EXPECT_DOUBLE_EQ(position, c.expected) << c.duration << " " << c.elapsed << " " << c.rate;
        EXPECT_DOUBLE_EQ(AppState::displayedNowPlayingElapsed(item, nowPlayingEpoch), position);
    }
}

TEST(PlayerSourceIdentity, BundleIdentifierFromAnItemID)
{
    const struct {
        QString id;
        std::optional<QString> expected;
    } cases[] = {
        {QStringLiteral("app:com.Apple.Music"), QStringLiteral("com.apple.music")},
        {QStringLiteral("app: com.spotify.client \n"), QStringLiteral("com.spotify.client")},
        {QStringLiteral("app:pid:4242"), std::nullopt},
        {QStringLiteral("app:   "), std::nullopt},
        {QStringLiteral("app:"), std::nullopt},
        {QStringLiteral("app-window:com.example.Player:77"), QStringLiteral("com.example.player")},
        {QStringLiteral("app-window:com.example:Player:77"), QStringLiteral("com.example:player")},
        {QStringLiteral("app-window:com.example.Player"), std::nullopt},
        {QStringLiteral("app-window: :77"), std::nullopt},
        {QStringLiteral("app-window:pid:12:77"), std::nullopt},
        {QStringLiteral("system"), std::nullopt},
        {QStringLiteral("chrome-tab:1:2"), std::nullopt},
        {QStringLiteral("App:com.apple.Music"), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppState::appBundleIdentifier(c.id), c.expected) << qPrintable(c.id);
}

TEST(PlayerSourceIdentity, SourceKeyPrefersTheWebAddress)
{
    const auto item = [](const QString& id, std::optional<QUrl> url, MediaCommandTarget target) {
        NowPlayingInfo i;
        i.id = id;
        i.sourceURL = std::move(url);
        i.commandTarget = std::move(target);
        return i;
    };
    const auto tab = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QStringLiteral("1"), QStringLiteral("2"));
    const auto system = MediaCommandTarget::systemNowPlaying(QStringLiteral("com.Apple.Music"));
    const auto none = MediaCommandTarget::uncontrollable();
    const struct {
        const char* name;
        NowPlayingInfo item;
        std::optional<QString> expected;
    } cases[] = {
        {"upper-case www host", item("t", QUrl(QStringLiteral("https://WWW.Example.COM/watch")), tab), QStringLiteral("web:example.com")},
        {"http host without www", item("t", QUrl(QStringLiteral("HTTP://music.example.org")), none), QStringLiteral("web:music.example.org")},
        {"www only inside the host", item("t", QUrl(QStringLiteral("https://a.www.test")), none), QStringLiteral("web:a.www.test")},
        {"http without a host", item("app:com.x", QUrl(QStringLiteral("http:relative")), none), QStringLiteral("app:com.x")},
        {"file URL in a tab", item("t", QUrl::fromLocalFile(QStringLiteral("/a.mp3")), tab), std::nullopt},
        {"tab without an address", item("app:com.x", std::nullopt, tab), std::nullopt},
        {"system player keeps its identifier", item("app:other", std::nullopt, system), QStringLiteral("app:com.Apple.Music")},
        {"item id names the application", item("app-window:com.Y:3", std::nullopt, none), QStringLiteral("app:com.y")},
        {"process id", item("app:pid:77", std::nullopt, none), std::nullopt},
        {"nothing", item("system", std::nullopt, none), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppState::playerSourceKey(c.item), c.expected) << c.name;
}

TEST(PlayerSourceIdentity, TabAudioOwnerIsAKnownBrowserOtherThanChrome)
{
    const auto with = [](MediaCommandTarget target) {
        NowPlayingInfo i;
        i.id = QStringLiteral("t");
        i.commandTarget = std::move(target);
        return i;
    };
    const auto tab = [](const char* browser) {
        return MediaCommandTarget::chromeTab(QString::fromLatin1(browser), QStringLiteral("1"), QStringLiteral("2"));
    };
    const struct {
        const char* name;
        MediaCommandTarget target;
        std::optional<QString> expected;
    } cases[] = {
        {"Chrome tab", tab("Google Chrome"), std::nullopt},
        {"Edge tab", tab("Microsoft Edge"), QStringLiteral("com.microsoft.edgemac")},
        {"unknown scripted browser", tab("Nowhere Browser"), std::nullopt},
        {"Safari's media process", MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.WebKit.GPU")), QStringLiteral("com.apple.Safari")},
        {"Chrome's own player", MediaCommandTarget::systemNowPlaying(QStringLiteral("com.google.Chrome")), std::nullopt},
        {"a browser", MediaCommandTarget::systemNowPlaying(QStringLiteral("com.brave.Browser")), QStringLiteral("com.brave.Browser")},
        {"no browser", MediaCommandTarget::systemNowPlaying(QStringLiteral("com.apple.Music")), std::nullopt},
        {"uncontrollable", MediaCommandTarget::uncontrollable(), std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppState::genericTabAudioBundleIdentifier(with(c.target)), c.expected) << c.name;
}

TEST(PlayerSourceIdentity, SourceApplicationIsTheFirstMatchInListOrder)
{
    const auto app = [](const QString& name, std::optional<QString> bundle) {
        RunningAppInfo a;
        a.id = name;
        a.name = name;
        a.bundleIdentifier = std::move(bundle);
        return a;
    };
    const QList<RunningAppInfo> apps{app("Music", QStringLiteral("com.apple.Music")), app(QStringLiteral("Caf\u00E9"), std::nullopt),
                                     app("Player", QStringLiteral("com.example.player")),
                                     app("com.example.player", QStringLiteral("com.other"))};
    const auto item = [](const char* id, const QString& source) {
        NowPlayingInfo i;
        i.id = QString::fromLatin1(id);
        i.source = source;
        return i;
    };
    const struct {
        const char* name;
        NowPlayingInfo item;
        qsizetype expected;
    } cases[] = {
        {"id names the bundle", item("app:COM.APPLE.MUSIC", QString()), 0},
        {"source equals a name up to width, case and accents", item("system", QStringLiteral("\uFF23AFE")), 1},
        {"source equals a bundle before a later name", item("system", QStringLiteral("com.example.player")), 2},
        {"empty source matches no app without a bundle", item("system", QString()), -1},
        {"blank source", item("system", QStringLiteral("  ")), -1},
        {"nothing matches", item("app:pid:3", QStringLiteral("Radio")), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PlayerSourceIdentity::sourceApplicationIndex(c.item, apps), c.expected) << c.name;
}

TEST(PlayerSourceIdentity, SourceIconComesFromTheRunningApplication)
{
    appstatetest::Harness h;
    AppState& state = h.create();
    state.refreshRunningApps(false, false);
    const auto& apps = state.runningApps();
    const auto terminal = std::find_if(apps.begin(), apps.end(), [](const RunningAppInfo& a) {
        return a.bundleIdentifier == QStringLiteral("com.apple.Terminal");
    });
    ASSERT_NE(terminal, apps.end());

    NowPlayingInfo item;
    item.id = QStringLiteral("system");
    item.source = QStringLiteral("TERMINAL");
    const auto icon = state.nowPlayingSourceIcon(item);
    EXPECT_EQ(icon.has_value(), terminal->icon.has_value());
    if (icon) {
        EXPECT_EQ(icon->cacheKey(), terminal->icon->cacheKey());
    }
    item.source = QStringLiteral("Nothing Running");
    EXPECT_FALSE(state.nowPlayingSourceIcon(item).has_value());
}
