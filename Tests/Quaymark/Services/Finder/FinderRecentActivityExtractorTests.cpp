#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityExtraction.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace finder_recent_activity_tests {

using Kind = WindowPreviewRecentActivityKind;

constexpr int shiftCommand = 1;
constexpr int command = 0;
constexpr int optionCommand = 2;

AppMenuItem menuItem(const QString& title, QList<AppMenuItem> children = {})
{
    AppMenuItem item;
    item.title = title;
    item.children = std::move(children);
    return item;
}

AppMenuItem keyed(const QString& title, const QString& character, int modifiers)
{
    AppMenuItem item = menuItem(title);
    item.shortcut = AppMenuShortcut{character, modifiers, std::nullopt};
    return item;
}

AppMenuItem disabled(AppMenuItem item)
{
    item.isEnabled = false;
    return item;
}

AppMenuItem separator()
{
    AppMenuItem item;
    item.isEnabled = false;
    item.isSeparator = true;
    return item;
}

void assignPaths(AppMenuItem& item, const QList<int>& path)
{
    item.path = path;
    item.id = AppMenuItem::idForPath(path);
    for (qsizetype i = 0; i < item.children.size(); ++i)
        assignPaths(item.children[i], path + QList<int>{int(i)});
}

// A menu bar with the index paths accessibility would report.
QList<AppMenuItem> menuBar(QList<AppMenuItem> menus)
{
    for (qsizetype i = 0; i < menus.size(); ++i)
        assignPaths(menus[i], {int(i)});
    return menus;
}

QList<AppMenuItem> folders(const QString& prefix, int count)
{
    QList<AppMenuItem> result;
    for (int i = 0; i < count; ++i)
        result << menuItem(QStringLiteral("%1 %2").arg(prefix).arg(i));
    return result;
}

FinderDrawerFolder sidebarFolder(const QString& name)
{
    FinderDrawerFolder folder;
    folder.id = QStringLiteral("sidebar-") + name;
    folder.name = name;
    folder.url = QUrl::fromLocalFile(QStringLiteral("/home/user/") + name);
    return folder;
}

QList<FinderDrawerFolder> sidebarFolders(const QStringList& names)
{
    QList<FinderDrawerFolder> result;
    for (const QString& name : names)
        result << sidebarFolder(name);
    return result;
}

// A Go menu's usual head: the Shift-Command places G, H and U are found by.
QList<AppMenuItem> goMenuPlaces(const QStringList& names)
{
    return {keyed(names.value(0), QStringLiteral("H"), shiftCommand),
            keyed(names.value(1), QStringLiteral("D"), shiftCommand),
            keyed(names.value(2), QStringLiteral("L"), optionCommand),
            keyed(names.value(3), QStringLiteral("U"), shiftCommand)};
}

QList<AppMenuItem> finderMenuBar(const QString& goTitle, const QStringList& places, AppMenuItem recentFolders,
                                 const QString& goToFolder)
{
    QList<AppMenuItem> go{keyed(QStringLiteral("Back"), QStringLiteral("["), command), separator()};
    go << goMenuPlaces(places);
    go << separator() << recentFolders << keyed(goToFolder, QStringLiteral("G"), shiftCommand)
       << keyed(QStringLiteral("Connect to Server…"), QStringLiteral("K"), command);
    return menuBar({
        menuItem(QStringLiteral("Apple")),
        menuItem(QStringLiteral("Finder"), {keyed(QStringLiteral("Empty Bin"), QStringLiteral("⌫"), shiftCommand)}),
        menuItem(QStringLiteral("File"), {keyed(QStringLiteral("New Folder"), QStringLiteral("N"), shiftCommand),
                                          keyed(QStringLiteral("Find"), QStringLiteral("F"), command)}),
        menuItem(goTitle, go),
        menuItem(QStringLiteral("Window"), {keyed(QStringLiteral("Minimise"), QStringLiteral("M"), command)}),
    });
}

