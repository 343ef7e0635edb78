// A read of a running Notion lists its recents, favourites and private pages with their unfolded
// sub-pages, within 200 entries and 12 levels, and says why when it cannot; pages open and give
// excerpts only while the same process, account and space are current.
#include "Quaymark/Services/Notes/NotionTestCache.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Notes/Notion/NotionSidebarService.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QTimeZone>

#include <qcoro/qcorotask.h>

using namespace quaymark;

namespace notion_sidebar_service_test {

using namespace quaymark::notion_test;

using ServiceResultKind = NotionSidebarReadResult::Kind;
constexpr qint32 notionPid = 4242;

// The Notion process the reader sees; tests relaunch or quit it.
struct FakeNotionProcess {
    QMutex lock;
    std::optional<QDateTime> launchedAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, QTimeZone::utc());
    int asked = 0;
    std::function<void()> onAsk; // runs after the answer is taken, on the asking thread

    std::optional<QDateTime> launchDate(qint32 pid)
    {
        std::optional<QDateTime> answer;
        std::function<void()> after;
        {
            QMutexLocker locker(&lock);
            ++asked;
            answer = pid == notionPid ? launchedAt : std::nullopt;
            after = onAsk;
        }
        if (after)
            after();
        return answer;
    }
    void set(std::optional<QDateTime> date)
    {
        QMutexLocker locker(&lock);
        launchedAt = std::move(date);
    }
};

QByteArray recentsValue(const QList<int>& pages)
{
    QJsonArray elements;
    for (int n : pages) {
        elements.append(QJsonObject{
            {"metadata", QJsonObject{{"pointer", QJsonObject{{"table", "block"}, {"spaceId", space}, {"id", pageID(n)}}}}}});
    }
    return QByteArray(1, '\x01') + QJsonDocument(QJsonObject{{"value", elements}}).toJson(QJsonDocument::Compact);
}

class NotionSidebarServiceTest : public ::testing::Test {
protected:
    std::unique_ptr<NotionSidebarService> makeService(double budget = 30.0)
    {
        NotionSidebarService::Options options;
        options.directory = folder.path();
        options.session = [process = process](qint32 pid) { return process->launchDate(pid); };
        options.opener = [this](QUrl url) -> QCoro::Task<bool> {
            opened.append(url);
            co_return openerAnswers;
        };
        options.readBudget = budget;
        options.localStorage = [this](QByteArrayView, const QString&) {
            return recents.isEmpty() ? std::nullopt : std::optional<QByteArray>(recentsValue(recents));
        };
        return std::make_unique<NotionSidebarService>(options);
    }

    NotionSidebarReadResult read(const QSet<QUuid>& expanded = {}, double budget = 30.0,
                                 std::shared_ptr<NotionSidebarCancellation> cancellation = nullptr)
    {
        folder.write();
        auto service = makeService(budget);
        std::shared_ptr<NotionSidebarCancellation> token = cancellation;
        if (!token)
            token = std::make_shared<NotionSidebarCancellation>();
        return QCoro::waitFor(service->read(notionPid, expanded, token));
    }

    static QStringList titles(const NotionSidebarGroup& group)
    {
        QStringList list;
        for (const NotionSidebarEntry& entry : group.entries)
            list.append(QString(entry.ancestors.size(), u'>') + entry.title);
        return list;
    }

    static QUuid uuid(int n) { return QUuid::fromString(pageID(n)); }

    NotionTestFolder folder;
    std::shared_ptr<FakeNotionProcess> process = std::make_shared<FakeNotionProcess>();
    QList<int> recents;
    QList<QUrl> opened;
    bool openerAnswers = true;
};

