#include "Services/AppUninstall/Scan/AppUninstallBundleIDExactPaths.hpp"
#include "Services/AppUninstall/Scan/AppUninstallDesktopEntryLocations.hpp"
#include "Services/AppUninstall/Scan/AppUninstallScanner.hpp"

#include "Quaymark/Services/AppUninstall/Scan/AppUninstallFakeTree.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

AppUninstallTarget scannerTarget(const QString& path, const QString& bundleID)
{
    AppUninstallTarget target;
    target.id = path;
    target.name = QStringLiteral("Editor");
    target.bundleIdentifier = bundleID;
    target.appURL = QUrl::fromLocalFile(path);
    target.movedPaths = {path};
    target.isRead = true;
    return target;
}

QStringList scannedPaths(const QList<AppUninstallItem>& items)
{
    QStringList paths;
    for (const AppUninstallItem& item : items)
        paths.append(item.path);
    return paths;
}

AppUninstallScanStage onlyStage(decltype(AppUninstallScanStage::run) run)
{
    return {[] { return QStringLiteral("Stage"); }, std::move(run)};
}

} // namespace

TEST(AppUninstallScanner, ListsOneLevelWithoutHiddenEntriesAndReadsLinksAsBothKinds)
{
    AppUninstallFakeTree tree;
    const QString folder = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/list")));
    AppUninstallFakeTree::file(folder + QStringLiteral("/file"), 3);
    AppUninstallFakeTree::file(folder + QStringLiteral("/sub/deeper"), 3);
    AppUninstallFakeTree::file(folder + QStringLiteral("/.hidden"), 3);
    AppUninstallFakeTree::link(tree.home(QStringLiteral("/missing")), folder + QStringLiteral("/dangling"));
    const AppUninstallScanner scanner(scannerTarget(tree.home(QStringLiteral("/x.desktop")), QStringLiteral("org.example.editor")), tree.roots);

    QHash<QString, AppUninstallDirectoryEntry> byName;
    for (const AppUninstallDirectoryEntry& entry : scanner.contentsOfDirectory(folder))
        byName.insert(entry.name, entry);
    ASSERT_EQ(byName.size(), 3);
    EXPECT_TRUE(byName[QStringLiteral("file")].isFileEntry());
    EXPECT_FALSE(byName[QStringLiteral("file")].isFolderEntry());
    EXPECT_TRUE(byName[QStringLiteral("sub")].isFolderEntry());
    EXPECT_FALSE(byName[QStringLiteral("sub")].isFileEntry());
    EXPECT_TRUE(byName[QStringLiteral("dangling")].isFileEntry());
    EXPECT_TRUE(byName[QStringLiteral("dangling")].isFolderEntry());
    EXPECT_EQ(byName[QStringLiteral("file")].path, folder + QStringLiteral("/file"));
    EXPECT_TRUE(scanner.contentsOfDirectory(tree.home(QStringLiteral("/absent"))).isEmpty());
    EXPECT_TRUE(AppUninstallScanner::exists(folder + QStringLiteral("/dangling")));
    EXPECT_FALSE(AppUninstallScanner::exists(tree.home(QStringLiteral("/absent"))));
}

