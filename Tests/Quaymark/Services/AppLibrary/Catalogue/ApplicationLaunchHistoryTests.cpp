// The launch history: keys, recording, lookup, its bound and the reading of its stored text.
#include "Services/AppLibrary/Catalogue/ApplicationLaunchHistory.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace quaymark {
namespace {

const QDateTime historyStart = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

class ApplicationLaunchHistoryTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QuaymarkRuntimeStore store{dir.filePath(QStringLiteral("runtime.json"))};
    const QUrl editor = QUrl::fromLocalFile(QStringLiteral("/usr/share/applications/editor.desktop"));
};

TEST_F(ApplicationLaunchHistoryTest, KeysArePathThenBundleAndPathsAreStandardised)
{
    using ApplicationLaunchHistory::historyKeys;
    EXPECT_EQ(historyKeys(QStringLiteral("org.Editor"), editor),
              (QStringList{QStringLiteral("path:/usr/share/applications/editor.desktop"), QStringLiteral("bundle:org.Editor")}));
    EXPECT_EQ(historyKeys(QString(), editor), QStringList{QStringLiteral("path:/usr/share/applications/editor.desktop")});
    EXPECT_EQ(historyKeys(std::nullopt, QUrl::fromLocalFile(QStringLiteral("/usr/share/./x/../applications/editor.desktop"))),
              historyKeys(std::nullopt, editor));
}

TEST_F(ApplicationLaunchHistoryTest, RecordingTwiceKeepsTheSecondTimeAndTheBundleKeyCarriesAMovedApplication)
{
    ApplicationLaunchHistory::recordLaunch(store, QStringLiteral("org.Editor"), editor, historyStart);
    ApplicationLaunchHistory::recordLaunch(store, QStringLiteral("org.Editor"), editor, historyStart.addSecs(60));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, QStringLiteral("org.Editor"), editor), historyStart.addSecs(60));
    const QUrl moved = QUrl::fromLocalFile(QStringLiteral("/opt/editor.desktop"));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, QStringLiteral("org.Editor"), moved), historyStart.addSecs(60));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, std::nullopt, moved), std::nullopt);
    // The later of the two keys answers.
    ApplicationLaunchHistory::recordLaunch(store, QStringLiteral("org.Editor"), moved, historyStart.addSecs(120));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, QStringLiteral("org.Editor"), editor), historyStart.addSecs(120));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, std::nullopt, editor), historyStart.addSecs(60));
    // The stored form is a JSON object of seconds since 1970.
    const auto stored = store.data(ApplicationLaunchHistory::storageKey);
    ASSERT_TRUE(stored);
    EXPECT_TRUE(stored->contains("\"bundle:org.Editor\":1700000120"));
}

TEST_F(ApplicationLaunchHistoryTest, KeepsItsNewestEntriesAtTheBoundAndDropsTheOldestOnePast)
{
    constexpr int bound = ApplicationLaunchHistory::maximumEntries;
    ApplicationLaunchHistory::LaunchTimes times;
    for (int i = 0; i < bound - 1; ++i)
        times.insert(QStringLiteral("path:/a/%1.desktop").arg(i), 1'000.0 + i);
    QMap<QString, double> stored;
    for (auto time = times.begin(); time != times.end(); ++time)
        stored.insert(time.key(), time.value());
    store.set(stored, ApplicationLaunchHistory::storageKey);

    // One launch without a bundle identifier brings the history to its bound: nothing goes.
    ApplicationLaunchHistory::recordLaunch(store, std::nullopt, editor, historyStart);
    EXPECT_EQ(ApplicationLaunchHistory::load(store).size(), bound);
    EXPECT_TRUE(ApplicationLaunchHistory::load(store).contains(QStringLiteral("path:/a/0.desktop")));
    // One past it: the oldest entry goes, the new one stays.
    const QUrl other = QUrl::fromLocalFile(QStringLiteral("/b/other.desktop"));
    ApplicationLaunchHistory::recordLaunch(store, std::nullopt, other, historyStart.addSecs(1));
    const auto after = ApplicationLaunchHistory::load(store);
    EXPECT_EQ(after.size(), bound);
    EXPECT_FALSE(after.contains(QStringLiteral("path:/a/0.desktop")));
    EXPECT_TRUE(after.contains(QStringLiteral("path:/a/1.desktop")));
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(after, std::nullopt, other), historyStart.addSecs(1));
}

TEST_F(ApplicationLaunchHistoryTest, StoredTextThatIsNoMapOfTimesReadsAsEmptyOrSkipsItsBadMembers)
{
    using ApplicationLaunchHistory::decode;
    EXPECT_TRUE(decode("not json").isEmpty());
    EXPECT_TRUE(decode("[1,2]").isEmpty());
    EXPECT_TRUE(decode("{\"a\":{\"b\":1}}").isEmpty()); // nested deeper than the bound
    const auto mixed = decode("{\"path:/a\":12.5,\"path:/b\":\"x\",\"path:/c\":-4,\"path:/d\":1e300,\"\":3}");
    EXPECT_EQ(mixed.keys(), QStringList{QStringLiteral("path:/a")});
    EXPECT_DOUBLE_EQ(mixed.value(QStringLiteral("path:/a")), 12.5);
    // An undecodable value is replaced by the next launch.
    store.setData(QByteArray("garbage"), ApplicationLaunchHistory::storageKey);
    EXPECT_EQ(ApplicationLaunchHistory::lastUsedAt(store, std::nullopt, editor), std::nullopt);
    ApplicationLaunchHistory::recordLaunch(store, std::nullopt, editor, historyStart);
    EXPECT_EQ(ApplicationLaunchHistory::load(store).size(), 1);
}

} // namespace
} // namespace quaymark
