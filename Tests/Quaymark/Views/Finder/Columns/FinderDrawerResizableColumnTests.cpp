// The resizable column: widths clamped, one protection and one save per drag, 20-point steps, the
// resize cursor pushed and popped once; in the drawer a dragged width is saved and comes back.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Views/Finder/Columns/FinderDrawerResizableColumn.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QApplication>
#include <QCursor>
#include <QFrame>
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Column = FinderDrawerResizableColumn;

struct ColumnRecord {
    QList<double> resized;
    QList<double> saved;
    int dragsBegun = 0;
};

std::unique_ptr<Column> makeColumn(ColumnRecord& record, double width, Column::Range range,
                                   std::optional<double> maximumVisible = std::nullopt)
{
    Column::Options options;
    options.width = width;
    options.widthRange = range;
    options.maximumVisibleWidth = maximumVisible;
    options.resizeWidth = [&record](double w) { record.resized.append(w); };
    options.saveWidth = [&record](double w) { record.saved.append(w); };
    options.dragBegan = [&record] { ++record.dragsBegun; };
    auto* content = new QFrame;
    content->setFixedSize(int(width), 300);
    return std::make_unique<Column>(content, std::move(options));
}

int overrideCursorDepth()
{
    int depth = 0;
    std::vector<Qt::CursorShape> shapes;
    while (QGuiApplication::overrideCursor()) {
        shapes.push_back(QGuiApplication::overrideCursor()->shape());
        QGuiApplication::restoreOverrideCursor();
        ++depth;
    }
    for (auto it = shapes.rbegin(); it != shapes.rend(); ++it)
        QGuiApplication::setOverrideCursor(*it);
    return depth;
}

TEST(FinderDrawerResizableColumn, TheShownWidthIsClampedThenLimited)
{
    struct Case {
        double width;
        std::optional<double> maximumVisible;
        double shown;
    };
    const Case cases[] = {{100, std::nullopt, 140}, {500, std::nullopt, 420}, {200, std::nullopt, 200},
                          {500, 300.0, 300},        {200, 150.0, 150},        {100, 120.0, 120}};
    for (const Case& c : cases) {
        ColumnRecord record;
        auto column = makeColumn(record, c.width, {140, 420}, c.maximumVisible);
        EXPECT_EQ(column->visibleWidth(), c.shown) << c.width;
        EXPECT_EQ(column->width(), int(c.shown)) << c.width;
        EXPECT_EQ(column->content()->width(), int(c.shown)) << c.width;
    }
}

TEST(FinderDrawerResizableColumn, ADragProtectsOnceReportsChangesAndSavesOnce)
{
    ColumnRecord record;
    auto column = makeColumn(record, 200, {140, 420});
    column->dragChanged(10);
    column->dragChanged(30);
    column->dragChanged(30);
    EXPECT_EQ(column->visibleWidth(), 230);
    column->dragChanged(1000);
    column->dragChanged(2000);
    EXPECT_EQ(record.dragsBegun, 1) << "once per drag, at its first change";
    EXPECT_EQ(record.resized, (QList<double>{210, 230, 420})) << "an unchanged width reports nothing";
    EXPECT_EQ(column->draftWidth(), 420);
    column->dragEnded();
    EXPECT_EQ(record.saved, QList<double>{420});
    EXPECT_FALSE(column->draftWidth());
    EXPECT_EQ(column->visibleWidth(), 200) << "the owner's width again until it passes the saved one";

    // A drag that comes back to its start still saves once.
    column->dragChanged(-5);
    column->dragChanged(0);
    column->dragEnded();
    EXPECT_EQ(record.saved, (QList<double>{420, 200}));
    EXPECT_EQ(record.dragsBegun, 2);
}

TEST(FinderDrawerResizableColumn, TheHandleTakesAMouseDragAndIgnoresLessThanAPoint)
{
    ColumnRecord record;
    auto column = makeColumn(record, 200, {140, 420});
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    QWidget* handle = column->handle();
    ASSERT_EQ(handle->geometry(), QRect(192, 0, 8, 300)) << "inside the trailing edge, as tall as the column";
    EXPECT_EQ(handle->toolTip(), QStringLiteral("Drag to Resize Column"));
    EXPECT_EQ(handle->accessibleName(), handle->toolTip());

    const QPoint start(4, 100);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QMouseEvent still(QEvent::MouseMove, QPointF(start), handle->mapToGlobal(QPointF(start)), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &still);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, start);
    EXPECT_EQ(record.dragsBegun, 0) << "no drag without a point of movement";
    EXPECT_TRUE(record.saved.isEmpty());

    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    const QPointF moved(start.x() + 30, start.y());
    QMouseEvent move(QEvent::MouseMove, moved, handle->mapToGlobal(moved), Qt::NoButton, Qt::LeftButton, {});
    QApplication::sendEvent(handle, &move);
    EXPECT_EQ(column->width(), 230) << "the column follows the pointer";
    QTest::mouseRelease(handle, Qt::LeftButton, {}, moved.toPoint());
    EXPECT_EQ(record.saved, QList<double>{230});
    EXPECT_EQ(record.dragsBegun, 1);
}

