// The library's refresh and check state machine over a catalogue the test sets: background work
// runs when the test says, so late results and superseded scans are shown without timing.
#include "Services/AppLibrary/Catalogue/ApplicationLibraryService.hpp"

#include "Quaymark/Services/AppLibrary/FakeApplicationCatalogue.hpp"
#include "Quaymark/Services/FakeFileEvents.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

namespace quaymark {
namespace {

const QDateTime libraryBase = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

class ApplicationLibraryServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        catalogue->setApps({fakeCatalogueApp(QStringLiteral("b"), QStringLiteral("Beta"), libraryBase),
                            fakeCatalogueApp(QStringLiteral("a"), QStringLiteral("Alpha"), libraryBase)});
    }

    std::unique_ptr<ApplicationLibraryService> makeService()
    {
        ApplicationLibraryService::Environment environment;
        environment.catalogue = catalogue;
        environment.scheduler = &scheduler;
        environment.fileEvents = fileEvents;
        environment.runner = [this](std::function<void()> job) { jobs.push_back(std::move(job)); };
        auto made = std::make_unique<ApplicationLibraryService>(std::move(environment));
        QObject::connect(made.get(), &ApplicationLibraryService::appsChanged, [this] { ++publications; });
        return made;
    }
    // Runs the background jobs waiting now, oldest first (or only the oldest), then delivers.
    void runJobs(bool onlyOldest = false)
    {
        do {
            if (jobs.empty())
                break;
            auto job = std::move(jobs.front());
            jobs.pop_front();
            job();
        } while (!onlyOldest);
        QCoreApplication::processEvents();
    }
    QStringList names() const
    {
        QStringList found;
        for (const auto& app : service->apps())
            found << app.name;
        return found;
    }
    void refreshAndPublish()
    {
        service->refreshIfNeeded(true);
        runJobs();
        ASSERT_FALSE(service->isLoading());
    }

    std::shared_ptr<FakeApplicationCatalogue> catalogue = std::make_shared<FakeApplicationCatalogue>();
    std::shared_ptr<FakeFileEvents> fileEvents = std::make_shared<FakeFileEvents>();
    ManualScheduler scheduler;
    std::deque<std::function<void()>> jobs;
    int publications = 0;
    std::unique_ptr<ApplicationLibraryService> service = makeService();
};

TEST_F(ApplicationLibraryServiceTest, APlainRefreshScansOffTheCallerAndPublishesSortedByName)
{
    service->refreshIfNeeded(false);
    EXPECT_TRUE(service->isLoading());
    EXPECT_TRUE(service->hasRefreshTask());
    EXPECT_TRUE(service->apps().isEmpty());
    EXPECT_EQ(catalogue->factReads(), 0); // nothing read on the caller's thread
    runJobs();
    EXPECT_FALSE(service->isLoading());
    EXPECT_FALSE(service->hasRefreshTask());
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
    ASSERT_TRUE(service->catalogSignature());
    EXPECT_EQ(service->catalogSignature()->apps.size(), 2);
}

TEST_F(ApplicationLibraryServiceTest, APlainRefreshOfAFullListWaitsOutTheIntervalAnEmptyOneNever)
{
    catalogue->setApps({});
    refreshAndPublish();
    service->refreshIfNeeded(false); // empty: scans again at once
    EXPECT_TRUE(service->isLoading());
    catalogue->setApps({fakeCatalogueApp(QStringLiteral("a"), QStringLiteral("Alpha"))});
    runJobs();
    ASSERT_EQ(service->apps().size(), 1);

    scheduler.advance(ApplicationLibraryService::refreshInterval);
    service->refreshIfNeeded(false);
    EXPECT_FALSE(service->isLoading()) << "exactly the interval is not past it";
    scheduler.advance(Duration(1));
    service->refreshIfNeeded(false);
    EXPECT_TRUE(service->isLoading());
}

