// The file table widget (offscreen): the runs its selection bands are drawn in, and wheel
// gestures it cannot use handed to the drawer's scroll area around it.
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

#include <QContextMenuEvent>
#include <QImage>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quaymark {
namespace {

TEST(FinderDrawerTableView, SelectionRunsSkipTheRenamedRowAndRowsOutOfRange)
{
    using Runs = QList<std::pair<int, int>>;
    EXPECT_EQ(FinderDrawerTableView::contiguousSelectionRanges({1, 2, 3, 5, 6}, 10, std::nullopt), (Runs{{1, 4}, {5, 7}}));
    EXPECT_EQ(FinderDrawerTableView::contiguousSelectionRanges({1, 2, 3, 5, 6}, 10, 2), (Runs{{1, 2}, {3, 4}, {5, 7}}));
    EXPECT_EQ(FinderDrawerTableView::contiguousSelectionRanges({-1, 0, 8, 9, 12}, 9, std::nullopt), (Runs{{0, 1}, {8, 9}}));
    EXPECT_TRUE(FinderDrawerTableView::contiguousSelectionRanges({3}, 10, 3).isEmpty());
}

// The table's bands as painted: a picture of its viewport on a clear background.
QImage tablePicture(FinderDrawerTableView& table)
{
    QImage image(table.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    table.viewport()->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(FinderDrawerTableView, BandsShowTheDropTargetAndNoHoverOverASelectedRow)
{
    FinderDrawerTableView table;
    table.resize(240, 200);
    QList<FinderDrawerFileListRow> rows;
    for (int i = 0; i < 4; ++i) {
        FinderDrawerFileItem item;
        item.id = QStringLiteral("/b/%1").arg(i);
        item.name = QStringLiteral("f%1").arg(i);
        item.isDirectory = i == 0;
        rows.append(FinderDrawerFileListRow::fileItem(item));
    }
    table.setRows(rows);
    // Inside row 0's band, right of its name and left of its chevron.
    const QPoint inBand(150, table.visualRowRect(0).center().y());
    EXPECT_EQ(qAlpha(tablePicture(table).pixel(inBand)), 0) << "nothing drawn there";
    table.setDropTargetRow(0);
    EXPECT_GT(qAlpha(tablePicture(table).pixel(inBand)), 0) << "the drop target's fill";
    table.setDropTargetRow(std::nullopt);
    EXPECT_EQ(qAlpha(tablePicture(table).pixel(inBand)), 0) << "cleared";

    table.setHoveredRow(1);
    const QPoint inHover(150, table.visualRowRect(1).center().y());
    const QRgb hovered = tablePicture(table).pixel(inHover);
    EXPECT_GT(qAlpha(hovered), 0) << "an unselected hovered row is filled";
    table.selectRows({1});
    const QRgb selected = tablePicture(table).pixel(inHover);
    table.setHoveredRow(-1);
    EXPECT_EQ(tablePicture(table).pixel(inHover), selected) << "a selected row shows no hover fill";
    EXPECT_NE(selected, hovered);
}

// What the table tells its handler about the pointer, in order.
struct HoverRecorder final : FinderDrawerTableEventHandler {
    std::vector<std::string> log;
    void cancelHoverPreview() override { log.push_back("cancel"); }
    void hoveredRowDidChange(int row) override { log.push_back("hover " + std::to_string(row)); }
    void primaryClick(int, Qt::KeyboardModifiers) override {}
    void doubleClick() override {}
    void selectionDidChange() override {}
    void finishedTracking() override {}
    void contextMenu(const QPoint&) override {}
    void dropFiles(const QList<QUrl>&, const QUrl&, Qt::KeyboardModifiers, bool) override {}
};

TEST(FinderDrawerTableView, TheHoveredRowFollowsThePointerAndIsReportedOncePerChange)
{
    FinderDrawerTableView table;
    table.resize(240, 200);
    QList<FinderDrawerFileListRow> rows;
    for (int i = 0; i < 4; ++i) {
        FinderDrawerFileItem item;
        item.id = QStringLiteral("/h/%1").arg(i);
        item.name = QStringLiteral("h%1").arg(i);
        rows.append(FinderDrawerFileListRow::fileItem(item));
    }
    table.setRows(rows);
    HoverRecorder recorder;
    table.eventHandler = &recorder;
    const auto move = [&](QPoint at) {
        QMouseEvent event(QEvent::MouseMove, QPointF(at), QPointF(table.viewport()->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(table.viewport(), &event);
    };
    const auto inRow = [&](int row, int dy = 0) { return table.visualRowRect(row).center() + QPoint(0, dy); };

    move(inRow(1));
    move(inRow(1, 2)); // still row 1: nothing new
    move(inRow(3));
    move(QPoint(120, table.visualRowRect(3).bottom() + 40)); // below the last row
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"hover 1", "hover 3", "hover -1"}));
    EXPECT_EQ(table.hoveredRow(), -1);

    recorder.log.clear();
    move(inRow(0));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&table, &leave);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"hover 0", "hover -1"})) << "leaving the table drops the row";

    recorder.log.clear();
    move(inRow(2));
    table.cancelHoverForScrolling();
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"hover 2", "hover -1", "cancel"}))
        << "scrolling drops the row, then the preview";
    table.eventHandler = nullptr;
}

