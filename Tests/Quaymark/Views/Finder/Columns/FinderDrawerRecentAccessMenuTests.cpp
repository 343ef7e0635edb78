// The "Recent Locations" menu: which entries it lists, what is enabled without a shown location,
// Delete and Clear History over the stored history, and the names entries are listed under.
#include "Quaymark/Views/Finder/FinderDrawerNavigationTestSupport.hpp"

#include "Support/Menus/ActionMenu.hpp"
#include "Views/Finder/Columns/FinderDrawerRecentAccessMenu.hpp"

namespace quaymark {
namespace {

QStringList recentMenuEntries(const ActionMenu& menu)
{
    QStringList entries;
    for (const ActionMenuItem& item : menu.items) {
        if (item.isSeparator)
            entries.append(QStringLiteral("-"));
        else if (!item.enabled || !item.run)
            entries.append(QLatin1Char('(') + item.title + QLatin1Char(')'));
        else
            entries.append(item.title);
    }
    return entries;
}

void runRecentMenuEntry(const ActionMenu& menu, const QString& title)
{
    for (const ActionMenuItem& item : menu.items)
        if (item.title == title && item.run) {
            item.run();
            return;
        }
    ADD_FAILURE() << "no entry " << title.toStdString();
}

class FinderDrawerRecentAccessMenuTest : public FinderDrawerNavigationTest {
protected:
    // The menu as the button builds it: the entries checked first (off the main thread).
    ActionMenu loadedMenu()
    {
        std::optional<QList<FinderDrawerRecentAccessEntry>> loaded;
        view->loadRecentAccessMenuEntries([&loaded](QList<FinderDrawerRecentAccessEntry> entries) { loaded = entries; });
        EXPECT_FALSE(loaded) << "the folders are checked off the main thread";
        runPool();
        EXPECT_TRUE(loaded);
        FinderDrawerRecentAccessMenu::Commands commands;
        commands.reveal = [this](const QUrl& url) { ran.append("reveal " + url.toLocalFile()); };
        commands.copyPaths = [this](const QList<QUrl>& urls) { ran.append("copy " + urls.value(0).toLocalFile()); };
        return FinderDrawerRecentAccessMenu::menu(*view, loaded.value_or(QList<FinderDrawerRecentAccessEntry>{}), commands);
    }
    QStringList ran;
};

TEST_F(FinderDrawerRecentAccessMenuTest, AHistoryOfRootFoldersListsNoEntries)
{
    storeVisits({home}, 10);
    EXPECT_EQ(recentMenuEntries(loadedMenu()),
              QStringList({"(Recent Locations)", "-", "-", "(Show in Finder)", "(Copy Path)", "-", "(Delete)", "Clear History"}))
        << "without a shown location only Clear History is enabled";
}

TEST_F(FinderDrawerRecentAccessMenuTest, ReadableLocationsAreListedNewestFirstAndOpen)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    const QString gone = standardizedPath(tree.filePath(QStringLiteral("gone")));
    storeVisits({b, gone, home, a}, 10);
    view->refreshDisplayedRecentAccessFolder(std::nullopt);
    runPool();
    ASSERT_TRUE(view->recentAccessFolder);
    const ActionMenu menu = loadedMenu();
    EXPECT_EQ(recentMenuEntries(menu),
              QStringList({"(Recent Locations)", "-", "b", "a", "-", "Show in Finder", "Copy Path", "-", "Delete", "Clear History"}))
        << "the gone folder and the root are left out";
    EXPECT_EQ(recentPaths(), QStringList({b, gone, home, a})) << "left out, not removed";
    EXPECT_EQ(menu.items.at(2).systemImageName, QStringLiteral("clock.arrow.circlepath"));

