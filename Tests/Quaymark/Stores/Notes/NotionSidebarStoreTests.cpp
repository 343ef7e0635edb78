#include "Stores/Notes/NotionSidebarStore.hpp"

#include "../../Services/FakeFileEvents.hpp"
#include "Support/FakeNotesReader.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/FileChangeWatcher.hpp"
#include "Foundation/SerialQueue.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

namespace quaymark {
namespace {

using testing::FakeNotesReader;
using testing::noteEntry;
using testing::notesSnapshot;
using Kind = NotionSidebarReadResult::Kind;

constexpr qint32 kNotesPid = 4242;

struct NotesStoreFixture : ::testing::Test {
    ManualScheduler scheduler;
    std::shared_ptr<FakeNotesReader> reader = std::make_shared<FakeNotesReader>();
    std::shared_ptr<FakeFileEvents> events = std::make_shared<FakeFileEvents>();
    std::unique_ptr<NotionSidebarStore> store = std::make_unique<NotionSidebarStore>(kNotesPid, reader, scheduler, events);
    bool busy = false;
    QUuid owner = QUuid::createUuid();

    NotionSidebarStore::BusyTest busyTest()
    {
        return [this] { return busy; };
    }
    void activate() { store->setActive(true, owner, busyTest()); }
    NotionSidebarSnapshot snapshotOf(QList<NotionSidebarEntry> entries, QString userID = QStringLiteral("user"))
    {
        return notesSnapshot(kNotesPid, {NotionSidebarGroup{NotionSidebarGroupKind::Recents, QStringLiteral("Recents"), std::move(entries)}},
                             std::move(userID));
    }
    // Activates, lets the first read start and answers it with `snapshot`.
    void showSnapshot(const NotionSidebarSnapshot& snapshot)
    {
        activate();
        scheduler.advance(NotionSidebarStore::tickInterval);
        ASSERT_EQ(reader->pendingReads.size(), 1u);
        ASSERT_TRUE(reader->finishRead(NotionSidebarReadResult::of(snapshot)));
        ASSERT_EQ(store->snapshot(), snapshot);
    }
};

TEST_F(NotesStoreFixture, TheFirstReadStartsOneTickAfterActivationAndLaterOnesFollowTheInterval)
{
    activate();
    scheduler.advance(NotionSidebarStore::tickInterval - Duration(1));
    EXPECT_EQ(reader->readCount, 0);
    scheduler.advance(Duration(1));
    ASSERT_EQ(reader->readCount, 1);
    EXPECT_EQ(reader->pendingReads.front()->pid, kNotesPid);
    // Ticks while the read runs start nothing.
    scheduler.advance(seconds(5));
    EXPECT_EQ(reader->readCount, 1);
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({noteEntry(QStringLiteral("A"))})));
    // Nothing is watched (the reader names nothing): 3 s after the last start.
    scheduler.advance(seconds(0.25));
    EXPECT_EQ(reader->readCount, 2);
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({noteEntry(QStringLiteral("A"))})));
    scheduler.advance(NotionSidebarStore::unwatchedInterval - Duration(250));
    EXPECT_EQ(reader->readCount, 2);
    scheduler.advance(Duration(250));
    EXPECT_EQ(reader->readCount, 3);
}

// Passes every call to a manual scheduler and counts the tasks made.
class NotesCountingScheduler final : public Scheduler {
public:
    ManualScheduler manual;
    int made = 0;

    const Clock& clock() const override { return manual.clock(); }
    TaskId after(Duration delay, QObject* context, std::function<void()> work) override
    {
        ++made;
        return manual.after(delay, context, std::move(work));
    }
    TaskId every(Duration interval, QObject* context, std::function<void()> work) override
    {
        ++made;
        return manual.every(interval, context, std::move(work));
    }
    void cancel(TaskId id) override { manual.cancel(id); }
    bool isPending(TaskId id) const override { return manual.isPending(id); }
};

