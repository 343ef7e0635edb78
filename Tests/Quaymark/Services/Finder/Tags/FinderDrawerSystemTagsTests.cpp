#include "Services/Finder/Tags/FinderDrawerSystemTags.hpp"

#include <gtest/gtest.h>

#include <ostream>

namespace quaymark {
namespace system_tags_tests {

struct LabelCase {
    const char* tag;
    int expected;
};

void PrintTo(const LabelCase& test, std::ostream* out) { *out << test.tag; }

class FinderDrawerTagLabel : public ::testing::TestWithParam<LabelCase> {};

TEST_P(FinderDrawerTagLabel, ComesFromTheEmbeddedNumberEitherSpellingOrTheCatalogues)
{
    const QList<FinderDrawerTagName> custom = {{QStringLiteral("Work"), 4}, {QStringLiteral("Shared"), 2}};
    const QList<FinderDrawerTagName> finder = {{QStringLiteral("Shared"), 5}, {QStringLiteral("Home"), 3}};
    EXPECT_EQ(FinderDrawerSystemTags::labelNumber(QString::fromUtf8(GetParam().tag), custom, finder), GetParam().expected)
        << GetParam().tag;
}

INSTANTIATE_TEST_SUITE_P(Tags, FinderDrawerTagLabel,
                         ::testing::Values(LabelCase{"红色", 6}, LabelCase{"Red", 6}, LabelCase{"red", 6}, LabelCase{"Gray", 1},
                                           LabelCase{"紫色", 3}, LabelCase{"Anything\n3", 3}, LabelCase{"Red\n2", 2},
                                           LabelCase{"  Work  \n", 4}, LabelCase{"Shared", 2}, LabelCase{"Home", 3},
                                           LabelCase{"Unknown", 0}, LabelCase{"", 0}));

struct ToggleCase {
    const char* what;
    QStringList names;
    const char* tag;
    QStringList expected;
};

void PrintTo(const ToggleCase& test, std::ostream* out) { *out << test.what; }

class FinderDrawerTagToggle : public ::testing::TestWithParam<ToggleCase> {};

TEST_P(FinderDrawerTagToggle, BothSpellingsAreOneTag)
{
    EXPECT_EQ(FinderDrawerSystemTags::toggled(QString::fromUtf8(GetParam().tag), GetParam().names), GetParam().expected) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(
    Tags, FinderDrawerTagToggle,
    ::testing::Values(ToggleCase{"absent: appended", {QStringLiteral("Work")}, "Red", {QStringLiteral("Work"), QStringLiteral("Red")}},
                      ToggleCase{"the other spelling present: removed, not doubled", {QStringLiteral("Red"), QStringLiteral("Work")}, "红色",
                                 {QStringLiteral("Work")}},
                      ToggleCase{"both spellings present: both removed", {QStringLiteral("红色"), QStringLiteral("Red")}, "Red", {}},
                      ToggleCase{"a custom tag", {QStringLiteral("Work")}, "Work", {}},
                      ToggleCase{"another colour stays", {QStringLiteral("Blue")}, "Red", {QStringLiteral("Blue"), QStringLiteral("Red")}}));

TEST(FinderDrawerSystemTags, CurrentNamesAreCutAtTheLineBreakAndTrimmed)
{
    EXPECT_EQ(FinderDrawerSystemTags::currentNames({QStringLiteral(" Red\n6"), QStringLiteral("\n2"), QStringLiteral(" Work "), QString()}),
              (QStringList{QStringLiteral("Red"), QStringLiteral("Work")}));
    EXPECT_TRUE(FinderDrawerSystemTags::contains({QStringLiteral("Red")}, QStringLiteral("红色")));
    EXPECT_FALSE(FinderDrawerSystemTags::contains({QStringLiteral("Red")}, QStringLiteral("Orange")));
}

TEST(FinderDrawerSystemTags, UniqueKeepsTheFirstOfEachTag)
{
    const QList<FinderDrawerTagName> tags = {{QStringLiteral("Red"), 6}, {QStringLiteral("Work"), 4}, {QStringLiteral("红色"), 6},
                                             {QStringLiteral("Work"), 1}, {QString(), 0}};
    EXPECT_EQ(FinderDrawerSystemTags::unique(tags), (QList<FinderDrawerTagName>{{QStringLiteral("Red"), 6}, {QStringLiteral("Work"), 4}}));
}

} // namespace system_tags_tests
} // namespace quaymark
