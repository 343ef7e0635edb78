#include "Foundation/BitapMatcher.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>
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
    const auto longestCommonSubsequence = [&](const QString& text) {
        std::u16string folded;
        matcher.appendFolded(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())), folded);
        return matcher.foldedLongestCommonSubsequence(folded);
    };
    for (int round = 0; round < 400; ++round) {
        const QString pattern = word(1 + int(random() % 64));
        const QString text = word(int(random() % 90));
        matcher.prepare(pattern);
        EXPECT_EQ(longestCommonSubsequence(text), commonSubsequenceByTable(pattern, text))
            << pattern.toStdString() << " / " << text.toStdString();
    }
    // Folded as the search folds: case does not count.
    matcher.prepare(QStringLiteral("EdItR"));
    EXPECT_EQ(longestCommonSubsequence(QStringLiteral("editor")), 5);
}


namespace {

// The search without any early rejection: the scan of every error count with its narrowing, as
// the matcher scores. Pattern and text are lower-case ASCII here, so no folding is needed.
std::optional<double> searchWithoutRejection(const BitapMatcher::Options& options, const std::string& pattern,
                                             const std::string& text)
{
    const int patternLength = std::min<int>(int(pattern.size()), options.maximumPatternLength);
    const int textLength = int(text.size());
    if (patternLength == 0 || textLength == 0)
        return std::nullopt;
    std::array<uint64_t, 128> masks{};
    for (int i = 0; i < patternLength; ++i)
        masks[size_t(pattern[size_t(i)])] |= uint64_t(1) << (patternLength - i - 1);
    const int expectedLocation = std::min(options.location, textLength);
    const auto scoreAt = [&](int errors, int location) {
        const int proximity = std::abs(expectedLocation - location);
        if (options.distance <= 0)
            return proximity ? 1.0 : double(errors) * (1.0 / double(patternLength));
        return double(errors) * (1.0 / double(patternLength)) + double(proximity) * (1.0 / double(options.distance));
    };
    double currentThreshold = options.threshold;
    const std::string cut = pattern.substr(0, size_t(patternLength));
    for (size_t index = text.find(cut, size_t(expectedLocation)); index != std::string::npos; index = text.find(cut, index + cut.size())) {
        const int proximity = std::abs(expectedLocation - int(index));
        const double exact = options.distance <= 0 ? (proximity ? 1.0 : 0.0) : double(proximity) / double(options.distance);
        currentThreshold = std::min(currentThreshold, exact);
    }
    std::optional<double> best;
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    std::vector<uint64_t> bits;
    std::vector<uint64_t> lastBits;
    int binMax = patternLength + textLength;
    for (int errors = 0; errors < patternLength; ++errors) {
        int binMin = 0;
        int binMid = binMax;
        while (binMin < binMid) {
            if (scoreAt(errors, expectedLocation + binMid) <= currentThreshold)
                binMin = binMid;
            else
                binMax = binMid;
            binMid = (binMax - binMin) / 2 + binMin;
        }
        binMax = binMid;
        int start = std::max(1, expectedLocation - binMid + 1);
        const int finish = std::min(expectedLocation + binMid, textLength) + patternLength;
        bits.assign(size_t(finish) + 2, 0);
        bits[size_t(finish) + 1] = (uint64_t(1) << errors) - 1;
        if (errors > 0 && lastBits.size() < size_t(finish) + 2)
            lastBits.resize(size_t(finish) + 2, 0);
        for (int j = finish; j >= start; --j) {
            const int location = j - 1;
            const uint64_t charMatch = location < textLength ? masks[size_t(text[size_t(location)])] : 0;
            uint64_t here = ((bits[size_t(j) + 1] << 1) | 1) & charMatch;
            if (errors > 0)
                here |= ((lastBits[size_t(j) + 1] | lastBits[size_t(j)]) << 1) | 1 | lastBits[size_t(j) + 1];
            bits[size_t(j)] = here;
            if (here & matchBit) {
                const double found = scoreAt(errors, location);
                if (found <= currentThreshold) {
                    currentThreshold = found;
                    best = found;
                    if (location <= expectedLocation)
                        break;
                    start = std::max(1, 2 * expectedLocation - location);
                }
            }
        }
        if (scoreAt(errors + 1, expectedLocation) > currentThreshold)
            break;
        lastBits.swap(bits);
    }
    return best;
}

} // namespace

