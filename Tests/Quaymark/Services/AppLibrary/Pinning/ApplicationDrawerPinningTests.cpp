#include "Services/AppLibrary/Pinning/ApplicationDrawerPinning.hpp"

#include "Quaymark/Services/AppLibrary/Pinning/FakePinningState.hpp"
#include "Services/AppLibrary/Pinning/DrawerLinkApp.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace quaymark;

namespace {

const QString kPinningHome = QStringLiteral("/home/user");

ShortcutItem pinningShortcut(const QString& title, const QString& value, ShortcutKind kind = ShortcutKind::app)
{
    ShortcutItem shortcut;
    shortcut.id = QUuid::createUuid();
    shortcut.title = title;
    shortcut.value = value;
    shortcut.kind = kind;
    return shortcut;
}

LaunchpadAppInfo pinningLibraryApp(const QString& name, const QString& path, const QString& bundle = QString())
{
    LaunchpadAppInfo app;
    app.id = bundle.isEmpty() ? QStringLiteral("path:") + path : QStringLiteral("bundle:") + bundle;
    app.name = name;
    if (!bundle.isEmpty())
        app.bundleIdentifier = bundle;
    app.appURL = QUrl::fromLocalFile(path);
    return app;
}

QStringList shortcutTitles(const QList<ShortcutItem>& shortcuts)
{
    QStringList result;
    for (const ShortcutItem& shortcut : shortcuts)
        result << shortcut.title;
    return result;
}

class ApplicationDrawerPinningTest : public ::testing::Test {
protected:
    ApplicationDrawerPinning& pinning()
    {
        if (!m_pinning) {
            ApplicationDrawerPinning::Sources sources;
            sources.home = [] { return kPinningHome; };
            m_pinning.emplace(state, std::move(sources));
        }
        m_pinning->reloadUncommonLinks(state.current, state.uncommon);
        return *m_pinning;
    }
    // Adds a shortcut to the list, pinned (uncommon) or in the dock row.
    ShortcutItem add(const QString& title, const QString& value, bool pinned)
    {
        const ShortcutItem shortcut = pinningShortcut(title, value);
        state.current.shortcuts.append(shortcut);
        if (pinned)
            state.uncommon.insert(shortcut.id);
        return shortcut;
    }
    void resetCounts()
    {
        state.settingsWrites = 0;
        state.uncommonWrites = 0;
    }

    FakePinningState state;
    std::optional<ApplicationDrawerPinning> m_pinning;
};

} // namespace

TEST_F(ApplicationDrawerPinningTest, PinnedLinksAreTheUncommonShortcutsWithAValueAndTheTrashOnlyWhileShown)
{
    add(QStringLiteral("Dock"), QStringLiteral("/apps/dock.desktop"), false);
    add(QStringLiteral("Blank"), QStringLiteral(" \n\t "), true);
    add(QStringLiteral("Web"), QStringLiteral("https://example.org"), true);
    ShortcutItem trash = TrashShortcut::item();
    state.current.shortcuts.append(trash);
    state.uncommon.insert(trash.id);
    // A second Trash by its address alone counts as the Trash too.
    add(QStringLiteral("Trash by address"), TrashShortcut::address, true);

    state.current.showTrash = true;
    EXPECT_EQ(shortcutTitles(ApplicationDrawerPinning::pinnedLinks(state.current, state.uncommon)),
              (QStringList{QStringLiteral("Web"), trash.title, QStringLiteral("Trash by address")}));
    state.current.showTrash = false;
    EXPECT_EQ(shortcutTitles(ApplicationDrawerPinning::pinnedLinks(state.current, state.uncommon)), QStringList{QStringLiteral("Web")});
    // Hiding the Trash leaves the uncommon set alone.
    EXPECT_TRUE(state.uncommon.contains(trash.id));

    ApplicationDrawerPinning& links = pinning();
    EXPECT_FALSE(links.reloadUncommonLinks(state.current, state.uncommon)) << "the same links again change nothing";
    state.current.showTrash = true;
    EXPECT_TRUE(links.reloadUncommonLinks(state.current, state.uncommon));
    EXPECT_EQ(links.uncommonLinks().size(), 3);

    LaunchpadAppInfo item;
    item.id = DrawerLinkApp::linkID(trash.id);
    ASSERT_TRUE(links.uncommonLink(item).has_value());
    EXPECT_EQ(links.uncommonLink(item)->id, trash.id);
    item.id = QStringLiteral("quaymark-link:not-a-uuid");
    EXPECT_FALSE(links.uncommonLink(item).has_value());
}

