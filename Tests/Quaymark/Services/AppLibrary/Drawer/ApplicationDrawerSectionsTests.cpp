#include "Services/AppLibrary/Drawer/ApplicationDrawerSections.hpp"

#include <QDir>

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

namespace ids = application_drawer_section_ids;
using Role = ApplicationDrawerSection::Role;

const QDateTime kSectionsNow(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);

LaunchpadAppInfo sectionsApp(const QString& name, std::optional<qint64> usedSecondsAgo = std::nullopt,
                             std::optional<qint64> installedSecondsAgo = 400 * 86400)
{
    LaunchpadAppInfo app;
    const QString identifier = QStringLiteral("org.example.") + QString(name).remove(u' ').toLower();
    app.id = QStringLiteral("bundle:") + identifier;
    app.name = name;
    app.bundleIdentifier = identifier;
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/") + identifier + QStringLiteral(".desktop"));
    if (usedSecondsAgo)
        app.lastUsedAt = kSectionsNow.addSecs(-*usedSecondsAgo);
    if (installedSecondsAgo)
        app.installedAt = kSectionsNow.addSecs(-*installedSecondsAgo);
    return app;
}

ShortcutItem sectionsLink(const QString& title, const QString& value)
{
    ShortcutItem link = ShortcutItem::empty();
    link.title = title;
    link.value = value;
    return link;
}

QStringList sectionIDs(const ApplicationDrawerSectionsSnapshot& snapshot)
{
    QStringList list;
    for (const ApplicationDrawerSection& section : snapshot.sections)
        list << section.id;
    return list;
}

QStringList appNames(const ApplicationDrawerSection& section)
{
    QStringList names;
    for (const LaunchpadAppInfo& app : section.apps)
        names << app.name;
    return names;
}

const ApplicationDrawerSection* sectionWithID(const ApplicationDrawerSectionsSnapshot& snapshot, const QString& id)
{
    for (const ApplicationDrawerSection& section : snapshot.sections)
        if (section.id == id)
            return &section;
    return nullptr;
}
// A pointer into a snapshot: never into one that goes at the end of the statement.
const ApplicationDrawerSection* sectionWithID(ApplicationDrawerSectionsSnapshot&& snapshot, const QString& id) = delete;

struct SectionsFixture {
    ApplicationDrawerSectionsInput input;
    ApplicationSearchService::Index index;
    ApplicationSearchService::Index linkIndex;
    ApplicationDrawerRunningIndex running;

    SectionsFixture()
    {
        input.now = kSectionsNow;
        input.runningIndex = &running;
        input.searchIndex = &index;
        input.pinnedLinkSearchIndex = &linkIndex;
    }
    void indexAll()
    {
        index = ApplicationSearchService::makeIndex(ApplicationDrawerSections::searchableApps(input.libraryApps, input.runtimeExtraItems), {});
        QList<LaunchpadAppInfo> linkApps;
        for (const ShortcutItem& link : input.uncommonLinks)
            linkApps << ApplicationDrawerSections::plainLinkApp(link, QDir::homePath());
        linkIndex = ApplicationSearchService::makeIndex(linkApps, {});
    }
    ApplicationDrawerSectionsSnapshot make() const
    {
        return ApplicationDrawerSections::makeSections(input, ApplicationDrawerSections::visibleApps(input));
    }
};

} // namespace

TEST(ApplicationDrawerSections, NormalModeShowsThePinnedSectionAlwaysAndTheOthersWhenNotEmpty)
{
    SectionsFixture empty;
    EXPECT_EQ(sectionIDs(empty.make()), QStringList({ids::pinned})) << "an empty library gives the empty pinned section only";
    ASSERT_EQ(empty.make().sections.first().role, Role::pinned);

    SectionsFixture unused;
    unused.input.libraryApps = {sectionsApp("Editor"), sectionsApp("Viewer")};
    EXPECT_EQ(sectionIDs(unused.make()), QStringList({ids::pinned, ids::all})) << "nothing used or new: no recent section";

    SectionsFixture used = unused;
    used.input.libraryApps.append(sectionsApp("Player", 60));
    used.input.runningIndex = &used.running;
    EXPECT_EQ(sectionIDs(used.make()), QStringList({ids::pinned, ids::recent, ids::all}));
}