TEST_F(NotionSidebarServiceTest, GroupsComeInOrderWithTitlesIconsAndUnfoldedSubPagesInContentOrder)
{
    NotionCacheBuilder::Block home = page(1, QStringLiteral("Home"), std::nullopt, {4, 2});
    home.format = QStringLiteral("{\"page_icon\":\"🏠\"}");
    NotionCacheBuilder::Block emoji = page(5, QStringLiteral("Custom"));
    emoji.format = QStringLiteral("{\"page_icon\":\"notion://custom_emoji/FFFFFFFF-0000-4000-8000-000000000001\"}");
    NotionCacheBuilder::Block missingEmoji = page(6, QStringLiteral("No emoji row"));
    missingEmoji.format = QStringLiteral("{\"page_icon\":\"notion://custom_emoji/ffffffff-0000-4000-8000-000000000002\"}");
    // 3 is a child missing from the content list; 2 and 4 are listed in the order 4, 2.
    folder.cache.blocks << home << page(2, "Two", 1) << page(3, "Three", 1) << page(4, "Four", 1) << emoji << missingEmoji
                        << page(7, "Private");
    folder.cache.customEmoji.append({QStringLiteral("ffffffff-0000-4000-8000-000000000001"),
                                     QStringLiteral("https://example.com/e.png"), user, 1});
    folder.setFavorites({5, 6, 5, 99});
    folder.setPrivatePages({7, 1});
    recents = {1};

    const NotionSidebarReadResult result = read({uuid(1)});
    ASSERT_EQ(result.kind, ServiceResultKind::Snapshot);
    const NotionSidebarSnapshot& snapshot = *result.snapshot;
    EXPECT_EQ(snapshot.source, (NotionSidebarSource{notionPid, process->launchedAt, user, space}));
    EXPECT_FALSE(snapshot.isIncomplete);
    ASSERT_EQ(snapshot.groups.size(), 3);
    EXPECT_EQ(snapshot.groups[0].id, NotionSidebarGroupKind::Recents);
    EXPECT_EQ(snapshot.groups[1].id, NotionSidebarGroupKind::Favorites);
    EXPECT_EQ(snapshot.groups[2].id, NotionSidebarGroupKind::PrivatePages);
    EXPECT_EQ(titles(snapshot.groups[0]), (QStringList{"Home", ">Four", ">Two", ">Three"}));
    // A page twice in one list shows once; a missing page is skipped.
    EXPECT_EQ(titles(snapshot.groups[1]), (QStringList{"Custom", "No emoji row"}));
    // A page in two groups shows in both.
    EXPECT_EQ(titles(snapshot.groups[2]), (QStringList{"Private", "Home", ">Four", ">Two", ">Three"}));

    const NotionSidebarEntry& top = snapshot.groups[0].entries[0];
    EXPECT_EQ(top.id, uuid(1));
    EXPECT_TRUE(top.hasChildren);
    EXPECT_EQ(top.icon, NotionSidebarIcon::makeEmoji(QStringLiteral("🏠")));
    EXPECT_EQ(snapshot.groups[0].entries[1].ancestors, QList<QUuid>{uuid(1)});
    EXPECT_EQ(snapshot.groups[1].entries[0].icon, NotionSidebarIcon::makeImage(QUrl("https://example.com/e.png")));
    EXPECT_EQ(snapshot.groups[1].entries[1].icon, std::nullopt);
}

TEST_F(NotionSidebarServiceTest, ANonNotionOrEndedProcessIsUnavailableAndNoFileIsRead)
{
    // No cache written at all: a read that looked would say so.
    auto service = makeService();
    EXPECT_EQ(QCoro::waitFor(service->read(notionPid + 1, {}, std::make_shared<NotionSidebarCancellation>())).kind,
              ServiceResultKind::Unavailable);
    process->set(std::nullopt);
    EXPECT_EQ(QCoro::waitFor(service->read(notionPid, {}, std::make_shared<NotionSidebarCancellation>())).kind,
              ServiceResultKind::Unavailable);
    process->set(QDateTime::currentDateTimeUtc());
    EXPECT_EQ(QCoro::waitFor(service->read(notionPid, {}, std::make_shared<NotionSidebarCancellation>())).kind,
              ServiceResultKind::CacheUnavailable);
}