TEST_F(ApplicationDrawerPinningTest, PinningAnAppADockRowShortcutPointsToMovesThatShortcutAndAddsNoSecond)
{
    const ShortcutItem link = add(QStringLiteral("Link"), QStringLiteral("https://example.org"), true);
    add(QStringLiteral("Mail"), QStringLiteral("/apps/mail.desktop"), false);
    // The dock row's shortcut spells the path another way.
    const ShortcutItem dock = add(QStringLiteral("Firefox"), QStringLiteral("  ~/apps/./firefox.desktop "), false);
    resetCounts();

    pinning().pin(pinningLibraryApp(QStringLiteral("Firefox"), kPinningHome + QStringLiteral("/apps/firefox.desktop")), std::nullopt);

    ASSERT_EQ(state.current.shortcuts.size(), 3) << "no second shortcut for the same application";
    EXPECT_TRUE(state.uncommon.contains(dock.id)) << "the dock row's shortcut became the pinned link";
    // It keeps its identity and lands right after the last pinned link.
    EXPECT_EQ(shortcutTitles(state.current.shortcuts), (QStringList{QStringLiteral("Link"), QStringLiteral("Firefox"), QStringLiteral("Mail")}));
    EXPECT_EQ(state.current.shortcuts[1], dock);
    EXPECT_EQ(state.uncommon, (QSet<QUuid>{link.id, dock.id}));

    // Pinned already: a second pin, also through a path spelled otherwise, changes nothing.
    resetCounts();
    pinning().pin(pinningLibraryApp(QStringLiteral("Firefox"), kPinningHome + QStringLiteral("/apps/../apps/firefox.desktop")), std::nullopt);
    EXPECT_EQ(state.settingsWrites, 0);
    EXPECT_EQ(state.uncommonWrites, 0);
}

