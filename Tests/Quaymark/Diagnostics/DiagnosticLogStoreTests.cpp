#include "Diagnostics/DiagnosticLogStore.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <thread>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(9, 30, 15, 250), Qt::UTC);
constexpr Duration never{std::chrono::hours(1)}; // writes happen only when flushed

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class DiagnosticLogStoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    ManualClock clock{start};
    QString path() const { return dir.filePath(QStringLiteral("Quaymark/diagnostics.log")); }
};

TEST_F(DiagnosticLogStoreTest, EntryLineHasUtcMillisecondTimeLevelAndEscapedMessage)
{
    const QDateTime local = start.toOffsetFromUtc(3600);
    EXPECT_EQ(DiagnosticLogStore::entryLine(DiagnosticLevel::Info, QStringLiteral("Application launch started"), local),
              QStringLiteral("2026-03-01T09:30:15.250Z [INFO] Application launch started"));
    EXPECT_EQ(DiagnosticLogStore::entryLine(DiagnosticLevel::Error, QStringLiteral("a\nb\r\nc\\n"), start),
              QStringLiteral("2026-03-01T09:30:15.250Z [ERROR] a\\nb\\r\\nc\\\\n"));
    EXPECT_EQ(DiagnosticLogStore::entryLine(DiagnosticLevel::Debug, QString(), start),
              QStringLiteral("2026-03-01T09:30:15.250Z [DEBUG] "));
}

TEST_F(DiagnosticLogStoreTest, MultiLineMessageStaysOneEntryInFileAndAfterRelaunch)
{
    {
        DiagnosticLogStore store(path(), clock, never);
        store.append(DiagnosticLevel::Error, QStringLiteral("Save failed:\n  disk full\n"));
        store.append(DiagnosticLevel::Info, QStringLiteral("next"));
        store.flush();
    }
    const QByteArray file = readFile(path());
    EXPECT_EQ(file.count('\n'), 2);
    DiagnosticLogStore relaunched(path(), clock, never);
    const auto snapshot = relaunched.snapshot();
    ASSERT_EQ(snapshot.persistentEntries.size(), 2);
    EXPECT_EQ(snapshot.persistentEntries[0],
              QStringLiteral("2026-03-01T09:30:15.250Z [ERROR] Save failed:\\n  disk full\\n"));
}

TEST_F(DiagnosticLogStoreTest, DebugLinesStayInMemoryNewestThousand)
{
    DiagnosticLogStore store(path(), clock, never);
    for (int i = 0; i <= DiagnosticLogStore::maximumDebugEntries; ++i)
        store.append(DiagnosticLevel::Debug, QStringLiteral("debug %1").arg(i));
    store.append(DiagnosticLevel::Info, QStringLiteral("info"));
    store.flush();

    const auto snapshot = store.snapshot();
    ASSERT_EQ(snapshot.ephemeralEntries.size(), DiagnosticLogStore::maximumDebugEntries);
    EXPECT_TRUE(snapshot.ephemeralEntries.front().endsWith(QLatin1String("[DEBUG] debug 1")));
    EXPECT_TRUE(snapshot.ephemeralEntries.back().endsWith(QLatin1String("[DEBUG] debug 1000")));
    EXPECT_EQ(snapshot.persistentEntries.size(), 1);
    EXPECT_FALSE(readFile(path()).contains("DEBUG"));
}

