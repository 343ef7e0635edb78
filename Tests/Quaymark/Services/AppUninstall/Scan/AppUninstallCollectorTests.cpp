#include "Services/AppUninstall/Scan/AppUninstallCollector.hpp"

#include "Quaymark/Services/AppUninstall/Scan/AppUninstallFakeTree.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace quaymark;

namespace {

AppUninstallTarget collectorTarget(const QString& path, const QString& name = QStringLiteral("Editor"),
                                   const QString& bundleID = QStringLiteral("org.example.editor"))
{
    AppUninstallTarget target;
    target.id = path;
    target.name = name;
    target.bundleIdentifier = bundleID;
    target.appURL = QUrl::fromLocalFile(path);
    target.movedPaths = {path};
    return target;
}

AppUninstallCollector makeUninstallCollector(const AppUninstallTarget& target, const AppUninstallRoots& roots = {},
                                             const Clock* clock = nullptr, std::stop_token stop = {})
{
    AppUninstallCollector::Environment environment;
    if (clock != nullptr)
        environment.clock = clock;
    environment.stop = std::move(stop);
    environment.roots = roots;
    QSet<QString> ids;
    if (target.bundleIdentifier)
        ids.insert(*target.bundleIdentifier);
    return AppUninstallCollector(target, ids, {}, {}, environment);
}

QStringList collectedPaths(const AppUninstallCollector& collector)
{
    QStringList paths;
    for (const AppUninstallItem& item : collector.items())
        paths.append(item.path);
    return paths;
}

} // namespace

TEST(AppUninstallCollector, AdmitsOnlyWhatMayBeOffered)
{
    const QString app = QStringLiteral("/Applications/Editor.app");
    struct Case {
        const char* path;
        const char* listedAs; // nullptr: rejected
    };
    const QList<Case> cases{
        {"/Applications/Editor.app/Contents/Info.plist", nullptr},
        {"/Users/Shared", nullptr},
        {"/Users/Shared/Editor", "/Users/Shared/Editor"},
        {"/Users/Guest/Library/x", nullptr},
        {"/private/var/db/receipts", nullptr},
        {"/private/var/db/receipts/org.example.editor.bom", "/private/var/db/receipts/org.example.editor.bom"},
        {"/var/db/x", nullptr},
        {"/Library//Caches/org.example.editor/", "/Library/Caches/org.example.editor"},
        {"/System//Library/", nullptr},
        {"/Library/../System/x", nullptr},
        {"/srv/cache/../editor", nullptr},
        {"Library/Caches/x", nullptr},
        {"/Library/Caches/a\nb", nullptr},
        {"/usr/share/applications/editor.desktop", nullptr},
        {"/etc/passwd", nullptr},
        {"/etc/xdg/autostart/editor.desktop", "/etc/xdg/autostart/editor.desktop"},
        {"/opt", nullptr},
        {"/opt/Editor", "/opt/Editor"},
        {"/usr/local/bin/editor", "/usr/local/bin/editor"},
    };
    for (const Case& c : cases) {
        AppUninstallCollector collector = makeUninstallCollector(collectorTarget(app));
        collector.add(QString::fromUtf8(c.path), AppUninstallRisk::certain, QStringLiteral("found"));
        const QStringList expected = c.listedAs ? QStringList{QString::fromUtf8(c.listedAs)} : QStringList{};
        EXPECT_EQ(collectedPaths(collector), expected) << c.path;
    }
}