// A quiet store wakes only at the ticks a read falls due at (not four times a second), keeps one
// task pending, and its reads start at the same ticks as before.
TEST(NotesStoreTicks, AQuietStoreWakesOnlyWhenAReadFallsDueOnOneTaskAtATime)
{
    NotesCountingScheduler counting;
    auto reader = std::make_shared<FakeNotesReader>();
    NotionSidebarStore store(kNotesPid, reader, counting);
    store.setActive(true, QUuid::createUuid(), [] { return false; });
    counting.manual.advance(NotionSidebarStore::tickInterval);
    ASSERT_EQ(reader->readCount, 1);
    reader->finishRead(NotionSidebarReadResult::of(notesSnapshot(kNotesPid, {})));
    EXPECT_EQ(counting.manual.pendingCount(), 1);
    // 30 s: a read every 3 s after the last start (0.25 s), each answered at once.
    for (int step = 0; step < 120; ++step) {
        counting.manual.advance(NotionSidebarStore::tickInterval);
        if (!reader->pendingReads.empty())
            reader->finishRead(NotionSidebarReadResult::of(notesSnapshot(kNotesPid, {})));
        EXPECT_LE(counting.manual.pendingCount(), 1);
    }
    EXPECT_EQ(reader->readCount, 11);
    EXPECT_EQ(store.scheduledTickCount(), 11);
    // While a read is due but the owner is busy, it ticks every 0.25 s again until it is not.
    bool busy = true;
    store.setActive(true, QUuid::createUuid(), [&busy] { return busy; });
    const qint64 ticks = store.scheduledTickCount();
    counting.manual.advance(seconds(3.25));
    EXPECT_EQ(reader->readCount, 11);
    const qint64 busyTicks = store.scheduledTickCount() - ticks;
    EXPECT_GE(busyTicks, 2);
    busy = false;
    counting.manual.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(reader->readCount, 12);
}

TEST_F(NotesStoreFixture, AnUnchangedActivationOnlyReplacesTheBusyTest)
{
    activate();
    const qint64 generation = store->generation();
    busy = true;
    store->setActive(true, owner, [] { return false; });
    EXPECT_EQ(store->generation(), generation);
    scheduler.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(reader->readCount, 1); // the new test answers "not busy"
}

TEST_F(NotesStoreFixture, TheStoreStaysActiveWhileAnyOwnerWantsItAndKeepsItsSnapshotAfterTheLast)
{
    const NotionSidebarSnapshot snapshot = snapshotOf({noteEntry(QStringLiteral("A"))});
    showSnapshot(snapshot);
    const QUuid second = QUuid::createUuid();
    store->setActive(true, second, busyTest());
    store->setActive(false, owner, busyTest());
    EXPECT_TRUE(store->isActive());
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    ASSERT_EQ(reader->pendingReads.size(), 1u);
    const auto token = reader->pendingReads.front()->token;
    store->setActive(false, second, busyTest());
    EXPECT_FALSE(store->isActive());
    EXPECT_TRUE(token->isCancelled());
    reader->finishRead(NotionSidebarReadResult::of(Kind::Unavailable));
    EXPECT_EQ(store->snapshot(), snapshot);
    EXPECT_EQ(store->readResult(), std::nullopt);
    scheduler.advance(seconds(60));
    EXPECT_EQ(reader->readCount, 2);
}

TEST_F(NotesStoreFixture, AReadInFlightAcrossReactivationIsDroppedAndTheNextStartsAfterIt)
{
    activate();
    scheduler.advance(NotionSidebarStore::tickInterval);
    store->setActive(false, owner, busyTest());
    activate();
    scheduler.advance(seconds(1));
    EXPECT_EQ(reader->readCount, 1);
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({noteEntry(QStringLiteral("Old"))})));
    EXPECT_EQ(store->snapshot(), std::nullopt);
    scheduler.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(reader->readCount, 2);
}