TEST_F(ApplicationLibraryServiceTest, AForcedRefreshWhileLoadingRestartsAndOnlyTheNewScanPublishes)
{
    quint64 resets = 0;
    service->setIconHooks({{}, [&resets](quint64) { ++resets; }, {}});
    service->refreshIfNeeded(false);
    service->refreshIfNeeded(false); // ignored while loading
    EXPECT_EQ(jobs.size(), 1u);
    service->refreshIfNeeded(true);
    EXPECT_EQ(jobs.size(), 2u);
    EXPECT_EQ(service->iconLoadGeneration(), 2u);
    EXPECT_EQ(resets, 2u);

    runJobs(true); // the first scan ends: its result is dropped
    EXPECT_TRUE(service->isLoading());
    EXPECT_TRUE(service->apps().isEmpty());
    catalogue->setApps({fakeCatalogueApp(QStringLiteral("c"), QStringLiteral("Gamma"))});
    runJobs();
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(names(), QStringList{QStringLiteral("Gamma")});
    EXPECT_EQ(publications, 1);
}

TEST_F(ApplicationLibraryServiceTest, TheCheckForcesARefreshWithoutASignatureAndIsLimitedToOnePerInterval)
{
    service->refreshIfApplicationCatalogChanged();
    EXPECT_TRUE(service->hasCatalogCheckTask());
    runJobs(true);
    EXPECT_TRUE(service->isLoading()) << "no signature yet: a forced refresh";
    runJobs();
    ASSERT_EQ(service->apps().size(), 2);

    const int before = publications;
    service->refreshIfApplicationCatalogChanged();
    EXPECT_FALSE(service->hasCatalogCheckTask()) << "within 30 s of the last check";
    scheduler.advance(ApplicationLibraryService::catalogCheckInterval + Duration(1));
    service->refreshIfApplicationCatalogChanged();
    EXPECT_TRUE(service->hasCatalogCheckTask());
    service->refreshIfApplicationCatalogChanged(); // one at a time
    EXPECT_EQ(jobs.size(), 1u);
    runJobs();
    EXPECT_FALSE(service->isLoading()) << "nothing changed: no rescan";
    EXPECT_EQ(publications, before);
}

TEST_F(ApplicationLibraryServiceTest, ACheckThatFindsOnlyNewUseDatesRaisesThemWithoutARescan)
{
    refreshAndPublish();
    auto apps = catalogue->apps();
    apps[1].entry.lastUsedAt = libraryBase.addDays(1); // Alpha
    catalogue->setApps(apps);
    scheduler.advance(ApplicationLibraryService::catalogCheckInterval + Duration(1));
    service->refreshIfApplicationCatalogChanged();
    const int readsBefore = catalogue->factReads();
    runJobs();
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(catalogue->factReads(), readsBefore) << "no entry was read again";
    EXPECT_EQ(service->apps().at(0).lastUsedAt, libraryBase.addDays(1));
    // The new signature is kept: the next check finds no change.
    const int before = publications;
    scheduler.advance(ApplicationLibraryService::catalogCheckInterval + Duration(1));
    service->refreshIfApplicationCatalogChanged();
    runJobs();
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(publications, before);
}

