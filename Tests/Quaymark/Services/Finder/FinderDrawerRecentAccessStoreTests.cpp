// The recent-access texts and rules: decoding, encoding, remembering, validity and auto-restore.
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using Store = FinderDrawerRecentAccessStore;
using Entry = FinderDrawerRecentAccessEntry;

QList<Entry> numbered(std::initializer_list<std::pair<const char*, double>> entries)
{
    QList<Entry> result;
    for (const auto& [path, at] : entries)
        result.append(Entry{QString::fromUtf8(path), at});
    return result;
}

TEST(FinderDrawerRecentAccessStoreTest, StoredListsDecodeWholeOrNotAtAll)
{
    const QList<std::pair<const char*, QList<Entry>>> cases{
        {"", {}},
        {"[]", {}},
        {"not json", {}},
        {"{\"path\":\"/a\",\"visitedAt\":1}", {}},
        {"[{\"path\":\"/a\",\"visitedAt\":1},{\"path\":\"/b\"}]", {}},
        {"[{\"path\":\"/a\",\"visitedAt\":\"1\"}]", {}},
        {"[{\"path\":7,\"visitedAt\":1}]", {}},
        {"[{\"visitedAt\":2.5,\"extra\":true,\"path\":\"\\/a\\/b\"}]", numbered({{"/a/b", 2.5}})},
        {"[{\"path\":\"/1\",\"visitedAt\":7},{\"path\":\"/2\",\"visitedAt\":6},{\"path\":\"/1\",\"visitedAt\":5},"
         "{\"path\":\"/3\",\"visitedAt\":4},{\"path\":\"/4\",\"visitedAt\":3},{\"path\":\"/5\",\"visitedAt\":2},"
         "{\"path\":\"/6\",\"visitedAt\":1}]",
         numbered({{"/1", 7}, {"/2", 6}, {"/3", 4}, {"/4", 3}, {"/5", 2}})},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(Store::entries(QString::fromUtf8(text)), expected) << text;
    // The same folder written in two Unicode forms is one path.
    const QString composed = QStringLiteral("/caf\u00e9");
    const QString decomposed = QStringLiteral("/cafe\u0301");
    const QList<Entry> unicode = Store::entries(Store::text(QList<Entry>{Entry{composed, 2}, Entry{decomposed, 1}}));
    EXPECT_EQ(unicode, QList<Entry>({Entry{composed, 2}}));
}

TEST(FinderDrawerRecentAccessStoreTest, AStoredTextIsReadUpToItsBoundInBytes)
{
    // A character of three bytes in an extra field: the bound counts UTF-8 bytes, not characters.
    const QString list = QStringLiteral("[{\"path\":\"/a\",\"visitedAt\":1,\"x\":\"\u3000\"}]");
    const auto sized = [&list](qsizetype bytes) { return list + QString(bytes - list.toUtf8().size(), u' '); };
    ASSERT_EQ(sized(Store::kMaximumTextBytes).toUtf8().size(), Store::kMaximumTextBytes);
    EXPECT_EQ(Store::entries(sized(Store::kMaximumTextBytes)), numbered({{"/a", 1}}));
    EXPECT_TRUE(Store::entries(sized(Store::kMaximumTextBytes + 1)).isEmpty());
}

TEST(FinderDrawerRecentAccessStoreTest, TextsRoundTripExactly)
{
    const double awkward = 0.1 + 0.2; // not the double nearest 0.3
    const QList<Entry> entries = numbered({{"/home/u/a", 787000000.123456789}, {"/b", awkward}, {"/c", -1e-9}});
    const QString text = Store::text(entries);
    EXPECT_TRUE(text.startsWith(QStringLiteral("[{\"path\":\"\\/home\\/u\\/a\",\"visitedAt\":"))) << text.toStdString();
    EXPECT_EQ(Store::entries(text), entries) << "times compare exactly after a round trip";
    EXPECT_EQ(Store::text(numbered({{"/1", 1}, {"/2", 2}, {"/1", 3}, {"/3", 3}, {"/4", 4}, {"/5", 5}, {"/6", 6}})),
              Store::text(numbered({{"/1", 1}, {"/2", 2}, {"/3", 3}, {"/4", 4}, {"/5", 5}})))
        << "unique, then at most five";
    EXPECT_EQ(Store::text(numbered({{"/a", std::numeric_limits<double>::infinity()}})), QString());
    EXPECT_EQ(Store::text(QList<Entry>{}), QStringLiteral("[]"));

    const FinderDrawerRecentAccessSuppression suppression{QStringLiteral("/x \"q\""), awkward};
    const QString suppressionText = Store::text(std::optional(suppression));
    EXPECT_EQ(Store::suppression(suppressionText), suppression);
    EXPECT_EQ(Store::text(std::optional<FinderDrawerRecentAccessSuppression>()), QString());
    EXPECT_FALSE(Store::suppression(QString()).has_value());
    EXPECT_FALSE(Store::suppression(QStringLiteral("{\"path\":\"/a\"}")).has_value());
    EXPECT_FALSE(Store::suppression(QStringLiteral("[]")).has_value());
}

TEST(FinderDrawerRecentAccessStoreTest, RememberingPutsTheFolderFirstOnce)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    const double at = finderDrawerReferenceSeconds(now);
    const QList<Entry> five = numbered({{"/1", 5}, {"/2", 4}, {"/3", 3}, {"/4", 2}, {"/5", 1}});
    const QList<std::tuple<const char*, QUrl, QList<Entry>>> cases{
        {"a folder already listed moves to the front with the new time", QUrl::fromLocalFile(QStringLiteral("/3")),
         QList<Entry>{Entry{"/3", at}, five[0], five[1], five[3], five[4]}},
        {"a sixth folder drops the oldest", QUrl::fromLocalFile(QStringLiteral("/6")),
         QList<Entry>{Entry{"/6", at}, five[0], five[1], five[2], five[3]}},
        {"dots are resolved, links are not", QUrl::fromLocalFile(QStringLiteral("/2/./x/../")),
         QList<Entry>{Entry{"/2", at}, five[0], five[2], five[3], five[4]}},
        {"an empty path leaves the list", QUrl(), five},
    };
    for (const auto& [what, url, expected] : cases)
        EXPECT_EQ(Store::remembering(url, five, now), expected) << what;
    EXPECT_EQ(finderDrawerReferenceSeconds(QDateTime(QDate(2001, 1, 1), QTime(0, 1), Qt::UTC)), 60.0);
}