TEST_F(NotesStoreFixture, AResultThatComesWhileBusyWaitsForTheFirstTickThatIsNot)
{
    activate();
    scheduler.advance(NotionSidebarStore::tickInterval);
    busy = true;
    const NotionSidebarSnapshot snapshot = snapshotOf({noteEntry(QStringLiteral("A"))});
    reader->finishRead(NotionSidebarReadResult::of(snapshot));
    EXPECT_EQ(store->snapshot(), std::nullopt);
    scheduler.advance(seconds(5));
    EXPECT_EQ(store->snapshot(), std::nullopt);
    EXPECT_EQ(reader->readCount, 1);
    busy = false;
    scheduler.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(store->snapshot(), snapshot);
}

TEST_F(NotesStoreFixture, AReadWhoseInputsStayIsNotMadeUntilOneChanges)
{
    const QDateTime launched(QDate(2026, 1, 1), QTime(9, 0), Qt::UTC);
    reader->inputs = NotionSidebarReadInputs{launched, {FileStamp{1, 10, 4096, 100, FileStamp::Kind::regularFile}, std::nullopt}};
    showSnapshot(snapshotOf({noteEntry(QStringLiteral("A"))}));
    QSignalSpy snapshots(store.get(), &NotionSidebarStore::snapshotChanged);
    QSignalSpy results(store.get(), &NotionSidebarStore::readResultChanged);
    // Nothing is watched: a read falls due every 3 s.
    const auto due = [&] { scheduler.advance(NotionSidebarStore::unwatchedInterval); };
    const auto settledNow = [&](const char* name) {
        SCOPED_TRACE(name);
        const int reads = reader->readCount;
        const qint64 skipped = store->settledReadsSkipped();
        due();
        due();
        EXPECT_EQ(reader->readCount, reads) << "read again with nothing changed";
        EXPECT_EQ(store->settledReadsSkipped(), skipped + 2);
        EXPECT_FALSE(store->isReading());
    };
    settledNow("settled");

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const std::vector<Change> changes{
        {"the cache written", [&] { reader->inputs->files[0] = FileStamp{1, 10, 8192, 200, FileStamp::Kind::regularFile}; }},
        {"a side file made", [&] { reader->inputs->files[1] = FileStamp{1, 11, 512, 300, FileStamp::Kind::regularFile}; }},
        {"a file more in the folder", [&] { reader->inputs->files.append(FileStamp{1, 12, 64, 400, FileStamp::Kind::regularFile}); }},
        {"Notion started again", [&] { reader->inputs->launched = launched.addSecs(60); }},
    };
    QList<NotionSidebarEntry> entries{noteEntry(QStringLiteral("A"))};
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        change.apply();
        const int reads = reader->readCount;
        due();
        ASSERT_EQ(reader->readCount, reads + 1) << "the change was not read at the next due read";
        entries.append(noteEntry(QString::fromLatin1(change.name)));
        ASSERT_TRUE(reader->finishRead(NotionSidebarReadResult::of(snapshotOf(entries))));
        EXPECT_EQ(store->snapshot(), snapshotOf(entries));
        settledNow(change.name);
    }
    EXPECT_EQ(snapshots.count(), int(changes.size())) << "only the reads of a change published";
    EXPECT_EQ(results.count(), 0);

    // What a read may answer otherwise with the same files is read again at each due read: an
    // incomplete or busy answer, one held while the owners were busy, and a reader that cannot tell.
    struct Unsettled {
        const char* name;
        std::function<void()> answer;
    };
    const std::vector<Unsettled> unsettled{
        {"an incomplete snapshot",
         [&] {
             NotionSidebarSnapshot cut = snapshotOf(entries);
             cut.isIncomplete = true;
             reader->finishRead(NotionSidebarReadResult::of(cut));
         }},
        {"a busy cache", [&] { reader->finishRead(NotionSidebarReadResult::of(Kind::Busy)); }},
        {"a result held while busy",
         [&] {
             busy = true;
             reader->finishRead(NotionSidebarReadResult::of(snapshotOf(entries)));
             busy = false;
         }},
    };
    for (const Unsettled& c : unsettled) {
        SCOPED_TRACE(c.name);
        reader->inputs->files.append(std::nullopt); // a change: the next due read is made
        due();
        ASSERT_EQ(reader->pendingReads.size(), 1u);
        c.answer();
        const int reads = reader->readCount;
        due();
        EXPECT_EQ(reader->readCount, reads + 1);
        reader->finishRead(NotionSidebarReadResult::of(snapshotOf(entries)));
    }
    reader->inputs.reset();
    const int reads = reader->readCount;
    for (int i = 0; i < 2; ++i) {
        due();
        reader->finishRead(NotionSidebarReadResult::of(snapshotOf(entries)));
    }
    EXPECT_EQ(reader->readCount, reads + 2) << "a reader that cannot tell";
}

