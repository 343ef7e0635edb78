#include "Models/NowPlaying/RecentPlayerRecord.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <sys/stat.h>
#include <thread>

using namespace quaymark;

namespace {

QByteArray runtimeFileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts a store's change announcements.
struct ChangeCounter {
    explicit ChangeCounter(QuaymarkRuntimeStore* store)
    {
        QObject::connect(store, &QuaymarkRuntimeStore::changed, store, [this] { ++n; });
    }
    int count() const { return n; }
    int n = 0;
};

ino_t inodeOf(const QString& path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

class RuntimeStoreTest : public ::testing::Test {
protected:
    QString path() const { return folder.filePath(QStringLiteral("Quaymark/runtime.json")); }
    QTemporaryDir folder;
};

} // namespace

TEST_F(RuntimeStoreTest, ValuesOfEveryKindSurviveARestart)
{
    const QDateTime dismissed = QDateTime::fromMSecsSinceEpoch(1700000000250LL, Qt::UTC);
    const QByteArray backup("{\"autohide\":true}\x01\xff", 19);
    {
        QuaymarkRuntimeStore store(path());
        store.set(true, QStringLiteral("Quaymark.hasDisplayedPlayer"));
        store.set(qint64(42), QStringLiteral("Quaymark.veroVavoro.lastMicrophoneVolume"));
        store.set(1'700'000'000.5, QStringLiteral("Quaymark.divedReadBaseline.v1"));
        store.set(QStringLiteral("timeline"), QStringLiteral("Quaymark.verticalListMode.v1"));
        store.set(backup, QStringLiteral("Quaymark.systemDockBackup.v1"));
        store.set(dismissed, QStringLiteral("Quaymark.autoQuitNoticeDismissedAt.v1"));
        store.set(QStringList{QStringLiteral("bundle:a"), QStringLiteral("bundle:b")},
                  QStringLiteral("Quaymark.freshLaunchAppIDs.v1"));
        store.set(QMap<QString, double>{{QStringLiteral("bundle:a"), 12.5}},
                  QStringLiteral("Quaymark.launchpadRecentLaunches.v1"));
        store.set(QMap<QString, QDateTime>{{QStringLiteral("tab"), dismissed}},
                  QStringLiteral("Quaymark.browserTabUpdatedAt.v3"));
    }
    QuaymarkRuntimeStore reopened(path());
    EXPECT_TRUE(reopened.value(QStringLiteral("Quaymark.hasDisplayedPlayer"), false));
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.veroVavoro.lastMicrophoneVolume"), qint64(0)), 42);
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.divedReadBaseline.v1"), 0.0), 1'700'000'000.5);
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.verticalListMode.v1"), QString()), QStringLiteral("timeline"));
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.systemDockBackup.v1"), QByteArray()), backup);
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.autoQuitNoticeDismissedAt.v1"), QDateTime()), dismissed);
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.freshLaunchAppIDs.v1"), QStringList()),
              (QStringList{QStringLiteral("bundle:a"), QStringLiteral("bundle:b")}));
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.launchpadRecentLaunches.v1"), QMap<QString, double>()).value(
                  QStringLiteral("bundle:a")),
              12.5);
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.browserTabUpdatedAt.v3"), QMap<QString, QDateTime>())
                  .value(QStringLiteral("tab")),
              dismissed);
}

TEST_F(RuntimeStoreTest, StoredFormIsCompactJsonUnderBase64InASortedObject)
{
    QuaymarkRuntimeStore store(path());
    store.set(QByteArray("dock"), QStringLiteral("Quaymark.systemDockBackup.v1"));
    store.set(true, QStringLiteral("Quaymark.accessibilityPermissionPrompted"));

    EXPECT_EQ(store.data(QStringLiteral("Quaymark.systemDockBackup.v1")), QByteArray("\"ZG9jaw==\""));
    EXPECT_EQ(store.data(QStringLiteral("Quaymark.accessibilityPermissionPrompted")), QByteArray("true"));

    const QByteArray text = runtimeFileBytes(path());
    const QJsonObject object = QJsonDocument::fromJson(text).object();
    EXPECT_EQ(object.value(QStringLiteral("Quaymark.accessibilityPermissionPrompted")).toString(),
              QString::fromLatin1(QByteArray("true").toBase64()));
    EXPECT_LT(text.indexOf("accessibilityPermissionPrompted"), text.indexOf("systemDockBackup"));
    EXPECT_TRUE(text.contains('\n')) << "the file is pretty-printed";
}

