#include "Localization/QuaymarkDesktopWords.hpp"
#include "Platform/Accessibility/StatusLabels.hpp"
#include "Services/Apps/NotificationBadgeService.hpp"

#include "Quaymark/Services/QtPrinters.hpp"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include "Quaymark/Services/EventLoopWait.hpp"

#include <sqlite3.h>

using namespace quaymark;
using Badges = NotificationBadgeService::Badges;
using Entry = RegularRunningApps::Entry;

namespace {

// Status labels served from a table, as the system's lookup would.
class TableStatusLabels final : public platform::StatusLabels {
public:
    bool available = true;
    QHash<qint32, std::optional<QString>> labels; // absent pid: no application record

    bool isAvailable() const override { return available; }
    std::expected<std::optional<QString>, platform::StatusLabelError> statusLabel(qint32 pid) const override
    {
        const auto it = labels.constFind(pid);
        if (it == labels.cend())
            return std::unexpected(platform::StatusLabelError::NoApplication);
        return *it;
    }
};

// A stand-in for the status-label tool: a shell script answering from a case table.
QString writeTool(const QTemporaryDir& dir, const QString& body)
{
    const QString path = dir.filePath(QStringLiteral("lsappinfo"));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

void makeNotificationDatabase(const QString& path, const QList<std::pair<QString, std::optional<int>>>& rows)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "create table app (app_id integer primary key, identifier text, badge integer)", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    for (const auto& [identifier, badge] : rows) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "insert into app (identifier, badge) values (?, ?)", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, identifier.toUtf8().constData(), -1, SQLITE_TRANSIENT);
        if (badge)
            sqlite3_bind_int(statement, 2, *badge);
        else
            sqlite3_bind_null(statement, 2);
        ASSERT_EQ(sqlite3_step(statement), SQLITE_DONE);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
}

FullDiskAccessSnapshot effectiveAccess()
{
    FullDiskAccessSnapshot snapshot;
    snapshot.effectiveState = FullDiskAccessEffectiveState::effective;
    snapshot.generation = 1;
    return snapshot;
}

TEST(BadgeLabels, ParseAsPositiveDecimalCounts)
{
    struct Case {
        std::optional<QString> label;
        qint64 count;
    };
    const std::vector<Case> cases{
        {std::nullopt, 0}, {"7", 7},     {"1,234", 1234}, {"0", 0},   {"-3", 0},  {"99+", 0},
        {" 5", 0},         {"+4", 4},    {"", 0},         {",", 0},   {"+", 0},   {"•", 0},
        {"99999999999999999999", 0}, // overflows
        {QString::fromUtf8("\u0663"), 0}, // a digit of another script
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationBadgeService::parseBadgeLabel(c.label), c.count) << c.label.value_or("(none)").toStdString();
}

TEST(BadgeLabels, ToolOutputYieldsTheQuotedLabel)
{
    struct Case {
        QString output;
        qint64 count;
    };
    const std::vector<Case> cases{
        {R"("StatusLabel"={ "label"="12" })", 12},
        {R"("StatusLabel"={ "label" = "1,204" })", 1204},
        {R"("StatusLabel"=[ NULL ])", 0},
        {R"("StatusLabel"={ "label"="•" })", 0},
        {"", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(NotificationBadgeService::parseStatusLabelToolOutput(c.output), c.count) << c.output.toStdString();
}

TEST(BadgeMerge, StatusLabelAnswersWinOverTheDatabase)
{
    const Badges database{{"com.mail", 4}, {"com.chat", 9}, {"com.closed", 2}};
    const Badges labels{{"com.mail", 0}, {"com.chat", 3}, {"com.notes", 1}, {"com.quiet", 0}};
    EXPECT_EQ(NotificationBadgeService::mergedBadges(database, labels),
              (Badges{{"com.chat", 3}, {"com.closed", 2}, {"com.notes", 1}}));
}

TEST(BadgeSources, NotificationDatabaseIsReadReadOnly)
{
    QTemporaryDir home;
    const QString path = home.filePath("Library/Group Containers/group.com.apple.usernoted/db2/db");
    makeNotificationDatabase(path, {{"com.mail", 4}, {"com.none", std::nullopt}, {"com.zero", 0}, {"com.mail", 6}});
    const QByteArray before = [&] { QFile f(path); f.open(QIODevice::ReadOnly); return f.readAll(); }();

    EXPECT_EQ(NotificationBadgeService::readNotificationCenterBadges(path, Duration(100)), (Badges{{"com.mail", 6}}));
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
    EXPECT_TRUE(NotificationBadgeService::readNotificationCenterBadges(home.filePath("missing/db"), Duration(100)).isEmpty());
}

TEST(BadgeSources, LabelsOfSeveralProcessesGiveTheLargestCount)
{
    TableStatusLabels labels;
    labels.labels = {{10, QString("2")}, {11, QString("5")}, {12, std::nullopt}};
    const QList<Entry> apps{{10, QString("com.chat"), {}, {}},
                            {11, QString("com.chat"), {}, {}},
                            {12, QString("com.mail"), {}, {}},
                            {13, QString("com.gone"), {}, {}}, // no application record: contributes nothing
                            {14, std::nullopt, {}, {}}};
    EXPECT_EQ(NotificationBadgeService::readLaunchServicesBadges(apps, &labels, {}),
              (Badges{{"com.chat", 5}, {"com.mail", 0}}));
}

TEST(BadgeSources, FallbackToolIsAskedPerIdentifierWithItsArguments)
{
    QTemporaryDir dir;
    NotificationBadgeService::Configuration configuration;
    configuration.statusLabelTool = writeTool(dir, R"(
[ "$1 $2 $3" = "info -only StatusLabel" ] || exit 3
case "$4" in
  com.chat) echo '"StatusLabel"={ "label"="8" }' ;;
  com.mail) echo '"StatusLabel"=[ NULL ]' ;;
  *) exit 1 ;;
esac)");
    TableStatusLabels unavailable;
    unavailable.available = false;
    const QList<Entry> apps{{1, QString("com.chat"), {}, {}}, {2, QString("com.mail"), {}, {}},
                            {3, QString("com.broken"), {}, {}}};
    EXPECT_EQ(NotificationBadgeService::readLaunchServicesBadges(apps, &unavailable, configuration),
              (Badges{{"com.chat", 8}, {"com.mail", 0}}));
}

