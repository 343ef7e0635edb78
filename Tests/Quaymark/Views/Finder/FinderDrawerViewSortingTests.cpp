// The drawer's sort modes, sections and the header's Sort and New submenus over a temporary
// configuration and a manual clock.
#include "Foundation/Scheduler.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"
#include "Services/Finder/FinderDrawerSortModeSettings.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <QTimeZone>

namespace quaymark {
namespace view_sorting_tests {

FinderDrawerFileItem sortingItem(const QString& path)
{
    FinderDrawerFileItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = item.url.fileName();
    return item;
}

FinderDrawerFolder sortingFolder(const QString& path, QList<FinderDrawerFileItem> items = {})
{
    FinderDrawerFolder folder;
    folder.id = path;
    folder.name = QUrl::fromLocalFile(path).fileName();
    folder.url = QUrl::fromLocalFile(path);
    folder.items = std::move(items);
    return folder;
}

QStringList itemNames(const QList<FinderDrawerFileItem>& items)
{
    QStringList out;
    for (const FinderDrawerFileItem& item : items)
        out.append(item.name);
    return out;
}

QStringList menuLines(const FinderDrawerActionMenu& menu)
{
    QStringList out;
    for (const FinderDrawerActionMenuItem& item : menu.items)
        out.append(item.isSeparator ? QStringLiteral("--") : item.checkable ? item.title + (item.checked ? "[x]" : "[ ]") : item.title);
    return out;
}

class FinderDrawerViewSortingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        store = std::make_unique<QuaymarkConfigurationStore>(dir.filePath(QStringLiteral("configuration.json")));
        view = std::make_unique<FinderDrawerView>(store.get(), &scheduler);
        view->downloadsFolderPath = QStringLiteral("/home/u/Downloads");
    }

    QTemporaryDir dir;
    std::unique_ptr<QuaymarkConfigurationStore> store;
    ManualScheduler scheduler;
    std::unique_ptr<FinderDrawerView> view;
};

TEST_F(FinderDrawerViewSortingTest, DownloadsSortsByDateAddedUntilNoneIsChosen)
{
    FinderDrawerFileItem older = sortingItem("/home/u/Downloads/older");
    older.addedAt = QDateTime(QDate(2026, 1, 1), QTime(9, 0), QTimeZone::utc());
    FinderDrawerFileItem newer = sortingItem("/home/u/Downloads/newer");
    newer.addedAt = older.addedAt->addDays(3);
    const FinderDrawerFolder downloads = sortingFolder("/home/u/Downloads/.", {older, newer});
    view->loadDockSortModes = [] { return QHash<QString, FinderDrawerSortMode>{{"/home/u/Downloads", FinderDrawerSortMode::name}}; };

    EXPECT_EQ(view->sortMode(downloads), FinderDrawerSortMode::added);
    EXPECT_EQ(itemNames(view->sortedItems(downloads)), QStringList({"newer", "older"}));
    view->chooseSortMode(sortingFolder("/home/u/other"), FinderDrawerSortMode::size);
    view->chooseSortMode(downloads, FinderDrawerSortMode::none);
    view->reloadDockSortModes();
    EXPECT_EQ(view->sortMode(downloads), FinderDrawerSortMode::none) << "None chosen also beats the Dock";
    EXPECT_EQ(itemNames(view->sortedItems(downloads)), QStringList({"older", "newer"}));
    const QHash<QString, QString> stored{{"/home/u/Downloads", "none"}, {"/home/u/other", "size"}};
    EXPECT_EQ(FinderDrawerSortModeSettings::decodedModes(view->sortModesByFolderData.value()), stored);
    // The choices live in the configuration: a new view reads them.
    FinderDrawerView again(store.get(), &scheduler);
    EXPECT_EQ(again.sortModesByFolder(), stored);
}

TEST_F(FinderDrawerViewSortingTest, DockStacksCountFromTheirReloadOnAndUntilAChoiceIsMade)
{
    QHash<QString, FinderDrawerSortMode> dock{{"/w", FinderDrawerSortMode::modified}};
    view->loadDockSortModes = [&dock] { return dock; };
    const FinderDrawerFolder work = sortingFolder("/w");
    EXPECT_EQ(view->sortMode(work), FinderDrawerSortMode::none) << "nothing read before the content shows";
    view->reloadDockSortModes();
    EXPECT_EQ(view->sortMode(work), FinderDrawerSortMode::modified);
    dock.clear();
    EXPECT_EQ(view->sortMode(work), FinderDrawerSortMode::modified) << "not watched between shows";
    view->reloadDockSortModes();
    EXPECT_EQ(view->sortMode(work), FinderDrawerSortMode::none);
}

