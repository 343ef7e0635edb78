#include "JsonText.hpp"
#include "NowPlayingReader.hpp"
#include "ScriptedMediaRemote.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace quaymark::probe;
using namespace quaymark::probe::testing;
using Function = MediaRemote::Function;

namespace {

class ReaderTest : public ::testing::Test {
protected:
    ScriptedMediaRemote remote;
    ImpatientTiming timing;
    NowPlayingReader reader{remote, timing};

    void addClient(std::string key, std::optional<std::string> bundle, std::optional<std::string> name, int pid,
                   std::optional<InfoDictionary> info)
    {
        remote.clients.push_back({std::move(key), std::move(bundle), std::move(name), pid, std::move(info)});
    }
};

TEST_F(ReaderTest, ClientsComeOutInListOrderWhateverOrderTheirInformationArrives)
{
    addClient("a", "com.example.first", "First", 10, infoOf({{info_key::title, InfoString{"One"}}}));
    addClient("b", "com.example.second", "Second", 11, infoOf({{info_key::title, InfoString{"Two"}}}));
    addClient("c", "com.example.third", "Third", 12, infoOf({{"title", InfoString{"Three"}}}));
    remote.infoDelivery = Delivery::InReverseAfterListing;
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 3u);
    EXPECT_EQ((*items)[0].id, "app:com.example.first");
    EXPECT_EQ((*items)[1].title, "Two");
    EXPECT_EQ((*items)[2].title, "Three");
    EXPECT_EQ(remote.count("getNowPlayingInfoForClient a 1"), 1);
    EXPECT_EQ(timing.waits, std::vector<double>{clientsWaitSeconds});
}

TEST_F(ReaderTest, ClientWithoutBundleIdentifierIsNamedByProcess)
{
    addClient("a", std::nullopt, "Radio Tray", 4321, infoOf({{info_key::duration, InfoNumber{30}}}));
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items && items->size() == 1);
    const ProbeItem& item = items->front();
    EXPECT_EQ(item.id, "app:pid:4321");
    EXPECT_EQ(item.title, "Radio Tray");
    EXPECT_EQ(item.subtitle, "Radio Tray");
    EXPECT_EQ(item.source, "Radio Tray");
    EXPECT_FALSE(item.commandTargetBundleIdentifier);
    EXPECT_EQ(item.playbackMode, PlaybackMode::Off);
    EXPECT_FALSE(item.supportsSingleLoop || item.supportsListLoop || item.supportsListShuffle);
    EXPECT_TRUE(item.isSystemPrimary);
}

TEST_F(ReaderTest, ClientRecordCarriesRateUrlArtworkAndTarget)
{
    addClient("a", "org.example.Player", "Player", 7,
              infoOf({{info_key::title, InfoString{"Song"}},
                      {info_key::artist, InfoString{"Band"}},
                      {info_key::playbackRate, InfoNumber{1.25}},
                      {info_key::elapsedTime, InfoNumber{4}},
                      {info_key::assetUrl, InfoUrl{"https://example.com/s"}},
                      {info_key::artworkData, InfoData{"abc"}}}));
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items && items->size() == 1);
    const ProbeItem& item = items->front();
    EXPECT_EQ(item.subtitle, "Band");
    EXPECT_TRUE(item.isPlaying);
    EXPECT_EQ(item.playbackRate, 1.25);
    EXPECT_EQ(item.elapsed, 4);
    EXPECT_EQ(item.sourceURL, "https://example.com/s");
    EXPECT_EQ(item.artworkBase64, "YWJj");
    EXPECT_EQ(item.commandTargetBundleIdentifier, "org.example.Player");
}

TEST_F(ReaderTest, LateOrMissingInformationLeavesTheClientOut)
{
    addClient("a", "com.example.a", "A", 1, infoOf({{info_key::title, InfoString{"A"}}}));
    addClient("b", "com.example.b", "B", 2, std::nullopt); // answers without a dictionary
    remote.infoDelivery = Delivery::Never;
    auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
    // Answers after the wait ended go into the abandoned table and nowhere else.
    remote.deliverLate();
    remote.infoDelivery = Delivery::Immediately;
    items = reader.allClientSnapshots();
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1u);
    EXPECT_EQ(items->front().id, "app:com.example.a");
}