TEST_F(RuntimeStoreTest, UnchangedBytesWriteAndAnnounceNothing)
{
    QuaymarkRuntimeStore store(path());
    ChangeCounter changed(&store);
    store.set(true, QStringLiteral("Quaymark.hasDisplayedPlayer"));
    // The announcement comes later, on the main thread, never inside set().
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(runtimeFileBytes(path()).contains("Quaymark.hasDisplayedPlayer")) << "the file is written before set returns";
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);

    const ino_t before = inodeOf(path());
    store.set(true, QStringLiteral("Quaymark.hasDisplayedPlayer"));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inodeOf(path()), before) << "an unchanged value must not rewrite the file";
}

TEST_F(RuntimeStoreTest, ReadingInAnotherTypeGivesTheDefaultAndKeepsTheEntry)
{
    QuaymarkRuntimeStore store(path());
    store.set(true, QStringLiteral("Quaymark.appTrashHelperUnresponsive"));
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.appTrashHelperUnresponsive"), qint64(7)), 7);
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.appTrashHelperUnresponsive"), QStringList{QStringLiteral("d")}),
              QStringList{QStringLiteral("d")});
    EXPECT_EQ(store.value(QStringLiteral("Quaymark.never"), QStringLiteral("fallback")), QStringLiteral("fallback"));
    EXPECT_EQ(store.data(QStringLiteral("Quaymark.appTrashHelperUnresponsive")), QByteArray("true"));
}

TEST_F(RuntimeStoreTest, AValueJsonCannotHoldRemovesTheEntry)
{
    QuaymarkRuntimeStore store(path());
    ChangeCounter changed(&store);
    const QString key = QStringLiteral("Quaymark.divedReadBaseline.v1");

    store.set(std::numeric_limits<double>::quiet_NaN(), key);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 0) << "no entry and nothing new: nothing happens";
    EXPECT_FALSE(QFileInfo::exists(path()));

    store.set(5.0, key);
    store.set(std::numeric_limits<double>::infinity(), key);
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(store.data(key).has_value());
    EXPECT_EQ(store.value(key, -1.0), -1.0);
    EXPECT_FALSE(runtimeFileBytes(path()).contains("divedReadBaseline"));
}

TEST_F(RuntimeStoreTest, RemovingAlwaysRewritesAndAnnounces)
{
    QuaymarkRuntimeStore store(path());
    ChangeCounter changed(&store);
    store.removeValue(QStringLiteral("Quaymark.absent"));
    QCoreApplication::processEvents();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(QJsonDocument::fromJson(runtimeFileBytes(path())).object(), QJsonObject());
}

TEST_F(RuntimeStoreTest, ADamagedFileStartsEmptyAndIsReplacedByTheNextChange)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    for (const QByteArray& damaged : {QByteArray("not json"), QByteArray("[1,2]"), QByteArray("{\"k\": 3}"),
                                      QByteArray("{\"k\": \"*not base64*\"}")}) {
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(damaged);
        file.close();

        QuaymarkRuntimeStore store(path());
        EXPECT_TRUE(store.keys().isEmpty()) << damaged.constData();
        EXPECT_EQ(runtimeFileBytes(path()), damaged) << "loading never touches the file";
        store.set(QStringLiteral("x"), QStringLiteral("Quaymark.settingsDrawerRecentUse.v1"));
        EXPECT_EQ(QuaymarkRuntimeStore(path()).keys(), QStringList{QStringLiteral("Quaymark.settingsDrawerRecentUse.v1")});
    }
}

TEST_F(RuntimeStoreTest, KeysNobodyReadsAreWrittenBackUnchanged)
{
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(QJsonObject{{QStringLiteral("Other.key"), QString::fromLatin1(QByteArray("[1,{}]").toBase64())}})
                   .toJson());
    file.close();

    QuaymarkRuntimeStore store(path());
    store.set(qint64(3), QStringLiteral("Quaymark.veroVavoro.lastMicrophoneVolume"));
    EXPECT_EQ(QuaymarkRuntimeStore(path()).data(QStringLiteral("Other.key")), QByteArray("[1,{}]"));
}

