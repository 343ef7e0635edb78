#include "Services/Conversations/Dived/DivedThreadLocator.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quaymark {
namespace {

const QString locatorIdA = QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b");
const QString locatorIdB = QStringLiteral("0199ffff-0000-7e5f-8a9b-0c1d2e3f4a5b");

struct DivedThreadLocatorFixture : ::testing::Test {
    QTemporaryDir temporary;
    QString home = QDir::cleanPath(temporary.path());
    QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0)).toUTC(); // a month boundary one day back
    QDateTime modified = now.addSecs(-60);

    QString dayFolder(int daysBack) const
    {
        const QDate day = now.toLocalTime().date().addDays(-daysBack);
        return home + QStringLiteral("/.dived/sessions/") + QString::asprintf("%04d/%02d/%02d", day.year(), day.month(), day.day());
    }
    static QString rolloutName(const QString& id) { return QStringLiteral("rollout-2026-02-28T09-59-46-") + id + QStringLiteral(".jsonl"); }
    void write(const QString& folder, const QString& name, const QByteArray& bytes, const QDateTime& at)
    {
        QDir().mkpath(folder);
        QFile file(folder + u'/' + name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(at, QFileDevice::FileModificationTime));
    }
    std::optional<QString> find(const QString& title, int days = 3) const
    {
        const std::optional<QUrl> url = DivedThreadLocator::threadURL(title, days, home, now);
        return url ? std::optional<QString>(url->toString()) : std::nullopt;
    }
    static QString link(const QString& id) { return QStringLiteral("dived://threads/") + id; }
};

TEST_F(DivedThreadLocatorFixture, FindsTheTitleByExactBytesInTheRecentDayFolders)
{
    write(dayFolder(1), rolloutName(locatorIdA), R"({"title":"Fix the \"parser\" crash"} Résumé tidy-up)", modified);
    EXPECT_EQ(find(QStringLiteral("  Résumé tidy-up\n")), link(locatorIdA));
    EXPECT_EQ(find(QStringLiteral("résumé tidy-up")), std::nullopt);        // letter case counts
    EXPECT_EQ(find(QStringLiteral("Fix the \"parser\" crash")), std::nullopt); // only written escaped
    EXPECT_EQ(find(QStringLiteral(" tid ")), std::nullopt);                    // three characters
    EXPECT_EQ(find(QStringLiteral("Résumé tidy-up"), 1), std::nullopt);        // yesterday not searched
    EXPECT_EQ(find(QStringLiteral("Résumé tidy-up"), 0), std::nullopt);
}

TEST_F(DivedThreadLocatorFixture, TheNewestFileWinsAndOnEqualDatesTheMoreRecentFolder)
{
    write(dayFolder(2), rolloutName(locatorIdA), "shared title", modified);
    write(dayFolder(1), rolloutName(locatorIdB), "shared title", modified.addSecs(-30));
    EXPECT_EQ(find(QStringLiteral("shared title")), link(locatorIdA));
    write(dayFolder(2), rolloutName(locatorIdA), "shared title", modified.addSecs(-30));
    EXPECT_EQ(find(QStringLiteral("shared title")), link(locatorIdB));
}

TEST_F(DivedThreadLocatorFixture, PassesOverFilesThatAreNotRolloutLogsOfAThread)
{
    const QString today = dayFolder(0);
    // Newer but unusable, each for another reason.
    write(today, QStringLiteral("notes-2026-02-28T09-59-46-") + locatorIdB + QStringLiteral(".jsonl"), "the title", modified);
    write(today, QStringLiteral("rollout-2026-02-28T09-59-46-short.jsonl"), "the title", modified);
    write(today, QStringLiteral("rollout-2026-02-28T09-59-46-zzzzzzzz-c3d4-7e5f-8a9b-0c1d2e3f4a5b.jsonl"), "the title", modified);
    write(today, QStringLiteral("rollout-2026-02-28T09-59-46-") + locatorIdB + QStringLiteral(".JSONL"), "the title", modified);
    write(today + QStringLiteral("/sub"), rolloutName(locatorIdB), "the title", modified);
    // Older and usable; the id ends at the first "_".
    write(today, QStringLiteral("rollout-2026-02-28T09-59-46-") + locatorIdA + QStringLiteral("_extra_bits.jsonl"), "the title",
          modified.addSecs(-600));
    EXPECT_EQ(find(QStringLiteral("the title")), link(locatorIdA));
}

TEST_F(DivedThreadLocatorFixture, TheFolderDateDecidesNotTheFileDate)
{
    write(dayFolder(3), rolloutName(locatorIdA), "old folder title", now);
    EXPECT_EQ(find(QStringLiteral("old folder title")), std::nullopt);
    EXPECT_EQ(find(QStringLiteral("old folder title"), 4), link(locatorIdA));
}

TEST_F(DivedThreadLocatorFixture, FindsATitleAcrossTheBoundaryOfTwoReadChunks)
{
    QByteArray bytes(DivedThreadLocator::searchChunkByteCount - 4, 'x');
    bytes += "boundary title";
    write(dayFolder(0), rolloutName(locatorIdA), bytes, modified);
    EXPECT_EQ(find(QStringLiteral("boundary title")), link(locatorIdA));
}

TEST(DivedThreadLocatorIds, AcceptOnlyUUIDText)
{
    const QString prefix = QStringLiteral("rollout-2026-11-12T09-59-46-");
    EXPECT_EQ(DivedThreadLocator::threadID(prefix + locatorIdA), locatorIdA);
    EXPECT_EQ(DivedThreadLocator::threadID(prefix + QStringLiteral("__") + locatorIdA + QStringLiteral("_x")), locatorIdA);
    EXPECT_EQ(DivedThreadLocator::threadID(prefix), std::nullopt);
    EXPECT_EQ(DivedThreadLocator::threadID(prefix + QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5?")), std::nullopt);
    EXPECT_EQ(DivedThreadLocator::threadID(prefix + QStringLiteral("0199a1b2-c3d4-7e5f-8a9b-0c1d2e3f4a5b0")), std::nullopt);
}

} // namespace
} // namespace quaymark
