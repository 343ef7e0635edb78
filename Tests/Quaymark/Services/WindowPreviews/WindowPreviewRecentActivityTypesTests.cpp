#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityTypes.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

struct HeightCase {
    QList<int> counts;
    int columns;
    double height;
};

class RecentActivityNaturalHeight : public ::testing::TestWithParam<HeightCase> {};

TEST_P(RecentActivityNaturalHeight, AddsHeadersRowsAndGaps)
{
    const HeightCase& c = GetParam();
    EXPECT_DOUBLE_EQ(WindowPreviewRecentActivityLayoutPolicy::naturalHeight({c.counts}, c.columns), c.height);
}

INSTANTIATE_TEST_SUITE_P(Cases, RecentActivityNaturalHeight,
                         ::testing::Values(HeightCase{{5}, 1, 165}, HeightCase{{5, 3}, 2, 191}, HeightCase{{0, 0}, 3, 0},
                                         HeightCase{{}, 2, 0}, HeightCase{{0, 5, 0}, 1, 165}, HeightCase{{5}, 0, 165},
                                         HeightCase{{5}, -2, 165}, HeightCase{{4}, 2, 87}, HeightCase{{5}, 2, 113}));

TEST(RecentActivityTypes, TheEmptyMetricsHoldNoSection)
{
    EXPECT_EQ(WindowPreviewRecentActivityMetrics::empty.sectionItemCounts.size(), 0);
}

TEST(RecentActivityTypes, SectionsCompareTheirEntriesInOrderAndEntriesTheirFolder)
{
    const WindowPreviewRecentActivityItem a{"a", "A", WindowPreviewRecentActivityKind::recentFolder, {1, 2}, {}};
    WindowPreviewRecentActivityItem b{"b", "B", WindowPreviewRecentActivityKind::recentFolder, {1, 3}, {}};
    const WindowPreviewRecentActivitySection ab{WindowPreviewRecentActivityKind::recentFolder, {a, b}};
    const WindowPreviewRecentActivitySection ba{WindowPreviewRecentActivityKind::recentFolder, {b, a}};
    EXPECT_NE(ab, ba);
    EXPECT_EQ(ab.id(), "recentFolder");
    auto withFolder = b;
    withFolder.folderURL = QUrl::fromLocalFile("/tmp");
    EXPECT_NE(withFolder, b);
}

} // namespace