TEST(BadgeSources, HungToolIsStoppedAndCountsAsNoAnswer)
{
    QTemporaryDir dir;
    NotificationBadgeService::Configuration configuration;
    configuration.statusLabelTool = writeTool(dir, "exec sleep 30");
    configuration.statusLabelTimeout = Duration(300);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(NotificationBadgeService::readLaunchServicesBadge("com.chat", configuration), std::nullopt);
    EXPECT_LT(timer.elapsed(), 5000);
}

class BadgeRefresh : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        labels = std::make_shared<TableStatusLabels>();
    }
    std::unique_ptr<NotificationBadgeService> makeService(NotificationBadgeService::Configuration configuration = {})
    {
        configuration.homeDirectory = home.path();
        return std::make_unique<NotificationBadgeService>(nullptr, labels, configuration);
    }

    QTemporaryDir home;
    std::shared_ptr<TableStatusLabels> labels;
};

TEST_F(BadgeRefresh, RequestsDuringAReadShareItAndCompleteInOrder)
{
    auto service = makeService();
    makeNotificationDatabase(service->notificationDatabasePath(), {{"com.closed", 3}});
    std::vector<int> order;
    Badges seenFirst, seenSecond;
    service->refresh(effectiveAccess(), [&] { order.push_back(1); seenFirst = service->badges(); });
    EXPECT_TRUE(service->isRefreshing());
    service->refresh(FullDiskAccessSnapshot::unavailable(), [&] { order.push_back(2); seenSecond = service->badges(); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    // The second call's snapshot was not used: the database count is there.
    EXPECT_EQ(seenFirst, (Badges{{"com.closed", 3}}));
    EXPECT_EQ(seenSecond, seenFirst);
    EXPECT_FALSE(service->isRefreshing());
}

TEST_F(BadgeRefresh, WithoutFullDiskAccessTheDatabaseIsNotRead)
{
    auto service = makeService();
    makeNotificationDatabase(service->notificationDatabasePath(), {{"com.closed", 3}});
    bool done = false;
    service->refresh(FullDiskAccessSnapshot::unavailable(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(service->badges().isEmpty());
}

TEST_F(BadgeRefresh, OnTheUsersOwnDesktopTheMacsNotificationDatabaseIsNeitherReadNorWatched)
{
    auto service = makeService();
    const QString macPath = service->notificationDatabasePath();
    makeNotificationDatabase(macPath, {{"com.closed", 3}});
    QuaymarkDesktopWords::setOwnDesktop(true);
    EXPECT_TRUE(service->notificationDatabasePath().isEmpty()) << "no path to watch";
    bool done = false;
    service->refresh(effectiveAccess(), [&] { done = true; });
    const bool finished = waitUntil([&] { return done; });
    QuaymarkDesktopWords::setOwnDesktop(false);
    ASSERT_TRUE(finished);
    EXPECT_TRUE(service->badges().isEmpty());
    EXPECT_EQ(service->databaseReads(), 0);
}

TEST_F(BadgeRefresh, TheDatabaseIsOpenedAgainOnlyWhenItsFilesChangedOrChangedJustNow)
{
    auto service = makeService();
    const QString path = service->notificationDatabasePath();
    makeNotificationDatabase(path, {{"com.closed", 3}});
    const auto setChangeTime = [&](int secondsAgo) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo), QFileDevice::FileModificationTime));
    };
    const auto refreshed = [&] {
        bool done = false;
        service->refresh(effectiveAccess(), [&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return service->badges();
    };

    // Written just now: the same change time could hide a second write, so every read opens it.
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 3}}));
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 3}}));
    EXPECT_EQ(service->databaseReads(), 2);

    setChangeTime(3600);
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 3}}));
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 3}}));
    EXPECT_EQ(service->databaseReads(), 3);

    // Rewritten in place (same size), with another change time: read again.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "update app set badge = 7", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    setChangeTime(1800);
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 7}}));
    EXPECT_EQ(service->databaseReads(), 4);

    // Without the access the database is not looked at, and the next read with it starts afresh.
    bool done = false;
    service->refresh(FullDiskAccessSnapshot::unavailable(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(service->badges().isEmpty());
    EXPECT_EQ(refreshed(), (Badges{{"com.closed", 7}}));
    EXPECT_EQ(service->databaseReads(), 5);
}

TEST_F(BadgeRefresh, AReleasedServiceDropsItsResult)
{
    auto service = makeService();
    bool called = false;
    service->refresh(effectiveAccess(), [&] { called = true; });
    service.reset();
    waitUntil([] { return false; }, 200);
    EXPECT_FALSE(called);
}

} // namespace
