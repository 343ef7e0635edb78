// The icon loader's queue, order, batches, pauses, generations and memory bound, with a fake
// loader whose jobs the test runs one by one.
#include "Services/AppLibrary/Icons/ApplicationIconPreloadPolicy.hpp"
#include "Services/AppLibrary/Icons/ApplicationLibraryIcons.hpp"

#include "Quaymark/Services/AppLibrary/FakeApplicationIconLoader.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <deque>

#include <utility>

namespace quaymark {
namespace {

LaunchpadAppInfo iconApp(const QString& name, std::optional<QDateTime> installedAt = std::nullopt)
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:") + name;
    app.name = name;
    app.appURL = QUrl::fromLocalFile(QStringLiteral("/apps/") + name + QStringLiteral(".desktop"));
    app.installedAt = std::move(installedAt);
    return app;
}

QList<LaunchpadAppInfo> iconApps(int count, const QString& prefix = QStringLiteral("app"))
{
    QList<LaunchpadAppInfo> apps;
    for (int index = 0; index < count; ++index)
        apps.append(iconApp(prefix + QString::number(index).rightJustified(5, u'0')));
    return apps;
}

QDateTime daysAgo(int days)
{
    return QDateTime(QDate(2026, 12, 19), QTime(12, 0), QTimeZone::utc()).addDays(-days);
}

class ApplicationLibraryIconsTest : public ::testing::Test {
protected:
    ApplicationLibraryIconsTest()
        : m_loader(std::make_shared<FakeApplicationIconLoader>())
        , m_icons(m_loader, m_scheduler, [this](std::function<void()> job) { m_jobs.push_back(std::move(job)); })
        , m_spy(&m_icons, &ApplicationLibraryIcons::iconsLoaded)
    {
    }

    // Runs the next load job and delivers its result; false when none waits.
    bool runJob()
    {
        if (m_jobs.empty())
            return false;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        job();
        QCoreApplication::processEvents();
        return true;
    }
    // Runs jobs and pauses until the loader is idle.
    void drain()
    {
        for (int guard = 0; guard < 100000 && (m_icons.isLoading() || !m_jobs.empty()); ++guard) {
            if (!runJob())
                m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedBatch);
        }
    }
    QList<int> batchSizes() const
    {
        QList<int> sizes;
        for (const QList<QVariant>& signal : m_spy)
            sizes.append(int(signal.at(0).value<QHash<QString, QImage>>().size()));
        return sizes;
    }

    ManualScheduler m_scheduler;
    std::shared_ptr<FakeApplicationIconLoader> m_loader;
    std::deque<std::function<void()>> m_jobs;
    ApplicationLibraryIcons m_icons;
    QSignalSpy m_spy;
};

TEST(ApplicationIconPreloadPolicyTest, NewestInstallsFirstUndatedLastByNameWithNumbersByValue)
{
    const QList<LaunchpadAppInfo> apps{iconApp("Tool 10"), iconApp("Old", daysAgo(365)), iconApp("Tool 2"),
                                       iconApp("Beta", daysAgo(1)), iconApp("Alpha", daysAgo(1)), iconApp("New", daysAgo(0))};
    QStringList names;
    for (const LaunchpadAppInfo& app : ApplicationIconPreloadPolicy::orderedApps(apps))
        names.append(app.name);
    EXPECT_EQ(names, QStringList({"New", "Alpha", "Beta", "Old", "Tool 2", "Tool 10"}));
}

TEST(ApplicationIconPreloadPolicyTest, NamesThatDifferOnlyInCaseKeepTheirOrder)
{
    for (const QStringList& given : {QStringList{"Notes", "notes"}, QStringList{"notes", "Notes"}}) {
        QList<LaunchpadAppInfo> apps;
        for (const QString& name : given)
            apps.append(iconApp(name));
        QStringList names;
        for (const LaunchpadAppInfo& app : ApplicationIconPreloadPolicy::orderedApps(apps))
            names.append(app.name);
        EXPECT_EQ(names, given) << "the comparison ignores case; equal names keep the order given";
    }
}