TEST_F(ReaderTest, ClientListThatNeverArrivesGivesAnEmptyList)
{
    addClient("a", "com.example.a", "A", 1, infoOf({{info_key::title, InfoString{"A"}}}));
    remote.clientsDelivery = Delivery::Never;
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items);
    EXPECT_TRUE(items->empty());
    remote.deliverLate(); // the late listing asks for information nobody waits for
    EXPECT_EQ(remote.count("getNowPlayingInfoForClient a 1"), 1);
}

class MissingClientFunction : public ReaderTest, public ::testing::WithParamInterface<Function> {};

TEST_P(MissingClientFunction, DisablesThePerClientRead)
{
    addClient("a", "com.example.a", "A", 1, infoOf({{info_key::title, InfoString{"A"}}}));
    remote.missing = {GetParam()};
    EXPECT_EQ(reader.allClientSnapshots(), std::nullopt);
    EXPECT_EQ(remote.count("getNowPlayingClients"), 0);
}

INSTANTIATE_TEST_SUITE_P(Functions, MissingClientFunction,
                         ::testing::Values(Function::GetNowPlayingClients, Function::GetNowPlayingInfoForClient,
                                           Function::ClientGetBundleIdentifier, Function::ClientGetDisplayName,
                                           Function::ClientGetProcessIdentifier, Function::GetLocalOrigin));

TEST_F(ReaderTest, PrimaryItemWaitsWithinItsBoundsAndFallsBackToPlaceholderTitle)
{
    remote.primaryInfo = infoOf({{info_key::duration, InfoNumber{200}},
                                 {info_key::applicationDisplayName, InfoString{"Music"}}});
    remote.nowPlayingApplication = "com.apple.Music";
    const auto items = reader.primarySnapshots();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].id, "system");
    EXPECT_EQ(items[0].title, untitledText);
    EXPECT_EQ(items[0].subtitle, "Music");
    EXPECT_EQ(items[0].source, "Music");
    EXPECT_EQ(items[0].playbackRate, 0);
    EXPECT_EQ(items[0].commandTargetBundleIdentifier, "com.apple.Music");
    EXPECT_EQ(timing.waits, (std::vector<double>{primaryInfoWaitSeconds, nowPlayingApplicationWaitSeconds,
                                                 supportedCommandsWaitSeconds}));
}

TEST_F(ReaderTest, PrimarySourceFallsBackToBundleIdentifierThenNothing)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Song"}}});
    remote.nowPlayingApplication = "org.example.Player";
    ASSERT_EQ(reader.primarySnapshots().size(), 1u);
    EXPECT_EQ(reader.primarySnapshots()[0].source, "org.example.Player");
    remote.nowPlayingApplication.reset();
    const auto items = reader.primarySnapshots();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].source, "");
    EXPECT_FALSE(items[0].commandTargetBundleIdentifier);
}

TEST_F(ReaderTest, PrimaryItemIsEmptyWhenItsInformationDoesNotArriveOrTheFunctionIsMissing)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Song"}}});
    remote.primaryDelivery = Delivery::Never;
    EXPECT_TRUE(reader.primarySnapshots().empty());
    remote.primaryDelivery = Delivery::Immediately;
    remote.missing = {Function::GetNowPlayingInfo};
    EXPECT_TRUE(reader.primarySnapshots().empty());
    remote.deliverLate();
}

struct UntitledCase {
    const char* name;
    InfoDictionary info;
    bool kept;
};

class UntitledPrimary : public ReaderTest, public ::testing::WithParamInterface<UntitledCase> {};