// Four file rows of short names and no icon: only the backgrounds are drawn beyond the names.
class FinderDrawerTableBandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.resize(240, 200);
        table.iconProvider = [](const FinderDrawerFileItem&, int) { return QImage(); };
        QList<FinderDrawerFileListRow> rows;
        for (int i = 0; i < 4; ++i) {
            FinderDrawerFileItem item;
            item.id = QStringLiteral("/d/%1").arg(i);
            item.name = QStringLiteral("d%1").arg(i);
            rows.append(FinderDrawerFileListRow::fileItem(item));
        }
        table.setRows(rows);
    }
    // The alpha drawn at a point of a row: dx from its left edge (negative: from its right), dy
    // from its top (negative: its middle).
    int alphaAt(int row, int dx, int dy)
    {
        const QRect rect = table.visualRowRect(row);
        const QImage picture = tablePicture(table);
        return qAlpha(picture.pixel(dx >= 0 ? rect.left() + dx : rect.right() + 1 + dx, dy >= 0 ? rect.top() + dy : rect.center().y()));
    }
    static constexpr int middle = -1;

    FinderDrawerTableView table;
};

TEST_F(FinderDrawerTableBandsTest, EachBackgroundLiesInsideItsOwnInsetOfTheRow)
{
    // The hover band: 7 in from each side, 1 down from the top at the list's spacing of 7.
    table.setHoveredRow(1);
    const int hover = alphaAt(1, 150, middle);
    EXPECT_GT(hover, 0);
    EXPECT_EQ(alphaAt(1, 6, middle), 0);
    EXPECT_EQ(alphaAt(1, 7, middle), hover);
    EXPECT_EQ(alphaAt(1, -8, middle), hover);
    EXPECT_EQ(alphaAt(1, -7, middle), 0);
    EXPECT_EQ(alphaAt(1, 150, 0), 0);
    EXPECT_EQ(alphaAt(1, 150, 1), hover) << "the band's top edge is whole";
    table.setHoveredRow(-1);

    // A renamed row that is not selected has no background; selected, the rename fill 5 in and 3 down.
    table.setRenamingRow(1);
    EXPECT_EQ(alphaAt(1, 150, middle), 0);
    table.selectRows({1});
    EXPECT_GT(alphaAt(1, 150, middle), 0);
    EXPECT_EQ(alphaAt(1, 4, middle), 0);
    EXPECT_GT(alphaAt(1, 5, middle), 0);
    EXPECT_EQ(alphaAt(1, 150, 2), 0);
    EXPECT_GT(alphaAt(1, 150, 3), 0);
    table.setRenamingRow(std::nullopt);

    // Two selected rows: one fill over both bands, a separator at the second's top from 38 past
    // the band's left edge, none above the first.
    table.selectRows({1, 2});
    const int fill = alphaAt(2, 150, middle);
    EXPECT_GT(fill, 0);
    EXPECT_EQ(alphaAt(1, 150, middle), fill);
    EXPECT_EQ(alphaAt(2, 30, 0), fill) << "the fill runs on between the rows";
    EXPECT_GT(alphaAt(2, 100, 0), fill) << "the separator";
    EXPECT_EQ(alphaAt(1, 100, 0), 0) << "no separator above the first row";
    table.selectRows({});

    // The drop target: filled 4 in and 2 down, with a brighter outline on its edge.
    table.setDropTargetRow(2);
    const int drop = alphaAt(2, 150, middle);
    EXPECT_GT(drop, 0);
    EXPECT_EQ(alphaAt(2, 3, middle), 0);
    EXPECT_GT(alphaAt(2, 4, middle), drop) << "the outline";
    EXPECT_EQ(alphaAt(2, 150, 1), 0);
}

TEST_F(FinderDrawerTableBandsTest, FewerRowsDropATargetPastThemAndThePointBeyondTheWidthIsNoRow)
{
    table.setDropTargetRow(3);
    QList<FinderDrawerFileListRow> fewer;
    for (int i = 0; i < 2; ++i) {
        FinderDrawerFileItem item;
        item.id = QStringLiteral("/e/%1").arg(i);
        item.name = QStringLiteral("e%1").arg(i);
        fewer.append(FinderDrawerFileListRow::fileItem(item));
    }
    table.setRows(fewer);
    EXPECT_FALSE(table.dropTargetRow().has_value());
    const double y = table.rowRect(1).center().y();
    EXPECT_EQ(table.rowAt(QPointF(table.viewport()->width() - 1, y)), 1);
    EXPECT_EQ(table.rowAt(QPointF(table.viewport()->width() + 5, y)), -1);
}