TEST(ApplicationIconPreloadPolicyTest, RetainedIconsAndApplyingKeepEverythingElse)
{
    QList<LaunchpadAppInfo> apps{iconApp("a"), iconApp("b"), iconApp("c")};
    QImage icon(2, 2, QImage::Format_ARGB32);
    icon.fill(Qt::red);
    apps[1].icon = icon;
    const QHash<QString, QImage> retained = ApplicationIconPreloadPolicy::retainedIcons(apps);
    EXPECT_EQ(retained.keys(), QStringList({"bundle:b"}));

    const QList<LaunchpadAppInfo> applied = ApplicationIconPreloadPolicy::applying(apps, {{"bundle:a", icon}}, {"bundle:b"});
    ASSERT_EQ(applied.size(), 3);
    EXPECT_TRUE(applied[0].hasIcon());
    EXPECT_FALSE(applied[1].hasIcon()) << "an evicted icon leaves the list";
    EXPECT_FALSE(applied[2].hasIcon());
    EXPECT_EQ(applied[2], apps[2]);
}

TEST_F(ApplicationLibraryIconsTest, QueuesInPreloadOrderAndLoadsOneAtATime)
{
    m_icons.preloadIcons({iconApp("Undated"), iconApp("Last year", daysAgo(365)), iconApp("Yesterday", daysAgo(1))});
    EXPECT_TRUE(m_icons.isLoading());
    EXPECT_EQ(m_jobs.size(), 1u) << "one icon at a time";
    drain();
    EXPECT_EQ(m_loader->loadedIDs(), QStringList({"bundle:Yesterday", "bundle:Last year", "bundle:Undated"}));
    EXPECT_FALSE(m_icons.isLoading());
    EXPECT_EQ(batchSizes(), QList<int>({3}));
    EXPECT_EQ(m_icons.cachedIconCount(), 3);
}

TEST_F(ApplicationLibraryIconsTest, PreloadingCachedIconsQueuesNothing)
{
    const QList<LaunchpadAppInfo> apps = iconApps(3);
    m_icons.preloadIcons(apps);
    drain();
    m_icons.preloadIcons(apps);
    EXPECT_FALSE(m_icons.isLoading());
    EXPECT_EQ(m_icons.pendingCount(), 0);
    EXPECT_EQ(m_loader->loaded().size(), 3);
}

TEST_F(ApplicationLibraryIconsTest, AnIdQueuedAgainKeepsItsPlaceWithTheNewURLAndIsTakenAgainAfterItWasTaken)
{
    LaunchpadAppInfo moved = iconApp("b");
    moved.appURL = QUrl::fromLocalFile("/elsewhere/b.desktop");
    m_icons.preloadIcons({iconApp("a"), iconApp("b"), iconApp("c")}); // "a" is taken at once
    m_icons.preloadIcons({moved});
    EXPECT_EQ(m_icons.pendingOrder(), QStringList({"bundle:b", "bundle:c"}));
    m_icons.preloadIcons({iconApp("a")}); // taken already, not yet loaded: queued a second time
    EXPECT_EQ(m_icons.pendingOrder(), QStringList({"bundle:b", "bundle:c", "bundle:a"}));
    drain();
    const QList<LaunchpadIconTarget> loaded = m_loader->loaded();
    ASSERT_EQ(loaded.size(), 4);
    EXPECT_EQ(loaded[1], (LaunchpadIconTarget{"bundle:b", moved.appURL}));
    EXPECT_EQ(loaded[3].id, "bundle:a");
}

TEST_F(ApplicationLibraryIconsTest, PublishesEvery24IconsAndTheRestAtTheEnd)
{
    m_icons.preloadIcons(iconApps(30));
    drain();
    EXPECT_EQ(batchSizes(), QList<int>({24, 6}));
}