TEST_F(NotionSidebarServiceTest, TwoHundredEntriesAtMostAndLaterGroupsAreNotRead)
{
    QList<int> favorites;
    for (int i = 0; i < 150; ++i) {
        folder.cache.blocks << page(i, QStringLiteral("Recent %1").arg(i));
        recents.append(i);
    }
    for (int i = 0; i < 100; ++i) {
        folder.cache.blocks << page(1000 + i, QStringLiteral("Favourite %1").arg(i));
        favorites.append(1000 + i);
    }
    folder.cache.blocks << page(5000, QStringLiteral("Private"));
    folder.setFavorites(favorites);
    folder.setPrivatePages({5000});
    // Recents are read from Local Storage twenty at most: 121 entries fit, all three groups show.
    const NotionSidebarReadResult result = read();
    ASSERT_EQ(result.kind, ServiceResultKind::Snapshot);
    ASSERT_EQ(result.snapshot->groups.size(), 3);
    EXPECT_EQ(result.snapshot->groups[0].entries.size(), 20);
    EXPECT_EQ(result.snapshot->groups[1].entries.size(), 100);
    EXPECT_EQ(result.snapshot->groups[2].entries.size(), 1);
    EXPECT_FALSE(result.snapshot->isIncomplete);

    // Unfolded sub-pages fill the rest: 200 in all, marked incomplete, private pages not read.
    for (int i = 0; i < 100; ++i)
        folder.cache.blocks << page(2000 + i, QStringLiteral("Child %1").arg(i), 1000);
    QStringList children;
    for (int i = 0; i < 100; ++i)
        children.append(pageID(2000 + i));
    for (NotionCacheBuilder::Block& block : folder.cache.blocks) {
        if (block.id == pageID(1000))
            block.content = NotionCacheBuilder::idList(children);
    }
    const NotionSidebarReadResult full = read({uuid(1000)});
    ASSERT_EQ(full.kind, ServiceResultKind::Snapshot);
    int total = 0;
    for (const NotionSidebarGroup& group : full.snapshot->groups)
        total += int(group.entries.size());
    EXPECT_EQ(total, NotionSidebarService::maximumEntries);
    EXPECT_TRUE(full.snapshot->isIncomplete);
    ASSERT_EQ(full.snapshot->groups.size(), 2);
    EXPECT_EQ(full.snapshot->groups[1].id, NotionSidebarGroupKind::Favorites);
}

TEST_F(NotionSidebarServiceTest, DeepAndCircularTreesEndWithoutRecursion)
{
    // A chain of 14 nested pages, each unfolded: 13 levels (0 to 12 ancestors), incomplete.
    QSet<QUuid> expanded;
    for (int level = 0; level < 14; ++level) {
        folder.cache.blocks << page(level, QStringLiteral("L%1").arg(level), level ? std::optional<int>(level - 1) : std::nullopt,
                                    level < 13 ? QList<int>{level + 1} : QList<int>{});
        expanded.insert(uuid(level));
    }
    folder.setFavorites({0});
    const NotionSidebarReadResult deep = read(expanded);
    ASSERT_EQ(deep.kind, ServiceResultKind::Snapshot);
    ASSERT_EQ(deep.snapshot->groups.size(), 1);
    const QList<NotionSidebarEntry>& chain = deep.snapshot->groups[0].entries;
    ASSERT_EQ(chain.size(), 13);
    EXPECT_EQ(chain.last().ancestors.size(), NotionSidebarService::maximumAncestors);
    EXPECT_TRUE(deep.snapshot->isIncomplete);

    // A page that names itself and its parent among its sub-pages shows once on the branch.
    NotionTestFolder circular;
    // A's child is B; B's children are A and (through a second row of its id) B itself.
    circular.cache.blocks << page(1, "A", 2, {2}) << page(2, "B", 1, {1, 2}) << page(2, "B again", 2);
    circular.setFavorites({1});
    ASSERT_TRUE(circular.cache.write(circular.databasePath()));
    NotionSidebarService::Options options;
    options.directory = circular.path();
    options.session = [process = process](qint32 pid) { return process->launchDate(pid); };
    NotionSidebarService service(options);
    const NotionSidebarReadResult loop =
        QCoro::waitFor(service.read(notionPid, {uuid(1), uuid(2)}, std::make_shared<NotionSidebarCancellation>()));
    ASSERT_EQ(loop.kind, ServiceResultKind::Snapshot);
    ASSERT_EQ(loop.snapshot->groups.size(), 1);
    EXPECT_EQ(titles(loop.snapshot->groups[0]), (QStringList{"A", ">B"}));
    EXPECT_FALSE(loop.snapshot->isIncomplete);
}

