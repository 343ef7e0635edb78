#include "DivedFixture.hpp"

#include <QThread>

#include <latch>
#include <thread>

namespace quaymark {
namespace {

using dived::DivedRolloutActivityCache;
using dived::DivedSidebarThreadCache;
using dived::ThreadRow;
using dived_fixture::DivedFixture;

QDateTime utc(int day, int hour, int minute = 0, int second = 0, int ms = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute, second, ms), QTimeZone::utc());
}

ThreadRow row(const QString& id, const QDateTime& updatedAt)
{
    ThreadRow thread;
    thread.id = id;
    thread.title = QStringLiteral("Title ") + id;
    thread.cwd = QStringLiteral("/work/") + id;
    thread.updatedAt = updatedAt;
    thread.rolloutPath = QStringLiteral("/r/") + id + QStringLiteral(".jsonl");
    thread.isStandaloneConversation = true;
    return thread;
}

class DivedThreadCacheTest : public DivedFixture {
protected:
    QString cachePath() const { return QDir(caches.path()).filePath(QStringLiteral("Quaymark/DivedSidebarThreads-v2.json")); }
};

TEST_F(DivedThreadCacheTest, RoundTripsRowsWithDatesInSecondsSince2001)
{
    ThreadRow full = row(QStringLiteral("a"), utc(1, 10, 15, 30, 250));
    full.lastAssistantResponseAt = utc(1, 10, 14, 0, 7);
    full.preview = QStringLiteral("line one\nline \"two\"");
    full.firstUserMessage = QStringLiteral("first");
    ThreadRow bare = row(QStringLiteral("b"), dived::distantPast());
    bare.isStandaloneConversation = std::nullopt;
    bare.rolloutPath.clear();
    ThreadRow reference = row(QStringLiteral("c"), QDateTime(QDate(2001, 1, 2), QTime(0, 0), QTimeZone::utc()));
    const QList<ThreadRow> rows{full, bare, reference};

    DivedSidebarThreadCache(cachePath()).save(rows);
    EXPECT_EQ(DivedSidebarThreadCache(cachePath()).load(), rows);

    const QJsonArray stored = QJsonDocument::fromJson(readFile(cachePath())).array();
    ASSERT_EQ(stored.size(), 3);
    EXPECT_EQ(stored.at(2).toObject().value("updatedAt").toDouble(), 86400.0);
    EXPECT_FALSE(stored.at(1).toObject().contains("lastAssistantResponseAt"));
    EXPECT_FALSE(stored.at(1).toObject().contains("isStandaloneConversation"));
    EXPECT_TRUE(stored.at(0).toObject().value("isStandaloneConversation").toBool());
}

TEST_F(DivedThreadCacheTest, DecodingFailsAsAWholeOnAMissingOrWrongKey)
{
    const QJsonObject good = QJsonDocument::fromJson(dived::encodeThreadRows({row("a", utc(1, 9))})).array().at(0).toObject();
    const struct {
        const char* name;
        std::function<QJsonValue(QJsonObject)> change;
        bool decodes;
    } cases[] = {
        {"unchanged", [](QJsonObject o) { return QJsonValue(o); }, true},
        {"unknown key ignored", [](QJsonObject o) { o.insert("extra", 1); return QJsonValue(o); }, true},
        {"no optional keys", [](QJsonObject o) { o.remove("isStandaloneConversation"); return QJsonValue(o); }, true},
        {"missing id", [](QJsonObject o) { o.remove("id"); return QJsonValue(o); }, false},
        {"missing rolloutPath", [](QJsonObject o) { o.remove("rolloutPath"); return QJsonValue(o); }, false},
        {"date as text", [](QJsonObject o) { o.insert("updatedAt", "2026-03-01"); return QJsonValue(o); }, false},
        {"reply date as text", [](QJsonObject o) { o.insert("lastAssistantResponseAt", "x"); return QJsonValue(o); }, false},
        {"standalone as number", [](QJsonObject o) { o.insert("isStandaloneConversation", 1); return QJsonValue(o); }, false},
        {"element not an object", [](QJsonObject) { return QJsonValue(3); }, false},
    };
    for (const auto& c : cases) {
        const QJsonArray array{good, c.change(good)};
        EXPECT_EQ(dived::decodeThreadRows(json(array)).has_value(), c.decodes) << c.name;
    }
    EXPECT_FALSE(dived::decodeThreadRows("{}").has_value());
    EXPECT_FALSE(dived::decodeThreadRows("[").has_value());
}

