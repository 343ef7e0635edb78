#include "Views/Finder/FinderDrawerRefresh.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>


using namespace quaymark;

namespace {

FinderDrawerFolder folderNamed(const QString& id)
{
    FinderDrawerFolder folder;
    folder.id = id;
    folder.name = id;
    return folder;
}

// Runs each reload's work only when the test releases it.
struct HeldRunner {
    QList<std::function<void()>> held;
    FinderDrawerRefresh::Runner runner()
    {
        return [this](std::function<void()> work) { held.append(std::move(work)); };
    }
};

bool processEventsUntil(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(10'000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

TEST(FinderDrawerRefresh, OnlyTheNewestReloadIsAppliedAndLoadingLastsUntilThen)
{
    QObject context;
    FinderDrawerRefresh refresh;
    HeldRunner runner;
    refresh.runInBackground = runner.runner();
    QStringList applied;
    const auto reload = [&](const QString& name) {
        FinderDrawerRefresh::Readers readers;
        readers.roots = [name](bool, const QStringList&, const QStringList&) { return QList{folderNamed(name)}; };
        return refresh.start(&context, {}, readers, [&applied](const FinderDrawerRefreshResult& result) {
            applied << result.folders.constFirst().id;
        });
    };
    const QUuid first = reload(QStringLiteral("first"));
    const QUuid second = reload(QStringLiteral("second"));
    EXPECT_NE(first, second);
    EXPECT_EQ(refresh.requestID(), second);
    ASSERT_EQ(runner.held.size(), 2);

    // The newer reload finishes first; the older one's late result is dropped.
    runner.held[1]();
    ASSERT_TRUE(processEventsUntil([&] { return !applied.isEmpty(); }));
    runner.held[0]();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(applied, (QStringList{"second"}));
    EXPECT_FALSE(refresh.isLoading());
}

TEST(FinderDrawerRefresh, AnOlderResultNeverEndsTheNewerReloadsLoading)
{
    FinderDrawerRefresh refresh;
    int applied = 0;
    const auto apply = [&applied](const FinderDrawerRefreshResult&) { ++applied; };
    const QUuid first = refresh.begin();
    const QUuid second = refresh.begin();
    EXPECT_FALSE(refresh.deliver(first, {}, apply));
    EXPECT_TRUE(refresh.isLoading());
    EXPECT_EQ(applied, 0);
    EXPECT_TRUE(refresh.deliver(second, {}, apply));
    EXPECT_FALSE(refresh.isLoading());
    EXPECT_EQ(applied, 1);
}

TEST(FinderDrawerRefresh, TheWorkRunsOffTheMainThreadByDefault)
{
    QObject context;
    FinderDrawerRefresh refresh;
    std::optional<bool> onMain;
    bool applied = false;
    FinderDrawerRefresh::Readers readers;
    readers.roots = [&onMain](bool, const QStringList&, const QStringList&) {
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        return QList<FinderDrawerFolder>{};
    };
    refresh.start(&context, {}, readers, [&applied](const FinderDrawerRefreshResult&) { applied = true; });
    ASSERT_TRUE(processEventsUntil([&] { return applied; }));
    EXPECT_EQ(onMain, false);
}

TEST(FinderDrawerRefresh, TheRecentLocationColumnIsBuiltOnlyWhereThePartAllows)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const FinderDrawerRecentVisit rootVisit{QStringLiteral("/home/u"), now.addSecs(-10)};
    const FinderDrawerRecentVisit deepVisit{QStringLiteral("/home/u/Projects/x"), now.addSecs(-20)};
    const struct {
        const char* name;
        bool tiled, unfolding, restoreAsked;
        QList<FinderDrawerRecentVisit> stored;
        std::optional<QString> column;
        bool restores;
    } cases[] = {
        {"tiled: the first entry that is not a root", true, false, true, {rootVisit, deepVisit}, "recent:/home/u/Projects/x", true},
        {"while unfolding no column", true, true, true, {deepVisit}, std::nullopt, true},
        {"folded: no column and no restore", false, false, true, {deepVisit}, std::nullopt, false},
        {"restore not asked", true, false, false, {deepVisit}, "recent:/home/u/Projects/x", false},
        {"only roots visited", true, false, true, {rootVisit}, std::nullopt, true},
        {"nothing visited", true, false, true, {}, std::nullopt, false},
    };
    for (const auto& c : cases) {
        FinderDrawerRefreshInputs inputs;
        inputs.foldersAreTiled = c.tiled;
        inputs.isUnfolding = c.unfolding;
        inputs.autoRestoresRecentAccess = c.restoreAsked;
        inputs.storedEntries = c.stored;
        inputs.now = now;
        FinderDrawerRefresh::Readers readers;
        readers.roots = [](bool, const QStringList&, const QStringList&) {
            return QList{folderNamed(QStringLiteral("/home/u")), folderNamed(QStringLiteral("/home/u/Downloads"))};
        };
        readers.folder = [](const QString&, const QString& id) { return std::optional(folderNamed(id)); };
        const FinderDrawerRefreshResult result = FinderDrawerRefresh::compute(inputs, readers);
        EXPECT_EQ(result.recentLocationFolder ? std::optional(result.recentLocationFolder->id) : std::nullopt, c.column)
            << c.name;
        EXPECT_EQ(result.restoresRecentAccess, c.restores) << c.name;
    }
}

TEST(FinderDrawerRefresh, PruningKeepsOnlyWhatIsStillShown)
{
    const QSet<QString> shown{"/a", "/b"};
    EXPECT_EQ(FinderDrawerRefresh::prunedSavedOrder({"/b", "/gone", "/a", "/b"}, shown), (QStringList{"/b", "/a"}));
    EXPECT_EQ(FinderDrawerRefresh::prunedSavedOrder({}, shown), QStringList{});

    const QHash<QString, QUrl> starts{{"/a", QUrl("file:///a/x")}, {"/gone", QUrl("file:///gone/y")}};
    EXPECT_EQ(FinderDrawerRefresh::keepingDisplayed(starts, shown).keys(), QStringList{"/a"});

    EXPECT_EQ(FinderDrawerRefresh::remainingFocusedRootID(QStringLiteral("/a"), shown), QStringLiteral("/a"));
    EXPECT_FALSE(FinderDrawerRefresh::remainingFocusedRootID(QStringLiteral("/ejected"), shown));
    EXPECT_FALSE(FinderDrawerRefresh::remainingFocusedRootID(std::nullopt, shown));

    EXPECT_EQ(FinderDrawerRefresh::loadingMarksToClear({QStringLiteral("/p"), std::nullopt}),
              (QSet<QString>{"/p", "recent:/p"}));
}

} // namespace
