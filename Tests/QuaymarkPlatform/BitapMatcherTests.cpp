#include "Foundation/BitapMatcher.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <vector>

using namespace quaymark;

namespace {

struct BitapCase {
    const char* name;
    QString pattern;
    QString text;
    std::optional<double> score; // none: no match
};

BitapMatcher::Options searchOptions()
{
    return {};
}

} // namespace

TEST(BitapMatcher, ScoresErrorsAndDistanceFromTheStartWithinTheThreshold)
{
    const BitapCase cases[] = {
        {"exact at the start", QStringLiteral("abcd"), QStringLiteral("abcd"), 0.0},
        {"exact two characters in", QStringLiteral("abcd"), QStringLiteral("xxabcd"), 0.02},
        {"case-insensitive", QStringLiteral("ABCD"), QStringLiteral("aBcD"), 0.0},
        {"one letter left out", QStringLiteral("thundrbird"), QStringLiteral("thunderbird"), 0.1},
        {"one letter missing from the text", QStringLiteral("firefoxx"), QStringLiteral("firefox"), 0.125},
        {"three of eight letters wrong", QStringLiteral("abcdefgh"), QStringLiteral("abXdeYgZ"), 0.375},
        {"four of eight letters wrong", QStringLiteral("abcdefgh"), QStringLiteral("aXcYeZgW"), std::nullopt},
        {"nothing in common", QStringLiteral("abcd"), QStringLiteral("wxyz"), std::nullopt},
        {"too far from the start", QStringLiteral("code"), QString(50, QLatin1Char('x')) + QStringLiteral("code"), std::nullopt},
        {"near enough to the start", QStringLiteral("code"), QString(30, QLatin1Char('x')) + QStringLiteral("code"), 0.3},
        {"empty text", QStringLiteral("abcd"), QString(), std::nullopt},
        {"empty pattern", QString(), QStringLiteral("abcd"), std::nullopt},
        {"pattern cut to 64 characters", QString(70, QLatin1Char('a')), QString(64, QLatin1Char('a')), 0.0},
        {"other scripts", QStringLiteral("ölfeld"), QStringLiteral("Ölfeld"), 0.0},
    };
    for (const BitapCase& c : cases) {
        SCOPED_TRACE(c.name);
        BitapMatcher matcher(searchOptions());
        matcher.prepare(c.pattern);
        const std::optional<double> score = matcher.search(c.text);
        ASSERT_EQ(score.has_value(), c.score.has_value());
        if (score) {
            EXPECT_NEAR(*score, *c.score, 1e-9);
            EXPECT_GE(*score, 0.0);
            EXPECT_LE(*score, 0.4);
        }
    }
}

TEST(BitapMatcher, OneMatcherServesManyTextsAndPatterns)
{
    BitapMatcher matcher(searchOptions());
    matcher.prepare(QStringLiteral("visual"));
    EXPECT_EQ(matcher.search(QStringLiteral("visual studio code")), 0.0);
    // A long text after a short one, and the other way round, reuse the scratch space.
    EXPECT_NEAR(matcher.search(QStringLiteral("visaul")).value_or(-1), 2.0 / 6.0, 1e-9);
    EXPECT_FALSE(matcher.search(QStringLiteral("terminal")));
    matcher.prepare(QStringLiteral("term"));
    EXPECT_EQ(matcher.search(QStringLiteral("terminal")), 0.0);
    EXPECT_FALSE(matcher.search(QStringLiteral("visual studio code")));
}

TEST(BitapMatcher, ThresholdAndDistanceAreTheCallersSettings)
{
    BitapMatcher::Options strict;
    strict.threshold = 0.1;
    BitapMatcher matcher(strict);
    matcher.prepare(QStringLiteral("thundrbird"));
    EXPECT_NEAR(matcher.search(QStringLiteral("thunderbird")).value_or(-1), 0.1, 1e-9);
    matcher.prepare(QStringLiteral("firefoxx"));
    EXPECT_FALSE(matcher.search(QStringLiteral("firefox")));

    BitapMatcher::Options anywhere;
    anywhere.distance = 1000;
    BitapMatcher far(anywhere);
    far.prepare(QStringLiteral("code"));
    EXPECT_NEAR(far.search(QString(50, QLatin1Char('x')) + QStringLiteral("code")).value_or(-1), 0.05, 1e-9);
}

namespace {

int commonSubsequenceByTable(const QString& a, const QString& b)
{
    std::vector<std::vector<int>> table(size_t(a.size()) + 1, std::vector<int>(size_t(b.size()) + 1, 0));
    for (qsizetype i = 1; i <= a.size(); ++i)
        for (qsizetype j = 1; j <= b.size(); ++j)
            table[size_t(i)][size_t(j)] = a.at(i - 1) == b.at(j - 1) ? table[size_t(i - 1)][size_t(j - 1)] + 1
                                                                     : std::max(table[size_t(i - 1)][size_t(j)], table[size_t(i)][size_t(j - 1)]);
    return table[size_t(a.size())][size_t(b.size())];
}

} // namespace

// The bound by which texts are skipped is the exact longest common subsequence: a larger one would
// skip texts that match. Checked against the dynamic-programming table over random words of a
// small alphabet (many repeats), up to the longest pattern, with a non-ASCII letter among them.
TEST(BitapMatcher, TheSkipBoundIsTheLongestCommonSubsequence)
{
    std::mt19937 random(20261220);
    const QString alphabet = QStringLiteral("abcde\u00e9");
    const auto word = [&](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text.append(alphabet.at(int(random() % alphabet.size())));
        return text;
    };
    BitapMatcher matcher(searchOptions());
    for (int round = 0; round < 400; ++round) {
        const QString pattern = word(1 + int(random() % 64));
        const QString text = word(int(random() % 90));
        matcher.prepare(pattern);
        EXPECT_EQ(matcher.longestCommonSubsequence(text), commonSubsequenceByTable(pattern, text))
            << pattern.toStdString() << " / " << text.toStdString();
    }
    // Folded as the search folds: case does not count.
    matcher.prepare(QStringLiteral("EdItR"));
    EXPECT_EQ(matcher.longestCommonSubsequence(QStringLiteral("editor")), 5);
}