TEST_F(ApplicationLibraryIconsTest, ARunOfWholeBatchesPublishesNoEmptyRest)
{
    m_icons.preloadIcons(iconApps(ApplicationLibraryIcons::kBatchSize));
    drain();
    EXPECT_EQ(batchSizes(), QList<int>({ApplicationLibraryIcons::kBatchSize}));
}

// One rendered icon early in a batch is enough for the long pause after it.
TEST_F(ApplicationLibraryIconsTest, ABatchWithOneRenderedIconPausesAsARenderedBatch)
{
    const QList<LaunchpadAppInfo> apps = iconApps(ApplicationLibraryIcons::kBatchSize + 1);
    QSet<QString> fromDisk;
    for (qsizetype index = 1; index < apps.size(); ++index)
        fromDisk.insert(apps[index].id);
    m_loader->setFromDisk(fromDisk);
    m_icons.preloadIcons(apps);
    ASSERT_TRUE(runJob());
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon);
    for (int index = 1; index < ApplicationLibraryIcons::kBatchSize; ++index)
        ASSERT_TRUE(runJob()) << "from disk, at once: " << index;
    EXPECT_EQ(batchSizes(), QList<int>({ApplicationLibraryIcons::kBatchSize}));
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterCachedBatch);
    EXPECT_TRUE(m_jobs.empty()) << "not the short pause of a batch wholly from disk";
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedBatch - ApplicationLibraryIcons::kPauseAfterCachedBatch);
    EXPECT_EQ(m_jobs.size(), 1u);
}

// Icons asked for while a run publishes its last batch start the next run.
TEST_F(ApplicationLibraryIconsTest, IconsQueuedAsARunEndsAreLoadedByTheNextRun)
{
    bool queued = false;
    QObject::connect(&m_icons, &ApplicationLibraryIcons::iconsLoaded, &m_icons, [&] {
        if (!std::exchange(queued, true))
            m_icons.preloadIcons({iconApp("late")});
    });
    m_icons.preloadIcons(iconApps(2));
    drain();
    EXPECT_TRUE(queued);
    EXPECT_TRUE(m_loader->loadedIDs().contains("bundle:late")) << m_loader->loadedIDs().join(u' ').toStdString();
    EXPECT_FALSE(m_icons.isLoading());
}

// After a refresh every application of the new list is queued again, those that kept their icon too.
TEST_F(ApplicationLibraryIconsTest, ARefreshQueuesEveryApplicationAgain)
{
    const QList<LaunchpadAppInfo> apps = iconApps(3);
    m_icons.preloadIcons(apps);
    drain();
    ASSERT_EQ(m_loader->loaded().size(), 3);
    m_icons.catalogueRefreshStarted();
    EXPECT_EQ(m_icons.catalogueRefreshFinished(apps).size(), 0) << "no icon was in the published list";
    EXPECT_EQ(m_icons.cachedIconCount(), 0);
    m_icons.preloadIcons(apps);
    drain();
    EXPECT_EQ(m_loader->loaded().size(), 6);
}