TEST_F(FinderDrawerViewSortingTest, TheSortMenuMarksTheCurrentModeAndStoresTheChoice)
{
    const FinderDrawerFolder downloads = sortingFolder("/home/u/Downloads");
    const FinderDrawerActionMenu menu = view->sortMenu(downloads);
    EXPECT_EQ(menu.title, "Sort");
    EXPECT_EQ(menuLines(menu), QStringList({"None", "Name", "Kind", "Application", "Date Last Opened", QString::fromUtf8("Date Added  ✓"),
                                            "Date Modified", "Date Created", "Size", "Tags"}));
    QSignalSpy changed(view.get(), &FinderDrawerView::changed);
    menu.items.at(8).run();
    EXPECT_EQ(view->sortMode(downloads), FinderDrawerSortMode::size);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(menuLines(view->sortMenu(downloads)).at(8), QString::fromUtf8("Size  ✓"));
    // Choosing the current mode again writes it again.
    menu.items.at(5).run();
    EXPECT_EQ(view->sortModesByFolder().value("/home/u/Downloads"), "added");
}

TEST_F(FinderDrawerViewSortingTest, TheNewMenuHasTheGroupsBetweenDividersThenTheOpenToggle)
{
    auto templateNamed = [](const char* id) {
        FinderDrawerFileTemplate fileTemplate;
        fileTemplate.id = QString::fromUtf8(id);
        fileTemplate.title = QString::fromUtf8(id).toUpper();
        fileTemplate.systemImageName = QStringLiteral("doc");
        return fileTemplate;
    };
    const QList<FinderDrawerFileTemplateGroup> groups{{"A", "Group A", {templateNamed("a1"), templateNamed("a2")}},
                                                      {"E", "Empty", {}},
                                                      {"B", "Group B", {templateNamed("b1")}},
                                                      {"C", "Group C", {templateNamed("c1")}}};
    const FinderDrawerFolder root = sortingFolder("/r");
    const FinderDrawerFolder current = sortingFolder("/r/sub");
    QStringList created;
    view->createFile = [&created](const FinderDrawerFileTemplate& fileTemplate, const FinderDrawerFolder& folder,
                                  const FinderDrawerFolder& rootFolder) {
        created.append(fileTemplate.id + u'@' + folder.id + u'@' + rootFolder.id);
    };
    const FinderDrawerActionMenu menu = view->newFileMenu(root, current, "New in This Folder", groups);
    EXPECT_EQ(menu.title, "New in This Folder");
    EXPECT_EQ(menuLines(menu), QStringList({"A1", "A2", "--", "--", "B1", "--", "C1", "--", "Open After Creating[ ]"}));
    EXPECT_EQ(menu.items.first().systemImageName, "doc");
    menu.items.at(4).run();
    EXPECT_EQ(created, QStringList({"b1@/r/sub@/r"}));

    menu.items.last().run();
    EXPECT_TRUE(view->opensCreatedFileAfterCreation.value());
    EXPECT_EQ(menuLines(view->newFileMenu(root, current, "New", groups)).last(), "Open After Creating[x]");
    FinderDrawerView again(store.get(), &scheduler);
    EXPECT_TRUE(again.opensCreatedFileAfterCreation.value()) << "stored at once under its key";
    EXPECT_EQ(FinderDrawerView::opensCreatedFileKey, "Quaymark.finderDrawerOpensCreatedFile.v1");
}

TEST_F(FinderDrawerViewSortingTest, TheCatalogueMenuShowsEveryTemplateOnce)
{
    const FinderDrawerActionMenu menu = view->newFileMenu(sortingFolder("/r"), sortingFolder("/r"), "New");
    qsizetype templates = 0;
    for (const FinderDrawerFileTemplateGroup& group : FinderDrawerFileTemplateCatalog::groups())
        templates += group.templates.size();
    const qsizetype groups = FinderDrawerFileTemplateCatalog::groups().size();
    ASSERT_GT(groups, 0);
    EXPECT_EQ(menu.items.size(), templates + (groups - 1) + 2);
    EXPECT_FALSE(menu.items.first().isSeparator);
}

TEST_F(FinderDrawerViewSortingTest, DateSectionsAreJudgedOnTheViewClockAcrossMidnight)
{
    ManualClock& clock = scheduler.manualClock();
    clock.setWallTime(QDateTime(QDate(2026, 6, 30), QTime(23, 0), QTimeZone::systemTimeZone()));
    FinderDrawerFileItem item = sortingItem("/d/report.txt");
    item.modifiedAt = clock.now().addSecs(-3600);
    const FinderDrawerFolder folder = sortingFolder("/d", {item});
    view->chooseSortMode(folder, FinderDrawerSortMode::modified);
    ASSERT_EQ(view->fileSections(folder).size(), 1);
    EXPECT_EQ(view->fileSections(folder).first().id, "modified-0-Today");
    clock.advance(seconds(2 * 3600));
    EXPECT_EQ(view->fileSections(folder).first().title, "Yesterday") << "a new month began an hour ago";
}

} // namespace view_sorting_tests
} // namespace quaymark