TEST(AppUninstallScanner, ExactBundleIDLocationsOnAFakeHome)
{
    AppUninstallFakeTree tree;
    const QString id = QStringLiteral("com.example.notes");
    const QStringList present{
        AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Application Support/com.example.notes"))),
        AppUninstallFakeTree::link(tree.home(QStringLiteral("/gone.plist")), tree.home(QStringLiteral("/Library/Preferences/com.example.notes.plist"))),
        AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/HTTPStorages/com.example.notes"))),
        AppUninstallFakeTree::file(tree.home(QStringLiteral("/Library/HTTPStorages/com.example.notes.binarycookies"))),
        AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Saved Application State/com.example.notes.savedState"))),
        AppUninstallFakeTree::folder(tree.roots.cacheHome + QStringLiteral("/com.example.notes")),
        AppUninstallFakeTree::file(tree.system(QStringLiteral("/Library/LaunchDaemons/com.example.notes.plist"))),
        AppUninstallFakeTree::file(tree.system(QStringLiteral("/private/var/db/receipts/com.example.notes.bom"))),
        AppUninstallFakeTree::folder(tree.system(QStringLiteral("/Users/Shared/com.example.notes"))),
    };
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Caches/notes"))); // not the identifier
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Caches/bad id"))); // fails the reverse-DNS test
    const QString group = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Group Containers/group.com.example.shared")));

    AppUninstallTarget target = scannerTarget(tree.home(QStringLiteral("/notes.desktop")), id);
    const AppUninstallScanner scanner(target, tree.roots, {});
    AppUninstallCollector collector = scanner.makeCollector();
    AppUninstallBundleIDExactPaths::scan(scanner, collector);
    QStringList found = scannedPaths(collector.items());
    found.sort();
    QStringList expected = present;
    expected.sort();
    EXPECT_EQ(found, expected);
    for (const AppUninstallItem& item : collector.items()) {
        EXPECT_EQ(item.risk, AppUninstallRisk::certain);
        EXPECT_EQ(item.reason, QStringLiteral("Exact bundle ID match: com.example.notes"));
    }

    // An app group and a bad identifier from the target's related set.
    AppUninstallCollector grouped(target, {id, QStringLiteral("group.com.example.shared"), QStringLiteral("bad id")},
                                  {QStringLiteral("iCloud.com.example.notes"), QStringLiteral("iCloud.com/evil")}, {},
                                  AppUninstallCollector::Environment{&SystemClock::shared(), {}, tree.roots});
    const QString mobile = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Mobile Documents/iCloud~com~example~notes")));
    AppUninstallBundleIDExactPaths::scan(scanner, grouped);
    const QStringList groupedPaths = scannedPaths(grouped.items());
    EXPECT_TRUE(groupedPaths.contains(group));
    EXPECT_TRUE(groupedPaths.contains(mobile));
    EXPECT_FALSE(groupedPaths.contains(tree.home(QStringLiteral("/Library/Caches/bad id"))));
    EXPECT_EQ(AppUninstallBundleIDExactPaths::iCloudContainerPaths(tree.roots, QStringLiteral("iCloud.com.example.notes")).first(), mobile);
}

