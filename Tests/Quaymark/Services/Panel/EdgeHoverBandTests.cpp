#include "Services/Panel/EdgeHoverMonitor.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

// A 1440 x 900 screen with its origin at the bottom left (AppKit coordinates).
const QRectF kScreenFrame{0, 0, 1440, 900};

struct BandCase {
    const char* name;
    QPointF point;
    double triggerWidth;
    bool inBand;
};

class EdgeBandTest : public ::testing::TestWithParam<BandCase> {};

TEST_P(EdgeBandTest, Membership)
{
    const auto& c = GetParam();
    EXPECT_EQ(EdgeHoverMonitor::isInEdgeBand(c.point, kScreenFrame, c.triggerWidth), c.inBand);
}

INSTANTIATE_TEST_SUITE_P(Points, EdgeBandTest,
                         ::testing::Values(BandCase{"leftEdge", {0, 450}, 3, true},
                                           BandCase{"atTriggerWidth", {3, 450}, 3, true},
                                           BandCase{"pastTriggerWidth", {3.5, 450}, 3, false},
                                           BandCase{"widerTrigger", {11, 450}, 12, true},
                                           BandCase{"bottomMarginStart", {0, 80}, 3, true},
                                           BandCase{"inBottomMargin", {0, 79.5}, 3, false},
                                           BandCase{"inTopMargin", {0, 820}, 3, false},
                                           BandCase{"justBelowTopMargin", {0, 819.5}, 3, true},
                                           BandCase{"offScreen", {-1, 450}, 3, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quaymark