TEST_F(ApplicationDrawerPinningTest, ANewPinLandsBeforeTheNamedLinkElseAfterTheLastLinkElseAtTheEnd)
{
    struct Case {
        const char* name;
        bool withLinks;
        std::optional<QString> before; // "first": the first link's item id
        QStringList expected;
    };
    const QList<Case> cases{
        {"before a named link", true, QStringLiteral("first"),
         {QStringLiteral("Dock A"), QStringLiteral("Code"), QStringLiteral("Link 1"), QStringLiteral("Dock B"), QStringLiteral("Link 2"),
          QStringLiteral("Dock C")}},
        {"after the last link", true, std::nullopt,
         {QStringLiteral("Dock A"), QStringLiteral("Link 1"), QStringLiteral("Dock B"), QStringLiteral("Link 2"), QStringLiteral("Code"),
          QStringLiteral("Dock C")}},
        {"a before that names no link", true, QStringLiteral("quaymark-link:") + QUuid::createUuid().toString(QUuid::WithoutBraces),
         {QStringLiteral("Dock A"), QStringLiteral("Link 1"), QStringLiteral("Dock B"), QStringLiteral("Link 2"), QStringLiteral("Code"),
          QStringLiteral("Dock C")}},
        {"no links at all", false, std::nullopt,
         {QStringLiteral("Dock A"), QStringLiteral("Dock B"), QStringLiteral("Dock C"), QStringLiteral("Code")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state = FakePinningState();
        m_pinning.reset();
        add(QStringLiteral("Dock A"), QStringLiteral("https://a.example"), false);
        std::optional<ShortcutItem> first;
        if (c.withLinks)
            first = add(QStringLiteral("Link 1"), QStringLiteral("https://1.example"), true);
        add(QStringLiteral("Dock B"), QStringLiteral("https://b.example"), false);
        if (c.withLinks)
            add(QStringLiteral("Link 2"), QStringLiteral("https://2.example"), true);
        add(QStringLiteral("Dock C"), QStringLiteral("https://c.example"), false);
        std::optional<QString> before = c.before;
        if (before == QStringLiteral("first"))
            before = DrawerLinkApp::linkID(first->id);

        pinning().pin(pinningLibraryApp(QStringLiteral("Code"), QStringLiteral("/apps/code.desktop")), before);

        EXPECT_EQ(shortcutTitles(state.current.shortcuts), c.expected);
        const ShortcutItem& made = *std::find_if(state.current.shortcuts.cbegin(), state.current.shortcuts.cend(),
                                                 [](const ShortcutItem& s) { return s.title == QStringLiteral("Code"); });
        EXPECT_TRUE(state.uncommon.contains(made.id));
        EXPECT_EQ(made.value, QStringLiteral("/apps/code.desktop"));
        EXPECT_EQ(made.kind, ShortcutKind::app);
        EXPECT_EQ(made.symbolName, QStringLiteral("app.fill"));
        EXPECT_FALSE(made.iconImagePath || made.iconStyle || made.textIcon || made.defaultIconImagePath);
    }
}

TEST_F(ApplicationDrawerPinningTest, ThePlacementQueryChangesNoSetting)
{
    // A dock-row shortcut first and a pinned one later, to the same application: the literal
    // query would delete the first.
    const ShortcutItem dock = add(QStringLiteral("Firefox"), QStringLiteral("/apps/firefox.desktop"), false);
    add(QStringLiteral("Web"), QStringLiteral("https://example.org"), false);
    const ShortcutItem pinned = add(QStringLiteral("Firefox again"), QStringLiteral("/apps/./firefox.desktop"), true);
    const AppSettings before = state.current;
    const QSet<QUuid> uncommonBefore = state.uncommon;

    EXPECT_EQ(ApplicationDrawerPinning::shortcutSelection(QStringLiteral("/apps/firefox.desktop"), state), std::optional<bool>(true));
    EXPECT_EQ(state.current, before);
    EXPECT_EQ(state.uncommon, uncommonBefore);
    EXPECT_EQ(state.settingsWrites, 0);
    EXPECT_EQ(state.uncommonWrites, 0);

    struct Case {
        QString path;
        std::optional<bool> expected;
    };
    state.uncommon.remove(pinned.id);
    for (const Case& c : QList<Case>{{QStringLiteral("/apps/firefox.desktop"), false},
                                     {QStringLiteral("/apps/Firefox.desktop"), std::nullopt}, // letter case counts
                                     {QStringLiteral("/apps/mail.desktop"), std::nullopt}}) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(ApplicationDrawerPinning::shortcutSelection(c.path, state), c.expected);
    }
    EXPECT_EQ(state.current.shortcuts.size(), 3);
    EXPECT_TRUE(state.current.shortcuts.contains(dock));
}

TEST_F(ApplicationDrawerPinningTest, DockTilesShowAsItemsExceptTheDrawerTheTrashAndBundlelessApps)
{
    const ShortcutItem web = add(QStringLiteral("Web"), QStringLiteral("https://example.org"), false);
    ShortcutItem drawer = pinningShortcut(QStringLiteral("Apps"), QStringLiteral("quaymark://apps"));
    drawer.id = ApplicationDrawerPinning::drawerShortcutID;
    state.current.shortcuts.append(drawer);
    const ShortcutItem trash = TrashShortcut::item();
    state.current.shortcuts.append(trash);
    RunningAppInfo editor;
    editor.id = QStringLiteral("bundle:org.example.editor");
    editor.name = QStringLiteral("Editor");
    editor.bundleIdentifier = QStringLiteral("org.example.editor");
    editor.bundleURL = QUrl::fromLocalFile(QStringLiteral("/apps/editor.desktop"));
    RunningAppInfo bare;
    bare.id = QStringLiteral("pid:42");
    bare.name = QStringLiteral("Bare");
    state.running = {editor, bare};

    const auto uuid = [](const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); };
    struct Case {
        QString key;
        std::optional<QString> expectedID;
    };
    for (const Case& c : QList<Case>{
             {QStringLiteral("s:") + uuid(web.id), DrawerLinkApp::linkID(web.id)},
             {QStringLiteral("s:") + uuid(drawer.id), std::nullopt},
             {QStringLiteral("s:") + uuid(trash.id), std::nullopt},
             {QStringLiteral("s:not-a-uuid"), std::nullopt},
             {QStringLiteral("s:") + uuid(QUuid::createUuid()), std::nullopt},
             {QStringLiteral("a:bundle:org.example.editor"), QStringLiteral("a:bundle:org.example.editor")},
             {QStringLiteral("a:pid:42"), std::nullopt},
             {QStringLiteral("a:bundle:org.example.gone"), std::nullopt},
         }) {
        SCOPED_TRACE(c.key.toStdString());
        const std::optional<LaunchpadAppInfo> item = pinning().dockTileApp(c.key);
        ASSERT_EQ(item.has_value(), c.expectedID.has_value());
        if (!item)
            continue;
        EXPECT_EQ(item->id, *c.expectedID);
        EXPECT_EQ(item->category.id, QStringLiteral("quaymark-links"));
    }
    const std::optional<LaunchpadAppInfo> running = pinning().dockTileApp(QStringLiteral("a:bundle:org.example.editor"));
    ASSERT_TRUE(running);
    EXPECT_EQ(running->name, QStringLiteral("Editor"));
    EXPECT_EQ(running->appURL, *editor.bundleURL);
    EXPECT_FALSE(running->installedAt || running->lastUsedAt);
}