// Every fixed location of an identifier and of an iCloud container, written out, is found; with no
// identifier and no container nothing is.
TEST(AppUninstallScanner, EveryExactLocationOfTheTablesIsFound)
{
    AppUninstallFakeTree tree;
    const char* const homeRows[] = {
        "/Library/Application Support/com.example.notes",
        "/Library/Caches/com.example.notes",
        "/Library/Logs/com.example.notes",
        "/Library/Preferences/com.example.notes.plist",
        "/Library/Preferences/com.example.notes",
        "/Library/Saved Application State/com.example.notes.savedState",
        "/Library/Containers/com.example.notes",
        "/Library/Group Containers/com.example.notes",
        "/Library/WebKit/com.example.notes",
        "/Library/WebKit/com.apple.WebKit.WebContent/com.example.notes",
        "/Library/HTTPStorages/com.example.notes",
        "/Library/HTTPStorages/com.example.notes.binarycookies",
        "/Library/Cookies/com.example.notes.binarycookies",
        "/Library/Application Scripts/com.example.notes",
        "/Library/Input Methods/com.example.notes.app",
        "/Library/Autosave Information/com.example.notes",
        "/Library/SyncedPreferences/com.example.notes.plist",
        "/Library/Caches/com.apple.nsurlsessiond/Downloads/com.example.notes",
        "/Library/Application Support/FileProvider/com.example.notes",
        "/.cache/com.example.notes",
    };
    const char* const systemRows[] = {
        "/Library/Application Support/com.example.notes",
        "/Library/Caches/com.example.notes",
        "/Library/Preferences/com.example.notes.plist",
        "/Library/LaunchAgents/com.example.notes.plist",
        "/Library/LaunchDaemons/com.example.notes.plist",
        "/Library/Receipts/com.example.notes.bom",
        "/Library/Receipts/com.example.notes.plist",
        "/private/var/db/receipts/com.example.notes.bom",
        "/private/var/db/receipts/com.example.notes.plist",
        "/Users/Shared/com.example.notes",
    };
    const char* const iCloudRows[] = {
        "/Library/Mobile Documents/iCloud~com~example~notes",
        "/Library/Application Support/CloudDocs/session/containers/iCloud.com.example.notes",
        "/Library/Application Support/CloudDocs/session/containers/iCloud.com.example.notes.plist",
    };
    QStringList expected;
    for (const char* row : homeRows)
        expected.append(AppUninstallFakeTree::file(tree.home(QString::fromUtf8(row))));
    for (const char* row : systemRows)
        expected.append(AppUninstallFakeTree::file(tree.system(QString::fromUtf8(row))));
    QStringList iCloud;
    for (const char* row : iCloudRows)
        iCloud.append(AppUninstallFakeTree::file(tree.home(QString::fromUtf8(row))));
    expected += iCloud;
    expected.sort();

    const AppUninstallTarget target = scannerTarget(tree.home(QStringLiteral("/notes.desktop")), QStringLiteral("com.example.notes"));
    const AppUninstallScanner scanner(target, tree.roots, {});
    AppUninstallCollector collector(target, {QStringLiteral("com.example.notes")}, {QStringLiteral("iCloud.com.example.notes")}, {},
                                    AppUninstallCollector::Environment{&SystemClock::shared(), {}, tree.roots});
    AppUninstallBundleIDExactPaths::scan(scanner, collector);
    QStringList found;
    for (const AppUninstallItem& item : collector.items()) {
        found.append(item.path);
        // The collector holds the iCloud Drive folder for review, the finding's reason in front.
        if (item.path != iCloud.first()) {
            EXPECT_EQ(item.risk, AppUninstallRisk::certain) << item.path.toStdString();
        }
        EXPECT_TRUE(item.reason.startsWith(iCloud.contains(item.path) ? QStringLiteral("iCloud container match: iCloud.com.example.notes")
                                                                      : QStringLiteral("Exact bundle ID match: com.example.notes")))
            << item.path.toStdString() << ": " << item.reason.toStdString();
    }
    found.sort();
    EXPECT_EQ(found, expected);

    AppUninstallCollector nothing(target, {QStringLiteral("notes")}, {}, {},
                                  AppUninstallCollector::Environment{&SystemClock::shared(), {}, tree.roots});
    AppUninstallBundleIDExactPaths::scan(scanner, nothing);
    EXPECT_EQ(nothing.count(), 0) << "no valid identifier and no container probe nothing";
}

TEST(AppUninstallScanner, ExactLocationsStopAtTheNextIdentifierOnceCancelled)
{
    AppUninstallFakeTree tree;
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Caches/com.example.first")));
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Mobile Documents/iCloud~com~example~first")));
    std::stop_source stop;
    stop.request_stop();
    const AppUninstallScanner scanner(scannerTarget(tree.home(QStringLiteral("/x.desktop")), QStringLiteral("com.example.first")), tree.roots,
                                      {}, stop.get_token());
    AppUninstallCollector collector(scanner.target(), {QStringLiteral("com.example.first")}, {QStringLiteral("iCloud.com.example.first")}, {},
                                    AppUninstallCollector::Environment{&SystemClock::shared(), stop.get_token(), tree.roots});
    AppUninstallBundleIDExactPaths::scan(scanner, collector);
    EXPECT_EQ(collector.count(), 0) << "neither the identifiers nor the iCloud part run";
}

