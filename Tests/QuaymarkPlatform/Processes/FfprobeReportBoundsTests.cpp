#include "Foundation/JsonInputBounds.hpp"
#include "Platform/Media/MediaInfoReader.hpp"

#include <gtest/gtest.h>

// The ffprobe report is refused unparsed past its size and nesting bounds, and read up to them.

using namespace quaymark;
using namespace quaymark::platform;

namespace {

// A report with one audio stream whose "tags" hold `depth - 3` nested objects (report depth
// `depth`), padded with spaces to `bytes` in all.
QByteArray ffprobeReport(int depth, qsizetype bytes)
{
    QByteArray nested = "0";
    for (int level = 3; level < depth; ++level)
        nested = "{\"n\":" + nested + "}";
    QByteArray report = "{\"streams\":[{\"codec_type\":\"audio\",\"bit_rate\":\"96000\",\"tags\":" + nested +
                        "}],\"format\":{\"duration\":\"2.5\"}}";
    if (report.size() < bytes)
        report.append(QByteArray(bytes - report.size(), ' '));
    return report;
}

TEST(FfprobeReportBounds, ReadsAReportAtEachBoundAndRefusesOnePast)
{
    constexpr qsizetype maxBytes = FfprobeMediaInfoReader::maximumReportBytes;
    constexpr int maxDepth = FfprobeMediaInfoReader::maximumReportDepth;
    struct Case {
        int depth;
        qsizetype bytes;
        bool read;
    };
    for (const Case& c : {Case{maxDepth, 0, true}, Case{maxDepth + 1, 0, false}, Case{4, maxBytes, true},
                          Case{4, maxBytes + 1, false}, Case{maxDepth, maxBytes, true}}) {
        const QByteArray report = ffprobeReport(c.depth, c.bytes);
        ASSERT_GE(report.size(), c.bytes);
        const auto info = FfprobeMediaInfoReader::parse(report);
        EXPECT_EQ(info.has_value(), c.read) << "depth " << c.depth << ", " << report.size() << " bytes";
        if (info && c.read) {
            EXPECT_DOUBLE_EQ(info->durationSeconds, 2.5);
            ASSERT_TRUE(info->firstAudioTrack.has_value());
            EXPECT_DOUBLE_EQ(info->firstAudioTrack->estimatedDataRate, 96000);
        }
    }
}

TEST(JsonInputBounds, CountsOnlyBracketsOutsideStrings)
{
    const JsonInputBounds bounds{64, 2};
    struct Case {
        const char* text;
        bool admitted;
    };
    for (const Case& c : {Case{"[[1]]", true}, Case{"[[[1]]]", false}, Case{"{\"a\":{\"b\":[]}}", false},
                          Case{"[\"[[[{{{\"]", true}, Case{"[\"\\\"[[[\"]", true}, Case{"[\"\\\\\",[[1]]]", false},
                          Case{"[1],[2],[3]", true}, Case{"7", true}}) {
        EXPECT_EQ(bounds.admit(c.text), c.admitted) << c.text;
    }
    EXPECT_TRUE(bounds.admit(QByteArray(64, ' ')));
    EXPECT_FALSE(bounds.admit(QByteArray(65, ' ')));
}

} // namespace