TEST_F(NotesStoreFixture, AHeldResultIsDroppedByAChildrenToggleThatNeedsANewRead)
{
    NotionSidebarEntry parent = noteEntry(QStringLiteral("Parent"), {}, true);
    const NotionSidebarSnapshot first = snapshotOf({parent});
    showSnapshot(first);
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    busy = true;
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({parent, noteEntry(QStringLiteral("Held"))})));
    store->toggleChildren(first.groups[0].entries[0]);
    EXPECT_TRUE(store->expandedPages().contains(parent.id));
    busy = false;
    scheduler.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(store->snapshot(), first);
    // The re-read asks for the unfolded page's children.
    ASSERT_EQ(reader->pendingReads.size(), 1u);
    EXPECT_TRUE(reader->pendingReads.front()->pages.contains(parent.id));
}

// What each read result does to a store that shows a snapshot.
TEST_F(NotesStoreFixture, ResultsOverAShownSnapshot)
{
    const NotionSidebarEntry parent = noteEntry(QStringLiteral("Parent"), {}, true);
    struct Case {
        const char* name;
        NotionSidebarReadResult result;
        bool keepsSnapshot;
        bool keepsExpanded;
        std::optional<Kind> readResult;
    };
    NotionSidebarSnapshot foreign = snapshotOf({parent});
    foreign.source.pid = kNotesPid + 1;
    const QList<Case> cases{
        {"another process", NotionSidebarReadResult::of(foreign), true, true, std::nullopt},
        {"another account", NotionSidebarReadResult::of(snapshotOf({parent}, QStringLiteral("other"))), false, false, std::nullopt},
        {"busy", NotionSidebarReadResult::of(Kind::Busy), true, true, std::nullopt},
        {"cancelled", NotionSidebarReadResult::of(Kind::Cancelled), true, true, std::nullopt},
        {"permission", NotionSidebarReadResult::of(Kind::PermissionRequired), false, false, Kind::PermissionRequired},
        {"no cache", NotionSidebarReadResult::of(Kind::CacheUnavailable), false, false, Kind::CacheUnavailable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store = std::make_unique<NotionSidebarStore>(kNotesPid, reader, scheduler, events);
        reader->fullTree = true;
        const NotionSidebarSnapshot shown = snapshotOf({parent});
        showSnapshot(shown);
        store->toggleChildren(shown.groups[0].entries[0]);
        scheduler.advance(NotionSidebarStore::unwatchedInterval);
        ASSERT_EQ(reader->pendingReads.size(), 1u);
        reader->finishRead(c.result);
        if (c.keepsSnapshot) {
            EXPECT_EQ(store->snapshot(), shown);
        } else if (c.result.snapshot) {
            EXPECT_EQ(store->snapshot(), c.result.snapshot);
        } else {
            EXPECT_EQ(store->snapshot(), std::nullopt);
        }
        EXPECT_EQ(store->expandedPages().contains(parent.id), c.keepsExpanded);
        EXPECT_EQ(store->readResult() ? std::optional<Kind>(store->readResult()->kind) : std::nullopt, c.readResult);
        store->setActive(false, owner, busyTest());
        reader->pendingReads.clear();
    }
}

TEST_F(NotesStoreFixture, BusyWithoutASnapshotIsPublishedAndTheSameSnapshotTwiceIsAssignedOnce)
{
    activate();
    scheduler.advance(NotionSidebarStore::tickInterval);
    reader->finishRead(NotionSidebarReadResult::of(Kind::Busy));
    ASSERT_TRUE(store->readResult());
    EXPECT_EQ(store->readResult()->kind, Kind::Busy);

    QSignalSpy snapshots(store.get(), &NotionSidebarStore::snapshotChanged);
    QSignalSpy results(store.get(), &NotionSidebarStore::readResultChanged);
    const NotionSidebarSnapshot snapshot = snapshotOf({noteEntry(QStringLiteral("A"))});
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    reader->finishRead(NotionSidebarReadResult::of(snapshot));
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    reader->finishRead(NotionSidebarReadResult::of(snapshot));
    EXPECT_EQ(snapshots.count(), 1);
    EXPECT_EQ(results.count(), 1); // busy cleared once
}

TEST_F(NotesStoreFixture, ARefreshClearsTheReadResultOnlyWithoutASnapshot)
{
    activate();
    scheduler.advance(NotionSidebarStore::tickInterval);
    reader->finishRead(NotionSidebarReadResult::of(Kind::Unavailable));
    ASSERT_TRUE(store->readResult());
    store->requestRefresh();
    EXPECT_EQ(store->readResult(), std::nullopt);
    EXPECT_EQ(reader->readCount, 2); // at once, whatever the interval
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({noteEntry(QStringLiteral("A"))})));
    // With a snapshot shown a refresh leaves the (empty) result alone and reads at once.
    store->requestRefresh();
    EXPECT_EQ(reader->readCount, 3);
}