TEST(AppUninstallScanner, DesktopEntryLocationsAreCertainByID)
{
    AppUninstallFakeTree tree;
    const QString id = QStringLiteral("org.example.Editor");
    const AppUninstallRoots& roots = tree.roots;
    const QStringList present{
        AppUninstallFakeTree::folder(roots.configHome + QStringLiteral("/org.example.Editor")),
        AppUninstallFakeTree::folder(roots.dataHome + QStringLiteral("/org.example.Editor")),
        AppUninstallFakeTree::folder(roots.cacheHome + QStringLiteral("/org.example.Editor")),
        AppUninstallFakeTree::file(roots.stateHome + QStringLiteral("/org.example.Editor")),
        AppUninstallFakeTree::folder(tree.home(QStringLiteral("/.var/app/org.example.Editor"))),
        AppUninstallFakeTree::file(roots.dataHome + QStringLiteral("/applications/org.example.Editor.desktop")),
        AppUninstallFakeTree::file(roots.configHome + QStringLiteral("/autostart/org.example.Editor.desktop")),
    };
    AppUninstallFakeTree::folder(roots.configHome + QStringLiteral("/org.example.EditorPlus"));
    AppUninstallFakeTree::folder(roots.configHome + QStringLiteral("/editor"));
    const AppUninstallScanner scanner(scannerTarget(tree.system(QStringLiteral("/usr/share/applications/org.example.Editor.desktop")), id),
                                      roots, {});
    AppUninstallCollector collector = scanner.makeCollector();
    AppUninstallDesktopEntryLocations::scan(scanner, collector);
    QStringList found = scannedPaths(collector.items());
    found.sort();
    QStringList expected = present;
    expected.sort();
    EXPECT_EQ(found, expected);
    for (const AppUninstallItem& item : collector.items())
        EXPECT_TRUE(item.defaultSelected) << item.path.toStdString();
}

TEST(AppUninstallScanner, TheDriverPublishesAfterEachStageAndStopsBetweenStagesOnceCancelled)
{
    AppUninstallFakeTree tree;
    const QString entry = AppUninstallFakeTree::file(tree.home(QStringLiteral("/Applications/editor.desktop")));
    const QString image = AppUninstallFakeTree::file(tree.home(QStringLiteral("/Applications/Editor.AppImage")), 50);
    const QString leftover = AppUninstallFakeTree::folder(tree.roots.configHome + QStringLiteral("/org.example.editor"));
    AppUninstallTarget target = scannerTarget(entry, QStringLiteral("org.example.editor"));
    target.movedPaths = {entry, image};

    std::stop_source stop;
    QStringList ran;
    const AppUninstallScanStages stages{
        {[] { return QStringLiteral("First"); },
         [&](const AppUninstallScanner&, AppUninstallCollector& collector) {
             ran << QStringLiteral("first");
             collector.add(leftover, AppUninstallRisk::certain, QStringLiteral("by id"));
             stop.request_stop();
         }},
        onlyStage([&](const AppUninstallScanner&, AppUninstallCollector&) { ran << QStringLiteral("second"); }),
    };
    const AppUninstallScanner scanner(target, tree.roots, stages, stop.get_token());
    QList<AppUninstallScanUpdate> updates;
    const QList<AppUninstallItem> items = scanner.scan([&](const AppUninstallScanUpdate& update) { updates.append(update); });
    EXPECT_EQ(ran, QStringList{QStringLiteral("first")});
    ASSERT_EQ(updates.size(), 2);
    EXPECT_EQ(updates[0].status, QStringLiteral("Application Found"));
    EXPECT_EQ(scannedPaths(updates[0].items), (QStringList{entry, image})) << "the entry and the AppImage it runs are the application";
    EXPECT_EQ(updates[1].status, QStringLiteral("First"));
    EXPECT_FALSE(updates[1].isFinished);
    EXPECT_EQ(scannedPaths(items), (QStringList{entry, image, leftover}));
    EXPECT_EQ(items[1].byteCount, 50);
}