TEST_F(FinderDrawerTableBandsTest, ARowsNameIsAFileDragPointUnlessTheRowIsRenamed)
{
    // The first point across the middle of a row that starts a file drag (on its icon or name).
    const auto dragPoint = [&](int row) -> std::optional<QPointF> {
        const QRectF rect = table.rowRect(row);
        for (double x = rect.left(); x < rect.right(); x += 1)
            if (table.isFileDragPoint(row, QPointF(x, rect.center().y())))
                return QPointF(x, rect.center().y());
        return std::nullopt;
    };
    const std::optional<QPointF> name = dragPoint(1);
    ASSERT_TRUE(name.has_value());
    table.setRenamingRow(1);
    EXPECT_FALSE(table.isFileDragPoint(1, *name)) << "the rename field takes the press";
    EXPECT_FALSE(dragPoint(1).has_value());
    EXPECT_TRUE(dragPoint(2).has_value());
}

// A press of another button and a menu both take the hover preview away; the menu selects the
// row under it unless that row is selected already.
TEST_F(FinderDrawerTableBandsTest, AMenuSelectsTheRowUnderItAndOtherButtonsCancelThePreview)
{
    HoverRecorder recorder;
    table.eventHandler = &recorder;
    const QPoint inRow2 = table.visualRowRect(2).center();
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(inRow2), QPointF(table.viewport()->mapToGlobal(inRow2)), Qt::RightButton,
                      Qt::RightButton, Qt::NoModifier);
    QCoreApplication::sendEvent(table.viewport(), &right);
    EXPECT_EQ(recorder.log, (std::vector<std::string>{"cancel"}));

    struct Case {
        const char* name;
        FinderDrawerRowSet before;
        FinderDrawerRowSet after;
    };
    const Case cases[] = {{"an unselected row alone", {0}, {2}}, {"a selected row keeps the selection", {1, 2}, {1, 2}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table.selectRows(c.before);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, inRow2, table.viewport()->mapToGlobal(inRow2));
        QCoreApplication::sendEvent(table.viewport(), &menu);
        EXPECT_EQ(table.selectedRows(), c.after);
    }
    table.eventHandler = nullptr;
}

class FinderDrawerTableWheelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        outer = std::make_unique<QScrollArea>();
        outer->resize(260, 300);
        auto* content = new QWidget;
        content->setFixedSize(240, 1200);
        table = new FinderDrawerTableView(content);
        table->setGeometry(0, 400, 240, 100);
        QList<FinderDrawerFileListRow> rows;
        for (int i = 0; i < 10; ++i) {
            FinderDrawerFileItem item;
            item.id = QStringLiteral("/w/%1").arg(i);
            item.name = QStringLiteral("file %1").arg(i);
            rows.append(FinderDrawerFileListRow::fileItem(item));
        }
        table->setRows(rows);
        outer->setWidget(content);
        outer->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(outer.get()));
        outer->verticalScrollBar()->setValue(350);
    }
    void wheel(int dy)
    {
        const QPointF at(120, 50);
        QWheelEvent event(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(0, dy), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(table->viewport(), &event);
    }

    std::unique_ptr<QScrollArea> outer;
    FinderDrawerTableView* table = nullptr;
};

TEST_F(FinderDrawerTableWheelTest, AWheelTowardsAnEdgeTheListRestsAtScrollsTheDrawer)
{
    ASSERT_EQ(table->verticalScrollBar()->maximum(), 180);
    table->setHoveredRow(2);
    wheel(120);
    EXPECT_LT(outer->verticalScrollBar()->value(), 350) << "at the top, upwards: the drawer scrolls";
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
    EXPECT_EQ(table->hoveredRow(), -1) << "scrolling drops the hovered row";

    const int drawer = outer->verticalScrollBar()->value();
    wheel(-120);
    EXPECT_GT(table->verticalScrollBar()->value(), 0) << "downwards from the top: the list scrolls";
    EXPECT_EQ(outer->verticalScrollBar()->value(), drawer);

    table->verticalScrollBar()->setValue(180);
    wheel(-120);
    EXPECT_GT(outer->verticalScrollBar()->value(), drawer) << "at the bottom, downwards: the drawer scrolls";
    EXPECT_EQ(table->verticalScrollBar()->value(), 180);
}

TEST_F(FinderDrawerTableWheelTest, ASidewaysWheelNeverMovesTheListSideways)
{
    const QPointF at(120, 50);
    QWheelEvent event(at, table->viewport()->mapToGlobal(at), QPoint(), QPoint(-120, 0), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(table->viewport(), &event);
    EXPECT_EQ(table->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), 0);
}

} // namespace
} // namespace quaymark