TEST_F(ApplicationLibraryIconsTest, PausesAfterRenderedIconsAndBatches)
{
    QList<LaunchpadAppInfo> apps = iconApps(48);
    QSet<QString> fromDisk;
    for (int index = 24; index < 48; ++index)
        fromDisk.insert(apps[index].id);
    m_loader->setFromDisk(fromDisk); // the first batch is rendered, the second comes from disk
    m_icons.preloadIcons(apps);

    ASSERT_TRUE(runJob());
    EXPECT_TRUE(m_jobs.empty()) << "a rendered icon is followed by a pause";
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon - Duration(1));
    EXPECT_TRUE(m_jobs.empty());
    m_scheduler.advance(Duration(1));
    EXPECT_EQ(m_jobs.size(), 1u);
    for (int index = 1; index < 24; ++index) {
        ASSERT_TRUE(runJob());
        if (index < 23)
            m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon);
    }
    EXPECT_EQ(batchSizes(), QList<int>({24}));
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedBatch - Duration(1));
    EXPECT_TRUE(m_jobs.empty()) << "a batch with rendered icons pauses 450 ms";
    m_scheduler.advance(Duration(1));
    for (int index = 0; index < 24; ++index)
        ASSERT_TRUE(runJob()) << "icons from disk follow at once: " << index;
    EXPECT_EQ(batchSizes(), QList<int>({24, 24}));
    EXPECT_TRUE(m_icons.isLoading());
    m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterCachedBatch - Duration(1));
    EXPECT_TRUE(m_icons.isLoading());
    m_scheduler.advance(Duration(1));
    EXPECT_FALSE(m_icons.isLoading());
}

TEST_F(ApplicationLibraryIconsTest, ARefreshDropsTheOldLoadersResultsAndStartsANewGeneration)
{
    m_icons.preloadIcons(iconApps(30, "old"));
    for (int index = 0; index < 5; ++index) {
        ASSERT_TRUE(runJob());
        m_scheduler.advance(ApplicationLibraryIcons::kPauseAfterRenderedIcon);
    }
    const quint64 oldGeneration = m_icons.iconLoadGeneration();
    m_icons.catalogueRefreshStarted();
    EXPECT_FALSE(m_icons.isLoading());
    EXPECT_EQ(m_icons.pendingCount(), 0);
    EXPECT_FALSE(m_icons.nextIconTarget(oldGeneration));
    m_icons.applyIcons({{"bundle:old00000", QImage(1, 1, QImage::Format_ARGB32)}}, oldGeneration);
    m_icons.finishIconLoad({{"bundle:old00001", QImage(1, 1, QImage::Format_ARGB32)}}, oldGeneration);
    EXPECT_EQ(m_spy.count(), 0) << "batches of an older generation change nothing";

    EXPECT_TRUE(m_icons.catalogueRefreshFinished({}).isEmpty());
    m_icons.preloadIcons(iconApps(2, "new"));
    drain();
    EXPECT_EQ(batchSizes(), QList<int>({2}));
    const QHash<QString, QImage> published = m_spy.last().at(0).value<QHash<QString, QImage>>();
    EXPECT_EQ(QSet<QString>(published.keyBegin(), published.keyEnd()), QSet<QString>({"bundle:new00000", "bundle:new00001"}));
    EXPECT_EQ(m_icons.iconLoadGeneration(), oldGeneration + 1);
}

// After a scan that followed a change, the icons of the unchanged applications stay in memory:
// only the changed one, and the new one, load again; one no longer listed leaves the cache.
TEST_F(ApplicationLibraryIconsTest, AFollowedChangeLoadsOnlyTheChangedApplicationsIcons)
{
    QList<LaunchpadAppInfo> apps = iconApps(30);
    m_icons.preloadIcons(apps);
    drain();
    ASSERT_EQ(m_icons.cachedIconCount(), 30);
    const qsizetype batchesBefore = m_spy.count();

    m_icons.catalogueRefreshStarted();
    const LaunchpadAppInfo gone = apps.takeAt(29);
    const LaunchpadAppInfo fresh = iconApp(QStringLiteral("fresh"));
    apps << fresh;
    m_icons.catalogueChangeFollowed(apps, {apps.at(4), fresh}, {QStringLiteral("bundle:app00004"), QStringLiteral("bundle:fresh")}, {gone});
    EXPECT_FALSE(m_icons.hasCachedIcon(QStringLiteral("bundle:app00029")));
    EXPECT_FALSE(m_icons.hasCachedIcon(QStringLiteral("bundle:app00004")));
    drain();
    QSet<QString> loaded;
    for (qsizetype i = batchesBefore; i < m_spy.count(); ++i) {
        const QHash<QString, QImage> batch = m_spy.at(i).at(0).value<QHash<QString, QImage>>();
        for (auto it = batch.cbegin(); it != batch.cend(); ++it)
            loaded.insert(it.key());
    }
    EXPECT_EQ(loaded, (QSet<QString>{QStringLiteral("bundle:app00004"), QStringLiteral("bundle:fresh")}));
    EXPECT_EQ(m_icons.cachedIconCount(), 30);
    // The disk cache was told the whole catalogue once, then only what came and went.
    EXPECT_EQ(m_loader->retained().size(), 1);
    const auto changes = m_loader->changes();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].first, QSet<QUrl>({fresh.appURL}));
    EXPECT_EQ(changes[0].second, QSet<QUrl>({gone.appURL}));

    // A change that neither adds nor removes an application tells the disk cache nothing.
    m_icons.catalogueRefreshStarted();
    m_icons.catalogueChangeFollowed(apps, {apps.at(7)}, {QStringLiteral("bundle:app00007")}, {});
    drain();
    EXPECT_TRUE(m_icons.hasCachedIcon(QStringLiteral("bundle:app00007")));
    EXPECT_EQ(m_loader->changes().size(), 1);
    EXPECT_EQ(m_loader->retained().size(), 1);
}

