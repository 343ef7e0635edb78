#include "Models/WindowLayout/WindowLayout.hpp"
#include "Models/WindowLayout/WindowLayoutOption.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using windowlayout::alignedFrame;
using windowlayout::alignedUnitRect;
using windowlayout::frame;

struct FrameCase {
    WindowLayout layout;
    QRectF area;
    QRectF expected;
};

TEST(WindowLayoutTest, FramesInAreasRoundEachSideOnItsOwnFromTheTopEdge)
{
    const QRectF visible(0, 25, 1440, 875);
    const QRectF odd(0, 0, 1441, 901);
    const QRectF secondScreen(-1920, 200, 1920, 1055);
    const FrameCase cases[] = {
        {WindowLayout::fill, visible, {0, 25, 1440, 875}},
        {WindowLayout::leftHalf, visible, {0, 25, 720, 875}},
        {WindowLayout::rightHalf, visible, {720, 25, 720, 875}},
        {WindowLayout::topHalf, visible, {0, 462, 1440, 438}},
        {WindowLayout::bottomHalf, visible, {0, 25, 1440, 438}},
        {WindowLayout::center, {0, 0, 1000, 1000}, {175, 100, 650, 800}},
        {WindowLayout::topLeft, visible, {0, 462, 720, 438}},
        {WindowLayout::bottomRight, visible, {720, 25, 720, 438}},
        // An odd width gives each half the rounded-up half; nothing is clamped.
        {WindowLayout::leftHalf, odd, {0, 0, 721, 901}},
        {WindowLayout::rightHalf, odd, {721, 0, 721, 901}},
        {WindowLayout::topRight, odd, {721, 450, 721, 451}},
        {WindowLayout::bottomLeft, odd, {0, 0, 721, 451}},
        // A screen left of and above the primary one.
        {WindowLayout::rightHalf, secondScreen, {-960, 200, 960, 1055}},
        {WindowLayout::topHalf, secondScreen, {-1920, 727, 1920, 528}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(frame(c.layout, c.area), c.expected) << windowlayout::toRaw(c.layout).toStdString() << " in "
                                                       << c.area.width() << "x" << c.area.height();
}

struct AlignedUnitCase {
    WindowLayout layout;
    QSizeF ratio;
    QRectF expected;
};

TEST(WindowLayoutTest, AlignedUnitRectsKeepTheSizeAndStayInsideTheSquare)
{
    const AlignedUnitCase cases[] = {
        {WindowLayout::rightHalf, {0.3, 0.5}, {0.7, 0.25, 0.3, 0.5}},
        {WindowLayout::leftHalf, {0.8, 0.5}, {0, 0.25, 0.8, 0.5}},
        {WindowLayout::rightHalf, {0.8, 0.5}, {0.2, 0.25, 0.8, 0.5}},
        {WindowLayout::topLeft, {1.5, -2}, {0, 0, 1, 0}},
        {WindowLayout::bottomHalf, {0.5, 0.2}, {0.25, 0.8, 0.5, 0.2}},
        {WindowLayout::topHalf, {0.5, 0.7}, {0.25, 0, 0.5, 0.7}},
        {WindowLayout::bottomRight, {0.6, 0.6}, {0.4, 0.4, 0.6, 0.6}},
        {WindowLayout::center, {0.5, 0.5}, {0.25, 0.25, 0.5, 0.5}},
        {WindowLayout::bottomLeft, {0.25, 0.25}, {0, 0.75, 0.25, 0.25}},
    };
    for (const auto& c : cases) {
        const QRectF got = alignedUnitRect(c.layout, c.ratio);
        const std::string label = windowlayout::toRaw(c.layout).toStdString();
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-9) << label;
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-9) << label;
        EXPECT_DOUBLE_EQ(got.width(), c.expected.width()) << label;
        EXPECT_DOUBLE_EQ(got.height(), c.expected.height()) << label;
    }
}

struct AlignedFrameCase {
    WindowLayout layout;
    QSizeF size;
    QRectF area;
    QRectF expected;
};