TEST_F(DiagnosticLogStoreTest, RetentionDropsEveryLineOlderThanADay)
{
    DiagnosticLogStore store(path(), clock, never);
    store.append(DiagnosticLevel::Info, QStringLiteral("first"));
    // The wall clock went back: an older line now sits behind a newer one.
    store.append(DiagnosticLevel::Info, QStringLiteral("behind"), start.addSecs(-23 * 3600));
    store.append(DiagnosticLevel::Info, QStringLiteral("future"), start.addSecs(48 * 3600));
    clock.advance(2h); // "behind" is now 25 hours old, "first" 2 hours
    store.append(DiagnosticLevel::Info, QStringLiteral("last"));

    QStringList messages;
    for (const QString& line : store.snapshot().persistentEntries)
        messages << line.section(QLatin1Char(' '), 2);
    EXPECT_EQ(messages, (QStringList{"first", "future", "last"}));

    clock.advance(Duration(std::chrono::hours(22)) + 1ms); // "first" is a day and a millisecond old
    store.append(DiagnosticLevel::Error, QStringLiteral("later"));
    messages.clear();
    for (const QString& line : store.snapshot().persistentEntries)
        messages << line.section(QLatin1Char(' '), 2);
    EXPECT_EQ(messages, (QStringList{"future", "last", "later"}));
}

TEST_F(DiagnosticLogStoreTest, LoadAppliesRetentionAndKeepsEarlierAppendsAfterFileLines)
{
    const QString old = DiagnosticLogStore::entryLine(DiagnosticLevel::Info, "old", start.addSecs(-25 * 3600));
    const QString kept = DiagnosticLogStore::entryLine(DiagnosticLevel::Info, "kept", start.addSecs(-3600));
    writeFile(path(), ("no time stamp at all\n" + old + "\n" + old.left(24) + " continuation? no\n" + kept
                       + "\n  second line of kept\n\n")
                          .toUtf8());

    DiagnosticLogStore store(path(), clock, never);
    store.append(DiagnosticLevel::Info, QStringLiteral("before load"));
    store.prepare();
    store.flush();

    const QStringList lines = QString::fromUtf8(readFile(path())).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], kept + QStringLiteral("\\n  second line of kept"));
    EXPECT_TRUE(lines[1].endsWith(QLatin1String("[INFO] before load")));
}

TEST_F(DiagnosticLogStoreTest, SizeCapKeepsTheNewestLinesThatFit)
{
    DiagnosticLogStore store(path(), clock, never);
    const QString megabyte(1024 * 1024, QLatin1Char('x'));
    for (int i = 0; i < 6; ++i)
        store.append(DiagnosticLevel::Info, QString::number(i) + megabyte);
    store.flush();

    const QByteArray file = readFile(path());
    EXPECT_LE(file.size() - 1, DiagnosticLogStore::maximumPersistedBytes); // minus the final LF
    const auto entries = store.snapshot().persistentEntries;
    ASSERT_EQ(entries.size(), 4); // each line is 1 MiB plus its 33-byte prefix
    EXPECT_TRUE(entries.front().contains(QLatin1String("[INFO] 2x")));
    EXPECT_TRUE(entries.back().contains(QLatin1String("[INFO] 5x")));
}

// Lines that fill the cap exactly (their bytes and the line feeds between them) all stay; one
// byte more and the oldest goes.
TEST_F(DiagnosticLogStoreTest, SizeCapKeepsLinesThatFillItExactly)
{
    const qsizetype prefix = DiagnosticLogStore::entryLine(DiagnosticLevel::Info, QString(), start).toUtf8().size();
    const qsizetype firstMessage = 1024 * 1024;
    // Two lines and the one line feed between them: exactly the cap.
    const qsizetype secondMessage = DiagnosticLogStore::maximumPersistedBytes - 2 * prefix - 1 - firstMessage;
    for (const qsizetype extra : {qsizetype(0), qsizetype(1)}) {
        SCOPED_TRACE(extra);
        QTemporaryDir own;
        DiagnosticLogStore store(own.filePath(QStringLiteral("diagnostics.log")), clock, never);
        store.append(DiagnosticLevel::Info, QString(firstMessage, QLatin1Char('a')));
        store.append(DiagnosticLevel::Info, QString(secondMessage + extra, QLatin1Char('b')));
        const auto entries = store.snapshot().persistentEntries;
        ASSERT_EQ(entries.size(), extra == 0 ? 2 : 1);
        EXPECT_TRUE(entries.back().endsWith(QLatin1Char('b')));
        if (extra == 0) {
            EXPECT_EQ(entries.join(QLatin1Char('\n')).toUtf8().size(), DiagnosticLogStore::maximumPersistedBytes);
        }
    }
}

