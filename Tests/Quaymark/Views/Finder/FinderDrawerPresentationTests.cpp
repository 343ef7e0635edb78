// The drawer's column metrics: tiled rows, the tiled and sidebar widths and the title width.
#include "Views/Finder/FinderDrawerPresentation.hpp"

#include "Quaymark/Views/Finder/FinderDrawerTestCaseName.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quaymark {
namespace {

struct TiledWidthCase {
    const char* name;
    QList<double> widths;
    double expected;
};

class FinderDrawerTiledWidthCases : public ::testing::TestWithParam<TiledWidthCase> {};

TEST_P(FinderDrawerTiledWidthCases, GivesTheWidestRow)
{
    const TiledWidthCase& c = GetParam();
    EXPECT_DOUBLE_EQ(FinderDrawerPresentation::tiledContentWidth(c.widths), c.expected) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, FinderDrawerTiledWidthCases,
    ::testing::Values(TiledWidthCase{"no columns", {}, 584},
                      TiledWidthCase{"one narrow column is raised to the minimum", {100}, 412},
                      TiledWidthCase{"clamped row of three and a row of one", {200, 500, 100, 300}, 804},
                      TiledWidthCase{"infinity counts as 180", {std::numeric_limits<double>::infinity(), 420, 420}, 180 + 840 + 16 + 28},
                      TiledWidthCase{"not a number counts as 180", {std::numeric_limits<double>::quiet_NaN(), 300, 300}, 180 + 600 + 16 + 28},
                      TiledWidthCase{"the second row can be the widest", {140, 140, 140, 420, 420}, 840 + 8 + 28}),
    [](const ::testing::TestParamInfo<TiledWidthCase>& info) { return finderDrawerTestCaseName(info.param.name); });

TEST(FinderDrawerPresentation, TiledRowsAreSlicesOfThree)
{
    const auto rows = FinderDrawerPresentation::tiledRows(QList<int>{1, 2, 3, 4, 5, 6, 7});
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows.at(0), (QList<int>{1, 2, 3}));
    EXPECT_EQ(rows.at(2), (QList<int>{7}));
    EXPECT_TRUE(FinderDrawerPresentation::tiledRows(QList<int>{}).isEmpty());
}

TEST(FinderDrawerPresentation, TheThirdSidebarTitleCountsOnlyUpToItsCap)
{
    const QString longName = QStringLiteral("A folder with a rather long name indeed");
    for (const double fontSize : {11.0, 13.0}) {
        const double first = FinderDrawerPresentation::previewColumnWidth(QStringLiteral("Home"), fontSize);
        const double second = FinderDrawerPresentation::previewColumnWidth(QStringLiteral("Documents"), fontSize);
        const double cap = (fontSize == 11.0 ? 77.0 : 79.0);
        ASSERT_GT(FinderDrawerPresentation::previewColumnWidth(longName, fontSize), cap);
        const double width = FinderDrawerPresentation::sidebarContentWidth({"Home", "Documents", longName}, fontSize);
        EXPECT_DOUBLE_EQ(width, first + second + cap + 216) << fontSize;
        EXPECT_DOUBLE_EQ(FinderDrawerPresentation::sidebarContentWidth({"Home", "Documents", longName, longName + longName}, fontSize),
                         width)
            << "a fourth name is not measured";
    }
    EXPECT_DOUBLE_EQ(FinderDrawerPresentation::sidebarContentWidth({}, 13), 412);
}

TEST(FinderDrawerPresentation, ATitleIsItsRoundedUpWidthPlusTheAllowanceAtTenPointsOrMore)
{
    const double small = FinderDrawerPresentation::previewColumnWidth(QStringLiteral("Downloads"), 6);
    EXPECT_DOUBLE_EQ(small, FinderDrawerPresentation::previewColumnWidth(QStringLiteral("Downloads"), 10));
    EXPECT_DOUBLE_EQ(small, std::ceil(FinderDrawerPresentation::measuredTitleWidth(QStringLiteral("Downloads"), 10)) + 53);
    EXPECT_GT(FinderDrawerPresentation::previewColumnWidth(QStringLiteral("Downloads"), 20), small);
}

} // namespace
} // namespace quaymark