TEST_P(UntitledPrimary, IsKeptOnlyWithOtherContent)
{
    remote.primaryInfo = GetParam().info;
    remote.nowPlayingApplication = "org.example.Player";
    EXPECT_EQ(reader.primarySnapshots().size(), GetParam().kept ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UntitledPrimary,
    ::testing::Values(UntitledCase{"Nothing", {}, false},
                      UntitledCase{"WebUrl", {{info_key::assetUrl, InfoString{"https://example.com/x"}}}, true},
                      UntitledCase{"AppBundleUrl", {{"url", InfoString{"file:///Applications/Music.app/"}}}, false},
                      UntitledCase{"AppBundlePath", {{"assetURL", InfoString{"/Applications/Foo.APP"}}}, false},
                      UntitledCase{"AudioFilePath", {{"assetURL", InfoString{"/home/u/song.flac"}}}, true},
                      UntitledCase{"UrlWithSpaces", {{"url", InfoString{"not a url"}}}, false},
                      UntitledCase{"Duration", {{info_key::duration, InfoNumber{1}}}, true},
                      UntitledCase{"Elapsed", {{info_key::elapsedTime, InfoNumber{2}}}, true},
                      UntitledCase{"Artwork", {{info_key::artworkData, InfoData{""}}}, true},
                      UntitledCase{"WhitespaceTitle", {{info_key::title, InfoString{" \n "}}}, false}),
    [](const ::testing::TestParamInfo<UntitledCase>& info) { return std::string(info.param.name); });

struct BrowserCase {
    const char* name;
    const char* appName;
    const char* bundleIdentifier;
    bool dropped;
};

class ChromiumPrimary : public ReaderTest, public ::testing::WithParamInterface<BrowserCase> {};

TEST_P(ChromiumPrimary, IsDroppedByNameOrIdentifier)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"A video"}}});
    if (*GetParam().appName)
        (*remote.primaryInfo)[info_key::applicationDisplayName] = InfoString{GetParam().appName};
    remote.nowPlayingApplication = GetParam().bundleIdentifier;
    EXPECT_EQ(reader.primarySnapshots().empty(), GetParam().dropped);
}

INSTANTIATE_TEST_SUITE_P(
    Browsers, ChromiumPrimary,
    ::testing::Values(BrowserCase{"ChromeName", "Google Chrome", "org.example.x", true},
                      BrowserCase{"ChromeIdentifierAnyCase", "", "COM.GOOGLE.CHROME", true},
                      BrowserCase{"EdgeMac", "", "com.microsoft.edgemac", true},
                      BrowserCase{"ArcName", "Arc", "company.thebrowser.Browser", true},
                      BrowserCase{"BraveDesktopEntry", "", "brave-browser", true},
                      BrowserCase{"OperaName", "Opera", "", true},
                      BrowserCase{"VivaldiEntry", "", "vivaldi-stable", true},
                      BrowserCase{"ChromiumEntry", "Chromium", "chromium", true},
                      // Names that only hold a marker's letters inside a longer word are players.
                      BrowserCase{"SearchInsideWord", "Research Radio", "org.example.search", false},
                      BrowserCase{"EdgeInsideWord", "Hedgehog Player", "org.hedgehog.player", false},
                      BrowserCase{"OperaInsideWord", "Operetta", "org.example.operetta", false},
                      BrowserCase{"Music", "Music", "com.apple.Music", false}),
    [](const ::testing::TestParamInfo<BrowserCase>& info) { return std::string(info.param.name); });

TEST_F(ReaderTest, ChromiumClientIsKeptAsAClient)
{
    addClient("a", "com.google.Chrome", "Google Chrome", 5, infoOf({{info_key::title, InfoString{"A video"}}}));
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items && items->size() == 1);
    EXPECT_EQ(items->front().source, "com.google.Chrome");
}

struct ModeCase {
    const char* name;
    std::optional<double> repeat;
    std::optional<double> shuffle;
    std::vector<int> repeatModes;
    std::vector<int> shuffleModes;
    PlaybackMode expected;
};