TEST_F(DivedThreadCacheTest, WritesOnlyWhenTheRowsChanged)
{
    DivedSidebarThreadCache cache(cachePath());
    QList<ThreadRow> rows{row("a", utc(1, 9)), row("b", utc(1, 8))};
    cache.save(rows);
    ASSERT_TRUE(QFile::exists(cachePath()));

    // The same rows again: nothing is written, so a removed file stays away.
    ASSERT_TRUE(QFile::remove(cachePath()));
    cache.save(rows);
    EXPECT_FALSE(QFile::exists(cachePath()));

    // A reply date that appears is a change.
    rows[0].lastAssistantResponseAt = utc(1, 8, 30);
    cache.save(rows);
    EXPECT_EQ(DivedSidebarThreadCache(cachePath()).load(), rows);
}

TEST_F(DivedThreadCacheTest, UnreadCacheComparesWithTheFileBeforeWriting)
{
    const QList<ThreadRow> rows{row("a", utc(1, 9))};
    DivedSidebarThreadCache(cachePath()).save(rows);
    const QDateTime written = QFileInfo(cachePath()).lastModified();
    QFile file(cachePath());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(written.addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();

    DivedSidebarThreadCache(cachePath()).save(rows);
    EXPECT_EQ(QFileInfo(cachePath()).lastModified(), written.addSecs(-3600));
}

TEST_F(DivedThreadCacheTest, DamagedFileIsReadOnceAndReplacedByTheNextSave)
{
    writeFile(cachePath(), "[{\"id\":\"a\"}]");
    DivedSidebarThreadCache cache(cachePath());
    EXPECT_TRUE(cache.load().isEmpty());

    // A valid file written behind the cache's back is not read again.
    writeFile(cachePath(), dived::encodeThreadRows({row("x", utc(1, 9))}));
    EXPECT_TRUE(cache.load().isEmpty());

    const QList<ThreadRow> rows{row("a", utc(1, 9))};
    cache.save(rows);
    EXPECT_EQ(cache.load(), rows);
    EXPECT_EQ(DivedSidebarThreadCache(cachePath()).load(), rows);
}

TEST_F(DivedThreadCacheTest, FailedWriteKeepsTheOldFileAndState)
{
    // The cache's folder is a file, so the folder cannot be made.
    const QString blocked = QDir(caches.path()).filePath("blocked");
    writeFile(blocked, "x");
    DivedSidebarThreadCache cache(blocked + "/DivedSidebarThreads-v2.json");
    cache.save({row("a", utc(1, 9))});
    EXPECT_TRUE(cache.load().isEmpty());
    EXPECT_EQ(readFile(blocked), "x");
}

TEST_F(DivedThreadCacheTest, CopiesShareOneCacheAndTheLaterStoreWins)
{
    const DivedSidebarService first = makeService(20, cachePath());
    const DivedSidebarService copy = first;
    const QList<ThreadRow> older{row("a", utc(1, 9))};
    const QList<ThreadRow> newer{row("b", utc(1, 10)), row("c", utc(1, 8))};

    std::latch firstDone(1);
    std::thread a([&] {
        first.threadCache().save(older);
        firstDone.count_down();
    });
    std::thread b([&] {
        firstDone.wait();
        copy.threadCache().save(newer);
    });
    a.join();
    b.join();
    EXPECT_EQ(first.threadCache().load(), newer);
    EXPECT_EQ(DivedSidebarThreadCache(cachePath()).load(), newer);

    // Racing stores leave a whole file that matches what the shared cache holds.
    std::latch start(2);
    const auto race = [&](const QList<ThreadRow>& rows) {
        start.arrive_and_wait();
        for (int i = 0; i < 40; ++i)
            first.threadCache().save(i % 2 ? rows : QList<ThreadRow>{});
    };
    std::thread c(race, older);
    std::thread d(race, newer);
    c.join();
    d.join();
    EXPECT_EQ(DivedSidebarThreadCache(cachePath()).load(), copy.threadCache().load());
}

struct ReplyCase {
    const char* name;
    QByteArray lines;
    std::optional<QDateTime> expected;
};

QByteArray assistantLine(const QString& stamp)
{
    return "{\"timestamp\":\"" + stamp.toUtf8() + "\",\"type\":\"response_item\",\"payload\":{\"role\":\"assistant\"}}";
}
QByteArray completionLine(const QString& stamp)
{
    return "{\"timestamp\":\"" + stamp.toUtf8() + "\",\"type\":\"event_msg\",\"payload\":{\"type\":\"task_complete\"}}";
}

TEST(DivedReplyDates, TakeTheLatestAssistantReplyElseTheLatestCompletion)
{
    const ReplyCase cases[] = {
        {"assistant wins over a later completion",
         assistantLine("2026-03-01T10:00:00.000Z") + "\n" + completionLine("2026-03-01T10:05:00.000Z"), utc(1, 10)},
        {"latest completion without replies",
         completionLine("2026-03-01T10:05:00.500Z") + "\n" + completionLine("2026-03-01T10:01:00.000Z"), utc(1, 10, 5, 0, 500)},
        {"latest, not last, assistant reply",
         assistantLine("2026-03-01T11:00:00.000Z") + "\r\n" + assistantLine("2026-03-01T10:00:00.000+01:00"), utc(1, 11)},
        {"unparseable stamp skipped",
         assistantLine("yesterday") + "\n" + completionLine("2026-03-01T09:00:00.000Z"), utc(1, 9)},
        {"a user message is no reply",
         "{\"timestamp\":\"2026-03-01T10:00:00.000Z\",\"type\":\"response_item\",\"payload\":{\"role\":\"user\"}}", std::nullopt},
        {"cut first line and other breaks",
         "00Z\",\"type\":\"response_item\"}\xE2\x80\xA8" + assistantLine("2026-03-01T08:00:00.000Z") + "\v", utc(1, 8)},
        {"nothing", "not json\n[1,2]\n", std::nullopt},
    };
    for (const ReplyCase& c : cases)
        EXPECT_EQ(DivedRolloutActivityCache::lastAssistantResponseDate(QString::fromUtf8(c.lines)), c.expected) << c.name;
    EXPECT_FALSE(DivedRolloutActivityCache::lastAssistantResponseDate(std::nullopt).has_value());
}

TEST_F(DivedThreadCacheTest, ReadsOnlyTheLast128KiBOfARollout)
{
    const QString path = QDir(home.path()).filePath("rollout.jsonl");
    const QByteArray filler = QByteArray(200, 'x') + '\n';
    QByteArray content = assistantLine("2026-03-01T07:00:00.000Z") + "\n";
    while (content.size() < 200 * 1024)
        content += filler;
    writeFile(path, content);
    DivedRolloutActivityCache cache;
    EXPECT_FALSE(cache.lastAssistantResponseDate(path, 128 * 1024).has_value());

    // A line inside the tail counts once the file has grown.
    appendFile(path, completionLine("2026-03-01T07:30:00.000Z") + "\n");
    EXPECT_EQ(cache.lastAssistantResponseDate(path, 128 * 1024), utc(1, 7, 30));
}

TEST_F(DivedThreadCacheTest, TailTextRepairsACutCharacter)
{
    const QString path = QDir(home.path()).filePath("tail.txt");
    writeFile(path, "ab\xE4\xB8\xADz");
    EXPECT_EQ(dived::readTailText(path, 3), QString(QChar(0xFFFD)) + QChar(0xFFFD) + u'z');
    EXPECT_EQ(dived::readTailText(path, 100), QString::fromUtf8("ab\xE4\xB8\xADz"));
    EXPECT_FALSE(dived::readTailText(path + "-missing", 10).has_value());
    writeFile(path, "");
    EXPECT_FALSE(dived::readTailText(path, 10).has_value());
}

TEST_F(DivedThreadCacheTest, RemembersAReplyDateUntilSizeOrModificationDateChange)
{
    const QString path = QDir(home.path()).filePath("rollout.jsonl");
    const QByteArray first = assistantLine("2026-03-01T07:00:00.000Z") + "\n";
    writeFile(path, first);
    const QDateTime modified = QFileInfo(path).lastModified().addSecs(-60);
    const auto setModified = [&](const QDateTime& date) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(date, QFileDevice::FileModificationTime));
    };
    setModified(modified);
    DivedRolloutActivityCache cache;
    EXPECT_EQ(cache.lastAssistantResponseDate(path, 1024), utc(1, 7));

    // Same size and date: the remembered answer, the file is not read.
    QByteArray same = first;
    same.replace("07:00", "08:00");
    writeFile(path, same);
    setModified(modified);
    EXPECT_EQ(cache.lastAssistantResponseDate(path, 1024), utc(1, 7));

    // Same size, new date: read again.
    setModified(modified.addSecs(30));
    EXPECT_EQ(cache.lastAssistantResponseDate(path, 1024), utc(1, 8));

    // Grown: read again.
    appendFile(path, assistantLine("2026-03-01T09:00:00.000Z") + "\n");
    EXPECT_EQ(cache.lastAssistantResponseDate(path, 1024), utc(1, 9));

    // Missing files and empty reads are not remembered.
    EXPECT_FALSE(cache.lastAssistantResponseDate(path + "-missing", 1024).has_value());
    EXPECT_FALSE(cache.entry(path + "-missing").has_value());
    writeFile(path + "-empty", "");
    EXPECT_FALSE(cache.lastAssistantResponseDate(path + "-empty", 1024).has_value());
    EXPECT_FALSE(cache.entry(path + "-empty").has_value());
}

