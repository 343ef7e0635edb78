// The file list's context menu: its entries for one file, several, a folder, an unwritable
// folder and the blank area; separators only between groups; the submenus; what the disk tells
// it; and a real secondary click on a widget opening it.
#include "Views/Finder/FileList/FinderDrawerFileListMenu.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListMenuPresenter.hpp"

#include "Freedesktop/Applications/XdgAppBindings.hpp"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace quaymark {
namespace file_list_menu_tests {

namespace Menu = FinderDrawerFileListMenu;

const QString kSep = QStringLiteral("—");

FinderDrawerFileItem menuItem(const QString& path, bool isDirectory = false)
{
    FinderDrawerFileItem item;
    item.id = path;
    item.url = QUrl::fromLocalFile(path);
    item.name = QFileInfo(path).fileName();
    item.isDirectory = isDirectory;
    return item;
}

// What the entries called, in order.
struct Calls {
    QStringList log;
};

FinderDrawerFileListMenu::Actions recordingActions(Calls& calls)
{
    const auto names = [](const auto& items) {
        QStringList out;
        for (const auto& item : items)
            out.append(item.name);
        return out.join(u',');
    };
    const auto paths = [](const QList<QUrl>& urls) {
        QStringList out;
        for (const QUrl& url : urls)
            out.append(url.toLocalFile());
        return out.join(u',');
    };
    FinderDrawerFileListMenu::Actions actions;
    FinderDrawerFileListCallbacks& c = actions.callbacks;
    c.openItems = [&calls, paths](const QList<QUrl>& urls) { calls.log.append("open " + paths(urls)); };
    c.createFolderWithSelectedItems = [&calls, names](const auto& items) { calls.log.append("newFolder " + names(items)); };
    c.duplicateItems = [&calls, names](const auto& items) { calls.log.append("duplicate " + names(items)); };
    c.copyItems = [&calls, names](const auto& items) { calls.log.append("copy " + names(items)); };
    c.pasteItems = [&calls](const QUrl& folder) { calls.log.append("paste " + folder.toLocalFile()); };
    c.revealItems = [&calls, paths](const QList<QUrl>& urls) { calls.log.append("reveal " + paths(urls)); };
    c.copyPaths = [&calls, paths](const QList<QUrl>& urls) { calls.log.append("copyPaths " + paths(urls)); };
    c.moveToTrash = [&calls, names](const auto& items) { calls.log.append("trash " + names(items)); };
    c.moveItemsToFolder = [&calls, names](const auto& items, const QUrl& folder) {
        calls.log.append("moveTo " + names(items) + " " + folder.toLocalFile());
    };
    c.chooseMoveDestination = [&calls, names](const auto& items) { calls.log.append("chooseMove " + names(items)); };
    c.createItem = [&calls](const FinderDrawerFileTemplate& t) { calls.log.append("create " + t.id); };
    actions.startRenaming = [&calls](const FinderDrawerFileItem& item) { calls.log.append("rename " + item.name); };
    actions.openWith = [&calls](const QUrl& file, const FinderDrawerOpenWithApp& app) {
        calls.log.append("openWith " + file.toLocalFile() + " " + app.name);
    };
    actions.share = [&calls](const FinderDrawerFileActions::ShareService& service) { calls.log.append("share " + service.title); };
    FinderDrawerFileTemplate text;
    text.id = QStringLiteral("text");
    text.title = QStringLiteral("Text File");
    FinderDrawerFileTemplate folder;
    folder.id = QStringLiteral("folder");
    folder.title = QStringLiteral("Folder");
    actions.templateGroups = {{QStringLiteral("documents"), QString(), {text}}, {QStringLiteral("other"), QString(), {folder}}};
    return actions;
}

QStringList titles(const ActionMenu& menu)
{
    QStringList out;
    for (const ActionMenuItem& item : menu.items)
        out.append(item.isSeparator ? kSep : item.title);
    return out;
}

const ActionMenuItem* entry(const ActionMenu& menu, const QString& title)
{
    for (const ActionMenuItem& item : menu.items)
        if (!item.isSeparator && item.title == title)
            return &item;
    return nullptr;
}

FinderDrawerFileListMenu::Facts writableFacts()
{
    FinderDrawerFileListMenu::Facts facts;
    facts.folderWritable = true;
    facts.canRename = true;
    return facts;
}

struct MenuCase {
    const char* name;
    QList<FinderDrawerFileItem> items;
    bool folderWritable;
    bool canRename;
    bool clipboardHoldsFiles;
    QStringList expected;
};

class FileListMenuEntries : public ::testing::TestWithParam<MenuCase> {};

TEST_P(FileListMenuEntries, FollowTheSelectionAndTheFolder)
{
    const MenuCase& c = GetParam();
    Calls calls;
    FinderDrawerFileListMenu::Facts facts;
    facts.folderWritable = c.folderWritable;
    facts.canRename = c.canRename;
    const ActionMenu menu = Menu::build({c.items, QUrl::fromLocalFile("/f"), {}}, facts, c.clipboardHoldsFiles, recordingActions(calls));
    EXPECT_EQ(titles(menu), c.expected);
    EXPECT_TRUE(calls.log.isEmpty()) << "building calls nothing";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FileListMenuEntries,
    ::testing::Values(
        MenuCase{"oneFile", {menuItem("/f/a.txt")}, true, true, false,
                 {"Open", "Open With", "Rename", kSep, "Duplicate", "Copy", kSep, "Share", "Move To", kSep, "Show in Finder", "Copy Path",
                  kSep, "New", kSep, "Move to Trash"}},
        MenuCase{"oneFileWithFilesOnTheClipboard", {menuItem("/f/a.txt")}, true, true, true,
                 {"Open", "Open With", "Rename", kSep, "Duplicate", "Copy", "Paste", kSep, "Share", "Move To", kSep, "Show in Finder",
                  "Copy Path", kSep, "New", kSep, "Move to Trash"}},
        MenuCase{"aFolder", {menuItem("/f/Sub", true)}, true, true, false,
                 {"Open", "Open With", "Rename", kSep, "Duplicate", "Copy", kSep, "Share", "Move To", kSep, "Show in Finder", "Copy Path",
                  kSep, "New", kSep, "Move to Trash"}},
        MenuCase{"several", {menuItem("/f/a.txt"), menuItem("/f/b.txt")}, true, true, false,
                 {"New Folder with Selection (2 items)", "Open", kSep, "Duplicate", "Copy", kSep, "Share", "Move To", kSep,
                  "Show in Finder", "Copy Path", kSep, "New", kSep, "Move to Trash"}},
        MenuCase{"unwritableFolder", {menuItem("/f/a.txt")}, false, false, true,
                 {"Open", "Open With", kSep, "Copy", kSep, "Share", "Move To", kSep, "Show in Finder", "Copy Path", kSep,
                  "Move to Trash"}},
        MenuCase{"blankAreaWithFilesOnTheClipboard", {}, true, false, true, {"Paste", kSep, "New"}},
        MenuCase{"blankArea", {}, true, false, false, {"New"}},
        MenuCase{"blankAreaOfAnUnwritableFolder", {}, false, false, true, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every mix of selection, folder, clipboard and missing callbacks: no separator first, last or
// twice in a row.
TEST(FileListMenu, SeparatorsStandOnlyBetweenGroups)
{
    Calls calls;
    const FinderDrawerFileListMenu::Actions full = recordingActions(calls);
    using Strip = std::function<void(FinderDrawerFileListMenu::Actions&)>;
    const QList<Strip> strips = {
        [](auto& a) { a.callbacks.openItems = nullptr; },
        [](auto& a) { a.startRenaming = nullptr; },
        [](auto& a) { a.callbacks.duplicateItems = nullptr; a.callbacks.copyItems = nullptr; a.callbacks.pasteItems = nullptr; },
        [](auto& a) { a.callbacks.revealItems = nullptr; a.callbacks.copyPaths = nullptr; },
        [](auto& a) { a.callbacks.createItem = nullptr; },
        [](auto& a) { a.callbacks.moveToTrash = nullptr; },
        [](auto& a) { a.callbacks.createFolderWithSelectedItems = nullptr; },
    };
    const QList<QList<FinderDrawerFileItem>> selections = {{}, {menuItem("/f/a")}, {menuItem("/f/a"), menuItem("/f/b")}};
    int menus = 0;
    for (int mask = 0; mask < (1 << strips.size()); ++mask) {
        FinderDrawerFileListMenu::Actions actions = full;
        for (int i = 0; i < strips.size(); ++i)
            if (mask & (1 << i))
                strips[i](actions);
        for (const auto& items : selections) {
            for (int flags = 0; flags < 8; ++flags) {
                FinderDrawerFileListMenu::Facts facts;
                facts.folderWritable = flags & 1;
                facts.canRename = flags & 2;
                const QStringList shown = titles(Menu::build({items, QUrl::fromLocalFile("/f"), {}}, facts, flags & 4, actions));
                ++menus;
                if (shown.isEmpty())
                    continue;
                ASSERT_NE(shown.first(), kSep) << shown.join(u'|').toStdString();
                ASSERT_NE(shown.last(), kSep) << shown.join(u'|').toStdString();
                for (int i = 1; i < shown.size(); ++i) {
                    ASSERT_FALSE(shown[i] == kSep && shown[i - 1] == kSep) << shown.join(u'|').toStdString();
                }
            }
        }
    }
    EXPECT_EQ(menus, (1 << strips.size()) * 3 * 8);
}

TEST(FileListMenu, EntriesActOnWhatTheMenuCopiedWhenBuilt)
{
    Calls calls;
    QList<FinderDrawerFileItem> items = {menuItem("/f/a.txt"), menuItem("/f/b.txt")};
    const ActionMenu menu = Menu::build({items, QUrl::fromLocalFile("/f"), {}}, writableFacts(), true, recordingActions(calls));
    items.clear();
    for (const char* title : {"New Folder with Selection (2 items)", "Open", "Duplicate", "Copy", "Paste", "Show in Finder", "Copy Path",
                              "Move to Trash"}) {
        const ActionMenuItem* chosen = entry(menu, QString::fromUtf8(title));
        ASSERT_TRUE(chosen && chosen->run) << title;
        chosen->run();
    }
    EXPECT_EQ(calls.log, QStringList({"newFolder a.txt,b.txt", "open /f/a.txt,/f/b.txt", "duplicate a.txt,b.txt", "copy a.txt,b.txt",
                                      "paste /f", "reveal /f/a.txt,/f/b.txt", "copyPaths /f/a.txt,/f/b.txt", "trash a.txt,b.txt"}));
    calls.log.clear();
    const ActionMenu one = Menu::build({{menuItem("/f/a.txt")}, QUrl::fromLocalFile("/f"), {}}, writableFacts(), false, recordingActions(calls));
    entry(one, QStringLiteral("Rename"))->run();
    EXPECT_EQ(calls.log, QStringList{"rename a.txt"});
}

TEST(FileListMenu, OpenWithListsTheAppsOrSaysThereAreNone)
{
    Calls calls;
    auto facts = writableFacts();
    facts.openWithApps = {{QStringLiteral("Editor"), QUrl::fromLocalFile("/apps/editor.desktop")},
                          {QStringLiteral("Viewer"), QUrl::fromLocalFile("/apps/viewer.desktop")}};
    const Menu::Request request{{menuItem("/f/a.txt")}, QUrl::fromLocalFile("/f"), {}};
    const ActionMenuItem openWith = Menu::openWithSubmenu(request, facts, recordingActions(calls));
    ASSERT_TRUE(openWith.submenu);
    EXPECT_EQ(titles(*openWith.submenu), QStringList({"Editor", "Viewer"}));
    openWith.submenu->items[1].run();
    EXPECT_EQ(calls.log, QStringList{"openWith /f/a.txt Viewer"});

    const ActionMenuItem none = Menu::openWithSubmenu(request, writableFacts(), recordingActions(calls));
    ASSERT_EQ(titles(*none.submenu), QStringList{"No Applications Available"});
    EXPECT_FALSE(none.submenu->items.first().enabled);
    const ActionMenuItem two = Menu::openWithSubmenu({{menuItem("/f/a"), menuItem("/f/b")}, {}, {}}, facts, recordingActions(calls));
    ASSERT_EQ(titles(*two.submenu), QStringList{"Select One Item"});
    EXPECT_FALSE(two.submenu->items.first().enabled);
}

TEST(FileListMenu, ShareOffersTheServicesOrSaysThereAreNone)
{
    Calls calls;
    auto facts = writableFacts();
    facts.shareServices = {{QStringLiteral("Email"), QStringLiteral("mail-send"), {"--attach", "/f/a.txt"}, QStringLiteral("/bin/mail")}};
    const Menu::Request request{{menuItem("/f/a.txt")}, QUrl::fromLocalFile("/f"), {}};
    const ActionMenuItem share = Menu::shareSubmenu(request, facts, recordingActions(calls));
    ASSERT_EQ(titles(*share.submenu), QStringList{"Email"});
    share.submenu->items.first().run();
    EXPECT_EQ(calls.log, QStringList{"share Email"});
    const ActionMenuItem none = Menu::shareSubmenu(request, writableFacts(), recordingActions(calls));
    EXPECT_EQ(titles(*none.submenu), QStringList{"No Sharing Options Available"});
    EXPECT_FALSE(none.submenu->items.first().enabled);
}

TEST(FileListMenu, MoveToListsTheTargetsThenTheOtherLocation)
{
    Calls calls;
    auto facts = writableFacts();
    facts.moveTargets = {QUrl::fromLocalFile("/t/One"), QUrl::fromLocalFile("/t/Two")};
    const Menu::Request request{{menuItem("/f/a.txt")}, QUrl::fromLocalFile("/f"), {}};
    const ActionMenuItem move = Menu::moveSubmenu(request, facts, recordingActions(calls));
    ASSERT_EQ(titles(*move.submenu), QStringList({"One", "Two", kSep, "Choose Other Location…"}));
    move.submenu->items[1].run();
    move.submenu->items[3].run();
    EXPECT_EQ(calls.log, QStringList({"moveTo a.txt /t/Two", "chooseMove a.txt"}));
    const ActionMenuItem none = Menu::moveSubmenu(request, writableFacts(), recordingActions(calls));
    EXPECT_EQ(titles(*none.submenu), QStringList{"Choose Other Location…"}) << "no separator without targets";
}

TEST(FileListMenu, NewListsTheTemplateGroupsApart)
{
    Calls calls;
    const ActionMenuItem created = Menu::newSubmenu(recordingActions(calls));
    ASSERT_EQ(titles(*created.submenu), QStringList({"Text File", kSep, "Folder"}));
    created.submenu->items[2].run();
    EXPECT_EQ(calls.log, QStringList{"create folder"});
}

// A temporary data folder with application entries, the bindings' XDG folders pointed at it (the
// process's own stay, so the type database is still found).
struct DesktopEntries {
    QTemporaryDir dir;

    DesktopEntries()
    {
        QDir(dir.path()).mkpath(QStringLiteral("share/applications"));
        QDir(dir.path()).mkpath(QStringLiteral("home/applications"));
        QDir(dir.path()).mkpath(QStringLiteral("config"));
        write("share/applications/quill.desktop", "[Desktop Entry]\nType=Application\nName=Quill Writer\nExec=quill %F\nMimeType=text/plain;\n");
        write("share/applications/pixel.desktop", "[Desktop Entry]\nType=Application\nName=Pixel View\nExec=pixel %U\nMimeType=image/png;\n");
        write("share/applications/alpha.desktop", "[Desktop Entry]\nType=Application\nName=Alpha Notes\nExec=alpha %f\nMimeType=text/plain;text/markdown;\n");
    }
    std::shared_ptr<platform::XdgAppBindings> bindings() const
    {
        platform::XdgAppBindings::Directories directories;
        directories.configHome = dir.filePath(QStringLiteral("config"));
        directories.dataHome = dir.filePath(QStringLiteral("home"));
        directories.dataDirs = {dir.filePath(QStringLiteral("share"))};
        return std::make_shared<platform::XdgAppBindings>(directories);
    }
    void write(const char* relative, const QByteArray& text)
    {
        QFile file(dir.filePath(QString::fromUtf8(relative)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

// Not empty: an empty file is of the zero-size type whatever its name.
bool writeNotes(const QString& path)
{
    QFile text(path);
    return text.open(QIODevice::WriteOnly) && text.write("some notes\n") > 0;
}

TEST(FileListMenu, FactsComeFromTheDiskAndTheDesktopEntries)
{
    DesktopEntries entries;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeNotes(file));
    QDir(folder.path()).mkdir(QStringLiteral("Kept"));
    Menu::Sources sources;
    sources.bindings = entries.bindings();
    sources.emailProgram = QStringLiteral("no-such-mail-program-here");
    Menu::Request request{{menuItem(file)}, QUrl::fromLocalFile(folder.path()),
                          {QUrl::fromLocalFile(folder.filePath("Gone")), QUrl::fromLocalFile(folder.filePath("Kept")),
                           QUrl::fromLocalFile(folder.path()), QUrl::fromLocalFile("/"), QUrl::fromLocalFile(folder.filePath("Kept/../Kept"))}};
    const Menu::Facts facts = Menu::readFacts(request, sources);
    EXPECT_TRUE(facts.folderWritable);
    EXPECT_TRUE(facts.canRename);
    QStringList apps;
    for (const auto& app : facts.openWithApps)
        apps.append(app.name);
    EXPECT_EQ(apps, QStringList({"Alpha Notes", "Quill Writer"})) << "the entries whose MimeType lists text/plain, by Name";
    EXPECT_TRUE(facts.shareServices.isEmpty());
    EXPECT_EQ(facts.moveTargets, (QList<QUrl>{QUrl::fromLocalFile(folder.filePath("Kept")), QUrl::fromLocalFile(folder.path()),
                                              QUrl::fromLocalFile("/")}))
        << "targets that are gone dropped, at most three";

    request.folderURL = QUrl::fromLocalFile(folder.filePath(QStringLiteral("Gone")));
    request.items = {menuItem(folder.filePath(QStringLiteral("Gone/x.txt")))};
    const Menu::Facts gone = Menu::readFacts(request, sources);
    EXPECT_FALSE(gone.folderWritable);
    EXPECT_FALSE(gone.canRename);
}

QStringList menuTitles(QMenu* menu)
{
    QStringList out;
    for (QAction* action : menu->actions())
        out.append(action->isSeparator() ? kSep : action->text());
    return out;
}

TEST(FileListMenuPresenter, ARealSecondaryClickOpensTheMenuForTheRowUnderIt)
{
    DesktopEntries entries;
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("notes.txt"));
    ASSERT_TRUE(writeNotes(file));
    QWidget list;
    list.resize(300, 200);
    QList<QPoint> clicks;
    Calls calls;
    FinderDrawerFileListMenuPresenter::Host host;
    host.itemsForClick = [&](const QPoint& position) {
        clicks.append(position);
        return position.y() < 28 ? QList<FinderDrawerFileItem>{menuItem(file)} : QList<FinderDrawerFileItem>{};
    };
    host.folderURL = [&] { return QUrl::fromLocalFile(folder.path()); };
    host.actions = [&] { return recordingActions(calls); };
    host.clipboardHoldsFiles = [] { return false; };
    // A loaded machine may read the facts slowly; the click's own menu must still come.
    host.factsTimeoutMilliseconds = 20000;
    Menu::Sources sources;
    sources.bindings = entries.bindings();
    sources.emailProgram = QStringLiteral("no-such-mail-program-here");
    FinderDrawerFileListMenuPresenter presenter(&list, host, sources);
    QSignalSpy shown(&presenter, &FinderDrawerFileListMenuPresenter::menuShown);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));

    // As the window system sends a right click: the press, then the context-menu event.
    const QPoint at(40, 10);
    QTest::mousePress(&list, Qt::RightButton, Qt::NoModifier, at);
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, list.mapToGlobal(at));
    QApplication::sendEvent(&list, &event);
    QTest::mouseRelease(&list, Qt::RightButton, Qt::NoModifier, at);
    // Facts read before the presenter asked for them open the menu within the click itself.
    ASSERT_TRUE(!shown.isEmpty() || shown.wait(25000));
    ASSERT_EQ(shown.size(), 1);
    auto* menu = shown.first().first().value<QMenu*>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(clicks, QList<QPoint>{at});
    EXPECT_TRUE(menu->isVisible());
    EXPECT_EQ(menuTitles(menu), QStringList({"Open", "Open With", "Rename", kSep, "Duplicate", "Copy", kSep, "Share", "Move To", kSep,
                                             "Show in Finder", "Copy Path", kSep, "New", kSep, "Move to Trash"}));
    QMenu* openWith = nullptr;
    for (QAction* action : menu->actions())
        if (action->text() == QStringLiteral("Open With"))
            openWith = action->menu();
    ASSERT_NE(openWith, nullptr);
    EXPECT_EQ(menuTitles(openWith), QStringList({"Alpha Notes", "Quill Writer"}));
    openWith->actions().last()->trigger();
    EXPECT_EQ(calls.log, QStringList{"openWith " + file + " Quill Writer"});
    menu->close();
}

} // namespace file_list_menu_tests
} // namespace quaymark