TEST_F(NotesStoreFixture, TogglingChildren)
{
    const NotionSidebarEntry parent = noteEntry(QStringLiteral("Parent"), {}, true);
    const NotionSidebarEntry leaf = noteEntry(QStringLiteral("Leaf"));
    const NotionSidebarSnapshot shown = snapshotOf({parent, leaf});
    showSnapshot(shown);
    NotionSidebarEntry foreign = shown.groups[0].entries[0];
    foreign.source.spaceID = QStringLiteral("elsewhere");
    store->toggleChildren(foreign);
    store->toggleChildren(shown.groups[0].entries[1]);
    EXPECT_TRUE(store->expandedPages().isEmpty());
    EXPECT_EQ(reader->readCount, 1);

    const qint64 generation = store->generation();
    store->toggleChildren(shown.groups[0].entries[0]);
    EXPECT_EQ(store->expandedPages(), QSet<QUuid>{parent.id});
    EXPECT_EQ(store->generation(), generation + 1);
    EXPECT_EQ(reader->readCount, 2);
    reader->finishRead(NotionSidebarReadResult::of(shown));
    store->toggleChildren(shown.groups[0].entries[0]);
    EXPECT_TRUE(store->expandedPages().isEmpty());

    // A reader that reads the whole tree at once needs no read for a toggle.
    reader->finishRead(NotionSidebarReadResult::of(shown));
    reader->fullTree = true;
    const int reads = reader->readCount;
    store->toggleChildren(shown.groups[0].entries[0]);
    EXPECT_EQ(reader->readCount, reads);
    EXPECT_EQ(store->expandedPages(), QSet<QUuid>{parent.id});
}