TEST(FinderDrawerRecentAccessStoreTest, ValidEntriesAreReadableFoldersInOrder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("a")));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("b")));
    QFile file(root.filePath(QStringLiteral("file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString a = root.filePath(QStringLiteral("a"));
    const QString b = root.filePath(QStringLiteral("b"));
    const QList<Entry> stored{Entry{b, 6}, Entry{root.filePath(QStringLiteral("file")), 5},
                              Entry{root.filePath(QStringLiteral("gone")), 4}, Entry{a, 3}, Entry{b, 2}, Entry{QString(), 1}};
    EXPECT_EQ(Store::validEntries(stored), QList<Entry>({Entry{b, 6}, Entry{a, 3}}));
}

TEST(FinderDrawerRecentAccessStoreTest, AutoRestoreWithinHalfAnHourUnlessThisVisitWasSuppressed)
{
    const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);
    const double at = finderDrawerReferenceSeconds(now);
    using Suppression = FinderDrawerRecentAccessSuppression;
    const QList<std::tuple<const char*, QList<Entry>, std::optional<Suppression>, bool>> cases{
        {"empty list", {}, std::nullopt, false},
        {"1800 s ago", {Entry{"/a", at - 1800}}, std::nullopt, true},
        {"1800.5 s ago", {Entry{"/a", at - 1800.5}}, std::nullopt, false},
        {"in the future", {Entry{"/a", at + 60}}, std::nullopt, false},
        {"just now", {Entry{"/a", at}}, std::nullopt, true},
        {"only the newest counts", {Entry{"/a", at - 4000}, Entry{"/b", at}}, std::nullopt, false},
        {"this very visit suppressed", {Entry{"/a", at - 10}}, Suppression{"/a", at - 10}, false},
        {"an earlier visit suppressed", {Entry{"/a", at - 10}}, Suppression{"/a", at - 20}, true},
        {"another folder suppressed", {Entry{"/a", at - 10}}, Suppression{"/b", at - 10}, true},
    };
    for (const auto& [what, entries, suppression, expected] : cases)
        EXPECT_EQ(Store::shouldAutoRestore(entries, suppression, now), expected) << what;
}

} // namespace
} // namespace quaymark
