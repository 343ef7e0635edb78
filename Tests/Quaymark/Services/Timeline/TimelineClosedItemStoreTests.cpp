#include "Services/Timeline/TimelineClosedItemStore.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

constexpr double closedItemsReference = 978307200; // 2001-01-01 UTC in Unix seconds

class TimelineClosedItemStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        runtimePath = folder.filePath(QStringLiteral("runtime.json"));
        runtime = std::make_unique<QuaymarkRuntimeStore>(runtimePath);
        open();
    }

    void open()
    {
        store.reset();
        store = std::make_unique<TimelineClosedItemStore>(
            TimelineClosedItemStore::Dependencies{&scheduler, runtime.get()});
    }

    // The store as a new run of the program finds it: a new runtime store on the same file.
    void reopen()
    {
        store.reset();
        runtime = std::make_unique<QuaymarkRuntimeStore>(runtimePath);
        open();
    }

    QDateTime now() const { return scheduler.clock().now(); }

    void advance(Duration by)
    {
        scheduler.advance(by);
        store->waitForSaves();
    }

    std::optional<TimelineClosedItemStore::Entries> onDisk() const
    {
        const QMap<QString, QByteArray> values = QuaymarkRuntimeStore::load(runtimePath);
        if (!values.contains(TimelineClosedItemStore::runtimeKey))
            return std::nullopt;
        return TimelineClosedItemStore::decode(values.value(TimelineClosedItemStore::runtimeKey));
    }

    QTemporaryDir folder;
    QString runtimePath;
    ManualScheduler scheduler;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::unique_ptr<TimelineClosedItemStore> store;
};

TEST_F(TimelineClosedItemStoreTest, AnItemCountsAsClosedUntilNewerActivityOrAReopening)
{
    const QString id = QStringLiteral("thread:t1");
    const QDateTime activity = now().addSecs(-3600);
    EXPECT_FALSE(store->closedAt(id, activity)) << "never closed";

    store->markClosed(id, activity);
    const QDateTime closedAt = now();
    EXPECT_EQ(store->closedAt(id, activity), closedAt);
    EXPECT_EQ(store->closedAt(id, activity.addSecs(-5)), closedAt) << "older activity changes nothing";
    EXPECT_FALSE(store->closedAt(id, activity.addSecs(1))) << "a new message opens it again";
    EXPECT_TRUE(store->entries().contains(id)) << "newer activity leaves the record as it is";

    scheduler.advance(10s);
    store->restore(id);
    const QDateTime restoredAt = now();
    EXPECT_EQ(store->restoredAt(id), restoredAt);
    for (const QDateTime& asked : {activity.addSecs(-60), activity, activity.addSecs(60)})
        EXPECT_FALSE(store->closedAt(id, asked)) << asked.toString(Qt::ISODate).toStdString();

    scheduler.advance(10s);
    store->restore(id);
    EXPECT_EQ(store->restoredAt(id), restoredAt) << "the first reopening's time stays";

    scheduler.advance(10s);
    store->markClosed(id, activity);
    EXPECT_EQ(store->entries().value(id), (TimelineClosedItemStore::Entry{activity, now(), std::nullopt}));
    EXPECT_EQ(store->closedAt(id, activity), now()) << "closed again";
}

TEST_F(TimelineClosedItemStoreTest, ChangesAreAnnouncedAndReopeningAnUnknownItemDoesNothing)
{
    QSignalSpy changed(store.get(), &TimelineClosedItemStore::entriesChanged);
    store->restore(QStringLiteral("notion:UNKNOWN"));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(store->hasPendingSave()) << "nothing to save";

    store->markClosed(QStringLiteral("thread:a"), now());
    EXPECT_EQ(changed.count(), 1);
    store->restore(QStringLiteral("thread:a"));
    EXPECT_EQ(changed.count(), 2);
    store->restore(QStringLiteral("thread:a"));
    EXPECT_EQ(changed.count(), 2) << "already reopened";
}

