#include "Models/Finder/FinderDrawerCustomTag.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace custom_tag_tests {

struct DecodeCase {
    const char* name;
    const char* json;
    QList<FinderDrawerCustomTag> expected;
};

class FinderDrawerCustomTagDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(FinderDrawerCustomTagDecoding, ReadsWholeListsOrNothing)
{
    EXPECT_EQ(FinderDrawerCustomTag::decodeList(GetParam().json), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lists, FinderDrawerCustomTagDecoding,
    ::testing::Values(
        DecodeCase{"two", R"([{"name":"Work","labelNumber":4},{"labelNumber":0,"name":"Later"}])", {{"Work", 4}, {"Later", 0}}},
        DecodeCase{"empty", "[]", {}},
        DecodeCase{"emptyText", "", {}},
        DecodeCase{"notJSON", "[{", {}},
        DecodeCase{"object", R"({"name":"Work","labelNumber":4})", {}},
        DecodeCase{"oneLacksLabel", R"([{"name":"Work","labelNumber":4},{"name":"Later"}])", {}},
        DecodeCase{"labelAsText", R"([{"name":"Work","labelNumber":"4"}])", {}},
        DecodeCase{"nameAsNumber", R"([{"name":3,"labelNumber":4}])", {}},
        DecodeCase{"fractionalLabel", R"([{"name":"Work","labelNumber":4.5}])", {}},
        DecodeCase{"hugeLabel", R"([{"name":"Work","labelNumber":1e300}])", {}},
        DecodeCase{"elementNotObject", R"([{"name":"Work","labelNumber":4},7])", {}},
        DecodeCase{"repeatedNameFirstWins", R"([{"name":"Work","labelNumber":4},{"name":"Work","labelNumber":6}])", {{"Work", 4}}},
        DecodeCase{"extraKeysIgnored", R"([{"name":"Work","labelNumber":2,"color":"x"}])", {{"Work", 2}}}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return std::string(info.param.name); });

TEST(FinderDrawerCustomTag, EncodesNameBeforeLabelAndReadsItBack)
{
    const QList<FinderDrawerCustomTag> tags{{QStringLiteral("Say \"hi\"\n, 报告"), 7}, {QStringLiteral("None"), 0}};
    const QByteArray json = FinderDrawerCustomTag::encodeList(tags);
    EXPECT_TRUE(json.startsWith(R"([{"name":"Say \"hi\"\n, )")) << json.constData();
    EXPECT_TRUE(json.contains(R"(,"labelNumber":7},{"name":"None","labelNumber":0}])")) << json.constData();
    EXPECT_EQ(FinderDrawerCustomTag::decodeList(json), tags);
}

TEST(FinderDrawerCustomTag, IsEqualOnBothFieldsAndKeepsABoundedList)
{
    EXPECT_EQ((FinderDrawerCustomTag{"A", 1}), (FinderDrawerCustomTag{"A", 1}));
    EXPECT_NE((FinderDrawerCustomTag{"A", 1}), (FinderDrawerCustomTag{"A", 2}));
    EXPECT_NE(qHash(FinderDrawerCustomTag{"A", 1}), qHash(FinderDrawerCustomTag{"A", 2}));
    QList<FinderDrawerCustomTag> many;
    for (int index = 0; index < FinderDrawerCustomTag::kMaximumCount + 20; ++index)
        many.append({QString::number(index), 0});
    const auto read = FinderDrawerCustomTag::decodeList(FinderDrawerCustomTag::encodeList(many));
    ASSERT_EQ(read.size(), FinderDrawerCustomTag::kMaximumCount);
    EXPECT_EQ(read.last().name, QString::number(FinderDrawerCustomTag::kMaximumCount - 1));
}

} // namespace custom_tag_tests
} // namespace quaymark