TEST(AppUninstallCollector, TheHomeAndItsSharedFoldersAreNeverOfferedThemselves)
{
    AppUninstallFakeTree tree;
    const AppUninstallRoots& roots = tree.roots;
    for (const QString& shared : {roots.home, roots.configHome, roots.dataHome, roots.cacheHome, roots.stateHome,
                                  tree.home(QStringLiteral("/.var/app")), tree.home(QStringLiteral("/Applications")),
                                  roots.dataHome + QStringLiteral("/applications"), roots.configHome + QStringLiteral("/autostart"),
                                  roots.dataHome + QStringLiteral("/Trash/files/editor"), tree.system(QStringLiteral("/usr/share/editor")),
                                  roots.dataHome + QStringLiteral("/flatpak/app/org.example.Editor"),
                                  tree.system(QStringLiteral("/opt"))}) {
        AppUninstallCollector collector = makeUninstallCollector(collectorTarget(tree.home(QStringLiteral("/Applications/editor.AppImage"))), roots);
        collector.add(shared, AppUninstallRisk::certain, QStringLiteral("found"));
        EXPECT_TRUE(collector.items().isEmpty()) << shared.toStdString();
    }
    AppUninstallCollector collector = makeUninstallCollector(collectorTarget(tree.home(QStringLiteral("/x.desktop"))), roots);
    collector.add(roots.configHome + QStringLiteral("/editor"), AppUninstallRisk::certain, QStringLiteral("found"));
    collector.add(tree.system(QStringLiteral("/opt/Editor")), AppUninstallRisk::certain, QStringLiteral("found"));
    EXPECT_EQ(collector.count(), 2);
}

TEST(AppUninstallCollector, SensitiveAppsAndPlacesAreDemotedForReviewButTheAppItselfStands)
{
    const QString app = QStringLiteral("/opt/vault.desktop");
    AppUninstallCollector collector = makeUninstallCollector(collectorTarget(app, QStringLiteral("Bitwarden")));
    ASSERT_TRUE(collector.forceManualReview());
    collector.add(app, AppUninstallRisk::certain, QStringLiteral("Application"));
    collector.add(QStringLiteral("/home/u/.config/Bitwarden"), AppUninstallRisk::certain, QStringLiteral("Exact"));
    const QList<AppUninstallItem> items = collector.items();
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].path, app);
    EXPECT_EQ(items[0].risk, AppUninstallRisk::certain);
    EXPECT_EQ(items[0].reason, QStringLiteral("Application"));
    EXPECT_TRUE(items[0].defaultSelected);
    EXPECT_EQ(items[1].risk, AppUninstallRisk::possible);
    EXPECT_EQ(items[1].reason, QStringLiteral("Exact; high-risk path, review it manually"));
    EXPECT_FALSE(items[1].defaultSelected);

    AppUninstallCollector plain = makeUninstallCollector(collectorTarget(app));
    ASSERT_FALSE(plain.forceManualReview());
    plain.add(QStringLiteral("/home/u/.ssh/editor_key"), AppUninstallRisk::certain, QStringLiteral("Exact"));
    plain.add(QStringLiteral("/home/u/.local/share/keyrings"), AppUninstallRisk::certain, QStringLiteral("Exact"));
    for (const AppUninstallItem& item : plain.items()) {
        EXPECT_EQ(item.risk, AppUninstallRisk::possible) << item.path.toStdString();
        EXPECT_FALSE(item.defaultSelected);
    }
    EXPECT_EQ(plain.count(), 2);
}

TEST(AppUninstallCollector, OneItemPerPathWhereACertainFindingWins)
{
    struct Case {
        AppUninstallRisk first;
        AppUninstallRisk second;
        AppUninstallRisk risk;
        const char* reason;
    };
    const QList<Case> cases{
        {AppUninstallRisk::possible, AppUninstallRisk::certain, AppUninstallRisk::certain, "second"},
        {AppUninstallRisk::certain, AppUninstallRisk::possible, AppUninstallRisk::certain, "first"},
        {AppUninstallRisk::possible, AppUninstallRisk::possible, AppUninstallRisk::possible, "first"},
        {AppUninstallRisk::certain, AppUninstallRisk::certain, AppUninstallRisk::certain, "first"},
    };
    for (const Case& c : cases) {
        AppUninstallCollector collector = makeUninstallCollector(collectorTarget(QStringLiteral("/opt/e.desktop")));
        collector.add(QStringLiteral("/srv/editor"), c.first, QStringLiteral("first"));
        collector.add(QStringLiteral("/srv//editor/"), c.second, QStringLiteral("second"));
        const QList<AppUninstallItem> items = collector.items();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(items[0].risk, c.risk);
        EXPECT_EQ(items[0].reason, QString::fromUtf8(c.reason));
        EXPECT_EQ(items[0].defaultSelected, c.risk == AppUninstallRisk::certain);
    }
}