TEST(WindowLayoutTest, AlignedFramesKeepTheWindowsSizeCappedToTheArea)
{
    const QRectF visible(0, 25, 1440, 875);
    const AlignedFrameCase cases[] = {
        {WindowLayout::leftHalf, {600, 401}, visible, {0, 262, 600, 401}},
        {WindowLayout::rightHalf, {600, 401}, visible, {840, 262, 600, 401}},
        {WindowLayout::topHalf, {600, 401}, visible, {420, 499, 600, 401}},
        {WindowLayout::bottomRight, {600, 401}, visible, {840, 25, 600, 401}},
        // Larger than the area: the area's size at its origin.
        {WindowLayout::rightHalf, {3000, 2000}, visible, {0, 25, 1440, 875}},
        // Larger than the half only: it overflows toward the centre, its right edge on the area's.
        {WindowLayout::rightHalf, {900, 875}, visible, {540, 25, 900, 875}},
        // An empty area: the size unchanged at the area's origin.
        {WindowLayout::fill, {640, 480}, {10, 20, 0, 300}, {10, 20, 640, 480}},
        {WindowLayout::fill, {640, 480}, {10, 20, 300, -1}, {10, 20, 640, 480}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(alignedFrame(c.layout, c.size, c.area), c.expected) << windowlayout::toRaw(c.layout).toStdString() << " "
                                                                      << c.size.width() << "x" << c.size.height();
}

TEST(WindowLayoutTest, RawTextsRoundTripAndNothingElseDecodes)
{
    ASSERT_EQ(windowlayout::allLayouts().size(), 10);
    for (const WindowLayout layout : windowlayout::allLayouts())
        EXPECT_EQ(windowlayout::fromRaw(windowlayout::toRaw(layout)), layout);
    EXPECT_EQ(windowlayout::fromRaw(QStringLiteral("bottomRight")), WindowLayout::bottomRight);
    for (const char* bad : {"", "BottomRight", "bottomright", "left", "leftHalf ", "centre"})
        EXPECT_FALSE(windowlayout::fromRaw(QString::fromLatin1(bad))) << bad;
}

TEST(WindowLayoutOptionTest, TheFlagsDecideWhichTilesKeepTheirSpots)
{
    using Sub = WindowLayoutOption::Sub;
    const Sub centre{WindowLayout::center, {0.38, 0.38, 0.24, 0.24}};
    const QList<Sub> leftQuarters{{WindowLayout::topLeft, {0.15, 0.15, 0.2, 0.2}}, {WindowLayout::bottomLeft, {0.15, 0.65, 0.2, 0.2}}};
    const QList<Sub> rightQuarters{{WindowLayout::topRight, {0.65, 0.15, 0.2, 0.2}},
                                   {WindowLayout::bottomRight, {0.65, 0.65, 0.2, 0.2}}};
    const QList<Sub> topQuarters{{WindowLayout::topLeft, {0.15, 0.15, 0.2, 0.2}}, {WindowLayout::topRight, {0.65, 0.15, 0.2, 0.2}}};
    const QList<Sub> bottomQuarters{{WindowLayout::bottomLeft, {0.15, 0.65, 0.2, 0.2}},
                                    {WindowLayout::bottomRight, {0.65, 0.65, 0.2, 0.2}}};
    struct Case {
        bool isPortrait, showsQuarters, keepsSize;
        QList<WindowLayoutOption> expected;
    };
    const Case cases[] = {
        {false, false, false, {{WindowLayout::leftHalf, {}}, {WindowLayout::fill, {centre}}, {WindowLayout::rightHalf, {}}}},
        {false, false, true, {{WindowLayout::leftHalf, {}}, {WindowLayout::fill, {}}, {WindowLayout::rightHalf, {}}}},
        {false, true, false,
         {{WindowLayout::leftHalf, leftQuarters}, {WindowLayout::fill, {centre}}, {WindowLayout::rightHalf, rightQuarters}}},
        {false, true, true, {{WindowLayout::leftHalf, leftQuarters}, {WindowLayout::fill, {}}, {WindowLayout::rightHalf, rightQuarters}}},
        {true, true, false,
         {{WindowLayout::topHalf, topQuarters}, {WindowLayout::fill, {centre}}, {WindowLayout::bottomHalf, bottomQuarters}}},
        {true, false, true, {{WindowLayout::topHalf, {}}, {WindowLayout::fill, {}}, {WindowLayout::bottomHalf, {}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WindowLayoutOption::options(c.isPortrait, c.showsQuarters, c.keepsSize), c.expected)
            << "portrait " << c.isPortrait << " quarters " << c.showsQuarters << " keeps size " << c.keepsSize;
}

TEST(WindowLayoutOptionTest, EveryQuarterSpotSitsInTheCornerOfItsQuarter)
{
    for (const bool portrait : {false, true})
        for (const WindowLayoutOption& option : WindowLayoutOption::options(portrait, true, false))
            for (const WindowLayoutOption::Sub& sub : option.subs)
                EXPECT_TRUE(windowlayout::unitRect(sub.layout).contains(sub.hit.center()))
                    << windowlayout::toRaw(sub.layout).toStdString();
}

} // namespace
} // namespace quaymark
