#include "Layout/IconGridGeometry.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace quaymark;

namespace {

const IconGridGeometry kGrid(4, 40, 50, 10, 8);

TEST(IconGridGeometry, ColumnsAreAtLeastOne)
{
    EXPECT_EQ(IconGridGeometry(0, 1, 1, 0, 0).columns, 1);
    EXPECT_EQ(IconGridGeometry(-3, 1, 1, 0, 0).columns, 1);
}

TEST(IconGridGeometry, CellFrames)
{
    EXPECT_EQ(kGrid.cellFrame(5), QRectF(50, 58, 40, 50));
    EXPECT_EQ(kGrid.cellFrame(-2), kGrid.cellFrame(0));
    EXPECT_EQ(kGrid.cellFrame(0), QRectF(0, 0, 40, 50));
    EXPECT_EQ(kGrid.cellFrame(13), QRectF(50, 174, 40, 50)); // past the last item
}

TEST(IconGridGeometry, SlotsShareTheGapsBetweenNeighbours)
{
    struct Case {
        QPointF point;
        qint64 count;
        qint64 expected;
    };
    const Case cases[] = {
        {{44, 0}, 6, 0},     {{46, 0}, 6, 1},    {{-30, -30}, 6, 0}, {{1000, 0}, 6, 3},
        {{0, 1000}, 6, 5},   {{0, 53}, 6, 0},    {{0, 55}, 6, 4},    {{60, 60}, 6, 5},
        {{500, 500}, 0, 0},  {{10, 10}, -1, 0},  {{1e300, 1e300}, 6, 5},
        {{std::numeric_limits<double>::quiet_NaN(), 0}, 6, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kGrid.slot(c.point, c.count), c.expected) << c.point.x() << "," << c.point.y() << " of " << c.count;
}

TEST(IconGridGeometry, ZeroPitchGivesTheFirstSlot)
{
    const IconGridGeometry flat(3, 0, 10, 0, 0);
    EXPECT_EQ(flat.slot({100, 100}, 9), 0);
    EXPECT_EQ(flat.slot({-5, 3}, 9), 0);
}

} // namespace
