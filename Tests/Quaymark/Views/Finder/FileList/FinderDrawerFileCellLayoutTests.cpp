// One file row's layout (icon, title, tag dots, chevron, rename field), its drag area and the
// routing of scroll gestures between the list and the drawer.
#include "Views/Finder/FileList/FinderDrawerFileCellLayout.hpp"
#include "Views/Finder/FileList/FinderDrawerFileScrollRouting.hpp"

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Layout = FinderDrawerFileCellLayout;

TEST(FinderDrawerFileCellLayout, AFolderReservesTheChevronAndAFileRunsToThirtyTwoFromTheEdge)
{
    const Layout file = Layout::make(QSizeF(240, 28), false, 0, QSizeF(500, 17));
    EXPECT_EQ(file.icon, QRectF(12, 5, 18, 18));
    EXPECT_EQ(file.outline, QRectF(10, 3, 22, 22));
    EXPECT_EQ(file.title, QRectF(36, 5, 240 - 32 - 36, 17));
    EXPECT_TRUE(file.chevron.isNull());
    const Layout folder = Layout::make(QSizeF(240, 28), true, 0, QSizeF(500, 17));
    EXPECT_EQ(folder.chevron, QRectF(200, 3, 8, 22));
    EXPECT_EQ(folder.title.right(), 196) << "4 points before the chevron";
    EXPECT_EQ(folder.rename, QRectF(32, 2, folder.title.width() + 8, 23));
}

TEST(FinderDrawerFileCellLayout, TagDotsSitBeforeTheTitleEndAndNeverLeftOfThirtySix)
{
    const Layout three = Layout::make(QSizeF(240, 28), false, 3, QSizeF(50, 17));
    ASSERT_EQ(three.dots.size(), 3);
    // L = 208 - (21 + 6) = 181; dots at 181, 191, 201; the title ends 7 before the first.
    EXPECT_EQ(three.dots.at(0), QRectF(181, 10, 7, 7));
    EXPECT_EQ(three.dots.at(2).left(), 201);
    EXPECT_EQ(three.title.right(), 174);
    const Layout narrow = Layout::make(QSizeF(40, 28), true, 2, QSizeF(50, 17));
    EXPECT_GE(narrow.dots.at(0).left(), 36);
    EXPECT_EQ(narrow.title.left(), 36);
    EXPECT_EQ(narrow.title.width(), 0);
    EXPECT_EQ(Layout::make(QSizeF(240, 28), false, 7, QSizeF(50, 17)).dots.size(), 3);
}

TEST(FinderDrawerFileCellLayout, DotLabelsKeepTheFirstThreeDistinctPositiveNumbers)
{
    EXPECT_EQ(Layout::dotLabels({0, -2, 3, 3, 5, 1, 6}), (QList<int>{3, 5, 1}));
    EXPECT_TRUE(Layout::dotLabels({0, -1}).isEmpty());
}

TEST(FinderDrawerFileCellLayout, TheDragAreaIsTheIconAndTheNameItNeedsGrownByFiveAndFour)
{
    const Layout layout = Layout::make(QSizeF(240, 28), false, 0, QSizeF(40, 17));
    const QRectF area = layout.fileDragArea(39.2);
    EXPECT_EQ(area, QRectF(7, 1, 74, 26)) << "icon 12...30 and the name 36...76, grown";
    EXPECT_FALSE(area.contains(QPointF(120, 14))) << "past the name is a row press";
    EXPECT_TRUE(area.contains(QPointF(8, 14)));
}

struct RouteStep {
    FinderDrawerFileScrollRouting::Event event;
    double offset;
    bool outer;
};

using Phase = FinderDrawerFileScrollRouting::Phase;
using Momentum = FinderDrawerFileScrollRouting::MomentumPhase;

void expectRoutes(const char* name, double range, const std::vector<RouteStep>& steps)
{
    FinderDrawerFileScrollRouting routing;
    int index = 0;
    for (const RouteStep& step : steps)
        EXPECT_EQ(routing.routesToOuter(step.event, step.offset, range), step.outer) << name << " step " << index++;
}

TEST(FinderDrawerFileScrollRouting, GesturesAreDecidedAtTheirStartAndKeptToTheirEnd)
{
    expectRoutes("upward gesture begun at the top goes to the drawer", 300,
                 {{{0, 10, Phase::began}, 0, true}, {{0, 10, Phase::changed}, 0, true}, {{0, 0, Phase::ended}, 0, true}});
    expectRoutes("the same gesture begun mid-list scrolls the list to its end", 300,
                 {{{0, 10, Phase::began}, 150, false}, {{0, 10, Phase::changed}, 0, false}, {{0, 10, {}, Momentum::running}, 0, false}});
    expectRoutes("a sideways gesture goes to the drawer whole", 300,
                 {{{12, 2, Phase::began}, 150, true}, {{0, 20, Phase::changed}, 150, true}});
    expectRoutes("a list that fits routes every vertical gesture", 0.4,
                 {{{0, -5, Phase::began}, 0, true}, {{0, 5}, 0, true}});
    expectRoutes("wheel clicks decide each on its own", 300,
                 {{{0, -120}, 300, true}, {{0, -120}, 100, false}, {{0, 120}, 0, true}});
    expectRoutes("a new gesture decides anew", 300,
                 {{{0, 10, Phase::began}, 0, true}, {{0, 0, {}, Momentum::ended}, 0, true}, {{0, 10, Phase::began}, 100, false}});
}

TEST(FinderDrawerFileScrollRouting, EdgesAreHalfAPointWide)
{
    EXPECT_TRUE(FinderDrawerFileScrollRouting::isAtEdge(5, 0.5, 100));
    EXPECT_FALSE(FinderDrawerFileScrollRouting::isAtEdge(5, 0.6, 100));
    EXPECT_TRUE(FinderDrawerFileScrollRouting::isAtEdge(-5, 99.5, 100));
    EXPECT_FALSE(FinderDrawerFileScrollRouting::isAtEdge(0, 99, 100));
    EXPECT_TRUE(FinderDrawerFileScrollRouting::isAtEdge(5, 40, 0.5));
}

} // namespace
} // namespace quaymark