// Texts are rejected before the full scan when no alignment can score within the threshold; the
// rejection must never lose a match or change a score. Random words of a small alphabet (near
// misses are common) under several thresholds, locations and distances, against the scan alone.
TEST(BitapMatcher, EarlyRejectionLosesNoMatchAndChangesNoScore)
{
    std::mt19937 random(20261221);
    const std::string alphabet = "editorsa ";
    const auto word = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text.push_back(alphabet[random() % alphabet.size()]);
        return text;
    };
    struct Setting {
        double threshold;
        int location;
        int distance;
    };
    const Setting settings[] = {{0.4, 0, 100}, {0.6, 0, 100}, {0.25, 3, 100}, {0.4, 5, 10}, {0.5, 0, 0}, {0.8, 2, 1000}};
    int matched = 0;
    int missed = 0;
    for (const Setting& setting : settings) {
        BitapMatcher::Options options;
        options.threshold = setting.threshold;
        options.location = setting.location;
        options.distance = setting.distance;
        BitapMatcher matcher(options);
        for (int round = 0; round < 1500; ++round) {
            const std::string pattern = word(1 + int(random() % 14));
            const std::string text = word(int(random() % 40));
            matcher.prepare(QString::fromStdString(pattern));
            const std::optional<double> expected = searchWithoutRejection(options, pattern, text);
            const std::optional<double> found = matcher.search(QString::fromStdString(text));
            expected ? ++matched : ++missed;
            ASSERT_EQ(found, expected) << setting.threshold << " " << pattern << " / " << text;
        }
    }
    // Both outcomes are well represented, so the rejection was exercised both ways.
    EXPECT_GT(matched, 1000);
    EXPECT_GT(missed, 1000);
}

// From the text's start, one pass gives the answer unless a narrowed window could change it.
// Short distances narrow the windows below the text's length, and copies of the pattern with
// letters put in reach past a window's end: the answers must still be the scan's own.
TEST(BitapMatcher, AnswersFromTheStartAreTheNarrowedScans)
{
    std::mt19937 random(20261229);
    const std::string alphabet = "editorsa ";
    const auto letter = [&] { return alphabet[random() % alphabet.size()]; };
    const auto word = [&](int length) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text.push_back(letter());
        return text;
    };
    struct Setting {
        double threshold;
        int distance;
    };
    const Setting settings[] = {{0.4, 100}, {0.4, 30}, {0.6, 10}, {0.5, 5}, {0.7, 3}, {0.6, 1}};
    int matched = 0;
    int missed = 0;
    for (const Setting& setting : settings) {
        BitapMatcher::Options options;
        options.threshold = setting.threshold;
        options.distance = setting.distance;
        BitapMatcher matcher(options);
        for (int round = 0; round < 4000; ++round) {
            const std::string pattern = word(1 + int(random() % 16));
            std::string copy = pattern;
            for (int edits = int(random() % 5); edits > 0; --edits) {
                const size_t at = random() % (copy.size() + 1);
                if (random() % 3 && at < copy.size())
                    copy[at] = letter();
                else
                    copy.insert(copy.begin() + std::ptrdiff_t(at), letter());
            }
            const std::string text = word(int(random() % 4)) + copy + word(int(random() % 30));
            matcher.prepare(QString::fromStdString(pattern));
            const std::optional<double> expected = searchWithoutRejection(options, pattern, text);
            const std::optional<double> found = matcher.search(QString::fromStdString(text));
            expected ? ++matched : ++missed;
            ASSERT_EQ(found, expected) << setting.threshold << " " << setting.distance << " " << pattern << " / " << text;
        }
    }
    EXPECT_GT(matched, 3000);
    EXPECT_GT(missed, 1000);
}