TEST(AppUninstallCollector, OneFileUnderTwoSpellingsIsOneItem)
{
    AppUninstallFakeTree tree;
    const QString real = AppUninstallFakeTree::file(tree.home(QStringLiteral("/dotfiles/config/editor/settings.ini")), 10);
    AppUninstallFakeTree::link(tree.home(QStringLiteral("/dotfiles/config")), tree.home(QStringLiteral("/.config")));
    AppUninstallCollector collector = makeUninstallCollector(collectorTarget(tree.home(QStringLiteral("/x.desktop"))), tree.roots);
    collector.add(tree.home(QStringLiteral("/dotfiles/config/editor")), AppUninstallRisk::possible, QStringLiteral("by name"));
    collector.add(tree.home(QStringLiteral("/.config/editor")), AppUninstallRisk::certain, QStringLiteral("by id"));
    const QList<AppUninstallItem> items = collector.items();
    ASSERT_EQ(items.size(), 1) << "the same folder reached through a linked folder is listed and sized once";
    EXPECT_EQ(items[0].path, tree.home(QStringLiteral("/.config/editor")));
    EXPECT_EQ(items[0].risk, AppUninstallRisk::certain);

    // Two hard links are two entries: each must be moved on its own.
    const QString second = tree.home(QStringLiteral("/other.ini"));
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(second).constData()), 0);
    AppUninstallCollector links = makeUninstallCollector(collectorTarget(tree.home(QStringLiteral("/x.desktop"))), tree.roots);
    links.add(real, AppUninstallRisk::certain, QStringLiteral("a"));
    links.add(second, AppUninstallRisk::certain, QStringLiteral("b"));
    EXPECT_EQ(links.count(), 2);
}

TEST(AppUninstallCollector, NestedItemsArePrunedAndTheRestOrdered)
{
    const QString app = QStringLiteral("/opt/zed.desktop");
    AppUninstallCollector collector = makeUninstallCollector(collectorTarget(app));
    collector.add(QStringLiteral("/srv/b/file10"), AppUninstallRisk::certain, QStringLiteral("r"));
    collector.add(QStringLiteral("/srv/a"), AppUninstallRisk::possible, QStringLiteral("r"));
    collector.add(QStringLiteral("/srv/a/inner"), AppUninstallRisk::certain, QStringLiteral("r"));
    collector.add(QStringLiteral("/srv/B/file9"), AppUninstallRisk::certain, QStringLiteral("r"));
    collector.add(QStringLiteral("/srv/ab"), AppUninstallRisk::possible, QStringLiteral("r"));
    collector.add(app, AppUninstallRisk::certain, QStringLiteral("Application"));
    EXPECT_EQ(collectedPaths(collector), (QStringList{app, QStringLiteral("/srv/B/file9"), QStringLiteral("/srv/b/file10"),
                                                      QStringLiteral("/srv/a"), QStringLiteral("/srv/ab")}))
        << "certain first, the application first among them, then paths with case ignored and numbers by value";
}

