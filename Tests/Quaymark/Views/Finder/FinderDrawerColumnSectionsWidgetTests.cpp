// A folder column of the drawer's widgets lists its items under the section titles of the
// folder's sort mode, and its header's menu carries the New and Sort submenus.
#include "Foundation/NotificationCenter.hpp"
#include "Foundation/Scheduler.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Views/Finder/FileList/FinderDrawerActionMenuView.hpp"
#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QMenu>
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace column_sections_tests {

FinderDrawerFolder sectionedFolder()
{
    FinderDrawerFolder folder;
    folder.id = QStringLiteral("/w/alpha");
    folder.url = QUrl::fromLocalFile(folder.id);
    folder.name = QStringLiteral("alpha");
    const std::tuple<const char*, const char*, qint64> rows[] = {
        {"notes.txt", "Plain text", 200}, {"photo.png", "Image", 5 * 1024 * 1024}, {"todo.txt", "Plain text", 90}};
    for (const auto& [name, kind, size] : rows) {
        FinderDrawerFileItem item;
        item.name = QString::fromUtf8(name);
        item.id = folder.id + u'/' + item.name;
        item.url = QUrl::fromLocalFile(item.id);
        item.kind = QString::fromUtf8(kind);
        item.fileSize = size;
        folder.items.append(item);
    }
    return folder;
}

// Each row of the list: "# title" for a section's title row, the item's name otherwise.
QStringList listRows(FinderDrawerTableView* list)
{
    QStringList out;
    for (const FinderDrawerFileListRow& row : list ? list->rows() : QList<FinderDrawerFileListRow>())
        out.append(row.isGroup() ? QStringLiteral("# ") + row.title : row.item.name);
    return out;
}

class FinderDrawerColumnSectionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        // Recent locations of other tests stay out: the state has its own runtime store.
        runtime = std::make_unique<QuaymarkRuntimeStore>(dir.filePath(QStringLiteral("runtime.json")));
        state = new FinderDrawerView(store.get(), &scheduler);
        state->recentAccessStore = runtime.get();
        state->foldersAreTiled = true;
        state->setFolders({sectionedFolder()});
        widget = std::make_unique<FinderDrawerViewWidget>(state, nullptr, &notifications);
        state->setParent(widget.get());
        widget->resize(400, 600);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        settle();
    }
    void settle()
    {
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    FinderDrawerView* state = nullptr;
    std::unique_ptr<FinderDrawerViewWidget> widget;
};

TEST_F(FinderDrawerColumnSectionsTest, TheColumnListsItsItemsUnderTheSectionTitlesOfItsMode)
{
    EXPECT_EQ(listRows(widget->entryList("alpha")), QStringList({"notes.txt", "photo.png", "todo.txt"}))
        << "None: the listing order, no titles; columns " << widget->columnTitles().join(u", ").toStdString();
    state->chooseSortMode(sectionedFolder(), FinderDrawerSortMode::kind);
    settle();
    EXPECT_EQ(listRows(widget->entryList("alpha")), QStringList({"# Image", "photo.png", "# Plain text", "notes.txt", "todo.txt"}));
}

TEST_F(FinderDrawerColumnSectionsTest, TheHeaderMenuSortsTheColumnAndTheNewMenuEndsWithTheOpenSwitch)
{
    const FinderDrawerFolder folder = sectionedFolder();
    std::unique_ptr<QMenu> menu(FinderDrawerActionMenuView::make(FinderDrawerColumnHeaderMenu::menu(*state, folder, folder)));
    ASSERT_EQ(menu->actions().size(), 7) << "New, Sort, a divider, Show in Finder, a divider, Add and Remove";
    QMenu* newMenu = menu->actions().at(0)->menu();
    QMenu* sortMenu = menu->actions().at(1)->menu();
    ASSERT_NE(newMenu, nullptr);
    ASSERT_NE(sortMenu, nullptr);
    EXPECT_EQ(menu->actions().at(0)->text(), "New in This Folder");
    EXPECT_EQ(menu->actions().at(1)->text(), "Sort");
    ASSERT_EQ(sortMenu->actions().size(), 10);
    EXPECT_EQ(sortMenu->actions().at(0)->text(), QString::fromUtf8("None  ✓"));

    QAction* toggle = newMenu->actions().last();
    EXPECT_EQ(toggle->text(), "Open After Creating");
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(newMenu->actions().at(newMenu->actions().size() - 2)->isSeparator());
    EXPECT_FALSE(newMenu->actions().first()->isSeparator());
    toggle->trigger();
    EXPECT_TRUE(state->opensCreatedFileAfterCreation.value());

    sortMenu->actions().at(8)->trigger(); // Size
    settle();
    EXPECT_EQ(listRows(widget->entryList("alpha")),
              QStringList({"# 1 MB - 10 MB", "photo.png", "# Less Than 100 KB", "notes.txt", "todo.txt"}));
}

} // namespace column_sections_tests
} // namespace quaymark