TEST_F(TimelineClosedItemStoreTest, ABurstOfChangesIsWrittenOnceASecondAfterTheLast)
{
    QSignalSpy written(runtime.get(), &QuaymarkRuntimeStore::changed);
    store->markClosed(QStringLiteral("thread:a"), now());
    advance(500ms);
    store->markClosed(QStringLiteral("thread:b"), now());
    advance(500ms);
    store->markClosed(QStringLiteral("notion:C"), now());
    advance(999ms);
    EXPECT_FALSE(onDisk()) << "still within the second after the third change";
    EXPECT_TRUE(store->hasPendingSave());

    advance(1ms);
    EXPECT_FALSE(store->hasPendingSave());
    const auto saved = onDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, store->entries());
    EXPECT_EQ(saved->size(), 3);
    QCoreApplication::processEvents();
    EXPECT_EQ(written.count(), 1) << "one write for the three changes";
}

TEST_F(TimelineClosedItemStoreTest, ReopenedRecordsRoundTripThroughTheRuntimeStore)
{
    const QDateTime activity = QDateTime::fromMSecsSinceEpoch(1767225600250, Qt::UTC);
    store->markClosed(QStringLiteral("thread:kept"), activity);
    store->markClosed(QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345"), activity);
    scheduler.advance(2s);
    store->restore(QStringLiteral("thread:kept"));
    advance(1s);
    const TimelineClosedItemStore::Entries before = store->entries();

    reopen();
    EXPECT_EQ(store->entries(), before);
    EXPECT_TRUE(store->restoredAt(QStringLiteral("thread:kept")));
    EXPECT_FALSE(store->restoredAt(QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345")));

    // The stored form: seconds since 2001, "restoredAt" only once reopened.
    const QJsonObject object
        = QJsonDocument::fromJson(runtime->data(TimelineClosedItemStore::runtimeKey).value_or(QByteArray())).object();
    const QJsonObject kept = object.value(QStringLiteral("thread:kept")).toObject();
    EXPECT_DOUBLE_EQ(kept.value(QStringLiteral("activityAt")).toDouble(), 1767225600.25 - closedItemsReference);
    EXPECT_TRUE(kept.contains(QStringLiteral("restoredAt")));
    EXPECT_FALSE(object.value(QStringLiteral("notion:0F8E6C1A-1111-4A2B-9C3D-ABCDEF012345"))
                     .toObject()
                     .contains(QStringLiteral("restoredAt")));
}

TEST_F(TimelineClosedItemStoreTest, AChangeJustBeforeTheEndIsWrittenByTheFlush)
{
    store->markClosed(QStringLiteral("thread:late"), now());
    advance(200ms);
    ASSERT_TRUE(store->hasPendingSave());
    store->flush();
    EXPECT_FALSE(store->hasPendingSave());
    ASSERT_TRUE(onDisk());
    EXPECT_TRUE(onDisk()->contains(QStringLiteral("thread:late")));
    reopen();
    EXPECT_TRUE(store->entries().contains(QStringLiteral("thread:late")));
    EXPECT_FALSE(store->hasPendingSave()) << "reading writes nothing";
}

TEST_F(TimelineClosedItemStoreTest, TheSaveKeepsTheFiveHundredMostRecentlyClosed)
{
    const QDateTime activity = now();
    for (int n = 0; n <= TimelineClosedItemStore::capacity; ++n) {
        store->markClosed(QStringLiteral("thread:%1").arg(n), activity);
        scheduler.advance(1ms); // each closed a little later than the one before
    }
    ASSERT_EQ(store->entries().size(), 501) << "the table may hold more until the save";
    QSignalSpy changed(store.get(), &TimelineClosedItemStore::entriesChanged);
    advance(1s);
    EXPECT_EQ(store->entries().size(), TimelineClosedItemStore::capacity);
    EXPECT_FALSE(store->entries().contains(QStringLiteral("thread:0"))) << "the oldest closing goes";
    EXPECT_TRUE(store->entries().contains(QStringLiteral("thread:1")));
    EXPECT_TRUE(store->entries().contains(QStringLiteral("thread:500")));
    EXPECT_EQ(changed.count(), 1) << "pruning is announced";
    const auto saved = onDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->size(), TimelineClosedItemStore::capacity);
    EXPECT_FALSE(saved->contains(QStringLiteral("thread:0")));
}

TEST(TimelineClosedItemStoreNewest, EqualClosingTimesKeepTheSmallerIDs)
{
    const QDateTime at = QDateTime::fromSecsSinceEpoch(1767225600, Qt::UTC);
    TimelineClosedItemStore::Entries entries;
    for (const char* id : {"thread:d", "thread:b", "thread:c", "thread:a"})
        entries.insert(QString::fromLatin1(id), {at, at, std::nullopt});
    entries.insert(QStringLiteral("thread:z"), {at, at.addSecs(1), std::nullopt});
    const auto kept = TimelineClosedItemStore::newest(entries, 3);
    EXPECT_EQ(QSet<QString>(kept.keyBegin(), kept.keyEnd()),
              (QSet<QString>{QStringLiteral("thread:z"), QStringLiteral("thread:a"), QStringLiteral("thread:b")}));
}

struct StoredValueCase {
    const char* name;
    const char* json;
    int entries; // -1: the value does not decode
};

class TimelineClosedItemStoredValue : public ::testing::TestWithParam<StoredValueCase> {};

TEST_P(TimelineClosedItemStoredValue, DecodesAllOrNothing)
{
    const auto decoded = TimelineClosedItemStore::decode(QByteArray(GetParam().json));
    if (GetParam().entries < 0) {
        EXPECT_FALSE(decoded);
        return;
    }
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->size(), GetParam().entries);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimelineClosedItemStoredValue,
    ::testing::Values(
        StoredValueCase{"empty", "{}", 0},
        StoredValueCase{"two", R"({"thread:a":{"activityAt":1,"closedAt":2},"notion:B":{"activityAt":1,"closedAt":2,"restoredAt":3}})", 2},
        StoredValueCase{"unknownMembersIgnored", R"({"thread:a":{"activityAt":1,"closedAt":2,"note":"x"}})", 1},
        StoredValueCase{"nullRestoredIsAbsent", R"({"thread:a":{"activityAt":1,"closedAt":2,"restoredAt":null}})", 1},
        StoredValueCase{"oneWithoutClosedAt", R"({"thread:a":{"activityAt":1,"closedAt":2},"thread:b":{"activityAt":1}})", -1},
        StoredValueCase{"dateAsText", R"({"thread:a":{"activityAt":"1","closedAt":2}})", -1},
        StoredValueCase{"restoredAsText", R"({"thread:a":{"activityAt":1,"closedAt":2,"restoredAt":"3"}})", -1},
        StoredValueCase{"recordNotAnObject", R"({"thread:a":[1,2]})", -1},
        StoredValueCase{"array", R"([{"activityAt":1,"closedAt":2}])", -1},
        StoredValueCase{"broken", R"({"thread:a":)", -1}),
    [](const ::testing::TestParamInfo<StoredValueCase>& info) { return std::string(info.param.name); });

TEST_F(TimelineClosedItemStoreTest, AnUndecodableStoredValueStartsEmptyAndStaysUntilTheNextSave)
{
    const QByteArray bad(R"({"thread:a":{"activityAt":1,"closedAt":2},"thread:b":{"activityAt":1}})");
    runtime->setData(bad, TimelineClosedItemStore::runtimeKey);
    open();
    EXPECT_TRUE(store->entries().isEmpty());
    EXPECT_EQ(runtime->data(TimelineClosedItemStore::runtimeKey), bad);

    store->markClosed(QStringLiteral("thread:new"), now());
    advance(1s);
    const auto saved = onDisk();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->keys(), QStringList{QStringLiteral("thread:new")});
}

TEST_F(TimelineClosedItemStoreTest, ADestroyedStoreWritesNothingLater)
{
    store->markClosed(QStringLiteral("thread:gone"), now());
    store.reset();
    scheduler.advance(2s);
    EXPECT_FALSE(onDisk()) << "the pending save went with the store";
}

} // namespace
} // namespace quaymark
