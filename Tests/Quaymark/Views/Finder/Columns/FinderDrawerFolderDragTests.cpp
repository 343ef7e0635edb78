// Real mouse events through QTest on shown columns: a title dragged over another column moves
// its folder there and the drop stores the order.
#include "Support/Widgets/ReorderTargetReader.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderReorder.hpp"

#include "Ordering/ReorderSwapGate.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct DragFixture : ::testing::Test {
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        reorderZoneUsesWidgets(zone);
        reorder.folderIDs = [this] { return ids; };
        reorder.readSavedOrder = [this] { return saved; };
        reorder.writeSavedOrder = [this](const QStringList& order) { saved = {order, true}; };
        reorder.now = [this] { return clock += 1s; };
        reorder.screenFrame = [this](const QString& id) { return reorderTargetScreenFrame(zone, id); };

        window = std::make_unique<QWidget>();
        auto* row = new QHBoxLayout(window.get());
        for (const QString& id : ids + QStringList{QStringLiteral("recent:/tmp")}) {
            auto* column = new QWidget;
            column->setFixedSize(120, 200);
            auto* layout = new QVBoxLayout(column);
            auto* title = new QLabel(id);
            title->setObjectName(id);
            layout->addWidget(title);
            layout->addStretch();
            row->addWidget(column);
            reorderTarget(column, zone, id);
            new ReorderDragTracker(
                zone, id, title, [this](const QString& dragged) { return reorder.beginFolderDrag(dragged); },
                [this](std::function<QPointF()> pointer) { return reorder.folderDragHandlers(std::move(pointer)); },
                [this] { reorder.finishFolderDrag(); });
            titles.insert(id, title);
            columns.insert(id, column);
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { ReorderSwapGate::lastSwapMouse.reset(); }

    // Moves the pressed pointer over `column`'s centre in steps, in the title's coordinates.
    void dragOver(QLabel* title, QWidget* column)
    {
        const QPoint start = title->rect().center();
        const QPoint end = title->mapFromGlobal(column->mapToGlobal(column->rect().center()));
        for (int step = 1; step <= 6; ++step) {
            QTest::mouseMove(title, start + (end - start) * step / 6);
            followDisplayedOrder();
        }
    }

    // The columns stand in the displayed order, as the drawer lays them out.
    void followDisplayedOrder()
    {
        auto* row = static_cast<QHBoxLayout*>(window->layout());
        const QStringList order = reorder.displayedOrder() + QStringList{QStringLiteral("recent:/tmp")};
        for (qsizetype i = 0; i < order.size(); ++i) {
            QWidget* column = columns.value(order.at(i));
            row->removeWidget(column);
            row->insertWidget(int(i), column);
        }
        row->activate();
    }

    QStringList ids{"/home/u/Downloads", "/home/u", "/home/u/Documents"};
    FinderDrawerSavedFolderOrder saved;
    std::chrono::milliseconds clock{0};
    ReorderDragZone<QString> zone;
    FinderDrawerFolderReorder reorder;
    std::unique_ptr<QWidget> window;
    QHash<QString, QLabel*> titles;
    QHash<QString, QWidget*> columns;
};

TEST_F(DragFixture, DraggingATitleOverAnotherColumnStoresTheNewOrder)
{
    QLabel* title = titles.value(QStringLiteral("/home/u/Downloads"));
    QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
    dragOver(title, columns.value(QStringLiteral("/home/u/Documents")));
    EXPECT_EQ(reorder.displayedOrder(), (QStringList{"/home/u", "/home/u/Documents", "/home/u/Downloads"}));
    const QPoint over = title->mapFromGlobal(columns.value(QStringLiteral("/home/u/Documents"))->mapToGlobal(QPoint(60, 100)));
    QTest::mouseRelease(title, Qt::LeftButton, {}, over);

    EXPECT_FALSE(zone.isDragging());
    EXPECT_FALSE(reorder.draggedFolderID);
    EXPECT_TRUE(saved.hasCustomSidebarOrder);
    EXPECT_EQ(saved.sidebarOrder, (QStringList{"/home/u", "/home/u/Documents", "/home/u/Downloads"}));
}

TEST_F(DragFixture, TheRecentColumnIsForbiddenAndAClickIsNoDrag)
{
    QLabel* title = titles.value(QStringLiteral("/home/u"));
    QTest::mouseClick(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_FALSE(reorder.draggedFolderID);
    EXPECT_FALSE(saved.hasCustomSidebarOrder);

    QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
    dragOver(title, columns.value(QStringLiteral("/home/u/Documents")));
    const QStringList before = reorder.displayedOrder();
    EXPECT_EQ(before, (QStringList{"/home/u/Downloads", "/home/u/Documents", "/home/u"}));
    dragOver(title, columns.value(QStringLiteral("recent:/tmp")));
    EXPECT_EQ(reorder.forbiddenFolderDropID, QStringLiteral("recent:/tmp"));
    EXPECT_EQ(reorder.displayedOrder(), before);
    QTest::keyClick(title, Qt::Key_Escape);
    EXPECT_FALSE(zone.isDragging());
    EXPECT_FALSE(reorder.draggedFolderID);
    EXPECT_EQ(reorder.displayedOrder(), ids); // every previewed move undone
    QTest::mouseRelease(title, Qt::LeftButton, {}, title->rect().center());
    EXPECT_FALSE(saved.hasCustomSidebarOrder);
}

} // namespace