TEST(AppUninstallScanner, APackageManagersApplicationIsNeverOfferedItself)
{
    AppUninstallFakeTree tree;
    for (const AppUninstallInstallKind kind : {AppUninstallInstallKind::dpkg, AppUninstallInstallKind::flatpak, AppUninstallInstallKind::snap}) {
        // An entry in no protected place, so only the install kind keeps it out.
        const QString entry = AppUninstallFakeTree::file(tree.home(QStringLiteral("/entries/org.example.Editor.desktop")));
        AppUninstallTarget target = scannerTarget(entry, QStringLiteral("org.example.Editor"));
        target.installKind = kind;
        target.movedPaths.clear();
        const QString data = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/.var/app/org.example.Editor")));
        const AppUninstallScanner scanner(target, tree.roots);
        EXPECT_EQ(scannedPaths(scanner.scan({})), QStringList{data}) << int(kind);
    }
}

TEST(AppUninstallScanner, NestedBundlesAddTheirIdentifiersWithoutBeingWalked)
{
    AppUninstallFakeTree tree;
    const auto infoPlist = [](const QString& bundle, const QString& identifier) {
        AppUninstallFakeTree::file(bundle + QStringLiteral("/Contents/Info.plist"), 0,
                                   (QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                                                   "<key>CFBundleIdentifier</key><string>")
                                    + identifier + QStringLiteral("</string></dict></plist>\n"))
                                       .toUtf8());
    };
    const QString app = tree.system(QStringLiteral("/Applications/Editor.app"));
    infoPlist(app + QStringLiteral("/Contents/Library/LoginItems/Agent.app"), QStringLiteral("org.example.editor.agent"));
    infoPlist(app + QStringLiteral("/Contents/Library/LoginItems/Agent.app/Contents/Helpers/Deep.app"), QStringLiteral("org.example.deep"));
    infoPlist(app + QStringLiteral("/Contents/PlugIns/Upper.PrefPane"), QStringLiteral("org.example.upper"));
    infoPlist(app + QStringLiteral("/Contents/PlugIns/Lower.prefPane"), QStringLiteral("org.example.lower"));
    infoPlist(app + QStringLiteral("/Contents/PlugIns/Nameless.bundle"), QString());

    const AppUninstallScanner scanner(scannerTarget(app, QStringLiteral("org.example.editor")), tree.roots);
    const QSet<QString> expected{QStringLiteral("org.example.editor"), QStringLiteral("org.example.editor.agent"), QStringLiteral("org.example.lower")};
    EXPECT_EQ(scanner.relatedIdentifiers().bundleIDs, expected)
        << "nothing below a nested bundle is visited, and \"PrefPane\" is no bundle extension";
}

TEST(AppUninstallScanner, AnIdentifierBeingProbedWhenTheScanIsCancelledIsFinished)
{
    AppUninstallFakeTree tree;
    const QString caches = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Application Support/com.example.alpha")));
    AppUninstallFakeTree::file(caches + QStringLiteral("/settings"), 3);
    const QString logs = AppUninstallFakeTree::file(tree.home(QStringLiteral("/Library/Logs/com.example.alpha")), 7);
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Logs/com.example.beta")));
    AppUninstallFakeTree::folder(tree.home(QStringLiteral("/Library/Mobile Documents/iCloud~com~example~alpha")));
    std::stop_source stop;
    const AppUninstallStoppingClock clock(stop);
    const AppUninstallScanner scanner(scannerTarget(tree.home(QStringLiteral("/x.desktop")), QStringLiteral("com.example.alpha")), tree.roots,
                                      {}, stop.get_token(), clock);
    AppUninstallCollector collector(scanner.target(), {QStringLiteral("com.example.alpha"), QStringLiteral("com.example.beta")},
                                    {QStringLiteral("iCloud.com.example.alpha")}, {},
                                    AppUninstallCollector::Environment{&clock, stop.get_token(), tree.roots});
    AppUninstallBundleIDExactPaths::scan(scanner, collector);
    const QList<AppUninstallItem> items = collector.items();
    EXPECT_EQ(scannedPaths(items), (QStringList{caches, logs})) << "the next identifier and the iCloud part are skipped";
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].byteCount, std::nullopt) << "a cancelled walk reports no size";
    EXPECT_EQ(items[1].byteCount, 7);
}