class PrimaryMode : public ReaderTest, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(PrimaryMode, FollowsModeAndSupport)
{
    const ModeCase& c = GetParam();
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Song"}}});
    if (c.repeat)
        (*remote.primaryInfo)[info_key::repeatMode] = InfoNumber{*c.repeat};
    if (c.shuffle)
        (*remote.primaryInfo)[info_key::shuffleMode] = InfoNumber{*c.shuffle};
    remote.supportedCommands = {{commandChangeRepeatMode, c.repeatModes, {}},
                                {commandChangeShuffleMode, {}, c.shuffleModes}};
    const auto items = reader.primarySnapshots();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].playbackMode, c.expected);
    EXPECT_EQ(items[0].supportsSingleLoop, std::find(c.repeatModes.begin(), c.repeatModes.end(), 2) != c.repeatModes.end());
    EXPECT_EQ(items[0].supportsListShuffle,
              std::find(c.shuffleModes.begin(), c.shuffleModes.end(), 3) != c.shuffleModes.end());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, PrimaryMode,
    ::testing::Values(ModeCase{"RepeatAllUnsupported", 3, 1, {1, 2}, {1, 3}, PlaybackMode::Off},
                      ModeCase{"RepeatAll", 3, 1, {1, 2, 3}, {1, 3}, PlaybackMode::ListLoop},
                      ModeCase{"RepeatOne", 2, std::nullopt, {2}, {}, PlaybackMode::SingleLoop},
                      ModeCase{"ShuffleWinsOverRepeat", 2, 3, {2, 3}, {3}, PlaybackMode::ListShuffle},
                      ModeCase{"ShuffleUnsupportedFallsToRepeat", 2, 3, {2}, {1}, PlaybackMode::SingleLoop},
                      ModeCase{"NoModesKnown", std::nullopt, std::nullopt, {1, 2, 3}, {1, 3}, PlaybackMode::Off}),
    [](const ::testing::TestParamInfo<ModeCase>& info) { return std::string(info.param.name); });

TEST(SupportedModes, LaterDescriptionWinsAndUnreadableOnesAreSkipped)
{
    const SupportedModes modes = readSupportedModes({
        {commandChangeRepeatMode, {2, 3}, {}},
        {std::nullopt, {}, {3}},
        {commandChangeShuffleMode, {}, {3}},
        {commandChangeRepeatMode, {3}, {}},
        {4, {2}, {3}},
    });
    EXPECT_EQ(modes, (SupportedModes{false, true, true}));
}

TEST_F(ReaderTest, SupportedCommandsThatNeverArriveLeaveEveryModeOff)
{
    remote.primaryInfo = infoOf({{info_key::title, InfoString{"Song"}}, {info_key::repeatMode, InfoNumber{3}}});
    remote.supportedCommands = {{commandChangeRepeatMode, {3}, {}}};
    remote.supportedCommandsDelivery = Delivery::Never;
    const auto items = reader.primarySnapshots();
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0].playbackMode, PlaybackMode::Off);
    EXPECT_FALSE(items[0].supportsListLoop);
}

struct ElapsedCase {
    const char* name;
    double elapsed;
    std::optional<double> secondsAgo; // the timestamp
    double rate;
    double duration;
    double expected;
};

class Elapsed : public ::testing::TestWithParam<ElapsedCase> {};