TEST_F(ApplicationLibraryServiceTest, ACheckThatFindsAnInstallChangeRescansAndALateCheckResultChangesNothing)
{
    refreshAndPublish();
    auto apps = catalogue->apps();
    apps << fakeCatalogueApp(QStringLiteral("c"), QStringLiteral("Gamma"));
    catalogue->setApps(apps);
    scheduler.advance(ApplicationLibraryService::catalogCheckInterval + Duration(1));
    service->refreshIfApplicationCatalogChanged();
    runJobs(true);
    EXPECT_TRUE(service->isLoading());
    runJobs();
    EXPECT_EQ(names(), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")}));

    // A check overtaken by a refresh: its result is dropped.
    catalogue->setApps({fakeCatalogueApp(QStringLiteral("a"), QStringLiteral("Alpha"))});
    scheduler.advance(ApplicationLibraryService::catalogCheckInterval + Duration(1));
    service->refreshIfApplicationCatalogChanged();
    service->refreshIfNeeded(true);
    EXPECT_FALSE(service->hasCatalogCheckTask());
    runJobs(true); // the check
    runJobs(true); // the scan
    EXPECT_FALSE(service->isLoading());
    EXPECT_TRUE(jobs.empty()) << "the dropped check started no second refresh";
}

TEST_F(ApplicationLibraryServiceTest, AnUninstalledAppGoesAtOnceWithItsIconAndAPresentOneOnlyRescans)
{
    QTemporaryDir dir;
    const QString present = dir.filePath(QStringLiteral("present.desktop"));
    QFile(present).open(QIODevice::WriteOnly);
    auto kept = fakeCatalogueApp(QStringLiteral("kept"), QStringLiteral("Kept"));
    kept.entry.path = present;
    catalogue->setApps({fakeCatalogueApp(QStringLiteral("gone"), QStringLiteral("Gone")), kept});
    refreshAndPublish();
    QStringList forgotten;
    service->setIconHooks({{}, {}, [&forgotten](const QStringList& ids) { forgotten << ids; }});

    service->refreshAfterUninstalling(service->apps().at(0)); // Gone, whose entry does not exist
    runJobs(true);
    EXPECT_EQ(names(), QStringList{QStringLiteral("Kept")});
    EXPECT_EQ(forgotten, QStringList{QStringLiteral("bundle:gone")});
    EXPECT_TRUE(service->isLoading());
    runJobs();

    const int before = publications;
    service->refreshAfterUninstalling(service->apps().at(1));
    runJobs(true);
    EXPECT_EQ(publications, before);
    EXPECT_TRUE(service->isLoading());
}

TEST_F(ApplicationLibraryServiceTest, UseDatesOnlyMoveForward)
{
    refreshAndPublish();
    scheduler.advance(Duration(60'000));
    const QDateTime launchedAt = scheduler.clock().now();
    service->updateLastUsedAt(service->apps().at(1));
    EXPECT_EQ(service->apps().at(1).lastUsedAt, launchedAt);
    EXPECT_EQ(service->apps().at(0).lastUsedAt, std::nullopt);
    const int before = publications;
    LaunchpadAppInfo missing;
    missing.id = QStringLiteral("bundle:missing");
    service->updateLastUsedAt(missing);
    EXPECT_EQ(publications, before + 1) << "republished even when nothing matched";

    LaunchpadAppCatalogSignature older;
    older.apps.append(LaunchpadAppSignature{QStringLiteral("/apps/b.desktop"), {}, {}, {}, launchedAt.addSecs(-10)});
    service->applyLastUsedDates(older);
    EXPECT_EQ(publications, before + 1);
    EXPECT_EQ(service->apps().at(1).lastUsedAt, launchedAt);
    LaunchpadAppCatalogSignature newer;
    newer.apps.append(LaunchpadAppSignature{QStringLiteral("/apps/a.desktop"), {}, {}, {}, launchedAt.addSecs(10)});
    newer.apps.append(LaunchpadAppSignature{QStringLiteral("/apps/a.desktop"), {}, {}, {}, launchedAt.addSecs(99)});
    service->applyLastUsedDates(newer);
    EXPECT_EQ(publications, before + 2);
    EXPECT_EQ(service->apps().at(0).lastUsedAt, launchedAt.addSecs(10)) << "the first entry of a path wins";
}

TEST_F(ApplicationLibraryServiceTest, IconsSurviveARefreshByIdAndEachPublicationGoesToTheIconHook)
{
    QList<int> preloaded;
    service->setIconHooks({[&preloaded](const QList<LaunchpadAppInfo>& apps) { preloaded << int(apps.size()); }, {}, {}});
    refreshAndPublish();
    EXPECT_EQ(preloaded, QList<int>{2});
    QImage icon(8, 8, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    service->setIcons({{QStringLiteral("bundle:a"), icon}});
    EXPECT_TRUE(service->apps().at(0).hasIcon());
    refreshAndPublish();
    EXPECT_EQ(service->apps().at(0).icon, icon);
    EXPECT_FALSE(service->apps().at(1).hasIcon());
    EXPECT_EQ(preloaded, (QList<int>{2, 2}));
}

TEST_F(ApplicationLibraryServiceTest, EventsInAWatchedFolderMakeOneCheckAfterTheirDelayEvenWithinTheInterval)
{
    QTemporaryDir dir;
    catalogue->m_roots = {dir.path(), dir.filePath(QStringLiteral("missing"))};
    service = makeService();
    service->startWatchingCatalogue();
    runJobs();
    EXPECT_EQ(fileEvents->watchedPaths(), QStringList{dir.path()});
    refreshAndPublish();
    service->refreshIfApplicationCatalogChanged();
    runJobs();

    auto apps = catalogue->apps();
    apps << fakeCatalogueApp(QStringLiteral("c"), QStringLiteral("Gamma"));
    catalogue->setApps(apps);
    fileEvents->fire(dir.path());
    fileEvents->fire(dir.path());
    QCoreApplication::processEvents();
    // The folder is also the nearest one above the missing root: it is looked for again.
    runJobs();
    runJobs();
    EXPECT_EQ(fileEvents->watchedPaths(), QStringList{dir.path()});
    EXPECT_TRUE(jobs.empty());
    scheduler.advance(ApplicationLibraryService::folderEventCheckDelay);
    EXPECT_EQ(jobs.size(), 1u) << "two events, one check";
    runJobs();
    runJobs();
    EXPECT_EQ(names().size(), 3);
}

// A change in a watched folder (one entry written, one rewritten) costs the entries it touched:
// the refresh after the check reads only those, and their icons alone are to load again; a
// refresh asked for otherwise still reads every entry.
TEST_F(ApplicationLibraryServiceTest, ARefreshAfterAFolderChangeReadsOnlyTheChangedEntriesAndReloadsOnlyTheirIcons)
{
    QList<FakeApplicationCatalogue::App> apps;
    constexpr int listed = 50;
    for (int i = 0; i < listed; ++i)
        apps << fakeCatalogueApp(QStringLiteral("app%1").arg(i), QStringLiteral("App %1").arg(i), libraryBase);
    catalogue->setApps(apps);
    QTemporaryDir dir;
    catalogue->m_roots = {dir.path()};
    service = makeService();
    QList<int> wholePreloads;
    QList<QSet<QString>> changedPreloads;
    ApplicationLibraryService::IconHooks hooks;
    hooks.preloadIcons = [&wholePreloads](const QList<LaunchpadAppInfo>& published) { wholePreloads << int(published.size()); };
    hooks.preloadChangedIcons = [&changedPreloads](const QList<LaunchpadAppInfo>&, const QList<LaunchpadAppInfo>&,
                                                   const QSet<QString>& ids, const QList<LaunchpadAppInfo>&) { changedPreloads << ids; };
    service->setIconHooks(hooks);
    service->startWatchingCatalogue();
    runJobs();
    refreshAndPublish();
    EXPECT_EQ(service->lastScanEntriesRead(), listed);
    EXPECT_EQ(wholePreloads, QList<int>{listed});

    apps << fakeCatalogueApp(QStringLiteral("fresh"), QStringLiteral("Fresh"), libraryBase);
    apps[7].entry.modifiedAt = libraryBase.addSecs(60);
    apps[7].facts->displayName = QStringLiteral("App Seven");
    catalogue->setApps(apps);
    const int readsBefore = catalogue->factReads();
    const int walksBefore = catalogue->entryWalks();
    fileEvents->fire(dir.path());
    QCoreApplication::processEvents();
    scheduler.advance(ApplicationLibraryService::folderEventCheckDelay);
    runJobs(); // the check
    runJobs(); // the refresh it asked for
    EXPECT_FALSE(service->isLoading());
    EXPECT_EQ(catalogue->factReads() - readsBefore, 2);
    EXPECT_EQ(catalogue->entryWalks() - walksBefore, 1) << "the refresh walked the folders again after the check";
    EXPECT_EQ(service->lastScanEntriesRead(), 2);
    EXPECT_EQ(service->apps().size(), listed + 1);
    EXPECT_TRUE(names().contains(QStringLiteral("App Seven")));
    EXPECT_TRUE(names().contains(QStringLiteral("Fresh")));
    ASSERT_EQ(changedPreloads.size(), 1);
    EXPECT_EQ(changedPreloads.front(), (QSet<QString>{QStringLiteral("bundle:fresh"), QStringLiteral("bundle:app7")}));
    EXPECT_EQ(wholePreloads.size(), 1) << "the followed change preloaded the whole list";

    const int readsBeforeForced = catalogue->factReads();
    refreshAndPublish();
    EXPECT_EQ(catalogue->factReads() - readsBeforeForced, listed + 1);
    EXPECT_EQ(wholePreloads.size(), 2);
}

// An applications folder that did not exist at the start (nor the folder above it) is awaited
// through the nearest folder that did: once it appears it is watched and checked, so an entry
// written there shows; a folder that goes is awaited again.
TEST_F(ApplicationLibraryServiceTest, AFolderMadeAfterTheStartIsWatchedOnceItAppears)
{
    QTemporaryDir dir;
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString applications = data + QStringLiteral("/applications");
    catalogue->m_roots = {applications};
    service = makeService();
    service->startWatchingCatalogue();
    runJobs();
    EXPECT_EQ(fileEvents->watchedPaths(), QStringList{dir.path()}) << "the nearest folder that exists";
    refreshAndPublish();
    service->refreshIfApplicationCatalogChanged();
    runJobs();
    ASSERT_EQ(names().size(), 2);

    struct Step {
        const char* what;
        QString made;      // the folder made before the event
        QString eventAt;   // where the event comes
        QStringList watched;
        bool checks;       // the event asks for a check of the catalogue
    };
    const Step steps[] = {
        {"an event in the folder that does not bring the root", QString(), dir.path(), {dir.path()}, false},
        {"the folder above the root appears", data, dir.path(), {data}, false},
        {"the root appears", applications, data, {applications}, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (!step.made.isEmpty()) {
            ASSERT_TRUE(QDir().mkpath(step.made));
        }
        fileEvents->fire(step.eventAt);
        QCoreApplication::processEvents();
        runJobs();
        EXPECT_EQ(fileEvents->watchedPaths(), step.watched);
        scheduler.advance(ApplicationLibraryService::folderEventCheckDelay);
        EXPECT_EQ(!jobs.empty(), step.checks);
        if (step.checks) {
            auto apps = catalogue->apps();
            apps << fakeCatalogueApp(QStringLiteral("c"), QStringLiteral("Gamma"));
            catalogue->setApps(apps);
            runJobs();
            runJobs();
            EXPECT_EQ(names().size(), 3) << "the entry written before the root's watch shows";
        }
    }

    // Made with its parent between two looks: watched at once.
    ASSERT_TRUE(QDir(applications).removeRecursively());
    ASSERT_TRUE(QDir(data).removeRecursively());
    fileEvents->fire(applications, true);
    QCoreApplication::processEvents();
    runJobs();
    EXPECT_EQ(fileEvents->watchedPaths(), QStringList{dir.path()}) << "a root that went is awaited again";
    ASSERT_TRUE(QDir().mkpath(applications));
    fileEvents->fire(dir.path());
    QCoreApplication::processEvents();
    runJobs();
    EXPECT_EQ(fileEvents->watchedPaths(), QStringList{applications});
}

TEST(ApplicationLibraryServiceWatchFolders, EachRootOrTheNearestFolderAboveItThatExistsOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("a/applications"))));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("b"))));
    QFile file(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const auto at = [&](const char* relative) { return dir.filePath(QLatin1String(relative)); };
    const struct {
        const char* what;
        QStringList roots;
        QStringList folders;
    } cases[] = {
        {"a root that exists", {at("a/applications")}, {at("a/applications")}},
        {"its parent", {at("b/applications")}, {at("b")}},
        {"further up", {at("c/share/applications")}, {dir.path()}},
        {"a file on the way", {at("file/applications")}, {dir.path()}},
        {"once each, in order", {at("b/x"), at("a/applications"), at("b/y/z"), at("a/applications/")}, {at("b"), at("a/applications")}},
        {"nothing for none", {}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ApplicationLibraryService::catalogueWatchFolders(c.roots), c.folders) << c.what;
}

} // namespace
} // namespace quaymark
