// The first run's import: attempted once, applied only to an empty row, a stale or failed read
// changes nothing, links are not added twice, and the first order's places.
#include "Services/DockTiles/SystemDockImport.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Trash/TrashShortcut.hpp"

#include <QSemaphore>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>

namespace quaymark {
namespace {

ShortcutItem importShortcut(const char* uuid, ShortcutKind kind, const char* value)
{
    ShortcutItem item;
    item.id = QUuid(QString::fromLatin1(uuid));
    item.title = QString::fromLatin1(value);
    item.value = QString::fromLatin1(value);
    item.kind = kind;
    item.symbolName = QStringLiteral("app.fill");
    return item;
}

ShortcutItem importLink(const char* path)
{
    ShortcutItem item = importShortcut("{00000000-0000-0000-0000-000000000000}", ShortcutKind::app, path);
    item.id = QUuid::createUuid();
    return item;
}

const KeptDockApp kImportFinder{"Finder", QStringLiteral("com.apple.finder"), "/System/Library/CoreServices/Finder.app"};
const KeptDockApp kImportMail{"Mail", QStringLiteral("com.apple.mail"), "/apps/mail.desktop"};

class SystemDockImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        configuration = std::make_unique<QuaymarkConfigurationStore>(folder.filePath("configuration.json"));
    }

    std::unique_ptr<SystemDockImport> makeImport(SystemDockImport::Reader reader)
    {
        SystemDockImport::Target target;
        target.savedOrder = [this] { return saved; };
        target.setSavedOrder = [this](const QStringList& order) { saved = order; };
        target.keptApps = [this] { return kept; };
        target.setKeptApps = [this](const QList<KeptDockApp>& apps) {
            kept = apps;
            ++runningRefreshes;
        };
        target.settings = [this] { return settings; };
        target.setSettings = [this](const AppSettings& value) { settings = value; };
        target.uncommonShortcutIDs = [this] { return uncommon; };
        target.setUncommonShortcutIDs = [this](const QSet<QUuid>& ids) { uncommon = ids; };
        target.runningIDs = [] { return QSet<QString>{QStringLiteral("bundle:com.apple.mail")}; };
        return std::make_unique<SystemDockImport>(*configuration, std::move(target), std::move(reader));
    }
    bool imported() const { return configuration->value<bool>(SystemDockImport::importedKey, false); }

    QTemporaryDir folder;
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    QStringList saved;
    QList<KeptDockApp> kept;
    AppSettings settings;
    QSet<QUuid> uncommon;
    int runningRefreshes = 0;
};

TEST_F(SystemDockImportTest, TheImportRunsOnceAndFillsAnEmptyRowOffTheMainThread)
{
    settings.shortcuts = {importShortcut("{11111111-1111-1111-1111-111111111111}", ShortcutKind::app, "/apps/./maps.desktop")};
    const ShortcutItem newLink = importLink("/apps/notes.desktop");
    std::atomic<int> reads{0};
    std::atomic<bool> onMainThread{true};
    QSet<QString> runningSeen;
    auto import = makeImport([&](const QSet<QString>& running) -> std::optional<SystemDockImportPlan> {
        ++reads;
        onMainThread = QThread::currentThread() == QCoreApplication::instance()->thread();
        runningSeen = running;
        return SystemDockImportPlan{{kImportFinder, kImportMail}, {importLink("/apps/maps.desktop"), newLink}};
    });
    bool applied = false;
    int finishes = 0;
    QObject::connect(import.get(), &SystemDockImport::finished, [&](bool value) {
        applied = value;
        ++finishes;
    });

    import->importSystemDockIfNeeded();
    EXPECT_TRUE(imported()) << "the flag is set at once";
    EXPECT_TRUE(kept.isEmpty()) << "the plan is applied later, on the main thread";
    ASSERT_TRUE(waitUntil([&] { return finishes == 1; }));
    EXPECT_TRUE(applied);
    EXPECT_FALSE(onMainThread);
    EXPECT_EQ(runningSeen, QSet<QString>{QStringLiteral("bundle:com.apple.mail")});
    EXPECT_EQ(kept, (QList<KeptDockApp>{kImportFinder, kImportMail}));
    EXPECT_EQ(runningRefreshes, 1);
    EXPECT_EQ(saved, (QStringList{"a:bundle:com.apple.finder", "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02",
                                  "s:11111111-1111-1111-1111-111111111111", "a:bundle:com.apple.mail"}))
        << "the order is made before the links join the shortcuts";
    ASSERT_EQ(settings.shortcuts.size(), 2) << "Maps already has an application shortcut: only Notes is linked";
    EXPECT_EQ(settings.shortcuts.last(), newLink);
    EXPECT_EQ(uncommon, QSet<QUuid>{newLink.id});

    // Later calls and later runs, even with the row emptied again, do nothing.
    saved.clear();
    kept.clear();
    import->importSystemDockIfNeeded();
    auto again = makeImport([&](const QSet<QString>&) { ++reads; return std::optional(SystemDockImportPlan{{kImportFinder}, {}}); });
    again->importSystemDockIfNeeded();
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 1);
    EXPECT_TRUE(kept.isEmpty());
}