TEST_F(NotesStoreFixture, OpensRunOneAtATimeAndOnlyTheNewestWaitingRequestFollows)
{
    const NotionSidebarSnapshot shown = snapshotOf({noteEntry(QStringLiteral("A")), noteEntry(QStringLiteral("B")),
                                                    noteEntry(QStringLiteral("C"))});
    showSnapshot(shown);
    const auto& entries = shown.groups[0].entries;
    QStringList completed;
    auto completion = [&](const QString& name) {
        return [&completed, name](NotionSidebarOpenResult) { completed.append(name); };
    };
    NotionSidebarEntry foreign = entries[0];
    foreign.source.pid = kNotesPid + 1;
    store->open(foreign, {}, completion(QStringLiteral("foreign")));
    EXPECT_TRUE(reader->opened.isEmpty());

    store->open(entries[0], {}, completion(QStringLiteral("A")));
    store->open(entries[1], {}, completion(QStringLiteral("B")));
    store->open(entries[2], {}, completion(QStringLiteral("C")));
    ASSERT_EQ(reader->opened.size(), 1);
    // Ticks start no read while an open runs.
    scheduler.advance(seconds(10));
    EXPECT_EQ(reader->readCount, 1);
    reader->finishOpen(NotionSidebarOpenResult::Opened);
    EXPECT_EQ(completed, QStringList{QStringLiteral("A")});
    ASSERT_EQ(reader->opened.size(), 2);
    EXPECT_EQ(reader->opened[1].id, entries[2].id);
    reader->finishOpen(NotionSidebarOpenResult::Opened);
    EXPECT_EQ(completed, (QStringList{QStringLiteral("A"), QStringLiteral("C")}));
    EXPECT_EQ(store->openResult(), NotionSidebarOpenResult::Opened);
    EXPECT_EQ(store->snapshot(), shown);
}

TEST_F(NotesStoreFixture, AFailedOpenDropsTheSnapshotAndReadsAtTheNextFreeTick)
{
    const NotionSidebarSnapshot shown = snapshotOf({noteEntry(QStringLiteral("A"))});
    showSnapshot(shown);
    std::optional<NotionSidebarOpenResult> heard;
    store->open(shown.groups[0].entries[0], {}, [&](NotionSidebarOpenResult result) { heard = result; });
    busy = true;
    reader->finishOpen(NotionSidebarOpenResult::TargetStale);
    EXPECT_EQ(heard, NotionSidebarOpenResult::TargetStale);
    EXPECT_EQ(store->snapshot(), std::nullopt);
    EXPECT_EQ(store->openResult(), NotionSidebarOpenResult::TargetStale);
    scheduler.advance(seconds(1));
    EXPECT_EQ(reader->readCount, 1);
    busy = false;
    scheduler.advance(NotionSidebarStore::tickInterval);
    EXPECT_EQ(reader->readCount, 2);
    store->requestRefresh();
    EXPECT_EQ(store->openResult(), std::nullopt);
}

TEST_F(NotesStoreFixture, AnOpenCancelsTheReadInFlight)
{
    const NotionSidebarSnapshot shown = snapshotOf({noteEntry(QStringLiteral("A"))});
    showSnapshot(shown);
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    ASSERT_EQ(reader->pendingReads.size(), 1u);
    const auto token = reader->pendingReads.front()->token;
    store->open(shown.groups[0].entries[0], {}, {});
    EXPECT_TRUE(token->isCancelled());
}

struct NotesStoreWatchFixture : NotesStoreFixture {
    QTemporaryDir folder;
    QString root = QDir::cleanPath(folder.path());
    QString note = root + QStringLiteral("/note.md");

    void SetUp() override
    {
        QFile file(note);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("# note");
        file.close();
        reader->watch = NotionSidebarChangeWatch{{root}, [](const QString& path) { return path.endsWith(QLatin1String(".md")); }};
    }
    static void settle()
    {
        FileChangeWatcher::sharedQueue().waitUntilIdle();
        QCoreApplication::processEvents();
    }
};

