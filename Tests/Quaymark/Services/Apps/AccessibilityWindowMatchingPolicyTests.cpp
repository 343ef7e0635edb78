#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;
using Candidate = AccessibilityWindowMatchCandidate;
using Window = AccessibilityWindowMatchWindow;

namespace {

QHash<quint32, int> expected(std::initializer_list<std::pair<quint32, int>> pairs)
{
    QHash<quint32, int> result;
    for (const auto& [id, index] : pairs)
        result.insert(id, index);
    return result;
}

struct MatchCase {
    const char* name;
    std::vector<Candidate> candidates;
    std::vector<Window> windows;
    QHash<quint32, int> result;
};

void PrintTo(const MatchCase& c, std::ostream* out) { *out << c.name; }

class WindowMatching : public ::testing::TestWithParam<MatchCase> {};

TEST_P(WindowMatching, MatchesByNumberThenTitleThenFrame)
{
    const auto& c = GetParam();
    EXPECT_EQ(AccessibilityWindowMatchingPolicy::match(c.candidates, c.windows), c.result) << c.name;
}

const QRectF frameA(100, 100, 800, 600);
const QRectF frameB(300, 200, 640, 480);

INSTANTIATE_TEST_SUITE_P(
    Cases, WindowMatching,
    ::testing::Values(
        MatchCase{"number wins over a conflicting title",
                  {{0, 7u, frameB, "Other"}, {1, std::nullopt, frameA, "Report"}},
                  {{7, frameA, "Report"}},
                  expected({{7, 0}})},
        MatchCase{"the frame decides between two equal titles",
                  {{0, std::nullopt, frameB, "Inbox"}, {1, std::nullopt, frameA.translated(3, -2), "Inbox"}},
                  {{9, frameA, "Inbox"}},
                  expected({{9, 1}})},
        MatchCase{"two equal titles both within tolerance stay unmatched",
                  {{0, std::nullopt, frameA, "Inbox"}, {1, std::nullopt, frameA.translated(1, 1), "Inbox"}},
                  {{9, frameA, "Inbox"}},
                  expected({})},
        MatchCase{"two equal titles, neither near, stay unmatched",
                  {{0, std::nullopt, frameB, "Inbox"}, {1, std::nullopt, std::nullopt, "Inbox"}},
                  {{9, frameA, "Inbox"}},
                  expected({})},
        MatchCase{"a single title match is taken whatever its frame",
                  {{0, std::nullopt, std::nullopt, "Notes — Draft"}},
                  {{4, frameA, "Notes"}},
                  expected({{4, 0}})},
        MatchCase{"a known number that fits no window still matches by title",
                  {{0, 55u, frameB, "Plan"}},
                  {{3, frameA, "Plan"}},
                  expected({{3, 0}})},
        MatchCase{"a blank window-server title matches by frame alone",
                  {{0, std::nullopt, frameA.adjusted(4, 4, 8, 8), "Document"}},
                  {{5, frameA, "   "}},
                  expected({{5, 0}})},
        MatchCase{"4.5 points off is too far",
                  {{0, std::nullopt, frameA.adjusted(0, 0, 4.5, 0), "Document"}},
                  {{5, frameA, ""}},
                  expected({})},
        MatchCase{"a frame fitting two candidates stays unmatched",
                  {{0, std::nullopt, frameA, ""}, {1, std::nullopt, frameA.translated(2, 0), ""}},
                  {{5, frameA, ""}},
                  expected({})},
        MatchCase{"each candidate is used once; the index reported is the caller's",
                  {{10, 1u, frameA, "A"}, {20, std::nullopt, frameB, "B"}},
                  {{1, frameA, "A"}, {2, frameA, "A"}, {3, frameB, "B"}},
                  expected({{1, 10}, {3, 20}})},
        MatchCase{"two windows of one number take its first two candidates, a third window of it goes on to its title",
                  {{0, 8u, frameA, "X"}, {1, 9u, frameB, "Y"}, {2, 8u, frameB, "Z"}, {3, std::nullopt, frameA, "Later"}},
                  {{8, frameA, "X"}, {9, frameB, "Y"}, {8, frameB, "Z"}, {8, frameA, "Later"}},
                  expected({{8, 3}, {9, 1}})},
        MatchCase{"a number among many: each window finds its own",
                  {{0, 3u, frameA, "C"}, {1, 2u, frameA, "B"}, {2, 1u, frameA, "A"}},
                  {{1, frameA, "A"}, {2, frameA, "B"}, {3, frameA, "C"}},
                  expected({{1, 2}, {2, 1}, {3, 0}})},
        MatchCase{"negative sizes compare as standardised rectangles",
                  {{0, std::nullopt, QRectF(900, 700, -800, -600), ""}},
                  {{6, frameA, ""}},
                  expected({{6, 0}})}),
    [](const auto& info) {
        std::string name = info.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name;
    });

struct TitleCase {
    QString accessibility;
    QString system;
    bool matches;
};

TEST(WindowTitleMatching, PrefixEndsAtASeparatorOrTheEnd)
{
    const std::vector<TitleCase> cases{
        {"Report", "Report", true},
        {"  Report \n", "Report", true},
        {"Report - Editor", "Report", true},
        {"Report: draft", "Report", true},
        {"Report+x", "Report", true},       // a symbol
        {"Reporting", "Report", false},     // stops inside a word
        {"Report2", "Report", false},
        {"Report", "Reporting", false},
        {"", "", false},
        {"Report", "  ", false},
        {"report - x", "Report", false},    // case matters
        {QString::fromUtf8("Cafe\u0301 menu"), "Cafe", false}, // inside a character
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccessibilityWindowMatchingPolicy::titlesMatch(c.accessibility, c.system), c.matches)
            << c.accessibility.toStdString() << " / " << c.system.toStdString();
}

TEST(WindowFrameTolerance, FourPointsPassFourAndAHalfDoNot)
{
    const QRectF base(10, 20, 300, 200);
    EXPECT_TRUE(AccessibilityWindowMatchingPolicy::framesWithinTolerance(base, QRectF(14, 16, 304, 196)));
    EXPECT_FALSE(AccessibilityWindowMatchingPolicy::framesWithinTolerance(base, QRectF(14.5, 20, 300, 200)));
    EXPECT_FALSE(AccessibilityWindowMatchingPolicy::framesWithinTolerance(base, QRectF(10, 20, 300, 204.5)));
}

} // namespace