TEST_F(SystemDockImportTest, ARowInUseIsLeftAsItIsButTheFlagIsSet)
{
    struct Row {
        const char* name;
        QStringList saved;
        QList<KeptDockApp> kept;
    };
    const Row rows[] = {
        {"a saved order", {"a:bundle:x"}, {}},
        {"a kept application", {}, {kImportMail}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        configuration->set(false, SystemDockImport::importedKey);
        saved = row.saved;
        kept = row.kept;
        int reads = 0;
        auto import = makeImport([&](const QSet<QString>&) { ++reads; return std::optional(SystemDockImportPlan{{kImportFinder}, {}}); });
        import->importSystemDockIfNeeded();
        QCoreApplication::processEvents();
        EXPECT_TRUE(imported());
        EXPECT_EQ(reads, 0);
        EXPECT_EQ(saved, row.saved);
        EXPECT_EQ(kept, row.kept);
    }
}

TEST_F(SystemDockImportTest, AFailedReadOrAChangeDuringTheReadLeavesEverythingAsItIs)
{
    const QList<ShortcutItem> shortcuts = settings.shortcuts;
    {
        auto import = makeImport([](const QSet<QString>&) { return std::optional<SystemDockImportPlan>(); });
        std::optional<bool> applied;
        QObject::connect(import.get(), &SystemDockImport::finished, [&](bool value) { applied = value; });
        import->importSystemDockIfNeeded();
        ASSERT_TRUE(waitUntil([&] { return applied.has_value(); }));
        EXPECT_FALSE(*applied);
        EXPECT_TRUE(saved.isEmpty() && kept.isEmpty() && settings.shortcuts == shortcuts);
        EXPECT_TRUE(imported());
    }
    configuration->set(false, SystemDockImport::importedKey);
    QSemaphore release;
    auto import = makeImport([&](const QSet<QString>&) {
        release.acquire();
        return std::optional(SystemDockImportPlan{{kImportFinder, kImportMail}, {importLink("/apps/notes.desktop")}});
    });
    std::optional<bool> applied;
    QObject::connect(import.get(), &SystemDockImport::finished, [&](bool value) { applied = value; });
    import->importSystemDockIfNeeded();
    saved = {QStringLiteral("a:bundle:com.user.Choice")}; // the user orders tiles meanwhile
    release.release();
    ASSERT_TRUE(waitUntil([&] { return applied.has_value(); }));
    EXPECT_FALSE(*applied);
    EXPECT_EQ(saved, QStringList{"a:bundle:com.user.Choice"});
    EXPECT_TRUE(kept.isEmpty() && settings.shortcuts == shortcuts && uncommon.isEmpty());
}

TEST(SystemDockImportOrderTest, TheFirstOrderPlacesEachKindOfTile)
{
    const ShortcutItem web1 = importShortcut("{A0000000-0000-0000-0000-000000000001}", ShortcutKind::url, "https://a.example");
    const ShortcutItem app = importShortcut("{A0000000-0000-0000-0000-000000000002}", ShortcutKind::app, "/apps/x.desktop");
    const ShortcutItem web2 = importShortcut("{A0000000-0000-0000-0000-000000000003}", ShortcutKind::url, "https://b.example");
    const ShortcutItem scheme = importShortcut("{A0000000-0000-0000-0000-000000000004}", ShortcutKind::scheme, "mailto:");
    const ShortcutItem empty = importShortcut("{A0000000-0000-0000-0000-000000000005}", ShortcutKind::url, "");
    const ShortcutItem linked = importShortcut("{A0000000-0000-0000-0000-000000000006}", ShortcutKind::app, "/apps/linked.desktop");
    ShortcutItem settingsDrawer = importShortcut("{E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00}", ShortcutKind::scheme, "quaymark://settings");
    ShortcutItem finderDrawer = importShortcut("{E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01}", ShortcutKind::scheme, "quaymark://finder");
    ShortcutItem drawer = importShortcut("{E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02}", ShortcutKind::scheme, "quaymark://apps");
    AppSettings settings;
    settings.shortcuts = {settingsDrawer, web1, app, TrashShortcut::item(), drawer, web2, finderDrawer, scheme, empty, linked};
    const QStringList order = SystemDockImport::firstRunOrder(
        settings, {linked.id}, {kImportFinder, kImportMail, KeptDockApp{"Tool", std::nullopt, "/opt/tool.desktop"}});
    EXPECT_EQ(order, (QStringList{"a:bundle:com.apple.finder", "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02",
                                  "s:A0000000-0000-0000-0000-000000000001", "s:A0000000-0000-0000-0000-000000000003",
                                  "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F01", "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F00",
                                  "s:A0000000-0000-0000-0000-000000000002", "s:A0000000-0000-0000-0000-000000000004",
                                  "a:bundle:com.apple.mail", "a:path:/opt/tool.desktop"}))
        << "Finder, the drawer, web shortcuts, the Finder and settings drawers, the others, the kept applications; no Trash, "
           "no pinned link, no empty shortcut, Finder once";

    settings.shortcuts = {web1};
    EXPECT_EQ(SystemDockImport::firstRunOrder(settings, {}, {kImportFinder}),
              (QStringList{"a:bundle:com.apple.finder", "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02", "s:A0000000-0000-0000-0000-000000000001"}))
        << "the drawer shortcut's key is always there; the drawers' only when they are shown";
}

TEST(SystemDockImportOrderTest, WithoutAKeptFinderTheOrderBeginsWithTheDrawerAndEndsWithTheDesktopsApplications)
{
    AppSettings settings;
    settings.shortcuts.clear();
    const QStringList order = SystemDockImport::firstRunOrder(settings, {}, {kImportMail, KeptDockApp{"Tool", std::nullopt, "/opt/tool.desktop"}});
    EXPECT_EQ(order, (QStringList{"s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F02", "a:bundle:com.apple.mail", "a:path:/opt/tool.desktop"}))
        << "the user's own desktop has no Finder tile to lead";
}

} // namespace
} // namespace quaymark