TEST_F(NotionSidebarServiceTest, FailuresAndCancellationsEndTheReadWithTheirReason)
{
    folder.cache.blocks << page(1, "One") << page(2, "Two");
    folder.setFavorites({1, 2});

    // No live space view for the account.
    folder.cache.spaceViews[0].alive = 0;
    folder.cache.userRoots.clear();
    folder.writeState(QJsonDocument(QJsonObject{{"history", QJsonObject{{"appRestorationState", QJsonObject{{"windows", QJsonArray{QJsonObject{
                          {"tabs", QJsonArray{QJsonObject{{"appStoreState", QJsonObject{{"currentUserId", user}, {"currentSpaceId", space}}}}}}}}}}}}}})
                          .toJson());
    EXPECT_EQ(read().kind, ServiceResultKind::AccountUnavailable);
    folder.cache.spaceViews[0].alive = 1;
    ASSERT_EQ(read().kind, ServiceResultKind::Snapshot);

    // A budget spent before the first entry is busy.
    EXPECT_EQ(read({}, 0.0).kind, ServiceResultKind::Busy);

    // A cancellation set once the read began: cancelled, no partial snapshot.
    auto cancellation = std::make_shared<NotionSidebarCancellation>();
    int asks = 0;
    process->onAsk = [&] {
        if (++asks == 1)
            cancellation->cancel();
    };
    EXPECT_EQ(read({}, 30.0, cancellation).kind, ServiceResultKind::Cancelled);

    // Notion relaunched between the start and the end of a read: cancelled, though every query worked.
    asks = 0;
    process->onAsk = [&] {
        if (++asks == 1)
            process->launchedAt = QDateTime::fromSecsSinceEpoch(1'900'000'000, QTimeZone::utc());
    };
    EXPECT_EQ(read().kind, ServiceResultKind::Cancelled);
    process->onAsk = nullptr;

    // A cache whose tables differ.
    QFile::remove(folder.databasePath());
    {
        QFile file(folder.databasePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto service = makeService();
    EXPECT_EQ(QCoro::waitFor(service->read(notionPid, {}, std::make_shared<NotionSidebarCancellation>())).kind,
              ServiceResultKind::SchemaUnavailable);
}

TEST_F(NotionSidebarServiceTest, TheChangeFilterTakesTheCacheItsLocalStorageAndState)
{
    auto service = makeService();
    const std::optional<NotionSidebarChangeWatch> watch = service->changeWatch({});
    ASSERT_TRUE(watch.has_value());
    EXPECT_EQ(watch->roots, QStringList{folder.path()});
    struct Case {
        const char* path;
        bool passes;
    };
    const Case cases[] = {
        {"/h/.config/Notion/notion.db", true},
        {"/h/.config/Notion/notion.db-wal", true},
        {"/h/.config/Notion/Partitions/notion/Local Storage/leveldb/000003.log", true},
        {"/h/.config/Notion/state.json", true},
        {"/h/.config/Notion/Cache/data_0", false},
        {"/h/.config/Notion/other/notion.dbx/file", false},
        {"/h/.config/Notion/Partitions/notion/Local Storage/leveldb", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(watch->filter(QString::fromUtf8(c.path)), c.passes) << c.path;
}

TEST_F(NotionSidebarServiceTest, TheReadInputsMoveWithTheFilesAReadOpensAndTheProcessLaunch)
{
    folder.write();
    NotionSidebarService::Options options;
    options.directory = folder.path();
    options.session = [process = process](qint32 pid) { return process->launchDate(pid); };
    NotionSidebarService service(options);
    const QDir directory(folder.path());
    const QString leveldb = directory.filePath("Partitions/notion/Local Storage/leveldb");
    ASSERT_TRUE(QDir().mkpath(leveldb));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
        ASSERT_EQ(file.write(bytes), bytes.size());
    };
    write(QDir(leveldb).filePath("000003.log"), "a");
    write(directory.filePath("Cache.bin"), "c");

    struct Case {
        const char* name;
        std::function<void()> apply;
        bool moves;
    };
    const Case cases[] = {
        {"nothing", [] {}, false},
        {"a file no read opens", [&] { write(directory.filePath("Cache.bin"), "c"); }, false},
        {"the cache", [&] { write(directory.filePath("notion.db"), "x"); }, true},
        {"its write-ahead log made", [&] { write(directory.filePath("notion.db-wal"), "w"); }, true},
        {"the state", [&] { write(directory.filePath("state.json"), " "); }, true},
        {"a Local Storage file", [&] { write(QDir(leveldb).filePath("000003.log"), "b"); }, true},
        {"a Local Storage file more", [&] { write(QDir(leveldb).filePath("000005.ldb"), "t"); }, true},
        {"Notion started again", [&] { process->set(QDateTime(QDate(2026, 2, 1), QTime(8, 0), Qt::UTC)); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<NotionSidebarReadInputs> before = service.readInputs(notionPid);
        ASSERT_TRUE(before);
        c.apply();
        EXPECT_EQ(service.readInputs(notionPid) != before, c.moves);
    }
    // A Local Storage lookup of the options' own may read anything.
    EXPECT_FALSE(makeService()->readInputs(notionPid));
}

class NotionOpenTest : public NotionSidebarServiceTest {
protected:
    void SetUp() override
    {
        NotionCacheBuilder::Block notes = page(1, "Notes", std::nullopt, {10, 11, 12, 13});
        folder.cache.blocks << notes
                            << NotionCacheBuilder::textBlock(pageID(10), "header", QString(120, u'a'), pageID(1), user, space)
                            << NotionCacheBuilder::textBlock(pageID(11), "image", "skipped", pageID(1), user, space)
                            << NotionCacheBuilder::textBlock(pageID(12), "text", QString(100, u'b'), pageID(1), user, space)
                            << NotionCacheBuilder::textBlock(pageID(13), "text", QString(50, u'c'), pageID(1), user, space)
                            << page(2, "Other");
        folder.setFavorites({1, 2});
        const NotionSidebarReadResult result = read();
        ASSERT_EQ(result.kind, ServiceResultKind::Snapshot);
        entry = result.snapshot->groups[0].entries[0];
        service = makeService();
    }

    NotionSidebarOpenResult open()
    {
        prepared = 0;
        return openAs(entry);
    }

    NotionSidebarOpenResult openAs(const NotionSidebarEntry& target)
    {
        const std::function<void()> prepare = [this] { ++prepared; };
        return QCoro::waitFor(service->open(target, prepare));
    }

    NotionSidebarEntry entry;
    std::unique_ptr<NotionSidebarService> service;
    int prepared = 0;
};

TEST_F(NotionOpenTest, ACurrentPageOpensThroughTheOpenerAfterPrepare)
{
    EXPECT_EQ(open(), NotionSidebarOpenResult::Opened);
    EXPECT_EQ(prepared, 1);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], entry.url());
    openerAnswers = false;
    EXPECT_EQ(open(), NotionSidebarOpenResult::Unavailable);
}

TEST_F(NotionOpenTest, StaleEntriesAreRefusedWithoutPreparing)
{
    // The page was deleted.
    folder.cache.blocks[0].alive = 0;
    folder.write();
    EXPECT_EQ(open(), NotionSidebarOpenResult::TargetStale);
    EXPECT_EQ(prepared, 0);
    EXPECT_EQ(QCoro::waitFor(service->excerpt(entry)), std::nullopt);
    folder.cache.blocks[0].alive = 1;
    folder.write();

    // Another account is signed in now.
    NotionSidebarEntry otherAccount = entry;
    otherAccount.source.userID = otherUser;
    EXPECT_EQ(openAs(otherAccount), NotionSidebarOpenResult::TargetStale);
    EXPECT_EQ(QCoro::waitFor(service->excerpt(otherAccount)), std::nullopt);

    // Notion was restarted since the read, though the page still exists.
    process->set(QDateTime::fromSecsSinceEpoch(1'900'000'000, QTimeZone::utc()));
    EXPECT_EQ(open(), NotionSidebarOpenResult::Unavailable);
    EXPECT_EQ(QCoro::waitFor(service->excerpt(entry)), std::nullopt);
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NotionOpenTest, NotionQuittingBetweenTheTwoChecksIsUnavailable)
{
    int asks = 0;
    process->onAsk = [&] {
        if (++asks == 1)
            process->launchedAt = std::nullopt;
    };
    EXPECT_EQ(open(), NotionSidebarOpenResult::Unavailable);
    EXPECT_EQ(prepared, 0);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NotionOpenTest, ExcerptsJoinTheFirstTextBlocksUpToTwoHundredCharacters)
{
    // 120 + 100 passes 199 after the second block: the third is not used; the image is skipped.
    const std::optional<QString> excerpt = QCoro::waitFor(service->excerpt(entry));
    ASSERT_TRUE(excerpt.has_value());
    EXPECT_EQ(*excerpt, (QString(120, u'a') + u'\n' + QString(100, u'b')).left(200));

    // A page whose first block is longer than the limit: its first 200 characters.
    folder.cache.blocks[1].properties = QStringLiteral("{\"title\":") + NotionCacheBuilder::richText(QString(250, u'x')) + u'}';
    folder.write();
    EXPECT_EQ(QCoro::waitFor(service->excerpt(entry)), QString(200, u'x'));
}

TEST_F(NotionOpenTest, OnlyTheFirstTwelveContentBlocksCount)
{
    QStringList content;
    for (int i = 0; i < 20; ++i) {
        const QString id = pageID(100 + i);
        content.append(id);
        folder.cache.blocks << NotionCacheBuilder::textBlock(id, i < 12 ? "image" : "text", QStringLiteral("late %1").arg(i),
                                                             pageID(1), user, space);
    }
    folder.cache.blocks[0].content = NotionCacheBuilder::idList(content);
    folder.write();
    EXPECT_EQ(QCoro::waitFor(service->excerpt(entry)), std::nullopt);
}

} // namespace notion_sidebar_service_test
