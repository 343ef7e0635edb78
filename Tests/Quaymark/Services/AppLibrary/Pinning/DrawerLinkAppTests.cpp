#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"

#include "Quaymark/Services/AppLibrary/Pinning/FakePinningState.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include "Shortcuts/ShortcutLocalFile.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

ShortcutItem linkAppShortcut(const QString& value, const QString& title = QStringLiteral("Link"))
{
    ShortcutItem shortcut;
    shortcut.id = QUuid(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    shortcut.title = title;
    shortcut.value = value;
    return shortcut;
}

QStringList linkMenuTitles(const ActionMenu& menu)
{
    QStringList result;
    for (const ActionMenuItem& item : menu.items)
        result << (item.isSeparator ? QStringLiteral("-") : item.title);
    return result;
}

const ActionMenu& linkMenuOptions(const ActionMenu& menu)
{
    for (const ActionMenuItem& item : menu.items)
        if (item.submenu)
            return *item.submenu;
    static const ActionMenu none;
    return none;
}

} // namespace

TEST(DrawerLinkApp, IdsAreTheUpperCaseUuidAfterThePrefixAndParseOnlyThatForm)
{
    const QUuid id(QStringLiteral("1b4e28ba-2fa1-11d2-883f-0016d3cca427"));
    EXPECT_EQ(DrawerLinkApp::linkID(id), QStringLiteral("quaymark-link:1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
    struct Case {
        QString text;
        std::optional<QUuid> expected;
    };
    for (const Case& c : QList<Case>{
             {QStringLiteral("quaymark-link:1B4E28BA-2FA1-11D2-883F-0016D3CCA427"), id},
             {QStringLiteral("quaymark-link:{1B4E28BA-2FA1-11D2-883F-0016D3CCA427}"), std::nullopt},
             {QStringLiteral("quaymark-link: 1B4E28BA-2FA1-11D2-883F-0016D3CCA427"), std::nullopt},
             {QStringLiteral("quaymark-link:nope"), std::nullopt},
             {QStringLiteral("s:1B4E28BA-2FA1-11D2-883F-0016D3CCA427"), std::nullopt},
             {QStringLiteral("bundle:org.example"), std::nullopt},
         }) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(DrawerLinkApp::shortcutID(c.text), c.expected);
    }
}

TEST(DrawerLinkApp, TheAppPathNeedsAnAbsoluteBundlePathWithItsLetterCase)
{
    const QString home = QStringLiteral("/home/user");
    struct Case {
        QString value;
        std::optional<QString> expected;
    };
    for (const Case& c : QList<Case>{
             {QStringLiteral("  ~/Apps/Code.desktop \n"), QStringLiteral("/home/user/Apps/Code.desktop")},
             {QStringLiteral("/usr/share/applications/../applications/./firefox.desktop"),
              QStringLiteral("/usr/share/applications/firefox.desktop")},
             {QStringLiteral("/Applications/Notes.app/"), std::nullopt}, // the suffix test comes before standardising
             {QStringLiteral("/Applications/Notes.app"), QStringLiteral("/Applications/Notes.app")},
             {QStringLiteral("/Applications/Notes.APP"), std::nullopt},
             {QStringLiteral("/usr/share/applications/firefox.DESKTOP"), std::nullopt},
             {QStringLiteral("apps/relative.desktop"), std::nullopt},
             {QStringLiteral("https://example.org/x.app"), std::nullopt},
             {QStringLiteral("myscheme:open.app"), std::nullopt},
         }) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(DrawerLinkApp::appPath(linkAppShortcut(c.value), home), c.expected);
    }
}