// Icons still to load when a followed change's refresh starts (queued, or loaded by the run it
// stops and not yet published) load after it, in their order, but those of applications it took
// away or read anew; the changed rows' icons come after them. Every listed application ends with
// its icon.
TEST_F(ApplicationLibraryIconsTest, IconsStillToLoadAtAFollowedChangeLoadAfterIt)
{
    QList<LaunchpadAppInfo> apps = iconApps(6);
    m_icons.preloadIcons(apps);
    ASSERT_TRUE(runJob());
    ASSERT_EQ(m_loader->loadedIDs().size(), 1);
    const QStringList waiting = QStringList{m_loader->loadedIDs().first()} + m_icons.pendingOrder();
    ASSERT_EQ(waiting.size(), 6);

    m_icons.catalogueRefreshStarted();
    EXPECT_TRUE(m_icons.pendingOrder().isEmpty());
    EXPECT_EQ(m_icons.cachedIconCount(), 0);
    const LaunchpadAppInfo gone = apps.takeAt(5);
    const LaunchpadAppInfo fresh = iconApp(QStringLiteral("fresh"));
    apps << fresh;
    m_icons.catalogueChangeFollowed(apps, {apps.at(2), fresh}, {apps.at(2).id, fresh.id}, {gone});
    // The changed rows in preload order: undated, by name.
    QStringList expected = waiting;
    expected.removeAll(gone.id);
    expected.removeAll(apps.at(2).id);
    expected << apps.at(2).id << fresh.id;
    drain();
    EXPECT_EQ(m_loader->loadedIDs().mid(1), expected);
    for (const LaunchpadAppInfo& app : std::as_const(apps))
        EXPECT_TRUE(m_icons.hasCachedIcon(app.id)) << app.id.toStdString();
    EXPECT_FALSE(m_icons.hasCachedIcon(gone.id));

    // A whole refresh after it queues the list, not what waited before it.
    m_icons.catalogueRefreshStarted();
    m_icons.catalogueRefreshFinished(apps);
    EXPECT_TRUE(m_icons.pendingOrder().isEmpty());
}

TEST_F(ApplicationLibraryIconsTest, AJobStillRunningWhenTheRefreshStartsPublishesNothing)
{
    m_icons.preloadIcons(iconApps(1));
    ASSERT_EQ(m_jobs.size(), 1u);
    m_icons.catalogueRefreshStarted();
    runJob();
    EXPECT_EQ(m_spy.count(), 0);
    EXPECT_EQ(m_icons.cachedIconCount(), 0);
}