QList<AppMenuItem> englishFinder()
{
    return finderMenuBar(QStringLiteral("Go"),
                         {QStringLiteral("Home"), QStringLiteral("Desktop"), QStringLiteral("Downloads"),
                          QStringLiteral("Utilities")},
                         menuItem(QStringLiteral("Recent Folders"),
                                  {menuItem(QStringLiteral("Projects")), menuItem(QStringLiteral("Photos")),
                                   menuItem(QStringLiteral("Invoices")), separator(), menuItem(QStringLiteral("Clear Menu"))}),
                         QStringLiteral("Go to Folder…"));
}

QList<AppMenuItem> chineseFinder()
{
    return finderMenuBar(QStringLiteral("前往"),
                         {QStringLiteral("个人"), QStringLiteral("桌面"), QStringLiteral("下载"), QStringLiteral("实用工具")},
                         menuItem(QStringLiteral("最近使用的文件夹"),
                                  {menuItem(QStringLiteral("项目")), menuItem(QStringLiteral("照片")), separator(),
                                   menuItem(QStringLiteral("清除菜单"))}),
                         QStringLiteral("前往文件夹…"));
}

QList<std::pair<Kind, QStringList>> summary(const QList<WindowPreviewRecentActivitySection>& sections)
{
    QList<std::pair<Kind, QStringList>> result;
    for (const auto& section : sections) {
        QStringList titles;
        for (const auto& item : section.items)
            titles << item.title;
        result << std::pair{section.kind, titles};
    }
    return result;
}

QList<std::pair<Kind, QStringList>> extract(const QList<AppMenuItem>& menus, const QStringList& sidebar = {},
                                            const QSet<QString>& windows = {})
{
    return summary(FinderRecentActivityExtractor::sections(menus, sidebarFolders(sidebar), windows));
}

// ---- Recorded menu bars ---------------------------------------------------------------------------

struct RecordedFinder {
    const char* name;
    std::function<QList<AppMenuItem>()> menus;
    QStringList sidebar;
    QSet<QString> windows;
    QList<std::pair<Kind, QStringList>> expected;
};

class RecordedFinderTest : public ::testing::TestWithParam<RecordedFinder> {};

TEST_P(RecordedFinderTest, ListsRecentThenSidebarFoldersWithoutOpenWindows)
{
    const RecordedFinder& recorded = GetParam();
    EXPECT_EQ(extract(recorded.menus(), recorded.sidebar, recorded.windows), recorded.expected);
}

