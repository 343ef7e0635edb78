#include "ProbeRequest.hpp"
#include "ProbeText.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quaymark::probe;

namespace {

struct RequestCase {
    const char* name;
    std::string line;
    std::optional<PlaybackModeRequest> expected;
};

class RequestGrammar : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestGrammar, ParsesLine)
{
    EXPECT_EQ(parseRequest(GetParam().line).playbackMode, GetParam().expected) << GetParam().line;
}

const PlaybackModeRequest musicSingleLoop{"singleLoop", "system-player:com.apple.Music"};

INSTANTIATE_TEST_SUITE_P(
    Lines, RequestGrammar,
    ::testing::Values(
        RequestCase{"Snapshot", "snapshot", std::nullopt}, RequestCase{"Empty", "", std::nullopt},
        RequestCase{"UnknownWord", "status", std::nullopt},
        RequestCase{"PlaybackModeWithMode", "playbackMode singleLoop system-player:com.apple.Music", musicSingleLoop},
        RequestCase{"ExtraFieldsIgnored", "playbackMode singleLoop system-player:com.apple.Music allowedBrowsers=",
                    musicSingleLoop},
        RequestCase{"OnlyTwoFields", "playbackMode singleLoop", std::nullopt},
        RequestCase{"WordIsCaseSensitive", "playbackmode singleLoop system-player:com.apple.Music", std::nullopt},
        // Runs of spaces make empty fields: the mode lands in the target's place.
        RequestCase{"DoubleSpaceShiftsFields", "playbackMode  singleLoop system-player:com.apple.Music",
                    PlaybackModeRequest{"", "singleLoop"}},
        // Tabs are no separators.
        RequestCase{"TabIsNoSeparator", "playbackMode\tsingleLoop\tsystem-player:com.apple.Music", std::nullopt},
        RequestCase{"TrailingCarriageReturn", "playbackMode singleLoop system-player:com.apple.Music\r",
                    musicSingleLoop},
        RequestCase{"SurroundingSpaces", "  playbackMode singleLoop system-player:com.apple.Music   ", musicSingleLoop},
        RequestCase{"SurroundingNoBreakSpace", "\u00A0playbackMode singleLoop system-player:com.apple.Music\u3000",
                    musicSingleLoop},
        RequestCase{"UnknownModeKeptForLookup", "playbackMode shuffleAll system-player:com.apple.Music",
                    PlaybackModeRequest{"shuffleAll", "system-player:com.apple.Music"}},
        RequestCase{"InvalidUtf8", std::string("playbackMode singleLoop system-player:com.apple.Music\xff"),
                    std::nullopt},
        RequestCase{"TruncatedUtf8", std::string("playbackMode off system-player:caf\xc3"), std::nullopt},
        RequestCase{"OverlongUtf8Slash", std::string("playbackMode off system-player:\xc0\xaf"), std::nullopt}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

TEST(RequestTarget, NamesBundleIdentifierOnlyBehindPrefix)
{
    EXPECT_EQ(targetBundleIdentifier("system-player:com.apple.Music"), "com.apple.Music");
    EXPECT_EQ(targetBundleIdentifier("system-player:"), std::nullopt);
    EXPECT_EQ(targetBundleIdentifier("com.apple.Music"), std::nullopt);
    EXPECT_EQ(targetBundleIdentifier("System-Player:com.apple.Music"), std::nullopt);
}

TEST(ProbeText, TrimsUnicodeWhitespaceAndSplitsOnEverySpace)
{
    EXPECT_EQ(trimmedWhitespace("\u2028\t a b \r\n\u00A0"), "a b");
    EXPECT_EQ(trimmedWhitespace(" \u00A0 "), "");
    // A multi-byte character that merely ends in a byte of a space's form stays.
    EXPECT_EQ(trimmedWhitespace("\u00E0"), "\u00E0");
    EXPECT_EQ(splitOnSpace("a  b "), (std::vector<std::string>{"a", "", "b", ""}));
    EXPECT_EQ(splitOnSpace(""), (std::vector<std::string>{""}));
}

} // namespace
