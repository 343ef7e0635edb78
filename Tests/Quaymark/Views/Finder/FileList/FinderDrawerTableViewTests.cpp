// The file table widget (offscreen): the runs its selection bands are drawn in, and wheel
// gestures it cannot use handed to the drawer's scroll area around it.
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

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