TEST_F(NotesStoreWatchFixture, AWatchedStoreReadsEvery30SecondsAndTwoSecondsAfterAChange)
{
    showSnapshot(snapshotOf({noteEntry(QStringLiteral("A"))}));
    settle();
    ASSERT_TRUE(store->isWatching());
    EXPECT_EQ(store->watchedRoots(), QStringList{root});
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    EXPECT_EQ(reader->readCount, 1);

    // A change 0.5 s after a read started: the next read waits for 2 s after that start.
    scheduler.advance(seconds(26.5));
    ASSERT_EQ(reader->readCount, 1);
    scheduler.advance(seconds(0.5)); // 30 s after the first start
    ASSERT_EQ(reader->readCount, 2);
    reader->finishRead(NotionSidebarReadResult::of(snapshotOf({noteEntry(QStringLiteral("A"))})));
    scheduler.advance(seconds(0.3));
    QFile file(note);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Append));
    file.write("\nmore");
    file.close();
    events->fire(root); // the note's folder
    settle();
    scheduler.advance(FileChangeWatcher::latency); // the batch ends 0.5 s after the start
    EXPECT_EQ(reader->readCount, 2);
    scheduler.advance(seconds(1.25));
    EXPECT_EQ(reader->readCount, 2);
    scheduler.advance(seconds(0.25)); // 2 s after the start
    EXPECT_EQ(reader->readCount, 3);
    EXPECT_TRUE(store->isWatching()); // the same roots keep the watcher

    // A failure drops the watcher; inactive, nothing is watched.
    reader->finishRead(NotionSidebarReadResult::of(Kind::Unavailable));
    EXPECT_FALSE(store->isWatching());
    EXPECT_EQ(store->watchedRoots(), std::nullopt);
}

TEST_F(NotesStoreWatchFixture, AWatcherThatCannotBeMadeLeavesTheStorePollingEveryThreeSeconds)
{
    reader->watch = NotionSidebarChangeWatch{{root + QStringLiteral("/missing")}, [](const QString&) { return true; }};
    showSnapshot(snapshotOf({noteEntry(QStringLiteral("A"))}));
    EXPECT_FALSE(store->isWatching());
    EXPECT_TRUE(store->watchedRoots());
    scheduler.advance(NotionSidebarStore::unwatchedInterval);
    EXPECT_EQ(reader->readCount, 2);
}