TEST_F(DiagnosticLogStoreTest, SizeCapCountsUtf8Bytes)
{
    DiagnosticLogStore store(path(), clock, never);
    const qsizetype half = DiagnosticLogStore::maximumPersistedBytes / 2;
    store.append(DiagnosticLevel::Info, QString(half - 100, QChar(0x00E9))); // two bytes each: fits
    EXPECT_EQ(store.snapshot().persistentEntries.size(), 1);
    store.append(DiagnosticLevel::Info, QString(half + 10, QChar(0x00E9))); // newest alone is too large
    EXPECT_TRUE(store.snapshot().persistentEntries.isEmpty());
}

TEST_F(DiagnosticLogStoreTest, BurstCostsOneWriteAndPendingLinesAreWrittenAtTheEnd)
{
    {
        DiagnosticLogStore store(path(), clock, never);
        for (int i = 0; i < 100; ++i)
            store.append(DiagnosticLevel::Info, QStringLiteral("line %1").arg(i));
        store.flush();
        EXPECT_EQ(store.fileWriteCount(), 1);
        EXPECT_EQ(readFile(path()).count('\n'), 100);

        store.append(DiagnosticLevel::Info, QStringLiteral("pending at exit"));
        EXPECT_EQ(store.fileWriteCount(), 1);
    }
    EXPECT_TRUE(readFile(path()).endsWith("[INFO] pending at exit\n"));
}

TEST_F(DiagnosticLogStoreTest, WritesByItselfAfterTheDelay)
{
    DiagnosticLogStore store(path(), clock, Duration(20));
    store.append(DiagnosticLevel::Info, QStringLiteral("soon"));
    for (int i = 0; i < 200 && store.fileWriteCount() == 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(readFile(path()).contains("[INFO] soon"));
}

TEST_F(DiagnosticLogStoreTest, UnreadableFileCountsAsEmptyAndIsReplaced)
{
    writeFile(path(), QByteArray("\xff\xfe not text\n", 13));
    DiagnosticLogStore store(path(), clock, never);
    store.prepare();
    store.append(DiagnosticLevel::Info, QStringLiteral("fresh"));
    store.flush();
    EXPECT_EQ(readFile(path()), "2026-03-01T09:30:15.250Z [INFO] fresh\n");
}

TEST_F(DiagnosticLogStoreTest, FolderThatCannotBeMadeFailsSilently)
{
    writeFile(dir.filePath("blocker"), "a file where the folder should be");
    DiagnosticLogStore store(dir.filePath("blocker/diagnostics.log"), clock, never);
    store.append(DiagnosticLevel::Error, QStringLiteral("still kept"));
    store.flush();
    EXPECT_EQ(store.snapshot().persistentEntries.size(), 1);
}

TEST_F(DiagnosticLogStoreTest, ConcurrentWritersLoseNothing)
{
    DiagnosticLogStore store(path(), clock, Duration(5));
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&store, t] {
            for (int i = 0; i < 1000; ++i)
                store.append(i % 5 ? DiagnosticLevel::Info : DiagnosticLevel::Debug,
                             QStringLiteral("t%1 %2").arg(t).arg(i));
        });
    }
    for (auto& thread : threads)
        thread.join();
    store.flush();
    const auto snapshot = store.snapshot();
    EXPECT_EQ(snapshot.persistentEntries.size(), 8 * 800);
    EXPECT_EQ(snapshot.ephemeralEntries.size(), DiagnosticLogStore::maximumDebugEntries);
    EXPECT_EQ(readFile(path()).count('\n'), 8 * 800);
}

} // namespace
