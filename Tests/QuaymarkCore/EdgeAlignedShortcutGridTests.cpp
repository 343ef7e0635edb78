#include "Layout/EdgeAlignedShortcutGrid.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>

using namespace quaymark;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

EdgeAlignedShortcutGrid grid(std::optional<double> preferred = std::nullopt, bool fills = true)
{
    EdgeAlignedShortcutGrid g;
    g.iconSize = 28;
    g.itemHeight = 40;
    g.minimumColumnSpacing = 8;
    g.preferredColumnSpacing = preferred;
    g.rowSpacing = 6;
    g.fillsAvailableColumns = fills;
    return g;
}

EdgeAlignedShortcutGrid::TileKeys keys(std::initializer_list<const char*> names)
{
    EdgeAlignedShortcutGrid::TileKeys tiles;
    for (const char* name : names)
        tiles.append(name ? std::optional<QString>(QString::fromUtf8(name)) : std::nullopt);
    return tiles;
}

// The host indices in the order their frames run (row by row, left to right), parked ones left out.
QList<qsizetype> cellOrder(const QList<QRectF>& frames)
{
    QList<qsizetype> indices;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (frames[i].x() > -1000)
            indices.append(i);
    }
    std::sort(indices.begin(), indices.end(), [&](qsizetype a, qsizetype b) {
        return frames[a].y() != frames[b].y() ? frames[a].y() < frames[b].y() : frames[a].x() < frames[b].x();
    });
    return indices;
}