TEST_F(DivedThreadCacheTest, ReplyDatesOnlyForThreadsUpdatedWithinADay)
{
    const QString path = QDir(home.path()).filePath("rollout.jsonl");
    writeFile(path, assistantLine("2026-03-01T07:00:00.000Z") + "\n");
    const DivedSidebarService service = makeService();
    EXPECT_FALSE(service.lastAssistantResponseDate(ago(25 * 3600), path).has_value());
    EXPECT_FALSE(service.rolloutActivityCache().entry(path).has_value()) << "an idle thread's file is not touched";
    const struct {
        const char* name;
        QDateTime updatedAt;
        QString path;
        bool dated;
    } cases[] = {
        {"25 hours ago", ago(25 * 3600), path, false},
        {"just over a day", ago(86401), path, false},
        {"23 hours ago", ago(23 * 3600), path, true},
        {"in the future", clock.now().addSecs(600), path, true},
        {"blank path", ago(60), QStringLiteral(" \n\t"), false},
    };
    for (const auto& c : cases) {
        const auto date = service.lastAssistantResponseDate(c.updatedAt, c.path);
        EXPECT_EQ(date.has_value(), c.dated) << c.name;
    }
}

TEST(DivedServiceHelpers, FirstContentLineAndDisplayTitle)
{
    const struct {
        QString text;
        std::optional<QString> line;
    } lines[] = {
        {"", std::nullopt},
        {" \n\t\r\n\u2028 ", std::nullopt},
        {"  \n  second line  \nthird", QStringLiteral("second line")},
        {"\r\rfirst\u2029x", QStringLiteral("first")},
        {"\u0085\vvt\fff", QStringLiteral("vt")},
    };
    for (const auto& c : lines)
        EXPECT_EQ(DivedSidebarService::firstContentLine(c.text), c.line) << c.text.toStdString();

    ThreadRow thread;
    thread.title = QStringLiteral("  \n");
    thread.preview = QStringLiteral("\n preview line \n more");
    thread.firstUserMessage = QStringLiteral("message");
    EXPECT_EQ(DivedSidebarService::displayTitle(thread), QStringLiteral("preview line"));
    thread.preview = QStringLiteral(" ");
    EXPECT_EQ(DivedSidebarService::displayTitle(thread), QStringLiteral("message"));
    thread.firstUserMessage.clear();
    EXPECT_EQ(DivedSidebarService::displayTitle(thread), QStringLiteral("Untitled Task"));
    thread.title = QStringLiteral("\nTitle\nrest");
    EXPECT_EQ(DivedSidebarService::displayTitle(thread), QStringLiteral("Title"));
}