TEST_F(ApplicationLibraryIconsTest, ARequestedIconLoadsNextAndIsServedFromMemoryAfterwards)
{
    m_icons.preloadIcons(iconApps(5));
    const LaunchpadAppInfo wanted = iconApp("wanted");
    EXPECT_FALSE(m_icons.requestIcon(wanted.id, wanted.appURL));
    drain();
    EXPECT_EQ(m_loader->loadedIDs().mid(0, 2), QStringList({"bundle:app00000", "bundle:wanted"}));
    const std::optional<QImage> icon = m_icons.requestIcon(wanted.id, wanted.appURL);
    ASSERT_TRUE(icon);
    EXPECT_FALSE(icon->isNull());
    EXPECT_EQ(m_loader->loaded().size(), 6);
}

TEST_F(ApplicationLibraryIconsTest, MemoryHoldsTheMostIconsAndEvictsTheLeastRecentlyUsed)
{
    m_icons.preloadIcons(iconApps(ApplicationLibraryIcons::kMemoryIconLimit));
    drain();
    EXPECT_EQ(m_icons.cachedIconCount(), ApplicationLibraryIcons::kMemoryIconLimit);
    for (const QList<QVariant>& signal : m_spy)
        EXPECT_TRUE(signal.at(1).toStringList().isEmpty());

    ASSERT_TRUE(m_icons.requestIcon("bundle:app00000", {})); // used: the second one is now the oldest
    const LaunchpadAppInfo extra = iconApp("extra");
    m_icons.requestIcon(extra.id, extra.appURL);
    drain();
    EXPECT_EQ(m_icons.cachedIconCount(), ApplicationLibraryIcons::kMemoryIconLimit);
    EXPECT_EQ(m_spy.last().at(1).toStringList(), QStringList({"bundle:app00001"}));
    EXPECT_TRUE(m_icons.hasCachedIcon("bundle:app00000"));
    EXPECT_TRUE(m_icons.hasCachedIcon("bundle:extra"));
}

TEST_F(ApplicationLibraryIconsTest, PreloadingStopsAtThePendingBound)
{
    m_icons.preloadIcons(iconApps(ApplicationLibraryIcons::kPendingTargetLimit + 2));
    // One was taken by the loader at once; the bound holds for the rest.
    EXPECT_EQ(m_icons.pendingCount(), ApplicationLibraryIcons::kPendingTargetLimit - 1);
}

TEST_F(ApplicationLibraryIconsTest, TheDiskCacheIsToldTheCatalogueWhenItChanges)
{
    const QList<LaunchpadAppInfo> apps = iconApps(3);
    m_icons.preloadIcons(apps);
    m_icons.preloadIcons({});
    drain();
    m_icons.preloadIcons(apps);
    m_icons.preloadIcons(apps.mid(0, 2));
    drain();
    const QList<QList<QUrl>> retained = m_loader->retained();
    ASSERT_EQ(retained.size(), 2);
    EXPECT_EQ(QSet<QUrl>(retained[0].cbegin(), retained[0].cend()),
              QSet<QUrl>({apps[0].appURL, apps[1].appURL, apps[2].appURL}));
    EXPECT_EQ(retained[1].size(), 2);
}

TEST(ApplicationLibraryIconsQueueTest, LoadsOffTheMainThread)
{
    QtScheduler scheduler;
    auto loader = std::make_shared<FakeApplicationIconLoader>();
    ApplicationLibraryIcons icons(loader, scheduler);
    QSignalSpy spy(&icons, &ApplicationLibraryIcons::iconsLoaded);
    icons.preloadIcons(iconApps(3));
    ASSERT_TRUE(waitUntil([&] { return !icons.isLoading(); }, 60000));
    EXPECT_EQ(loader->loaded().size(), 3);
    EXPECT_FALSE(loader->threads().contains(QThread::currentThread()));
    EXPECT_EQ(icons.cachedIconCount(), 3);
}

} // namespace
} // namespace quaymark
