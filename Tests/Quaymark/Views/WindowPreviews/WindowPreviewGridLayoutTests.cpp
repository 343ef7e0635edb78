#include "Views/WindowPreviews/WindowPreviewGridLayout.hpp"

#include <QString>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

TEST(WindowPreviewLayoutPolicyTable, ColumnsHeightAndScrollFollowCountWidthAndHeight)
{
    struct Case {
        int windows;
        double width;
        double maximumHeight;
        int columns;
        double gridHeight;
        bool scrolls;
    };
    const Case cases[] = {
        {1, 600, 400, 1, 150, false},
        {2, 480, 400, 1, 356, false}, // natural 356 within 368
        {2, 488, 400, 2, 174, false},
        {5, 736, 400, 3, 356, false},
        {5, 735, 400, 2, 368, true}, // natural 538
        {0, 600, 400, 1, 150, false}, // no windows: one picture-only row
        {3, 0, 400, 1, 368, true},
        {4, 600, 100, 2, 80, true}, // available raised to 80
        {2, 488, 206, 2, 174, false}, // natural equals available
        {9, 2000, 400, 8, 356, false}, // columns capped by the width
        {3, 2000, 400, 3, 174, false}, // ... and by the card count
        {1, 100, 50, 1, 80, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 windows, %2 x %3").arg(c.windows).arg(c.width).arg(c.maximumHeight).toStdString());
        const WindowPreviewGridLayout grid = WindowPreviewLayoutPolicy::layout(c.windows, c.width, c.maximumHeight);
        EXPECT_EQ(grid.columns, c.columns);
        EXPECT_DOUBLE_EQ(grid.cardWidth, 240);
        EXPECT_DOUBLE_EQ(grid.gridHeight, c.gridHeight);
        EXPECT_EQ(grid.requiresScroll, c.scrolls);
    }
}

TEST(WindowPreviewLayoutPolicyTable, ColumnThresholdsAreWholeCardsPlusGaps)
{
    // n columns need 248 n - 8 points.
    const std::pair<double, int> cases[] = {{487.99, 1}, {488, 2}, {735.99, 2}, {736, 3}, {983.99, 3}, {984, 4}};
    for (const auto& [width, columns] : cases) {
        SCOPED_TRACE(width);
        EXPECT_EQ(WindowPreviewLayoutPolicy::layout(10, width, 2000).columns, columns);
    }
}

TEST(WindowPreviewCardHighlightTable, HoverBeatsCurrentAndStrangersNeverWin)
{
    using IDs = QList<quint32>;
    using ID = std::optional<quint32>;
    struct Case {
        const char* name;
        IDs cards;
        ID hovered;
        ID current;
        ID expected;
    };
    const Case cases[] = {
        {"a lone card never", {1}, 1u, 1u, std::nullopt},
        {"no cards", {}, 1u, 1u, std::nullopt},
        {"hovered wins", {1, 2, 3}, 2u, 3u, 2u},
        {"stale hover falls back to current", {1, 2, 3}, 9u, 3u, 3u},
        {"both strangers", {1, 2, 3}, 9u, 8u, std::nullopt},
        {"current alone", {1, 2}, std::nullopt, 1u, 1u},
        {"nothing given", {1, 2}, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPreviewCardHighlightPolicy::highlightedID(c.cards, c.hovered, c.current), c.expected);
    }
    // Any identifier type: page keys of the web previews.
    const QList<QString> pages = {QStringLiteral("a"), QStringLiteral("b")};
    EXPECT_EQ(WindowPreviewCardHighlightPolicy::highlightedID<QString>(pages, QStringLiteral("x"), QStringLiteral("b")),
              QStringLiteral("b"));
}

} // namespace