TEST(ApplicationDrawerSections, RecentlyUsedHoldsUsedOrNewAppsThatNeitherRunNorArePinnedNewestFirst)
{
    SectionsFixture fixture;
    LaunchpadAppInfo running = sectionsApp("Running Tool", 30);
    LaunchpadAppInfo pinned = sectionsApp("Pinned Tool", 20);
    fixture.input.libraryApps = {
        sectionsApp("App 10", 3600),
        sectionsApp("App 2", 3600),
        sectionsApp("Fresh", std::nullopt, 10 * 86400),  // new, dated by its installation
        sectionsApp("Stale", std::nullopt, 2592000),     // exactly 30 days: not new
        sectionsApp("Latest", 5),
        running,
        pinned,
    };
    platform::RunningApplication process;
    process.pid = 4242;
    process.bundleIdentifier = *running.bundleIdentifier;
    process.bundlePath = running.appURL.toLocalFile();
    process.activationPolicy = platform::ActivationPolicy::Regular;
    fixture.running = ApplicationDrawerRunningIndex(fixture.input.libraryApps, {process}, {});
    fixture.input.uncommonLinks = {sectionsLink("My Tool", QStringLiteral("  ") + pinned.appURL.toLocalFile() + QStringLiteral(" "))};

    const ApplicationDrawerSectionsSnapshot snapshot = fixture.make();
    const ApplicationDrawerSection* recent = sectionWithID(snapshot, ids::recent);
    ASSERT_NE(recent, nullptr);
    EXPECT_EQ(appNames(*recent), QStringList({"Latest", "App 2", "App 10", "Fresh"}));
    const ApplicationDrawerSection* all = sectionWithID(snapshot, ids::all);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(appNames(*all).contains("Pinned Tool")) << "a pinned application stays in All Apps";
    EXPECT_TRUE(appNames(*all).contains("Running Tool"));
    const ApplicationDrawerSection* links = sectionWithID(snapshot, ids::pinned);
    ASSERT_NE(links, nullptr);
    ASSERT_EQ(links->apps.size(), 1);
    EXPECT_TRUE(links->apps.first().id.startsWith(ids::linkPrefix));
}

TEST(ApplicationDrawerSections, AllAppsFollowTheSavedOrderSkippingUnknownIdsAndDroppingRepeatedIdentities)
{
    SectionsFixture fixture;
    const LaunchpadAppInfo a = sectionsApp("Alpha"), b = sectionsApp("Beta"), c = sectionsApp("Gamma");
    LaunchpadAppInfo copyOfB = b;
    copyOfB.id = QStringLiteral("path:/opt/beta.desktop"); // same bundle identifier: the same application
    fixture.input.libraryApps = {a, b, copyOfB, c};
    fixture.input.savedAllAppsOrder = QStringList{c.id, QStringLiteral("bundle:gone"), a.id};
    const ApplicationDrawerSectionsSnapshot snapshot = fixture.make();
    const ApplicationDrawerSection* all = sectionWithID(snapshot, ids::all);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(appNames(*all), QStringList({"Gamma", "Alpha", "Beta"}));
}

TEST(ApplicationDrawerSections, SearchShowsResultsOnceThenTheMatchingWebLinks)
{
    SectionsFixture fixture;
    const LaunchpadAppInfo editor = sectionsApp("Text Editor");
    fixture.input.libraryApps = {editor, sectionsApp("Terminal"), sectionsApp("Calculator")};
    fixture.input.uncommonLinks = {sectionsLink("Text Editor", editor.appURL.toLocalFile()),
                                   sectionsLink("Text Editor Online", QStringLiteral("https://editor.example/"))};
    ApplicationDrawerRuntimeItem extra;
    extra.app = sectionsApp("Text Helper");
    extra.app.id = QStringLiteral("runtime:bundle:org.example.texthelper");
    fixture.input.runtimeExtraItems = {extra, extra};
    fixture.input.storedRunningCount = 7;
    fixture.indexAll();

    fixture.input.searchText = QStringLiteral("  text ");
    const ApplicationDrawerSectionsSnapshot snapshot = fixture.make();
    ASSERT_EQ(sectionIDs(snapshot), QStringList({ids::search}));
    EXPECT_EQ(snapshot.sections.first().role, Role::search);
    const QStringList names = appNames(snapshot.sections.first());
    EXPECT_EQ(names.count("Text Editor"), 1) << "the link to the same application is dropped";
    EXPECT_EQ(names.last(), QStringLiteral("Text Editor Online")) << "the web link comes after the library results";
    EXPECT_TRUE(names.contains("Text Helper")) << "a running program outside the library is searchable";
    EXPECT_EQ(snapshot.runningCount, 7) << "the toggle keeps its count while searching";
    EXPECT_EQ(snapshot.runtimeItemsByAppID.keys(), QStringList({extra.app.id}));

    fixture.input.searchText = QStringLiteral("zzzz");
    EXPECT_TRUE(fixture.make().sections.isEmpty());
    fixture.input.searchText = QStringLiteral("   ");
    EXPECT_EQ(sectionIDs(fixture.make()), QStringList({ids::pinned, ids::all})) << "spaces are no search";
}