    runRecentMenuEntry(menu, "Show in Finder");
    runRecentMenuEntry(menu, "Copy Path");
    EXPECT_EQ(ran, QStringList({"reveal " + b, "copy " + b})) << "the shown location";
    runRecentMenuEntry(menu, "a");
    runPool();
    EXPECT_EQ(view->focusedRootFolderID, FinderDrawerView::recentPrefix + a) << "the chosen location opens focused";
}

TEST_F(FinderDrawerRecentAccessMenuTest, DeleteDropsTheShownPathAndShowsTheNextValidLocation)
{
    const QString a = makeFolder(QStringLiteral("a"));
    const QString b = makeFolder(QStringLiteral("b"));
    const QString c = makeFolder(QStringLiteral("c"));
    storeVisits({c, b, a}, 10);
    view->refreshDisplayedRecentAccessFolder(std::nullopt);
    runPool();
    ASSERT_EQ(view->recentAccessFolder.value_or(FinderDrawerFolder{}).url, QUrl::fromLocalFile(c));
    view->returnToDefaultFolders();
    ASSERT_TRUE(view->recentAccessSuppression());
    ASSERT_TRUE(QDir(b).removeRecursively());

    runRecentMenuEntry(loadedMenu(), "Delete");
    runPool();
    EXPECT_EQ(recentPaths(), QStringList({b, a})) << "only the shown path goes";
    EXPECT_FALSE(view->recentAccessSuppression()) << "the suppression is cleared";
    ASSERT_TRUE(view->recentAccessFolder);
    EXPECT_EQ(view->recentAccessFolder->url, QUrl::fromLocalFile(a)) << "the next newest readable location";

    runRecentMenuEntry(loadedMenu(), "Delete");
    runPool();
    EXPECT_EQ(recentPaths(), QStringList({b}));
    EXPECT_FALSE(view->recentAccessFolder) << "no readable location left";
    const ActionMenu none = loadedMenu();
    const QStringList before = recentPaths();
    for (const ActionMenuItem& item : none.items) {
        if (item.title == QStringLiteral("Delete")) {
            EXPECT_FALSE(item.enabled);
        }
    }
    EXPECT_EQ(recentPaths(), before);
}

TEST_F(FinderDrawerRecentAccessMenuTest, ClearHistoryRemovesTheColumnEvenWhenEmpty)
{
    const QString a = makeFolder(QStringLiteral("a"));
    storeVisits({a}, 10);
    view->refreshDisplayedRecentAccessFolder(std::nullopt);
    runPool();
    ASSERT_TRUE(view->recentAccessFolder);
    view->returnToDefaultFolders();
    const ActionMenu menu = loadedMenu();
    // A column update still under way must not bring the location back.
    view->refreshDisplayedRecentAccessFolder(std::nullopt);
    runRecentMenuEntry(menu, "Clear History");
    runPool();
    EXPECT_TRUE(recentPaths().isEmpty());
    EXPECT_FALSE(view->recentAccessSuppression());
    EXPECT_FALSE(view->recentAccessFolder);

    view->recentAccessFolder = rootAt(a);
    runRecentMenuEntry(loadedMenu(), "Clear History");
    EXPECT_FALSE(view->recentAccessFolder) << "an empty history clears the column too";
}

TEST_F(FinderDrawerRecentAccessMenuTest, SixStoredEntriesListAtMostFive)
{
    QStringList paths;
    for (int index = 0; index < 6; ++index)
        paths.append(makeFolder(QStringLiteral("f%1").arg(index)));
    storeVisits(paths, 10);
    int listed = 0;
    for (const ActionMenuItem& item : loadedMenu().items)
        listed += item.systemImageName == QStringLiteral("clock.arrow.circlepath") ? 1 : 0;
    EXPECT_EQ(listed, 5);
}

TEST(FinderDrawerRecentAccessNames, UsersIsLocalizedOtherPathsGiveTheirLastComponent)
{
    const QList<std::pair<QString, QString>> cases = {
        {"/Users", "Users"},
        {"/Users/", "Users"},
        {"/home/a/Projects", "Projects"},
        {"/home/a/Projects/", "Projects"},
        {"/tmp/no such folder", "no such folder"},
        {"/", "/"},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FinderDrawerView::displayName(path), name) << path.toStdString();
}

} // namespace
} // namespace quaymark