TEST(FinderDrawerResizableColumn, KeyStepsStartFromTheHeldWidthAndStayInRange)
{
    ColumnRecord record;
    auto column = makeColumn(record, 150, {140, 420}, 145.0);
    column->accessibilityStep(false);
    column->accessibilityStep(false);
    EXPECT_EQ(record.saved, (QList<double>{140, 140})) << "at the lower bound it still saves the bound";
    column->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(column.get()));
    QTest::keyClick(column->handle(), Qt::Key_Plus);
    EXPECT_EQ(record.saved.last(), 170) << "from the held 150, not the shown 145";
    EXPECT_EQ(record.resized, (QList<double>{140, 140, 170}));
    QTest::keyClick(column->handle(), Qt::Key_Minus);
    EXPECT_EQ(record.saved.last(), 140);
    EXPECT_EQ(record.dragsBegun, 0);
}

TEST(FinderDrawerResizableColumn, TheResizeCursorIsPushedAndPoppedOnce)
{
    ASSERT_EQ(overrideCursorDepth(), 0);
    ColumnRecord record;
    auto column = makeColumn(record, 200, {140, 420});
    column->hoverChanged(false);
    EXPECT_EQ(overrideCursorDepth(), 0) << "an exit without an enter pops nothing";
    column->hoverChanged(true);
    column->hoverChanged(true);
    EXPECT_EQ(overrideCursorDepth(), 1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::SizeHorCursor);
    column->hoverChanged(false);
    column->hoverChanged(false);
    EXPECT_EQ(overrideCursorDepth(), 0);

    // Another cursor pushed by someone else survives the column going under the pointer.
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    column->hoverChanged(true);
    column.reset();
    EXPECT_EQ(overrideCursorDepth(), 1);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    QGuiApplication::restoreOverrideCursor();
}

FinderDrawerFolder resizableFolder(const QString& path)
{
    FinderDrawerFolder folder;
    folder.id = path;
    folder.url = QUrl::fromLocalFile(path);
    folder.name = folder.url.fileName();
    FinderDrawerFileItem item;
    item.id = path + QStringLiteral("/a.txt");
    item.url = QUrl::fromLocalFile(item.id);
    item.name = QStringLiteral("a.txt");
    folder.items.append(item);
    return folder;
}

TEST(FinderDrawerResizableColumn, TheDrawersColumnsSaveADraggedWidthThatComesBack)
{
    QTemporaryDir dir;
    const QString configurationPath = dir.filePath(QStringLiteral("configuration.json"));
    ManualScheduler scheduler;
    NotificationCenter notifications;
    {
        QuaymarkConfigurationStore store(configurationPath);
        QuaymarkRuntimeStore runtime(dir.filePath(QStringLiteral("runtime.json")));
        auto* state = new FinderDrawerView(&store, &scheduler);
        state->recentAccessStore = &runtime;
        state->foldersAreTiled = true;
        state->setFolders({resizableFolder(QStringLiteral("/r/alpha")), resizableFolder(QStringLiteral("/r/beta"))});
        FinderDrawerViewWidget widget(state, nullptr, &notifications);
        state->setParent(&widget);
        widget.resize(640, 600);
        widget.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&widget));
        QCoreApplication::processEvents();
        const QList<Column*> columns = widget.findChildren<Column*>();
        ASSERT_EQ(columns.size(), 2);
        EXPECT_EQ(columns.first()->width(), 180);
        columns.first()->dragChanged(40);
        columns.first()->dragEnded();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        const QList<Column*> rebuilt = widget.findChildren<Column*>();
        ASSERT_EQ(rebuilt.size(), 2);
        EXPECT_EQ(rebuilt.last()->width(), 220) << "the shared width: every column takes it";
        store.flush();
    }
    QuaymarkConfigurationStore reopened(configurationPath);
    FinderDrawerView restored(&reopened, &scheduler);
    EXPECT_EQ(restored.columnWidths.value().value(QStringLiteral("*")), 220) << FinderDrawerView::columnWidthsKey.toStdString();
    EXPECT_EQ(restored.sharedColumnWidth(), 220);
}

} // namespace
} // namespace quaymark