TEST(ApplicationDrawerSections, RunningModeShowsTheRunningSectionUnlessASearchIsActive)
{
    SectionsFixture fixture;
    fixture.input.libraryApps = {sectionsApp("Editor"), sectionsApp("Viewer")};
    fixture.input.makeRuntimeItems = [](const QList<LaunchpadAppInfo>& apps) {
        ApplicationDrawerRuntimeItem item;
        item.app = apps.first();
        return QList<ApplicationDrawerRuntimeItem>{item};
    };
    fixture.input.isShowingRunning = true;
    fixture.indexAll();
    ApplicationDrawerSectionsSnapshot snapshot = fixture.make();
    ASSERT_EQ(sectionIDs(snapshot), QStringList({ids::running}));
    EXPECT_EQ(snapshot.sections.first().role, Role::running);
    EXPECT_EQ(appNames(snapshot.sections.first()), QStringList({"Editor"}));
    EXPECT_EQ(snapshot.runningCount, 1);
    EXPECT_TRUE(snapshot.runtimeItemsByAppID.contains(fixture.input.libraryApps.first().id));

    fixture.input.searchText = QStringLiteral("view");
    EXPECT_EQ(sectionIDs(fixture.make()), QStringList({ids::search}));
}

TEST(ApplicationDrawerSearchIndexSignature, EveryInputOfTheIndexChangesItAndNothingElse)
{
    const QList<LaunchpadAppInfo> apps = {sectionsApp("Editor"), sectionsApp("Viewer")};
    const QList<ShortcutItem> links = {sectionsLink("Docs", QStringLiteral("https://docs.example/"))};
    const QString aliases = QStringLiteral("{\"bundle:org.example.editor\":\"ed\"}");
    const QString base = ApplicationDrawerSections::makeSearchIndexSignature(apps, links, aliases);

    struct Case {
        const char* name;
        std::function<void(QList<LaunchpadAppInfo>&, QList<ShortcutItem>&, QString&)> change;
        bool changes;
    };
    const Case cases[] = {
        {"nothing", [](auto&, auto&, auto&) {}, false},
        {"an icon", [](auto& a, auto&, auto&) { a[0].icon = QImage(2, 2, QImage::Format_ARGB32); }, false},
        {"a last-used date", [](auto& a, auto&, auto&) { a[0].lastUsedAt = kSectionsNow; }, false},
        {"a name", [](auto& a, auto&, auto&) { a[0].name = QStringLiteral("Editor 2"); }, true},
        {"a search name", [](auto& a, auto&, auto&) { a[1].searchNames = {QStringLiteral("查看")}; }, true},
        {"a bundle identifier", [](auto& a, auto&, auto&) { a[1].bundleIdentifier.reset(); }, true},
        {"a path", [](auto& a, auto&, auto&) { a[1].appURL = QUrl::fromLocalFile(QStringLiteral("/opt/viewer.desktop")); }, true},
        {"the order", [](auto& a, auto&, auto&) { std::swap(a[0], a[1]); }, true},
        {"a program starting", [](auto& a, auto&, auto&) { a.append(sectionsApp("Helper")); }, true},
        {"a link title", [](auto&, auto& l, auto&) { l[0].title = QStringLiteral("Manual"); }, true},
        {"a link value", [](auto&, auto& l, auto&) { l[0].value = QStringLiteral("https://manual.example/"); }, true},
        {"an alias", [](auto&, auto&, auto& s) { s = QStringLiteral("{\"bundle:org.example.editor\":\"edit\"}"); }, true},
        {"text moving from the name to a search name",
         [](auto& a, auto&, auto&) {
             a[0].name = QStringLiteral("Edit");
             a[0].searchNames = {QStringLiteral("or")};
         },
         true},
    };
    for (const Case& c : cases) {
        QList<LaunchpadAppInfo> changedApps = apps;
        QList<ShortcutItem> changedLinks = links;
        QString changedAliases = aliases;
        c.change(changedApps, changedLinks, changedAliases);
        EXPECT_EQ(ApplicationDrawerSections::makeSearchIndexSignature(changedApps, changedLinks, changedAliases) != base, c.changes) << c.name;
    }
}

TEST(ApplicationCatalogRemovalPolicy, RemovedIdsAreTheOldOnesTheNewListLacks)
{
    const LaunchpadAppInfo a = sectionsApp("A"), b = sectionsApp("B"), c = sectionsApp("C"), d = sectionsApp("D");
    EXPECT_EQ(ApplicationCatalogRemovalPolicy::removedAppIDs({a, b, c}, {b, d}), QSet<QString>({a.id, c.id}));
    EXPECT_TRUE(ApplicationCatalogRemovalPolicy::removedAppIDs({a, b, c}, {c, b, a}).isEmpty()) << "a new order removes nothing";
    EXPECT_TRUE(ApplicationCatalogRemovalPolicy::removedAppIDs({a}, {a, d}).isEmpty()) << "an added application removes nothing";
}