TEST(EdgeAlignedShortcutGrid, ColumnCountsAndGaps)
{
    struct Case {
        const char* name;
        EdgeAlignedShortcutGrid grid;
        double width;
        qint64 items;
        qint64 columns;
        double gap;
    };
    EdgeAlignedShortcutGrid degenerate = grid();
    degenerate.iconSize = 4;
    degenerate.minimumColumnSpacing = -4;
    const Case cases[] = {
        {"preferred spacing takes one column off", grid(14), 280, 20, 7, 14},
        {"without a preferred spacing every fitting column", grid(), 280, 20, 8, 8},
        {"an equal distance keeps the count", grid(11), 280, 20, 8, 8},
        {"two fitting columns never consult the preference", grid(100), 70, 20, 2, 14},
        {"width of one icon", grid(14), 28, 20, 1, 0},
        {"items fewer than columns, filling", grid(), 280, 2, 8, 8},
        {"items fewer than columns, not filling", grid(std::nullopt, false), 200, 2, 2, 144},
        {"one item, not filling", grid(std::nullopt, false), 200, 1, 1, 0},
        {"no items, not filling", grid(std::nullopt, false), 200, 0, 1, 0},
        {"non-positive cell", degenerate, 280, 20, 1, 0},
        {"infinite width", grid(), kInf, 20, 1, 0},
        {"width not a number", grid(), kNaN, 20, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qint64 columns = c.grid.columnCount(c.width, c.items);
        EXPECT_EQ(columns, c.columns);
        EXPECT_DOUBLE_EQ(c.grid.columnGap(c.width, columns), c.gap);
    }
}

TEST(EdgeAlignedShortcutGrid, AbsurdWidthsStayWithinRange)
{
    EdgeAlignedShortcutGrid g = grid(14);
    g.iconSize = 1e-3;
    g.minimumColumnSpacing = 0;
    const qint64 columns = g.columnCount(1e300, 5);
    EXPECT_GE(columns, 1);
    EXPECT_LE(columns, qint64(1) << 31);
    EXPECT_EQ(g.geometry(1e300, 5).columns, columns);
}

TEST(EdgeAlignedShortcutGrid, DegenerateWidthsGiveOneColumnOfTheIconsWidth)
{
    const auto tiles = keys({"a", "b", "c"});
    const QList<QRectF> frames = grid(14).placements(QRectF(5, 7, 0, 0), tiles);
    EXPECT_EQ(frames, (QList<QRectF>{{5, 7, 28, 40}, {5, 53, 28, 40}, {5, 99, 28, 40}}));
}

TEST(EdgeAlignedShortcutGrid, TwoTilesNotFillingSpanTheWidthAndSevenWrapFromTheLeft)
{
    const QRectF bounds(10, 20, 200, 500);
    const QList<QRectF> two = grid(std::nullopt, false).placements(bounds, keys({"a", "b"}));
    EXPECT_EQ(two[0], QRectF(10, 20, 28, 40));
    EXPECT_DOUBLE_EQ(two[1].right(), bounds.right());

    const QList<QRectF> one = grid(std::nullopt, false).placements(bounds, keys({"a"}));
    EXPECT_EQ(one[0], QRectF(10, 20, 28, 40));

    // 172 wide fits five columns of 28 with gaps of 8.
    const QList<QRectF> seven = grid().placements(QRectF(0, 0, 172, 500), keys({"1", "2", "3", "4", "5", "6", "7"}));
    EXPECT_DOUBLE_EQ(seven[4].right(), 172);
    EXPECT_EQ(seven[5], QRectF(0, 46, 28, 40));
    EXPECT_EQ(seven[6], QRectF(36, 46, 28, 40));
}

TEST(EdgeAlignedShortcutGrid, OrderAndHiddenKeyDecideTheCells)
{
    struct Case {
        const char* name;
        EdgeAlignedShortcutGrid::TileKeys tiles;
        std::optional<QStringList> order;
        std::optional<QString> hidden;
        QList<qsizetype> cells;
    };
    const Case cases[] = {
        {"no order keeps the host's order", keys({"c", "b", "a"}), std::nullopt, std::nullopt, {0, 1, 2}},
        {"the order rules", keys({"c", "b", "a"}), QStringList{"a", "b", "c"}, std::nullopt, {2, 1, 0}},
        {"a repeated key counts at its first place", keys({"a", "b", "c"}), QStringList{"c", "a", "b", "c"}, std::nullopt, {2, 0, 1}},
        {"unknown tiles follow their predecessor", keys({"b", "x", "y", "a"}), QStringList{"a", "b"}, std::nullopt, {3, 0, 1, 2}},
        {"unknown tiles before any known come first", keys({nullptr, "b", "a"}), QStringList{"a", "b"}, std::nullopt, {0, 2, 1}},
        {"keys without tiles change nothing", keys({"b", "a"}), QStringList{"q", "a", "r", "b", "s"}, std::nullopt, {1, 0}},
        {"a hidden key no tile carries hides nothing", keys({"a", "b"}), std::nullopt, QStringLiteral("z"), {0, 1}},
        {"every tile with the hidden key is hidden", keys({"a", "h", "b", "h"}), QStringList{"b", "a"}, QStringLiteral("h"), {2, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EdgeAlignedShortcutGrid g = grid();
        g.order = c.order;
        g.hiddenKey = c.hidden;
        EXPECT_EQ(g.orderedTiles(c.tiles), c.cells);
        const QList<QRectF> frames = g.placements(QRectF(0, 0, 280, 100), c.tiles);
        ASSERT_EQ(frames.size(), c.tiles.size());
        EXPECT_EQ(cellOrder(frames), c.cells);
        for (qsizetype i = 0; i < frames.size(); ++i) {
            if (!c.cells.contains(i)) {
                EXPECT_EQ(frames[i], QRectF(-10000, 0, 28, 40));
            }
        }
    }
}

TEST(EdgeAlignedShortcutGrid, GapIndexLeavesOneCellEmpty)
{
    struct Case {
        qint64 gap;
        QList<double> xs;
    };
    // Width 280: eight columns 36 apart; three tiles and a gap.
    const Case cases[] = {
        {0, {36, 72, 108}},
        {1, {0, 72, 108}},
        {3, {0, 36, 72}},
        {99, {0, 36, 72}},
        {-4, {36, 72, 108}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gap);
        EdgeAlignedShortcutGrid g = grid();
        g.gapIndex = c.gap;
        const QList<QRectF> frames = g.placements(QRectF(0, 0, 280, 100), keys({"a", "b", "c"}));
        QList<double> xs;
        for (const QRectF& frame : frames)
            xs.append(frame.x());
        EXPECT_EQ(xs, c.xs);
    }
    // A gap in a full row pushes the last tile into a second row.
    EdgeAlignedShortcutGrid g = grid(std::nullopt, false);
    g.gapIndex = 0;
    const QList<QRectF> frames = g.placements(QRectF(0, 0, 64, 100), keys({"a", "b"}));
    EXPECT_EQ(frames[0], QRectF(36, 0, 28, 40));
    EXPECT_EQ(frames[1], QRectF(0, 46, 28, 40));
}

} // namespace