TEST(DivedServiceHelpers, SortsNewestFirstThenByID)
{
    QHash<QString, ThreadRow> rows;
    for (const auto& [id, hour] : {std::pair{"b", 9}, {"c", 10}, {"a", 9}, {"d", 8}, {"B", 9}})
        rows.insert(id, row(id, utc(1, hour)));
    QStringList order;
    for (const ThreadRow& thread : DivedSidebarService::sortedThreads(rows))
        order.append(thread.id);
    EXPECT_EQ(order, (QStringList{"c", "B", "a", "b", "d"}));
}

TEST_F(DivedThreadCacheTest, ThreadCacheLivesInOurCachesFolderOnly)
{
    const QString cacheFolder = caches.path();
    const QString homeFolder = home.path();
    const QString expectedDefault = cacheFolder + "/DivedSidebarThreads-v2.json";
    EXPECT_EQ(DivedSidebarService::threadCacheLocation(homeFolder + "/.dived", std::nullopt, homeFolder, cacheFolder), expectedDefault);
    EXPECT_EQ(DivedSidebarService::threadCacheLocation(homeFolder + "/x/../.dived/", std::nullopt, homeFolder, cacheFolder),
              expectedDefault);
    EXPECT_EQ(DivedSidebarService::threadCacheLocation("/elsewhere", QStringLiteral("/given/file.json"), homeFolder, cacheFolder),
              QStringLiteral("/given/file.json"));

    const QString other = DivedSidebarService::threadCacheLocation("/tmp/one/.dived", std::nullopt, homeFolder, cacheFolder);
    const QString another = DivedSidebarService::threadCacheLocation("/tmp/two/.dived", std::nullopt, homeFolder, cacheFolder);
    EXPECT_TRUE(other.startsWith(cacheFolder + "/DivedSidebarThreads-v2-")) << other.toStdString();
    EXPECT_NE(other, another);
    EXPECT_EQ(other, DivedSidebarService::threadCacheLocation("/tmp/one/.dived/", std::nullopt, homeFolder, cacheFolder));

    EXPECT_EQ(makeService().threadCachePath(), expectedDefault);
    EXPECT_TRUE(DivedSidebarService::defaultThreadCacheURL().endsWith("/DivedSidebarThreads-v2.json"));
}

} // namespace
} // namespace quaymark