// A vault of more folders than the watch cap, on the real file events and clock: the root and
// the first folders take every watch, the last few are polled.
TEST(NotesStoreLargeVault, AChangeAnywhereInAVaultPastTheWatchCapIsReadLongBeforeTheSlowRead)
{
    QTemporaryDir vault;
    const QString root = QDir::cleanPath(vault.path());
    const int cap = FileWatchLimits().maximumWatchCount;
    const int folderCount = cap + 4;
    const auto folderAt = [&root](int i) { return root + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')); };
    for (int i = 0; i < folderCount; ++i) {
        ASSERT_TRUE(QDir().mkpath(folderAt(i)));
        // Notes only where the test writes, so each listing stays short.
        if (i != 0 && i != folderCount - 1)
            continue;
        for (int n = 0; n < 3; ++n) {
            QFile note(folderAt(i) + QStringLiteral("/n%1.md").arg(n));
            ASSERT_TRUE(note.open(QIODevice::WriteOnly));
            note.write("# note");
        }
    }
    QtScheduler scheduler;
    auto reader = std::make_shared<FakeNotesReader>();
    reader->watch = NotionSidebarChangeWatch{{root}, [](const QString& path) { return path.endsWith(QLatin1String(".md")); }};
    NotionSidebarStore store(kNotesPid, reader, scheduler, std::make_shared<platform::InotifyFileEvents>());
    store.setActive(true, QUuid::createUuid(), [] { return false; });
    ASSERT_TRUE(waitUntil([&] { return reader->pendingReads.size() == 1; }));
    const NotionSidebarSnapshot snapshot = notesSnapshot(kNotesPid, {});
    ASSERT_TRUE(reader->finishRead(NotionSidebarReadResult::of(snapshot)));

    // The store knows the whole tree is followed: the first folders by watches, the rest polled.
    ASSERT_TRUE(waitUntil([&] {
        const FileWatchCoverage coverage = store.watchCoverage();
        return coverage.watched.size() + coverage.polled.size() == folderCount + 1;
    }, 60000));
    const FileWatchCoverage coverage = store.watchCoverage();
    EXPECT_EQ(coverage.watched.size(), cap);
    EXPECT_TRUE(coverage.watched.contains(folderAt(0)));
    EXPECT_TRUE(coverage.polled.contains(folderAt(folderCount - 1)));
    EXPECT_TRUE(store.isWatching());

    // Written in place in the folder read first (watched) and in the one read last (polled): each
    // brings a read well before the 30 s one would come.
    for (const int folder : {0, folderCount - 1}) {
        SCOPED_TRACE(folderAt(folder).toStdString());
        const int readsBefore = reader->readCount;
        QFile note(folderAt(folder) + QStringLiteral("/n1.md"));
        ASSERT_TRUE(note.open(QIODevice::WriteOnly | QIODevice::Append));
        note.write("\nmore");
        note.close();
        ASSERT_TRUE(waitUntil([&] { return reader->readCount == readsBefore + 1; }, 20000));
        ASSERT_TRUE(reader->finishRead(NotionSidebarReadResult::of(snapshot)));
    }
}

TEST(NotesStoreRegistry, KeepsOneStorePerKindAndMakesANewOneForANewProcess)
{
    ManualScheduler scheduler;
    NotionSidebarStoreRegistry registry(scheduler, nullptr, NotionSidebarStoreRegistry::Roots::underConfigFolder(QStringLiteral("/home/u/.config")));
    registry.makeCurrent();
    EXPECT_EQ(NotionSidebarStore::kept(1, false), nullptr); // no reader yet: no store
    QStringList roots;
    auto factory = [&roots](const QString& root) -> std::shared_ptr<NotionSidebarReading> {
        roots.append(root);
        return std::make_shared<FakeNotesReader>();
    };
    registry.setReaderFactory(false, factory);
    registry.setReaderFactory(true, factory);
    const auto notion = NotionSidebarStore::kept(1, false);
    ASSERT_NE(notion, nullptr);
    EXPECT_EQ(NotionSidebarStore::kept(1, false), notion);
    const auto obsidian = NotionSidebarStore::kept(1, true);
    EXPECT_NE(obsidian, notion);
    EXPECT_EQ(roots, (QStringList{QStringLiteral("/home/u/.config/Notion"), QStringLiteral("/home/u/.config/obsidian/obsidian.json")}));
    const auto relaunched = NotionSidebarStore::kept(2, false);
    EXPECT_NE(relaunched, notion);
    EXPECT_EQ(relaunched->pid(), 2);
    const auto again = NotionSidebarStore::kept(1, false);
    EXPECT_NE(again, notion);
    EXPECT_EQ(NotionSidebarStore::kept(1, true), obsidian);
}

TEST(NotesStoreRegistry, ALeavingRegistryIsNoLongerAsked)
{
    ManualScheduler scheduler;
    {
        NotionSidebarStoreRegistry registry(scheduler, nullptr, {});
        registry.setReaderFactory(false, [](const QString&) { return std::make_shared<FakeNotesReader>(); });
        registry.makeCurrent();
        EXPECT_NE(NotionSidebarStore::kept(1, false), nullptr);
    }
    EXPECT_EQ(NotionSidebarStoreRegistry::current(), nullptr);
    EXPECT_EQ(NotionSidebarStore::kept(1, false), nullptr);
}

} // namespace
} // namespace quaymark