TEST_F(ApplicationDrawerPinningTest, ADroppedDockTileMovesItsShortcutOrPinsAndReleasesTheKeptApp)
{
    const ShortcutItem link = add(QStringLiteral("Link"), QStringLiteral("https://link.example"), true);
    const ShortcutItem web = add(QStringLiteral("Web"), QStringLiteral("https://example.org"), false);
    RunningAppInfo kept;
    kept.id = QStringLiteral("bundle:org.example.editor");
    kept.name = QStringLiteral("Editor");
    kept.bundleIdentifier = QStringLiteral("org.example.editor");
    kept.bundleURL = QUrl::fromLocalFile(QStringLiteral("/apps/editor.desktop"));
    kept.isKeptInDock = true;
    state.running = {kept};
    const auto uuid = [](const QUuid& id) { return id.toString(QUuid::WithoutBraces).toUpper(); };

    // A shortcut tile dropped before the link moves there, keeps its fields, becomes a link.
    pinning().pinDockTile(QStringLiteral("s:") + uuid(web.id), DrawerLinkApp::linkID(link.id));
    EXPECT_EQ(shortcutTitles(state.current.shortcuts), (QStringList{QStringLiteral("Web"), QStringLiteral("Link")}));
    EXPECT_EQ(state.current.shortcuts.first(), web);
    EXPECT_TRUE(state.uncommon.contains(web.id));

    // An application tile kept in the Dock: pinned as a new shortcut and no longer kept.
    pinning().pinDockTile(QStringLiteral("a:bundle:org.example.editor"), std::nullopt);
    ASSERT_EQ(state.current.shortcuts.size(), 3);
    EXPECT_EQ(state.current.shortcuts.last().value, QStringLiteral("/apps/editor.desktop"));
    EXPECT_TRUE(state.uncommon.contains(state.current.shortcuts.last().id));
    EXPECT_EQ(state.keptCalls, (QList<QPair<bool, QString>>{{false, kept.id}}));

    // The drawer's own tile and unknown keys do nothing.
    resetCounts();
    pinning().pinDockTile(QStringLiteral("s:") + uuid(ApplicationDrawerPinning::drawerShortcutID), std::nullopt);
    pinning().pinDockTile(QStringLiteral("a:nothing"), std::nullopt);
    EXPECT_EQ(state.settingsWrites + state.uncommonWrites, 0);
}

TEST_F(ApplicationDrawerPinningTest, AnAppTileWhoseAppHasADockShortcutMovesThatShortcut)
{
    const ShortcutItem dock = add(QStringLiteral("Editor"), QStringLiteral("/apps/editor.desktop"), false);
    RunningAppInfo running;
    running.id = QStringLiteral("bundle:org.example.editor");
    running.name = QStringLiteral("Editor");
    running.bundleURL = QUrl::fromLocalFile(QStringLiteral("/apps/editor.desktop"));
    state.running = {running};

    pinning().pinDockTile(QStringLiteral("a:bundle:org.example.editor"), std::nullopt);

    ASSERT_EQ(state.current.shortcuts.size(), 1);
    EXPECT_EQ(state.current.shortcuts.first(), dock);
    EXPECT_TRUE(state.uncommon.contains(dock.id));
    EXPECT_TRUE(state.keptCalls.isEmpty()) << "a tile that was not kept stays as it was";
}

TEST_F(ApplicationDrawerPinningTest, AReorderRefillsOnlyThePinnedSlotsAndRefusesWhatDoesNotMatch)
{
    const ShortcutItem a = add(QStringLiteral("A"), QStringLiteral("https://a.example"), true);
    add(QStringLiteral("Dock"), QStringLiteral("https://dock.example"), false);
    const ShortcutItem b = add(QStringLiteral("B"), QStringLiteral("https://b.example"), true);
    const ShortcutItem c = add(QStringLiteral("C"), QStringLiteral("https://c.example"), true);
    const auto id = [](const ShortcutItem& s) { return DrawerLinkApp::linkID(s.id); };

    struct Case {
        const char* name;
        QStringList ids;
        QStringList expected;
    };
    const QStringList untouched{QStringLiteral("A"), QStringLiteral("Dock"), QStringLiteral("B"), QStringLiteral("C")};
    for (const Case& k : QList<Case>{
             {"a link named twice", {id(c), id(c), id(a)}, untouched},
             {"a link deleted meanwhile", {id(c), id(b), DrawerLinkApp::linkID(QUuid::createUuid())}, untouched},
             {"the same order", {id(a), id(b), id(c)}, untouched},
             {"a new order, other ids ignored", {QStringLiteral("bundle:x"), id(c), id(a), id(b)},
              {QStringLiteral("C"), QStringLiteral("Dock"), QStringLiteral("A"), QStringLiteral("B")}},
         }) {
        SCOPED_TRACE(k.name);
        resetCounts();
        const QList<ShortcutItem> previous = state.current.shortcuts;
        pinning().reorderPinnedLinks(k.ids);
        EXPECT_EQ(shortcutTitles(state.current.shortcuts), k.expected);
        EXPECT_EQ(state.settingsWrites, k.expected == shortcutTitles(previous) ? 0 : 1);
    }
}