TEST(DrawerLinkApp, TheLocalFileIsAFileUrlOrAnAbsolutePath)
{
    const QString home = QStringLiteral("/home/user");
    struct Case {
        QString value;
        std::optional<QUrl> expected;
    };
    for (const Case& c : QList<Case>{
             {QStringLiteral(" ~/Documents/report.pdf "), QUrl::fromLocalFile(QStringLiteral("/home/user/Documents/report.pdf"))},
             {QStringLiteral("~"), QUrl::fromLocalFile(home)},
             {QStringLiteral("file:///tmp/a%20b.txt"), QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt"))},
             {QStringLiteral("/etc/hosts"), QUrl::fromLocalFile(QStringLiteral("/etc/hosts"))},
             {QStringLiteral("https://example.org"), std::nullopt},
             {QStringLiteral("    "), std::nullopt},
             {QStringLiteral("~other/file"), std::nullopt},
         }) {
        SCOPED_TRACE(c.value.toStdString());
        EXPECT_EQ(localFileURL(linkAppShortcut(c.value), home), c.expected);
    }
}

TEST(DrawerLinkApp, ALinkTakesTheMatchedAppsFactsButKeepsItsTitle)
{
    QImage rendered(8, 8, QImage::Format_ARGB32);
    rendered.fill(Qt::red);
    const auto linkIcon = [&](const ShortcutItem&) { return rendered; };

    const ShortcutItem web = linkAppShortcut(QStringLiteral("https://example.org"), QStringLiteral("Example"));
    const LaunchpadAppInfo item = DrawerLinkApp::app(web, std::nullopt, linkIcon);
    EXPECT_EQ(item.id, QStringLiteral("quaymark-link:1B4E28BA-2FA1-11D2-883F-0016D3CCA427"));
    EXPECT_EQ(item.appURL, QUrl::fromLocalFile(QStringLiteral("/dev/null/quaymark-link/1B4E28BA-2FA1-11D2-883F-0016D3CCA427")));
    EXPECT_FALSE(item.bundleIdentifier);
    EXPECT_EQ(item.category.id, QStringLiteral("quaymark-links"));
    EXPECT_TRUE(item.category.title.isEmpty());
    EXPECT_EQ(item.icon, rendered);
    EXPECT_TRUE(item.searchNames.isEmpty());

    LaunchpadAppInfo code;
    code.id = QStringLiteral("bundle:code");
    code.name = QStringLiteral("Visual Studio Code");
    code.bundleIdentifier = QStringLiteral("code");
    code.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/code.desktop"));
    code.searchNames = {QStringLiteral("vscode")};
    code.lastUsedAt = QDateTime::currentDateTimeUtc();
    const ShortcutItem link = linkAppShortcut(QStringLiteral("/usr/share/applications/./code.desktop"), QStringLiteral("My Code"));
    EXPECT_EQ(DrawerLinkApp::matchedApp(link, {code}), code);
    LaunchpadAppInfo matched = DrawerLinkApp::app(link, code, linkIcon);
    EXPECT_EQ(matched.name, QStringLiteral("My Code"));
    EXPECT_EQ(matched.bundleIdentifier, code.bundleIdentifier);
    EXPECT_EQ(matched.appURL, code.appURL);
    EXPECT_EQ(matched.searchNames, code.searchNames);
    EXPECT_FALSE(matched.lastUsedAt);
    EXPECT_EQ(matched.icon, rendered) << "a matched app without an icon shows the link's";
    code.icon = QImage(4, 4, QImage::Format_ARGB32);
    code.icon.fill(Qt::blue);
    EXPECT_EQ(DrawerLinkApp::app(link, code, linkIcon).icon, code.icon);
    EXPECT_FALSE(DrawerLinkApp::matchedApp(linkAppShortcut(QStringLiteral("/usr/share/applications/Code.desktop")), {code}));
}

TEST(DrawerLinkApp, RemovingTheTrashHidesItAndRemovingALinkDropsItsShortcutAndMark)
{
    FakePinningState state;
    ShortcutItem trash = TrashShortcut::item();
    const ShortcutItem link = linkAppShortcut(QStringLiteral("https://example.org"));
    state.current.shortcuts = {trash, link};
    state.current.showTrash = true;
    state.uncommon = {trash.id, link.id};

    DrawerLinkApp::remove(trash, state);
    EXPECT_FALSE(state.current.showTrash);
    EXPECT_EQ(state.current.shortcuts.size(), 2) << "the Trash shortcut stays";
    EXPECT_TRUE(state.uncommon.contains(trash.id));

    DrawerLinkApp::remove(link, state);
    EXPECT_EQ(state.current.shortcuts, QList<ShortcutItem>{trash});
    EXPECT_EQ(state.uncommon, QSet<QUuid>{trash.id});

    // Gone already: the list stays, a stale mark still goes.
    state.uncommon.insert(link.id);
    state.settingsWrites = 0;
    DrawerLinkApp::remove(link, state);
    EXPECT_EQ(state.settingsWrites, 0);
    EXPECT_FALSE(state.uncommon.contains(link.id));
}

TEST(DrawerLinkApp, TheMenuShowsWhatFitsTheLink)
{
    FakePinningState state;
    const ShortcutItem trash = TrashShortcut::item();
    const ShortcutItem app = linkAppShortcut(QStringLiteral("/usr/share/applications/code.desktop"), QStringLiteral("Code"));
    state.current.shortcuts = {trash, app};
    state.uncommon = {trash.id, app.id};
    LaunchpadAppInfo code;
    code.name = QStringLiteral("Code");
    code.bundleIdentifier = QStringLiteral("code");
    code.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/code.desktop"));

    QStringList calls;
    DrawerLinkApp::MenuActions actions;
    actions.edit = [&](const ShortcutItem&) { calls << QStringLiteral("edit"); };
    actions.newShortcut = [&] { calls << QStringLiteral("new"); };
    actions.vanishFromPinned = [&](const ShortcutItem& s) {
        calls << QStringLiteral("vanish");
        EXPECT_TRUE(state.uncommon.contains(s.id)) << "the exit starts before the link goes";
    };
    actions.revealInFinder = [&](const QUrl&) { calls << QStringLiteral("reveal"); };
    actions.toggleLock = [&](const QString&, const QString&) { calls << QStringLiteral("lock"); };
    actions.isLocked = [](const QString&) { return true; };
    actions.isSystemApplication = [](const QUrl&) { return false; };
    actions.setSearchAlias = [&] { calls << QStringLiteral("alias"); };
    actions.uninstall = [&] { calls << QStringLiteral("uninstall"); };

    const ActionMenu full = DrawerLinkApp::menu(app, state, code, actions);
    EXPECT_EQ(full.title, QStringLiteral("Code"));
    EXPECT_EQ(linkMenuTitles(full), (QStringList{QStringLiteral("Edit"), QStringLiteral("Delete"), QStringLiteral("-"), QStringLiteral("Options"),
                                         QStringLiteral("-"), QStringLiteral("Uninstall"), QStringLiteral("-"),
                                         QStringLiteral("New Shortcut")}));
    EXPECT_EQ(linkMenuTitles(linkMenuOptions(full)),
              (QStringList{QStringLiteral("Keep in Dock"), QStringLiteral("Pin in Quick Apps"), QStringLiteral("-"),
                           QStringLiteral("Show in Finder"), QStringLiteral("-"), QStringLiteral("Verify When Opening"),
                           QStringLiteral("-"), QStringLiteral("Set Search Aliases")}));
    EXPECT_FALSE(linkMenuOptions(full).items[0].checked);
    EXPECT_TRUE(linkMenuOptions(full).items[1].checked);
    EXPECT_TRUE(linkMenuOptions(full).items[5].checked);

    // The Trash: no Edit, no aliases, no file to show.
    DrawerLinkApp::MenuActions trashActions = actions;
    const ActionMenu trashMenu = DrawerLinkApp::menu(trash, state, std::nullopt, trashActions);
    EXPECT_FALSE(linkMenuTitles(trashMenu).contains(QStringLiteral("Edit")));
    EXPECT_FALSE(linkMenuTitles(trashMenu).contains(QStringLiteral("Uninstall")));
    EXPECT_EQ(linkMenuTitles(linkMenuOptions(trashMenu)), (QStringList{QStringLiteral("Keep in Dock"), QStringLiteral("Pin in Quick Apps")}));

    // The program itself has no lock item; a system application no Uninstall.
    actions.ownBundleIdentifier = QStringLiteral("code");
    actions.isSystemApplication = [](const QUrl&) { return true; };
    const ActionMenu own = DrawerLinkApp::menu(app, state, code, actions);
    EXPECT_FALSE(linkMenuTitles(linkMenuOptions(own)).contains(QStringLiteral("Verify When Opening")));
    EXPECT_FALSE(linkMenuTitles(own).contains(QStringLiteral("Uninstall")));

    // Pin in Quick Apps, checked, unpins: the exit, then the link goes.
    linkMenuOptions(full).items[1].run();
    EXPECT_EQ(calls, QStringList{QStringLiteral("vanish")});
    EXPECT_EQ(state.current.shortcuts, QList<ShortcutItem>{trash});
    EXPECT_FALSE(state.uncommon.contains(app.id));

    // Keep in Dock moves a link back to the dock row: its mark goes, the shortcut stays.
    state.current.shortcuts.append(app);
    state.uncommon.insert(app.id);
    linkMenuOptions(full).items[0].run();
    EXPECT_TRUE(state.current.shortcuts.contains(app));
    EXPECT_FALSE(state.uncommon.contains(app.id));
}
