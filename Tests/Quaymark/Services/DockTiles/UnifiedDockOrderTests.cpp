#include "Quaymark/Services/DockTiles/DockOrderTestState.hpp"

#include "Models/DockTiles/DockOrderSavedKeys.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {


struct ResolveCase {
    const char* name;
    QStringList saved;
    QStringList natural;
    QStringList expected;
};

TEST(UnifiedDockOrder, ResolveAppliesTheSavedOrderToTheNaturalOne)
{
    const QList<ResolveCase> cases{
        {"nothing saved keeps the natural order", {}, {"a", "b", "c"}, {"a", "b", "c"}},
        {"saved order first", {"c", "a", "b"}, {"a", "b", "c"}, {"c", "a", "b"}},
        {"a repeated saved key uses its first position", {"c", "a", "c", "b"}, {"a", "b", "c"}, {"c", "a", "b"}},
        {"saved keys of gone tiles are ignored", {"gone", "b", "x", "a"}, {"a", "b"}, {"b", "a"}},
        {"new tiles follow the known ones in natural order", {"b"}, {"n1", "a", "b", "n2"}, {"b", "n1", "a", "n2"}},
        {"empty natural order", {"a"}, {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnifiedDockOrder::resolve(c.saved, c.natural), c.expected) << c.name;
}

struct CurrentKeysCase {
    const char* name;
    std::function<void(DockOrderTestState&)> arrange;
    QStringList saved;
    QStringList expected;
};

TEST(UnifiedDockOrder, CurrentKeysListPinnedTilesThenTemporaryAppsThenTheTrash)
{
    const QString trash = UnifiedDockOrder::trashKey();
    const QList<CurrentKeysCase> cases{
        {"empty saved order: shortcuts, kept apps, temporary apps, Trash",
         [&](DockOrderTestState& s) {
             s.inputs.settings.showTrash = true;
             s.inputs.settings.shortcuts = {TrashShortcut::item(), urlShortcut(uuidA, "https://example.org")};
             s.inputs.runningApps = {runningApp("temp", 5), runningApp("kept", 1, true)};
         },
         {},
         {skey(uuidA), akey("kept"), akey("temp"), trash}},
        {"saved order moves pinned tiles, temporaries stay behind",
         [&](DockOrderTestState& s) {
             s.inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"), urlShortcut(uuidB, "https://b")};
             s.inputs.runningApps = {runningApp("temp", 5), runningApp("kept", 1, true)};
         },
         {akey("kept"), akey("temp"), skey(uuidB)},
         {akey("kept"), skey(uuidB), skey(uuidA), akey("temp")}},
        {"a new shortcut comes after the known pinned tiles, before temporaries",
         [&](DockOrderTestState& s) {
             s.inputs.settings.shortcuts = {urlShortcut(uuidA, "https://a"), urlShortcut(uuidB, "https://new")};
             s.inputs.runningApps = {runningApp("temp"), runningApp("kept", std::nullopt, true)};
         },
         {akey("kept"), skey(uuidA)},
         {akey("kept"), skey(uuidA), skey(uuidB), akey("temp")}},
        {"Trash off: no Trash key and no shortcut to the Trash address",
         [&](DockOrderTestState& s) {
             s.inputs.settings.showTrash = false;
             s.inputs.settings.shortcuts = {TrashShortcut::item(), urlShortcut(uuidA, "quaymark://trash")};
         },
         {},
         {}},
        {"Trash on: its key is last although its shortcut stands first; a user Trash address is ordinary",
         [&](DockOrderTestState& s) {
             s.inputs.settings.showTrash = true;
             s.inputs.settings.shortcuts = {TrashShortcut::item(), urlShortcut(uuidA, "quaymark://trash")};
             s.inputs.runningApps = {runningApp("temp")};
         },
         {trash, skey(uuidA)},
         {skey(uuidA), akey("temp"), trash}},
        {"an uncommon shortcut leaves the row and its running app becomes temporary",
         [&](DockOrderTestState& s) {
             s.inputs.settings.shortcuts = {appShortcut(uuidA, entryPath("editor"))};
             s.inputs.uncommonShortcutIDs = {QUuid(uuidA)};
             s.inputs.runningApps = {runningApp("editor")};
         },
         {},
         {akey("editor")}},
        {"a running app on a shortcut's path (path form ignored) takes the shortcut's key",
         [&](DockOrderTestState& s) {
             s.inputs.settings.shortcuts = {appShortcut(uuidA, "/usr/share/applications/./sub/../editor.desktop/")};
             s.inputs.runningApps = {runningApp("editor")};
         },
         {},
         {skey(uuidA)}},
        {"letter case counts: another case is another file",
         [&](DockOrderTestState& s) {
             s.inputs.settings.shortcuts = {appShortcut(uuidA, entryPath("Editor"))};
             s.inputs.runningApps = {runningApp("editor")};
         },
         {},
         {skey(uuidA), akey("editor")}},
        {"an empty shortcut value is left out",
         [&](DockOrderTestState& s) { s.inputs.settings.shortcuts = {urlShortcut(uuidA, "")}; },
         {},
         {}},
        {"temporary apps: without date first, then by date, ties by id",
         [&](DockOrderTestState& s) {
             s.inputs.runningApps = {runningApp("late", 9), runningApp("zeta"), runningApp("early", 1), runningApp("alpha"),
                                     runningApp("tie-b", 4), runningApp("tie-a", 4), runningApp("gone", 2, false, false)};
         },
         {},
         {akey("alpha"), akey("zeta"), akey("early"), akey("tie-a"), akey("tie-b"), akey("late")}},
    };
    for (const auto& c : cases) {
        DockOrderTestState state;
        c.arrange(state);
        UnifiedDockOrder order({});
        order.setSaved(c.saved);
        EXPECT_EQ(order.currentKeys(state.inputs), c.expected) << c.name;
    }
}

TEST(UnifiedDockOrder, PinnedAppTilesStandInForShortcutsWhoseAppDoesNotRun)
{
    int reads = 0;
    UnifiedDockOrder::Environment environment;
    environment.appInfo = [&](const QString& path) {
        ++reads;
        UnifiedDockOrder::AppInfo info;
        if (path.endsWith(QStringLiteral("/viewer.desktop")))
            info.bundleIdentifier = QStringLiteral("viewer");
        return info;
    };
    UnifiedDockOrder order(std::move(environment));
    DockOrderTestState state;
    state.inputs.settings.shortcuts = {appShortcut(uuidA, entryPath("viewer"), "Viewer"),
                                       appShortcut(uuidB, entryPath("editor"), "Editor"),
                                       appShortcut(uuidC, entryPath("viewer"), "Second viewer"),
                                       urlShortcut(QUuid::createUuid().toString(), "https://example.org")};
    state.inputs.runningApps = {runningApp("editor")};

    const QList<RunningAppInfo> tiles = order.pinnedAppTiles(state.inputs);
    ASSERT_EQ(tiles.size(), 1) << "the editor runs; the second viewer shortcut is a duplicate";
    EXPECT_EQ(tiles[0].id, QStringLiteral("bundle:viewer"));
    EXPECT_EQ(tiles[0].name, QStringLiteral("Viewer"));
    EXPECT_FALSE(tiles[0].isRunning);
    EXPECT_TRUE(tiles[0].isKeptInDock);
    EXPECT_EQ(tiles[0].pid, 0);
    const auto paths = UnifiedDockOrder::appShortcutIDsByPath(state.inputs);
    EXPECT_EQ(UnifiedDockOrder::tileKey(tiles[0], paths), skey(uuidA));
    EXPECT_EQ(UnifiedDockOrder::tileKey(state.inputs.runningApps[0], paths), skey(uuidB));

    // The path's info is read once and kept.
    order.pinnedAppTiles(state.inputs);
    EXPECT_EQ(reads, 1);

    // A shortcut whose entry cannot be read still gets a tile, named by its path.
    state.inputs.settings.shortcuts.append(appShortcut(QUuid::createUuid().toString(), QStringLiteral("/nowhere/x.desktop")));
    const auto more = order.pinnedAppTiles(state.inputs);
    ASSERT_EQ(more.size(), 2);
    EXPECT_EQ(more[1].id, QStringLiteral("path:/nowhere/x.desktop"));
}

TEST(UnifiedDockOrder, TheAppInfoCacheStaysWithinItsBound)
{
    UnifiedDockOrder::Environment environment;
    environment.appInfo = [](const QString&) { return UnifiedDockOrder::AppInfo{}; };
    UnifiedDockOrder order(std::move(environment));
    DockOrderTestState state;
    for (int i = 0; i < UnifiedDockOrder::kMaximumCachedAppInfos + 40; ++i)
        state.inputs.settings.shortcuts.append(
            appShortcut(QUuid::createUuid().toString(), QStringLiteral("/apps/app%1.desktop").arg(i)));
    EXPECT_EQ(order.pinnedAppTiles(state.inputs).size(), UnifiedDockOrder::kMaximumCachedAppInfos + 40);
    EXPECT_LE(order.cachedAppInfoCount(), UnifiedDockOrder::kMaximumCachedAppInfos);
}

TEST(UnifiedDockOrder, TheSavedOrderIsWrittenAndReadBackFromTheConfiguration)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString file = folder.filePath(QStringLiteral("configuration.json"));
    const QStringList keys{akey("kept"), skey(uuidA)};
    {
        QuaymarkConfigurationStore store(file);
        UnifiedDockOrder order({&store});
        EXPECT_TRUE(order.saved().isEmpty());
        order.setSaved(keys);
        ASSERT_TRUE(store.flush().has_value());
    }
    QuaymarkConfigurationStore reopened(file);
    EXPECT_EQ(reopened.value(DockOrderSavedKeys::configurationKey, QStringList()), keys);
    UnifiedDockOrder order({&reopened});
    EXPECT_EQ(order.saved(), keys);

    // An undecodable value reads as no order.
    reopened.updateConfiguration([](QuaymarkConfiguration& c) {
        c.preferences.insert(DockOrderSavedKeys::configurationKey, QByteArray("[\"a:x\", 3]"));
    });
    EXPECT_TRUE(UnifiedDockOrder({&reopened}).saved().isEmpty());
}

} // namespace