INSTANTIATE_TEST_SUITE_P(
    FinderRecentActivityExtractor, RecordedFinderTest,
    ::testing::Values(
        RecordedFinder{"English", englishFinder, {QStringLiteral("Documents"), QStringLiteral("Music")}, {},
                       {{Kind::recentFolder, {QStringLiteral("Projects"), QStringLiteral("Photos"), QStringLiteral("Invoices")}},
                        {Kind::sidebarFolder, {QStringLiteral("Documents"), QStringLiteral("Music")}}}},
        RecordedFinder{"EnglishWithOpenWindows",
                       englishFinder,
                       {QStringLiteral("Documents"), QStringLiteral("Music")},
                       {QStringLiteral(" Photos\n"), QStringLiteral("Music"), QStringLiteral("projects")},
                       {{Kind::recentFolder, {QStringLiteral("Projects"), QStringLiteral("Invoices")}},
                        {Kind::sidebarFolder, {QStringLiteral("Documents")}}}},
        RecordedFinder{"Chinese", chineseFinder, {QStringLiteral("文稿")}, {QStringLiteral("照片")},
                       {{Kind::recentFolder, {QStringLiteral("项目")}}, {Kind::sidebarFolder, {QStringLiteral("文稿")}}}},
        RecordedFinder{"EverythingOpen", chineseFinder, {QStringLiteral("文稿")},
                       {QStringLiteral("项目"), QStringLiteral("照片"), QStringLiteral("文稿")}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Entries ------------------------------------------------------------------------------------

TEST(FinderRecentActivityExtractor, EntriesCarryMenuPathsOrFolderURLs)
{
    const auto sections = FinderRecentActivityExtractor::sections(englishFinder(), {sidebarFolder(QStringLiteral("Music"))}, {});
    ASSERT_EQ(sections.size(), 2);
    // Go is the fourth menu; Recent Folders its eighth item.
    EXPECT_EQ(sections[0].items.first(),
              (WindowPreviewRecentActivityItem{QStringLiteral("finder:3.7.0"), QStringLiteral("Projects"),
                                               Kind::recentFolder, {3, 7, 0}, std::nullopt}));
    EXPECT_EQ(sections[1].items.first(),
              (WindowPreviewRecentActivityItem{QStringLiteral("finder-sidebar:sidebar-Music"), QStringLiteral("Music"),
                                               Kind::sidebarFolder, {}, QUrl::fromLocalFile(QStringLiteral("/home/user/Music"))}));
}

TEST(FinderRecentActivityExtractor, SectionsHoldAtMostTwentyEntries)
{
    auto menus = englishFinder();
    menus[3].children[7].children = folders(QStringLiteral("Folder"), 25);
    assignPaths(menus[3], {3});
    QStringList sidebar;
    for (int i = 0; i < 30; ++i)
        sidebar << QStringLiteral("Place %1").arg(i);
    // An excluded folder does not use up a place.
    const auto sections =
        FinderRecentActivityExtractor::sections(menus, sidebarFolders(sidebar), {QStringLiteral("Folder 0")});
    ASSERT_EQ(sections.size(), 2);
    EXPECT_EQ(sections[0].items.size(), 20);
    EXPECT_EQ(sections[0].items.first().title, QStringLiteral("Folder 1"));
    EXPECT_EQ(sections[0].items.last().title, QStringLiteral("Folder 20"));
    EXPECT_EQ(sections[1].items.size(), 20);
    EXPECT_EQ(sections[1].items.last().title, QStringLiteral("Place 19"));
}

TEST(FinderRecentActivityExtractor, OpenWindowTitlesCompareComposedAndTrimmedButNotFolded)
{
    auto menus = englishFinder();
    menus[3].children[7].children = {menuItem(QStringLiteral("Caf\u00e9")), menuItem(QStringLiteral("Re\u0301sume\u0301")),
                                     menuItem(QStringLiteral("Notes"))};
    assignPaths(menus[3], {3});
    // Decomposed "é" in the window title, precomposed in the menu, and the reverse.
    const QSet<QString> windows{QStringLiteral("  Cafe\u0301 "), QStringLiteral("R\u00e9sum\u00e9"), QStringLiteral("NOTES")};
    EXPECT_EQ(extract(menus, {}, windows),
              (QList<std::pair<Kind, QStringList>>{{Kind::recentFolder, {QStringLiteral("Notes")}}}));
}

// ---- Locating the recent-folders submenu ----------------------------------------------------------

TEST(FinderRecentFoldersMenuLocator, GoMenuNeedsShiftCommandGHAndUInExactlyOneMenu)
{
    const QList<AppMenuItem> english = englishFinder();
    ASSERT_TRUE(FinderRecentFoldersMenuLocator::goMenu(english));
    EXPECT_EQ(FinderRecentFoldersMenuLocator::goMenu(english)->title, QStringLiteral("Go"));

    // A second menu with the same three shortcuts makes the Go menu ambiguous.
    QList<AppMenuItem> twice = english;
    twice << menuItem(QStringLiteral("Copy"), twice[3].children);
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::goMenu(menuBar(twice)));

    // "G" with Command alone does not count.
    QList<AppMenuItem> commandOnly = english;
    commandOnly[3].children[8].shortcut->modifiers = command;
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::goMenu(commandOnly));

    // Without a Go menu the sidebar is still listed.
    EXPECT_EQ(extract(commandOnly, {QStringLiteral("Music")}),
              (QList<std::pair<Kind, QStringList>>{{Kind::sidebarFolder, {QStringLiteral("Music")}}}));
    EXPECT_EQ(extract(menuBar(twice), {QStringLiteral("Music")}),
              (QList<std::pair<Kind, QStringList>>{{Kind::sidebarFolder, {QStringLiteral("Music")}}}));
}

TEST(FinderRecentFoldersMenuLocator, ShortcutLettersAreCaseInsensitive)
{
    QList<AppMenuItem> menus = englishFinder();
    for (AppMenuItem& child : menus[3].children) {
        if (child.shortcut)
            child.shortcut->character = child.shortcut->character.toLower();
    }
    EXPECT_EQ(extract(menus).size(), 1);
}

struct SubmenuCase {
    const char* name;
    QList<AppMenuItem> goItems;
    std::optional<QString> expected; // title of the submenu found
};

class RecentFoldersSubmenuTest : public ::testing::TestWithParam<SubmenuCase> {};

TEST_P(RecentFoldersSubmenuTest, WalksUpFromTheGoToFolderItem)
{
    QList<AppMenuItem> go = goMenuPlaces({QStringLiteral("Home"), QStringLiteral("Desktop"), QStringLiteral("Downloads"),
                                          QStringLiteral("Utilities")});
    go << GetParam().goItems;
    const auto menus = menuBar({menuItem(QStringLiteral("Go"), go)});
    const auto goMenu = FinderRecentFoldersMenuLocator::goMenu(menus);
    ASSERT_TRUE(goMenu);
    const auto submenu = FinderRecentFoldersMenuLocator::recentFoldersSubmenu(*goMenu);
    EXPECT_EQ(submenu ? std::optional(submenu->title) : std::nullopt, GetParam().expected);
}

AppMenuItem goToFolder()
{
    return keyed(QStringLiteral("Go to Folder…"), QStringLiteral("G"), shiftCommand);
}

INSTANTIATE_TEST_SUITE_P(
    FinderRecentFoldersMenuLocator, RecentFoldersSubmenuTest,
    ::testing::Values(
        SubmenuCase{"DirectlyAbove",
                    {menuItem(QStringLiteral("Recent Folders"), {menuItem(QStringLiteral("A"))}), goToFolder()},
                    QStringLiteral("Recent Folders")},
        SubmenuCase{"PastSeparatorsAndDisabledSubmenus",
                    {menuItem(QStringLiteral("Recent Folders"), {menuItem(QStringLiteral("A"))}), separator(),
                     menuItem(QStringLiteral("Disabled Only"),
                              {disabled(menuItem(QStringLiteral("X"))), separator(), menuItem(QStringLiteral("After"))}),
                     menuItem(QStringLiteral("Leading Separator"), {separator(), menuItem(QStringLiteral("Y"))}),
                     menuItem(QStringLiteral("Blank Titles"), {menuItem(QStringLiteral("  "))}),
                     menuItem(QStringLiteral("Only Submenus"),
                              {menuItem(QStringLiteral("Nested"), {menuItem(QStringLiteral("Z"))})}),
                     separator(), goToFolder()},
                    QStringLiteral("Recent Folders")},
        SubmenuCase{"NothingAboveQualifies",
                    {menuItem(QStringLiteral("Disabled Only"), {disabled(menuItem(QStringLiteral("X")))}), goToFolder()},
                    std::nullopt},
        // The places above are leaves, never submenus.
        SubmenuCase{"NoSubmenuAbove", {goToFolder()}, std::nullopt},
        // Only the first Shift-Command G is the anchor; a submenu below it is not looked at.
        SubmenuCase{"BelowTheAnchor",
                    {goToFolder(), menuItem(QStringLiteral("Recent Folders"), {menuItem(QStringLiteral("A"))}), goToFolder()},
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FinderRecentFoldersMenuLocator, AnchorAsFirstItemOrMissingGivesNoSubmenu)
{
    const AppMenuItem recent = menuItem(QStringLiteral("Recent Folders"), {menuItem(QStringLiteral("A"))});
    const QList<AppMenuItem> places = goMenuPlaces({QStringLiteral("Home"), QStringLiteral("Desktop"),
                                                    QStringLiteral("Downloads"), QStringLiteral("Utilities")});
    QList<AppMenuItem> anchorFirst{goToFolder(), recent};
    anchorFirst << places;
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::recentFoldersSubmenu(menuBar({menuItem(QStringLiteral("Go"), anchorFirst)})[0]));

    QList<AppMenuItem> commandG{recent, keyed(QStringLiteral("Go to Folder…"), QStringLiteral("g"), command)};
    commandG << places;
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::recentFoldersSubmenu(menuBar({menuItem(QStringLiteral("Go"), commandG)})[0]));
}

TEST(FinderRecentActivityExtractor, CandidatesAreTheEnabledLeavesBeforeTheFirstSeparator)
{
    auto menus = englishFinder();
    menus[3].children[7].children = {menuItem(QStringLiteral("One")), disabled(menuItem(QStringLiteral("Greyed"))),
                                     menuItem(QStringLiteral("Nested"), {menuItem(QStringLiteral("Inner"))}),
                                     menuItem(QStringLiteral(" \n")), menuItem(QStringLiteral("Two")), separator(),
                                     menuItem(QStringLiteral("Clear Menu"))};
    assignPaths(menus[3], {3});
    EXPECT_EQ(extract(menus), (QList<std::pair<Kind, QStringList>>{
                                  {Kind::recentFolder, {QStringLiteral("One"), QStringLiteral("Two")}}}));
}

// ---- Lineage and validation -----------------------------------------------------------------------

TEST(FinderRecentFoldersMenuLocator, LineageFollowsIndexesAndChecksTheLastPath)
{
    const auto menus = englishFinder();
    const auto chain = FinderRecentFoldersMenuLocator::lineage({3, 7, 1}, menus);
    ASSERT_TRUE(chain);
    QStringList titles;
    for (const auto& item : *chain)
        titles << item.title;
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Go"), QStringLiteral("Recent Folders"), QStringLiteral("Photos")}));
    EXPECT_EQ(FinderRecentFoldersMenuLocator::item({3, 7, 1}, menus)->title, QStringLiteral("Photos"));

    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({}, menus));
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({3, 7}, {}));
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({3, 7, 5}, menus));
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({3, -1}, menus));
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({9, 0}, menus));
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::item({3, 99}, menus));

    // An item that reports another path of its own is not the one asked for.
    auto shifted = menus;
    shifted[3].children[7].children[1].path = {3, 7, 2};
    EXPECT_FALSE(FinderRecentFoldersMenuLocator::lineage({3, 7, 1}, shifted));
}

