#include "Services/AppLibrary/Drawer/DrawerGridLayout.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

using Density = ApplicationDrawerGridDensity;

TEST(DrawerGridMetrics, EachDensityAndTitleSettingTakesItsColumnOfTheTable)
{
    struct Case {
        Density density;
        bool titles;
        double icon;
        DrawerGridMetrics expected;
    };
    const Case cases[] = {
        {Density::compact, true, 60, {82, 94, 10, 16, 8, 24}},          // 60 × 1.34 = 80.4 < 82
        {Density::comfortable, true, 60, {90, 98, 14, 22, 10, 32}},     // 87 < 90
        {Density::spacious, true, 60, {100, 104, 18, 28, 14, 40}},      // 97.2 < 100
        {Density::compact, false, 72, {72 * 1.16, 80, 10, 12, 8, 24}},  // 83.52
        {Density::comfortable, false, 72, {72 * 1.28, 84, 14, 18, 10, 30}},
        {Density::spacious, false, 48, {86, 64, 18, 22, 14, 36}},       // 68.16 < 86
        {Density::spacious, true, 72, {72 * 1.62, 116, 18, 28, 14, 40}},
    };
    for (const Case& c : cases) {
        const DrawerGridMetrics metrics = DrawerGridMetrics::make(c.icon, c.titles, c.density);
        EXPECT_DOUBLE_EQ(metrics.itemWidth, c.expected.itemWidth) << int(c.density) << c.titles;
        EXPECT_DOUBLE_EQ(metrics.itemHeight, c.expected.itemHeight) << int(c.density) << c.titles;
        EXPECT_EQ(metrics.columnSpacing, c.expected.columnSpacing);
        EXPECT_EQ(metrics.rowSpacing, c.expected.rowSpacing);
        EXPECT_EQ(metrics.headerSpacing, c.expected.headerSpacing);
        EXPECT_EQ(metrics.groupSpacing, c.expected.groupSpacing);
    }
}

TEST(DrawerGridLayout, ColumnsFillTheContentWidthAndNarrowDrawersGetOneShrunkColumn)
{
    struct Case {
        const char* name;
        double width;
        Density density;
        bool titles;
        double icon;
        bool searching;
        int columns;
        double itemWidth;
        double itemHeight;
        double gridWidth;
    };
    const Case cases[] = {
        {"200 points: one column of the whole 172", 200, Density::comfortable, true, 60, false, 1, 172, 98, 172},
        {"148 points: exactly the 120-point minimum", 148, Density::comfortable, true, 60, false, 1, 120, 98, 120},
        {"100 points: one column of the real 72, not 120", 100, Density::comfortable, true, 60, false, 1, 72, 98, 72},
        {"40 points: a 12-point cell", 40, Density::spacious, true, 72, false, 1, 12, 116, 12},
        {"420 points: three columns of 121", 420, Density::comfortable, true, 60, false, 3, 121, 98, 391},
        {"titles hidden: four columns of 85", 400, Density::compact, false, 72, false, 4, 85, 80, 370},
        {"titles hidden while searching: cells of at least 88 by 88", 400, Density::compact, false, 72, true, 3, 117, 88, 371},
        {"titles shown while searching: the base cell", 400, Density::compact, true, 72, true, 3, 117, 106, 371},
    };
    for (const Case& c : cases) {
        const DrawerGridLayout layout =
            DrawerGridLayout::make(DrawerGridMetrics::make(c.icon, c.titles, c.density), c.width, c.icon, c.titles, c.searching);
        EXPECT_EQ(layout.columnCount(), c.columns) << c.name;
        EXPECT_DOUBLE_EQ(layout.itemWidth, c.itemWidth) << c.name;
        EXPECT_DOUBLE_EQ(layout.itemHeight, c.itemHeight) << c.name;
        EXPECT_DOUBLE_EQ(layout.gridWidth, c.gridWidth) << c.name;
        for (double column : layout.columns)
            EXPECT_DOUBLE_EQ(column, layout.itemWidth) << c.name;
    }
}

TEST(DrawerGridLayout, TheGridIsNeverWiderThanTheDrawersContentArea)
{
    for (const Density density : {Density::compact, Density::comfortable, Density::spacious})
        for (const bool titles : {true, false})
            for (const double icon : {48.0, 60.0, 72.0})
                for (double width = 1; width <= 700; width += 1) {
                    const DrawerGridLayout layout =
                        DrawerGridLayout::make(DrawerGridMetrics::make(icon, titles, density), width, icon, titles, true);
                    ASSERT_LE(layout.gridWidth, std::max(width - DrawerGridLayout::kHorizontalPadding, 1.0))
                        << "width " << width << " density " << int(density) << " titles " << titles << " icon " << icon;
                    ASSERT_GE(layout.columnCount(), 1);
                    ASSERT_GE(layout.itemWidth, 1);
                }
}

TEST(ApplicationDrawerFontSizes, FontsDeriveFromThePanelFontSizeWithTheirFloors)
{
    struct Case {
        double panel;
        ApplicationDrawerFontSizes expected;
    };
    const Case cases[] = {{8, {12, 10, 9, 10}}, {14, {18, 14, 13, 13}}, {10, {14, 10, 9, 10}}, {20, {24, 20, 19, 19}}};
    for (const Case& c : cases) {
        const ApplicationDrawerFontSizes fonts = ApplicationDrawerFontSizes::make(c.panel);
        EXPECT_EQ(fonts.headline, c.expected.headline) << c.panel;
        EXPECT_EQ(fonts.primary, c.expected.primary) << c.panel;
        EXPECT_EQ(fonts.secondary, c.expected.secondary) << c.panel;
        EXPECT_EQ(fonts.tooltipMeasurement, c.expected.tooltipMeasurement) << c.panel;
    }
    EXPECT_EQ(drawerIconSize(30), 48);
    EXPECT_EQ(drawerIconSize(100), 72);
    EXPECT_EQ(drawerIconSize(60), 60);
}