TEST(ApplicationDrawerSearchResultHydrator, ResultsTakeTheLatestValuesInTheirRankedOrder)
{
    LaunchpadAppInfo a = sectionsApp("A"), b = sectionsApp("B");
    const LaunchpadAppInfo gone = sectionsApp("Gone");
    LaunchpadAppInfo renamed = a;
    renamed.name = QStringLiteral("A renamed");
    const QList<LaunchpadAppInfo> hydrated = ApplicationDrawerSearchResultHydrator::hydrated({b, gone, a}, {renamed, b});
    ASSERT_EQ(hydrated.size(), 3);
    EXPECT_EQ(hydrated[0].name, QStringLiteral("B"));
    EXPECT_EQ(hydrated[1].name, QStringLiteral("Gone")) << "a result that left the library keeps its indexed data";
    EXPECT_EQ(hydrated[2].name, QStringLiteral("A renamed"));
}

TEST(ApplicationDrawerPinnedInsertIndex, ANewLinkGoesBeforeTheNamedLinkElseAfterTheLastPinnedOne)
{
    const ShortcutItem dockA = sectionsLink("Dock A", "a"), linkB = sectionsLink("Link B", "b"), dockC = sectionsLink("Dock C", "c"),
                       linkD = sectionsLink("Link D", "d"), dockE = sectionsLink("Dock E", "e"), goneLink = sectionsLink("Gone", "g");
    const QList<ShortcutItem> shortcuts = {dockA, linkB, dockC, linkD, dockE};
    const auto linkID = [](const ShortcutItem& s) { return ids::linkPrefix + s.id.toString(QUuid::WithoutBraces).toUpper(); };
    struct Case {
        const char* name;
        std::optional<QString> before;
        QList<ShortcutItem> links;
        qsizetype expected;
    };
    const Case cases[] = {
        {"before a link the list holds", linkID(linkD), {linkB, linkD}, 3},
        {"before a lower-case UUID", ids::linkPrefix + linkB.id.toString(QUuid::WithoutBraces), {linkB, linkD}, 1},
        {"a dock-row tile: after the last pinned link", QStringLiteral("s:") + dockC.id.toString(QUuid::WithoutBraces), {linkB, linkD}, 4},
        {"no target: after the last pinned link", std::nullopt, {linkD, linkB}, 2},
        {"the last link gone from the list: the one before it", std::nullopt, {linkB, goneLink}, 2},
        {"a link id that names nothing", linkID(goneLink), {linkB}, 2},
        {"not a UUID", ids::linkPrefix + QStringLiteral("not-a-uuid"), {linkB}, 2},
        {"no pinned links: at the end", std::nullopt, {}, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationDrawerSections::pinnedInsertIndex(c.before, shortcuts, c.links), c.expected) << c.name;
    EXPECT_EQ(ApplicationDrawerSections::pinnedInsertIndex(std::nullopt, {}, {linkB}), 0);
}

TEST(ApplicationDrawerLinkApplicationPath, OnlyAbsoluteApplicationPathsCountWithTheTildeExpanded)
{
    const QString home = QStringLiteral("/home/user");
    struct Case {
        QString value;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {QStringLiteral("  ~/Apps/../Apps/Editor.desktop \n"), QStringLiteral("/home/user/Apps/Editor.desktop")},
        {QStringLiteral("/Applications/Notes.app"), QStringLiteral("/Applications/Notes.app")},
        {QStringLiteral("https://example.com/a.desktop"), std::nullopt},
        {QStringLiteral("Apps/Editor.desktop"), std::nullopt},
        {QStringLiteral("/usr/share/applications/Editor.DESKTOP"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ApplicationDrawerSections::linkApplicationPath(c.value, home), c.expected) << c.value.toStdString();

    const ShortcutItem web = sectionsLink("Docs", QStringLiteral("https://docs.example/"));
    const LaunchpadAppInfo app = ApplicationDrawerSections::plainLinkApp(web, home);
    EXPECT_EQ(ApplicationDrawerSections::linkUUID(app.id), web.id);
    EXPECT_TRUE(app.appURL.toLocalFile().startsWith(QStringLiteral("/dev/null/quaymark-link/"))) << "a web link matches no application";
    EXPECT_EQ(ApplicationDrawerSections::linkUUID(QStringLiteral("bundle:org.example")), std::nullopt);
}