TEST_F(RuntimeStoreTest, AFolderThatCannotBeWrittenKeepsTheChangeInMemory)
{
    // A plain file where the folder should be: every rewrite fails.
    QFile blocker(folder.filePath(QStringLiteral("Quaymark")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    QuaymarkRuntimeStore store(path());
    ChangeCounter changed(&store);
    store.set(QStringLiteral("files"), QStringLiteral("FinderDrawerDefaultAppEditor.lastSelectedTypeID"));
    QCoreApplication::processEvents();
    EXPECT_EQ(store.value(QStringLiteral("FinderDrawerDefaultAppEditor.lastSelectedTypeID"), QString()),
              QStringLiteral("files"));
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(RuntimeStoreTest, ConcurrentWritersLeaveACompleteFile)
{
    QuaymarkRuntimeStore store(path());
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&store, t] {
            for (int i = 0; i < 25; ++i)
                store.set(qint64(i), QStringLiteral("Quaymark.thread%1.v1").arg(t));
        });
    for (auto& writer : writers)
        writer.join();
    QuaymarkRuntimeStore reopened(path());
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.thread%1.v1").arg(t), qint64(-1)), 24);
    EXPECT_EQ(QDir(QFileInfo(path()).absolutePath()).entryList({QStringLiteral(".runtime-*.tmp")}, QDir::Hidden | QDir::Files),
              QStringList()) << "no temporary file is left behind";
}

TEST_F(RuntimeStoreTest, RecordListsAreStoredAsJsonArraysAndReadBackTyped)
{
    const QString key = QStringLiteral("Quaymark.recentPlayers.v1");
    {
        QuaymarkRuntimeStore store(path());
        EXPECT_TRUE(store.value(key, QList<RecentPlayerRecord>()).isEmpty()) << "nothing written yet: the default";

        RecentPlayerRecord record;
        record.id = QStringLiteral("system:com.example.player");
        record.title = QStringLiteral("Song");
        record.subtitle = QStringLiteral("Artist");
        record.source = QStringLiteral("Player");
        record.sourceURL = QUrl(QStringLiteral("https://music.example.org/track/1"));
        record.duration = 180.5;
        record.elapsed = 12;
        record.commandTarget.value = MediaCommandTarget::SystemNowPlaying{QStringLiteral("com.example.player")};
        store.set(QList<RecentPlayerRecord>{record}, key);
        EXPECT_TRUE(store.data(key)->startsWith('[')) << "a JSON array";
    }
    QuaymarkRuntimeStore reopened(path());
    const QList<RecentPlayerRecord> players = reopened.value(key, QList<RecentPlayerRecord>());
    ASSERT_EQ(players.size(), 1);
    EXPECT_EQ(players[0].id, QStringLiteral("system:com.example.player"));
    EXPECT_EQ(players[0].sourceURL, QUrl(QStringLiteral("https://music.example.org/track/1")));
    EXPECT_FALSE(players[0].artwork.has_value());
    EXPECT_EQ(players[0].duration, 180.5);
    EXPECT_EQ(players[0].commandTarget, (MediaCommandTarget{MediaCommandTarget::SystemNowPlaying{QStringLiteral("com.example.player")}}));
    EXPECT_EQ(reopened.value(key, false), false) << "a list read as a Boolean gives the default";
    EXPECT_EQ(reopened.value(QStringLiteral("Quaymark.systemDockHandoff.v1"), std::optional<QString>()), std::nullopt);
}

TEST_F(RuntimeStoreTest, TheFileIsReadableByItsOwnerOnly)
{
    // It holds closed tabs' addresses: a file left readable by others by an earlier version is
    // replaced by an owner-only one at the next change.
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile earlier(path());
    ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
    earlier.write("{}");
    earlier.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path()).constData(), 0644), 0);

    QuaymarkRuntimeStore store(path());
    store.setData(QByteArray("[]"), QStringLiteral("Quaymark.browserClosedTabs.v1"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}