TEST_P(Elapsed, AdvancesByRateSinceTimestampWithinBounds)
{
    const ElapsedCase& c = GetParam();
    const double now = 1'000'000;
    InfoDictionary info{{info_key::elapsedTime, InfoNumber{c.elapsed}}};
    if (c.secondsAgo)
        info[info_key::timestamp] = InfoDate{now - *c.secondsAgo};
    EXPECT_DOUBLE_EQ(currentElapsed(info, c.rate, c.duration, now), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Elapsed,
    ::testing::Values(ElapsedCase{"HalfRate", 10, 5, 0.5, 100, 12.5}, ElapsedCase{"FullRate", 10, 5, 1, 100, 15},
                      ElapsedCase{"Paused", 10, 5, 0, 100, 10}, ElapsedCase{"NoTimestamp", 10, std::nullopt, 1, 100, 10},
                      ElapsedCase{"Negative", -3, std::nullopt, 0, 100, 0},
                      ElapsedCase{"PastDurationIsCapped", 120, 5, 1, 100, 100},
                      ElapsedCase{"UnknownDurationNotCapped", 120, 5, 1, 0, 125},
                      ElapsedCase{"TimestampInFutureAddsNothing", 10, -5, 1, 100, 10}),
    [](const ::testing::TestParamInfo<ElapsedCase>& info) { return std::string(info.param.name); });

TEST(InfoValues, FirstUsableValueOfTheKeysWins)
{
    const InfoDictionary info{
        {info_key::title, InfoString{""}},
        {"title", InfoString{"Fallback"}},
        {info_key::duration, InfoNumber{std::nan("")}},
        {"duration", InfoNumber{50}},
        {info_key::playbackRate, InfoString{"1"}},
        {"playbackRate", InfoNumber{2}},
        {info_key::artworkData, InfoData{""}},
        {info_key::album, InfoString{"Album"}},
    };
    EXPECT_EQ(stringValue(info, info_keys::title), "Fallback");
    // The first number decides, even when it is not finite.
    EXPECT_EQ(doubleValue(info, info_keys::duration), 0);
    // A value of another type is skipped.
    EXPECT_EQ(doubleValue(info, info_keys::playbackRate), 2);
    EXPECT_EQ(dataValue(info, info_keys::artwork), std::string());
    EXPECT_EQ(joinedSubtitle(info), "Album");
    EXPECT_EQ(joinedSubtitle({}), "");
    EXPECT_EQ(joinedSubtitle({{info_key::artist, InfoString{"A"}}, {"album", InfoString{"B"}}}), "A · B");
}

TEST(InfoValues, AssetUrlsBecomeAbsoluteStrings)
{
    EXPECT_EQ(urlStringValue({{info_key::assetUrl, InfoString{"/Music/Tést song.mp3"}}}),
              "file:///Music/T%C3%A9st%20song.mp3");
    EXPECT_EQ(urlStringValue({{"url", InfoString{"spotify:track:1"}}}), "spotify:track:1");
    EXPECT_EQ(urlStringValue({{info_key::assetUrl, InfoNumber{1}}, {"assetURL", InfoUrl{"https://a.example/"}}}),
              "https://a.example/");
    EXPECT_EQ(urlStringValue({{info_key::assetUrl, InfoString{""}}}), std::nullopt);
}

TEST_F(ReaderTest, ArtworkPastTheCapIsLeftOut)
{
    addClient("small", "a.small", "Small", 1,
              infoOf({{info_key::title, InfoString{"S"}}, {info_key::artworkData, InfoData{std::string(maximumArtworkBytes, 'x')}}}));
    addClient("big", "a.big", "Big", 2,
              infoOf({{info_key::title, InfoString{"B"}},
                      {info_key::artworkData, InfoData{std::string(maximumArtworkBytes + 1, 'x')}}}));
    const auto items = reader.allClientSnapshots();
    ASSERT_TRUE(items && items->size() == 2);
    EXPECT_EQ((*items)[0].artworkBase64, base64Encode(std::string(maximumArtworkBytes, 'x')));
    EXPECT_FALSE((*items)[1].artworkBase64);
}

TEST_F(ReaderTest, SignatureListsIdTitleSubtitleAndPlayingOfEveryClient)
{
    EXPECT_EQ(reader.playerSignature(), "");
    addClient("a", "com.example.a", "A", 1,
              infoOf({{info_key::title, InfoString{"One"}}, {info_key::playbackRate, InfoNumber{1}}}));
    addClient("b", std::nullopt, "B", 9, infoOf({{info_key::artist, InfoString{"Band"}}}));
    EXPECT_EQ(reader.playerSignature(), "app:com.example.a|One|A|1\napp:pid:9|B|Band|0");
    // Progress is no part of it.
    remote.clients[0].info->insert_or_assign(info_key::elapsedTime, InfoNumber{42});
    EXPECT_EQ(reader.playerSignature(), "app:com.example.a|One|A|1\napp:pid:9|B|Band|0");
}

TEST(ContentFilters, FakeSourcesAndUsefulItems)
{
    EXPECT_TRUE(isFakeSource("COM.FINETUNEAPP.FINETUNE", "Song"));
    EXPECT_TRUE(isFakeSource("org.example", "FineTune"));
    EXPECT_FALSE(isFakeSource("org.example", "FineTune Radio"));
    ProbeItem item;
    item.title = "Song";
    item.subtitle = playingAudioText;
    EXPECT_FALSE(hasUsefulContent(item)); // the marker subtitle means no content
    item.subtitle = "Band";
    EXPECT_TRUE(hasUsefulContent(item));
    item.title = std::string(" ") + untitledText + "\n";
    EXPECT_FALSE(hasUsefulContent(item));
}

} // namespace
