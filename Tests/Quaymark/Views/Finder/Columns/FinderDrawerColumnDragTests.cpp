// The drawer's folder columns dragged by their titles with mouse events through QTest, the
// program's clock a manual one: a swap the reorder's guard held back (the pointer came over the
// next column too soon after the last swap) is made once the guard ends, the pointer resting.
#include "Foundation/Scheduler.hpp"
#include "Ordering/ReorderSwapGate.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnDrag.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QGridLayout>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

namespace quaymark {
namespace {

class FinderDrawerColumnDragTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ReorderSwapGate::lastSwapMouse.reset();
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        view = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        for (const QString& id : ids) {
            FinderDrawerFolder folder;
            folder.id = id;
            folder.url = QUrl::fromLocalFile(id);
            folder.name = folder.url.fileName();
            view->folders.append(folder);
        }
        drag = std::make_unique<FinderDrawerColumnDrag>(*view);
        window = std::make_unique<QWidget>();
        auto* grid = new QGridLayout(window.get());
        drag->setGrid(grid, 3);
        for (qsizetype index = 0; index < ids.size(); ++index) {
            auto* column = new QWidget;
            column->setFixedSize(120, 200);
            auto* layout = new QVBoxLayout(column);
            auto* title = new QLabel(ids.at(index));
            layout->addWidget(title);
            layout->addStretch();
            grid->addWidget(column, 0, int(index), Qt::AlignLeft | Qt::AlignTop);
            drag->attach(column, title, ids.at(index));
            columns.insert(ids.at(index), column);
        }
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    void TearDown() override { ReorderSwapGate::lastSwapMouse.reset(); }

    // The centre of a folder's column where it stands now, in the coordinates of `grip`.
    QPoint over(const QString& id, const QWidget* grip) const
    {
        const QWidget* column = columns.value(id);
        return grip->mapFromGlobal(column->mapToGlobal(column->rect().center()));
    }
    QLabel* titleOf(const QString& id) const { return columns.value(id)->findChild<QLabel*>(); }

    const QString downloads = QStringLiteral("/home/u/Downloads");
    const QString home = QStringLiteral("/home/u");
    const QString documents = QStringLiteral("/home/u/Documents");
    const QStringList ids{downloads, home, documents};
    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    ManualScheduler scheduler;
    std::unique_ptr<FinderDrawerView> view;
    std::unique_ptr<FinderDrawerColumnDrag> drag;
    std::unique_ptr<QWidget> window;
    QHash<QString, QWidget*> columns;
};

TEST_F(FinderDrawerColumnDragTest, AColumnReachedTooSoonAfterASwapMakesRoomOnceTheGuardEndsUnderTheRestingPointer)
{
    QLabel* title = titleOf(downloads);
    QTest::mousePress(title, Qt::LeftButton, {}, title->rect().center());
    QTest::mouseMove(title, over(home, title));
    ASSERT_TRUE(drag->isDragging());
    ASSERT_EQ(view->folderReorderDraft, (QStringList{home, downloads, documents})) << "the first swap";

    // On over the next column at the same moment: the guard holds that swap back for now.
    QTest::mouseMove(title, over(documents, title));
    EXPECT_EQ(view->folderReorderDraft, (QStringList{home, downloads, documents}));
    scheduler.advance(FinderDrawerFolderReorder::Session::swapGuard - std::chrono::milliseconds(1));
    EXPECT_EQ(view->folderReorderDraft, (QStringList{home, downloads, documents}));

    // The pointer rests there, no further motion: the column makes room once the guard ends.
    scheduler.advance(std::chrono::milliseconds(1));
    EXPECT_EQ(view->folderReorderDraft, (QStringList{home, documents, downloads}));
    EXPECT_LT(columns.value(documents)->x(), columns.value(downloads)->x()) << "the columns moved in their grid";

    QTest::mouseRelease(title, Qt::LeftButton, {}, over(documents, title));
    EXPECT_FALSE(drag->isDragging());
    EXPECT_TRUE(view->hasCustomSidebarOrder.value());
    EXPECT_EQ(FinderDrawerView::decodedTextList(view->sidebarOrderData.value()), (QStringList{home, documents, downloads}));
}

} // namespace
} // namespace quaymark
