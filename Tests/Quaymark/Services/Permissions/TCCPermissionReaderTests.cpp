#include "Services/Permissions/Automation/TCCPermissionReader.hpp"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <atomic>

using namespace quaymark;

namespace {

const QString own = QStringLiteral("dev.quaymark.Quaymark");

AutomationPermissionTarget target(const char* name, const char* id)
{
    return {QString::fromUtf8(name), QString::fromUtf8(id)};
}

QStringList identifiers(const QList<AutomationPermissionTarget>& targets)
{
    QStringList ids;
    for (const auto& t : targets)
        ids.append(t.bundleIdentifier);
    return ids;
}

// One allowed Safari grant and one denied Finder grant of the program.
QString grantsDatabase(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("TCC.db"));
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db,
                           "CREATE TABLE access (service TEXT, client TEXT, auth_value INTEGER, indirect_object_identifier TEXT, "
                           "last_modified INTEGER);"
                           "INSERT INTO access VALUES ('kTCCServiceAppleEvents', 'dev.quaymark.Quaymark', 2, 'com.apple.Safari', 1);"
                           "INSERT INTO access VALUES ('kTCCServiceAppleEvents', 'dev.quaymark.Quaymark', 0, 'com.apple.finder', 1);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    return path;
}

// Installs a configuration for one test and takes it away after.
class TCCPermissionReaderTest : public ::testing::Test {
protected:
    void TearDown() override { TCCPermissionReader::install({}); }

    void install(const QString& database, std::optional<int> version = std::nullopt)
    {
        TCCPermissionReader::Configuration configuration;
        configuration.clientBundleIdentifier = own;
        configuration.databasePath = database;
        configuration.systemMajorVersion = version;
        configuration.fallback = [this](const QString& id) {
            ++fallbackCalls;
            return id == QStringLiteral("com.google.Chrome") ? TCCPermissionStatus::notDetermined : TCCPermissionStatus::unknown;
        };
        TCCPermissionReader::install(std::move(configuration));
    }

    std::atomic<int> fallbackCalls{0};
};

} // namespace

TEST(TCCPermissionReaderTargets, MergesPreferredTargetsFirstIgnoringCase)
{
    const QStringList table = identifiers(TCCPermissionReader::automationTargets());
    struct Case {
        const char* name;
        QList<AutomationPermissionTarget> preferred;
        QStringList expectedFirst;
        int expectedCount;
    };
    const Case cases[] = {
        {"no preference: the table in order", {}, {QStringLiteral("com.apple.finder"), QStringLiteral("com.apple.Safari")}, 13},
        {"a preferred row differing in case replaces the table's",
         {target("Chrome", "com.google.chrome")}, {QStringLiteral("com.google.chrome"), QStringLiteral("com.apple.finder")}, 13},
        {"a preferred target outside the table comes first",
         {target("Other", "org.example.Other")}, {QStringLiteral("org.example.Other"), QStringLiteral("com.apple.finder")}, 14},
        {"a duplicate within the preferred list is dropped",
         {target("Arc", "company.thebrowser.Browser"), target("ARC", "COMPANY.THEBROWSER.BROWSER")},
         {QStringLiteral("company.thebrowser.Browser"), QStringLiteral("com.apple.finder")}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto merged = TCCPermissionReader::automationTargets(c.preferred);
        ASSERT_EQ(merged.size(), c.expectedCount);
        EXPECT_EQ(identifiers(merged).mid(0, c.expectedFirst.size()), c.expectedFirst);
        if (!c.preferred.isEmpty()) {
            EXPECT_EQ(merged.first().name, c.preferred.first().name) << "the preferred name wins";
        }
    }
    const auto preferChrome = TCCPermissionReader::automationTargets({target("Chrome", "com.google.chrome")});
    EXPECT_FALSE(identifiers(preferChrome).contains(QStringLiteral("com.google.Chrome")));
    ASSERT_EQ(table.size(), 13);
    EXPECT_EQ(table.last(), QStringLiteral("com.apple.systemevents"));
}

TEST_F(TCCPermissionReaderTest, StoredGrantsWinAndTheRestFallBack)
{
    QTemporaryDir dir;
    install(grantsDatabase(dir));
    const auto statuses = TCCPermissionReader::automationStatuses(
        {QStringLiteral("com.apple.Safari"), QStringLiteral("com.apple.finder"), QStringLiteral("com.google.Chrome"),
         QStringLiteral("com.apple.Safari"), QStringLiteral("com.apple.safari")});
    ASSERT_EQ(statuses.size(), 4) << "one entry per distinct identifier";
    EXPECT_EQ(statuses.value(QStringLiteral("com.apple.Safari")), TCCPermissionStatus::allowed);
    EXPECT_EQ(statuses.value(QStringLiteral("com.apple.finder")), TCCPermissionStatus::denied);
    EXPECT_EQ(statuses.value(QStringLiteral("com.google.Chrome")), TCCPermissionStatus::notDetermined);
    EXPECT_EQ(statuses.value(QStringLiteral("com.apple.safari")), TCCPermissionStatus::unknown) << "stored ids match exactly";
    EXPECT_EQ(fallbackCalls.load(), 2);
    EXPECT_TRUE(TCCPermissionReader::automationStatuses({}).isEmpty());
}

TEST_F(TCCPermissionReaderTest, TheDatabaseIsNotReadFromVersion27On)
{
    QTemporaryDir dir;
    const QString database = grantsDatabase(dir);
    struct Case {
        std::optional<int> version;
        TCCPermissionStatus safari;
    };
    for (const Case& c : {Case{std::nullopt, TCCPermissionStatus::allowed}, Case{26, TCCPermissionStatus::allowed},
                          Case{27, TCCPermissionStatus::unknown}, Case{28, TCCPermissionStatus::unknown}}) {
        SCOPED_TRACE(c.version.value_or(-1));
        install(database, c.version);
        EXPECT_EQ(TCCPermissionReader::automationStatuses({QStringLiteral("com.apple.Safari")}).value(QStringLiteral("com.apple.Safari")),
                  c.safari);
    }
}

TEST_F(TCCPermissionReaderTest, OneTargetIsReadOnlyForTheProgramsOwnClient)
{
    QTemporaryDir dir;
    install(grantsDatabase(dir));
    const QString safari = QStringLiteral("com.apple.Safari");
    EXPECT_EQ(TCCPermissionReader::automationStatus(safari, own), TCCPermissionStatus::allowed);
    EXPECT_EQ(TCCPermissionReader::automationStatus(safari, QStringLiteral("com.other.App")), TCCPermissionStatus::unknown);
    EXPECT_EQ(TCCPermissionReader::automationStatus(safari, std::nullopt), TCCPermissionStatus::unknown);
    TCCPermissionReader::install({});
    EXPECT_EQ(TCCPermissionReader::automationStatus(safari, own), TCCPermissionStatus::unknown) << "a build without an identifier";
    EXPECT_EQ(fallbackCalls.load(), 0);
}
