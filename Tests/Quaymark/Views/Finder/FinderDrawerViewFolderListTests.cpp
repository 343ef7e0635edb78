// Keeping the drawer's root folders: removing one, the lists' repeats, the ordering rule, the
// navigation state of folders no longer shown and the unavailable-folder alert's binding.
#include "Services/Finder/FinderDrawerSettingsText.hpp"
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

namespace quaymark {
namespace {

using DrawerFolderLists = FinderDrawerFolderLists;

TEST(FinderDrawerFolderList, UniquePathsKeepTheFirstOfEach)
{
    const struct {
        QStringList paths;
        QStringList unique;
    } cases[] = {
        {{}, {}},
        {{"/a", "/b"}, {"/a", "/b"}},
        {{"/b", "/a", "/b", "/a", "/c"}, {"/b", "/a", "/c"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerView::uniquePathsPreservingOrder(c.paths), c.unique) << c.paths.join(',').toStdString();
}

TEST(FinderDrawerFolderList, RemovingForgetsAnAddedFolderAndHidesASidebarOne)
{
    const QSet<QString> defaults{"/home/u/Music", "/home/u/Both"};
    const struct {
        const char* name;
        QString path;
        DrawerFolderLists before;
        DrawerFolderLists after;
    } cases[] = {
        {"an added folder is only forgotten", "/srv/a", {{"/srv/a", "/srv/b"}, {"/x"}}, {{"/srv/b"}, {"/x"}}},
        {"a sidebar folder goes to the end of the hidden list", "/home/u/Music", {{"/srv/a"}, {"/x"}}, {{"/srv/a"}, {"/x", "/home/u/Music"}}},
        {"hidden again stays once, at the end", "/home/u/Music", {{}, {"/home/u/Music", "/x"}}, {{}, {"/x", "/home/u/Music"}}},
        {"added and a sidebar folder: forgotten and hidden", "/home/u/Both", {{"/home/u/Both"}, {}}, {{}, {"/home/u/Both"}}},
        {"a folder neither added nor default is hidden", "/media/disk", {{}, {}}, {{}, {"/media/disk"}}},
        {"repeats go", "/srv/a", {{"/srv/a", "/srv/b", "/srv/b"}, {"/x", "/x"}}, {{"/srv/b"}, {"/x"}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerView::removingFolder(c.path, c.before, defaults), c.after) << c.name;
}

TEST(FinderDrawerFolderList, TheOrderRuleListsOrderedFoldersFirstByTheirFirstPlace)
{
    const auto folders = [](const QStringList& ids) {
        QList<FinderDrawerFolder> list;
        for (const QString& id : ids)
            list.append(FinderDrawerNavigationTest::rootAt(id));
        return list;
    };
    const struct {
        const char* name;
        QStringList order;
        QStringList incoming;
        QStringList sorted;
    } cases[] = {
        {"no order keeps the incoming order", {}, {"/c", "/a", "/b"}, {"/c", "/a", "/b"}},
        {"by the order", {"/b", "/c", "/a"}, {"/a", "/b", "/c"}, {"/b", "/c", "/a"}},
        {"unordered ones after, as they came", {"/b"}, {"/d", "/a", "/b", "/c"}, {"/b", "/d", "/a", "/c"}},
        {"a repeated id counts where it first stands", {"/b", "/a", "/b"}, {"/a", "/b"}, {"/b", "/a"}},
        {"ids of the order not shown are skipped", {"/z", "/c", "/a"}, {"/a", "/c"}, {"/c", "/a"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FinderDrawerNavigationTest::ids(FinderDrawerView::applyOrder(c.order, folders(c.incoming))), c.sorted) << c.name;
}

TEST(FinderDrawerFolderList, SettingsTextsOfTheWrongShapeReadAsNothing)
{
    const struct {
        const char* name;
        QString text;
        std::optional<QStringList> list;
        std::optional<QHash<QString, QString>> map;
    } cases[] = {
        {"empty", QString(), std::nullopt, std::nullopt},
        {"not JSON", QStringLiteral("[\"a\""), std::nullopt, std::nullopt},
        {"an array of texts", QStringLiteral("[\"/a\",\"/b\"]"), QStringList{"/a", "/b"}, std::nullopt},
        {"an array with a number", QStringLiteral("[\"/a\",1]"), std::nullopt, std::nullopt},
        {"an object of texts", QStringLiteral("{\"/a\":\"name\"}"), std::nullopt, QHash<QString, QString>{{"/a", "name"}}},
        {"an object with a number", QStringLiteral("{\"/a\":2}"), std::nullopt, std::nullopt},
        {"too long", QStringLiteral("[\"%1\"]").arg(QString(FinderDrawerSettingsText::kMaximumBytes, u'a')), std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FinderDrawerSettingsText::decodeTextList(c.text), c.list) << c.name;
        EXPECT_EQ(FinderDrawerSettingsText::decodeTextMap(c.text), c.map) << c.name;
    }
    EXPECT_EQ(FinderDrawerSettingsText::encode(QStringList{"/a", "/b \"c\""}), QStringLiteral("[\"/a\",\"/b \\\"c\\\"\"]"));
    const QHash<QString, QString> modes{{"/home/u/Downloads", "added"}, {"/srv", "name"}};
    EXPECT_EQ(FinderDrawerSettingsText::decodeTextMap(FinderDrawerSettingsText::encode(modes)), modes);
}

class FinderDrawerFolderListView : public FinderDrawerNavigationTest {};

TEST_F(FinderDrawerFolderListView, AnEmptySettingsTextGivesEmptyLists)
{
    view->sidebarOrderData.setValue(QString());
    view->addedFolderPathsData.setValue(QString());
    view->hiddenFolderPathsData.setValue(QStringLiteral("{\"not\":\"a list\"}"));
    view->sortModesByFolderData.setValue(QString());
    EXPECT_TRUE(view->sidebarOrder().isEmpty());
    EXPECT_EQ(view->folderLists(), DrawerFolderLists{});
    EXPECT_TRUE(view->sortModesByFolder().isEmpty());
}

TEST_F(FinderDrawerFolderListView, RemovingAFolderEndsFocusSelectionAndItsNavigationThenStoresTheLists)
{
    const QString music = makeFolder(QStringLiteral("Music"));
    const QString added = makeFolder(QStringLiteral("added"));
    view->folders = {rootAt(home), rootAt(music), rootAt(added)};
    view->defaultSidebarFolderPaths = [music] { return QSet<QString>{music}; };
    // The refresh that ends a removal waits here: the test reads the lists it was given.
    QList<std::function<void()>> refreshes;
    view->refreshSeams.runInBackground = [&refreshes](std::function<void()> work) { refreshes.append(std::move(work)); };
    view->storeFolderLists({{added}, {}});
    view->hasCustomSidebarOrder.setValue(true);
    view->sidebarOrderData.setValue(FinderDrawerSettingsText::encode(QStringList{added, music, home}));
    view->navigationStacks.insert(music, {rootAt(makeFolder(QStringLiteral("Music/Live")))});
    view->navigationStacks.insert(home, {rootAt(makeFolder(QStringLiteral("home/sub")))});
    view->focusedPathStartURLs.insert(music, QUrl::fromLocalFile(music));
    // Another folder is focused: the removal still ends focus.
    view->focusedRootFolderID = home;
    view->selectedItemIDs = {home + QStringLiteral("/a.txt")};
    view->selection = {QUrl::fromLocalFile(home + QStringLiteral("/a.txt"))};

    view->deleteFolder(rootAt(music));
    EXPECT_EQ(ids(view->folders), (QStringList{home, added}));
    EXPECT_FALSE(view->navigationStacks.contains(music));
    EXPECT_TRUE(view->navigationStacks.contains(home));
    EXPECT_FALSE(view->focusedPathStartURLs.contains(music));
    EXPECT_FALSE(view->focusedRootFolderID);
    EXPECT_TRUE(view->selectedItemIDs.isEmpty());
    EXPECT_TRUE(view->selection.isEmpty());
    EXPECT_EQ(widthCalls, (QStringList{"folder off", "preview off"}));
    EXPECT_EQ(view->folderLists(), (DrawerFolderLists{{added}, {}})) << "written once the default places are read";

    EXPECT_TRUE(refreshes.isEmpty());
    runPool();
    EXPECT_EQ(view->folderLists(), (DrawerFolderLists{{added}, {music}}));
    EXPECT_EQ(view->sidebarOrder(), (QStringList{added, home}));
    EXPECT_EQ(refreshes.size(), 1) << "the drawer refreshes once the lists are stored";

    view->deleteFolder(rootAt(added));
    runPool();
    EXPECT_EQ(view->folderLists(), (DrawerFolderLists{{}, {music}})) << "an added folder is forgotten, not hidden";
}

TEST_F(FinderDrawerFolderListView, OnlyTheVisibleRootsKeepTheirNavigation)
{
    const QString music = makeFolder(QStringLiteral("Music"));
    view->navigationStacks.insert(home, {rootAt(makeFolder(QStringLiteral("home/a")))});
    view->navigationStacks.insert(music, {rootAt(makeFolder(QStringLiteral("Music/b")))});
    view->focusedPathStartURLs.insert(home, QUrl::fromLocalFile(home));
    view->focusedPathStartURLs.insert(music, QUrl::fromLocalFile(music));
    view->pruneNavigationStacks({home});
    EXPECT_EQ(view->navigationStacks.keys(), QStringList{home});
    EXPECT_EQ(view->focusedPathStartURLs.keys(), QStringList{home});
    view->pruneNavigationStacks({});
    EXPECT_TRUE(view->navigationStacks.isEmpty());
    EXPECT_TRUE(view->focusedPathStartURLs.isEmpty());
}

} // namespace
} // namespace quaymark