TEST(FinderRecentFoldersActionValidator, AcceptsOnlyAnUnchangedChain)
{
    const auto listed = englishFinder();
    const AppMenuItem photos = *FinderRecentFoldersMenuLocator::item({3, 7, 1}, listed);
    EXPECT_TRUE(FinderRecentFoldersActionValidator::matches(photos, listed, englishFinder()));

    struct Change {
        const char* name;
        std::function<void(QList<AppMenuItem>&)> apply;
    };
    const QList<Change> changes{
        {"TitleOfTheItem", [](auto& m) { m[3].children[7].children[1].title = QStringLiteral("Pictures"); }},
        {"TitleOfTheSubmenu", [](auto& m) { m[3].children[7].title = QStringLiteral("Recent Places"); }},
        {"ShortcutAppearedOnTheSubmenu",
         [](auto& m) { m[3].children[7].shortcut = AppMenuShortcut{QStringLiteral("R"), shiftCommand, std::nullopt}; }},
        {"IdentifierOfTheTopMenu", [](auto& m) { m[3].identifier = QStringLiteral("go"); }},
        {"BecameSeparator", [](auto& m) { m[3].children[7].children[1].isSeparator = true; }},
        {"PathNoLongerReached", [](auto& m) { m[3].children[7].children.resize(1); }},
        {"IndexesShifted",
         [](auto& m) {
             m[3].children[7].children.prepend(menuItem(QStringLiteral("New")));
             assignPaths(m[3], {3});
         }},
    };
    for (const Change& change : changes) {
        QList<AppMenuItem> current = englishFinder();
        change.apply(current);
        EXPECT_FALSE(FinderRecentFoldersActionValidator::matches(photos, listed, current)) << change.name;
    }
    // An item the listed menus no longer lead to is never valid.
    AppMenuItem stray = photos;
    stray.path = {3, 7, 9};
    EXPECT_FALSE(FinderRecentFoldersActionValidator::matches(stray, listed, listed));
}

} // namespace finder_recent_activity_tests