TEST(AppUninstallCollector, SizingCountsWhatIsThereWithinItsDeadline)
{
    AppUninstallFakeTree tree;
    const QString folder = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/data")));
    AppUninstallFakeTree::file(folder + QStringLiteral("/a"), 100);
    AppUninstallFakeTree::file(folder + QStringLiteral("/sub/b"), 20);
    AppUninstallFakeTree::file(folder + QStringLiteral("/.hidden"), 1000);
    AppUninstallFakeTree::file(folder + QStringLiteral("/.cache/c"), 1000);
    const QString onlyHidden = AppUninstallFakeTree::folder(tree.home(QStringLiteral("/quiet")));
    AppUninstallFakeTree::file(onlyHidden + QStringLiteral("/.x"), 5);
    const QString dangling = AppUninstallFakeTree::link(tree.home(QStringLiteral("/nowhere")), tree.home(QStringLiteral("/dangling")));

    const ManualClock still;
    const std::stop_source running;
    EXPECT_EQ(AppUninstallCollector::size(folder, still, AppUninstallCollector::sizingDeadline, running.get_token()), 120);
    EXPECT_EQ(AppUninstallCollector::size(onlyHidden, still, AppUninstallCollector::sizingDeadline, running.get_token()), 0);
    EXPECT_EQ(AppUninstallCollector::size(tree.home(QStringLiteral("/missing")), still, AppUninstallCollector::sizingDeadline, running.get_token()),
              std::nullopt);
    EXPECT_TRUE(AppUninstallCollector::fileExistsOrSymlink(dangling));
    EXPECT_EQ(AppUninstallCollector::size(dangling, still, AppUninstallCollector::sizingDeadline, running.get_token()),
              qint64(tree.home(QStringLiteral("/nowhere")).toUtf8().size()))
        << "a link is sized as itself";

    for (int index = 0; index < 12; ++index)
        AppUninstallFakeTree::file(folder + QStringLiteral("/many/%1").arg(index), 1);
    const AppUninstallTickingClock ticking;
    EXPECT_EQ(AppUninstallCollector::size(folder, ticking, AppUninstallCollector::sizingDeadline, running.get_token()), std::nullopt)
        << "a walk past its deadline reports no partial sum";
    std::stop_source cancelled;
    cancelled.request_stop();
    EXPECT_EQ(AppUninstallCollector::size(folder, still, AppUninstallCollector::sizingDeadline, cancelled.get_token()), std::nullopt);
    EXPECT_EQ(AppUninstallCollector::size(tree.home(QStringLiteral("/data/a")), still, AppUninstallCollector::sizingDeadline, cancelled.get_token()), 100)
        << "a file needs no walk";

    AppUninstallCollector collector = makeUninstallCollector(collectorTarget(tree.home(QStringLiteral("/x.desktop"))), tree.roots, &ticking);
    collector.add(folder, AppUninstallRisk::certain, QStringLiteral("r"));
    collector.add(tree.home(QStringLiteral("/data2")), AppUninstallRisk::certain, QStringLiteral("r"));
    ASSERT_EQ(collector.count(), 2);
    EXPECT_EQ(collector.items()[0].byteCount, std::nullopt);
    EXPECT_EQ(collector.items()[0].displayName, QStringLiteral("data"));
}

TEST(AppUninstallCollector, PruningKeepsOnlyItemsWithNoAncestorInTheList)
{
    const auto itemsAt = [](const QStringList& paths) {
        QList<AppUninstallItem> items;
        for (const QString& path : paths)
            items.append(AppUninstallItem{path, QUrl::fromLocalFile(path), path, path, std::nullopt, AppUninstallRisk::possible, QString(), false});
        return items;
    };
    const auto pathsOf = [](const QList<AppUninstallItem>& items) {
        QStringList paths;
        for (const AppUninstallItem& item : items)
            paths.append(item.path);
        return paths;
    };
    struct Case {
        QStringList input;
        QStringList kept;
    };
    const QList<Case> cases{
        {{QStringLiteral("/a/b/c/d"), QStringLiteral("/ab"), QStringLiteral("/a"), QStringLiteral("/a/bc")}, {QStringLiteral("/a"), QStringLiteral("/ab")}},
        {{QStringLiteral("/x/y"), QStringLiteral("/x/y/")}, {QStringLiteral("/x/y")}},
        {{QStringLiteral("/p/q"), QStringLiteral("/"), QStringLiteral("/r")}, {QStringLiteral("/")}},
        {{QStringLiteral("/same"), QStringLiteral("/same")}, {QStringLiteral("/same"), QStringLiteral("/same")}},
        {{QStringLiteral("/m/n2"), QStringLiteral("/m/n1")}, {QStringLiteral("/m/n2"), QStringLiteral("/m/n1")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathsOf(AppUninstallCollector::pruned(itemsAt(c.input))), c.kept) << c.input.join(QLatin1Char(' ')).toStdString();
}
