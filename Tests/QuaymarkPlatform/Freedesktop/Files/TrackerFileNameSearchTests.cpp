#include "Freedesktop/Files/FileManagerReveal.hpp"
#include "Freedesktop/Files/TrackerFileNameSearch.hpp"

#include "QuaymarkPlatform/FakeFileIndexServices.hpp"
#include "Support/PrivateBus.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace quaymark::platform;
using quaymark::Duration;
using quaymark::seconds;
using quaymark::bus_test::encodeTrackerRows;
using quaymark::bus_test::FakeFileManager;
using quaymark::bus_test::FakeTrackerEndpoint;
using quaymark::platform::testing::PrivateBus;

namespace {

QByteArray trackerInt(qint32 value)
{
    return QByteArray(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(TrackerFileNameSearchRows, ReadsWellFormedRowsAndRefusesBrokenOnes)
{
    const QList<QStringList> two{{"file:///home/me/a.txt", "2026-01-02T03:04:05Z"}, {"file:///home/me/b%20c.txt", ""}};
    const QByteArray good = encodeTrackerRows(two);
    // One column "ab" whose end offset claims 5 bytes.
    const QByteArray overlong = trackerInt(1) + trackerInt(1) + trackerInt(5) + QByteArray("ab\0", 3);
    // One column whose end is not a NUL.
    const QByteArray unended = trackerInt(1) + trackerInt(1) + trackerInt(1) + QByteArray("abc", 3);
    // Two columns whose ends go backwards.
    const QByteArray backwards = trackerInt(2) + trackerInt(1) + trackerInt(1) + trackerInt(3) + trackerInt(1) + QByteArray("ab\0c\0", 5);
    struct Case {
        const char* what;
        QByteArray answer;
        std::optional<QList<QStringList>> rows;
    };
    const Case cases[] = {
        {"no rows", {}, QList<QStringList>{}},
        {"two rows", good, two},
        {"a row cut short", good.left(good.size() - 3), std::nullopt},
        {"a column count of zero", trackerInt(0), std::nullopt},
        {"a negative column count", trackerInt(-3), std::nullopt},
        {"a huge column count", trackerInt(1 << 30), std::nullopt},
        {"an end past the data", overlong, std::nullopt},
        {"a column without its NUL", unended, std::nullopt},
        {"ends going backwards", backwards, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TrackerFileNameSearch::parseRows(c.answer), c.rows) << c.what;
}

TEST(TrackerFileNameSearchRows, KeepsAtMostTheMaximumRows)
{
    QList<QStringList> many;
    for (int i = 0; i < 40; ++i)
        many << QStringList{QStringLiteral("file:///f%1").arg(i)};
    const auto rows = TrackerFileNameSearch::parseRows(encodeTrackerRows(many), 25);
    ASSERT_TRUE(rows);
    EXPECT_EQ(rows->size(), 25);
}

// The row and column bounds hold at their value; one row more is left unread, one column more
// refuses the answer.
TEST(TrackerFileNameSearchRows, BoundsHoldAtTheirValueAndOnePast)
{
    const auto rowsOf = [](int rows, int columns) {
        return encodeTrackerRows(QList<QStringList>(rows, QStringList(columns, QStringLiteral("file:///f"))));
    };
    constexpr int rows = TrackerFileNameSearch::maximumRows;
    constexpr int columns = TrackerFileNameSearch::maximumColumns;
    for (const int extra : {0, 1}) {
        const auto read = TrackerFileNameSearch::parseRows(rowsOf(rows + extra, 1));
        ASSERT_TRUE(read.has_value()) << "extra " << extra;
        EXPECT_EQ(read->size(), rows) << "extra " << extra;
    }
    const auto widest = TrackerFileNameSearch::parseRows(rowsOf(2, columns));
    ASSERT_TRUE(widest.has_value());
    EXPECT_EQ(widest->value(1).size(), columns);
    EXPECT_FALSE(TrackerFileNameSearch::parseRows(rowsOf(2, columns + 1)).has_value());
}

TEST(TrackerFileNameSearchRows, KeepsLocalFilesUnderTheScopesWhoseNamesHoldTheText)
{
    const QStringList scopes{"/home/me", "/media/me/Stick"};
    struct Case {
        const char* what;
        QStringList row;
        bool kept;
    };
    const Case cases[] = {
        {"in the home folder", {"file:///home/me/Notes/report.txt"}, true},
        {"on a volume", {"file:///media/me/Stick/Report.pdf"}, true},
        {"escaped name", {"file:///home/me/my%20report.txt"}, true},
        {"diacritics ignored", {"file:///home/me/r%C3%A9port.txt"}, true},
        {"outside every scope", {"file:///etc/report.conf"}, false},
        {"a neighbour of the home folder", {"file:///home/meg/report.txt"}, false},
        {"not a local file", {"https://example.com/report.txt"}, false},
        {"the text only in a folder's name", {"file:///home/me/report/notes.txt"}, false},
        {"an empty row", {}, false},
    };
    for (const Case& c : cases) {
        const QList<FileNameMatch> found = TrackerFileNameSearch::matches({c.row}, QStringLiteral("REPORT"), scopes);
        EXPECT_EQ(found.size(), c.kept ? 1 : 0) << c.what;
    }
    const QList<FileNameMatch> dated =
        TrackerFileNameSearch::matches({{"file:///home/me/report.txt", "2026-03-04T05:06:07.500Z"}}, QStringLiteral("report"), scopes);
    ASSERT_EQ(dated.size(), 1);
    EXPECT_EQ(dated.front().path, QStringLiteral("/home/me/report.txt"));
    EXPECT_EQ(dated.front().lastUsed, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 500), QTimeZone::utc()));
}

class FileIndexBusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!bus.isUp())
            GTEST_SKIP() << "dbus-daemon is not installed";
        server = bus.connect(QStringLiteral("index-test-server"));
        client = bus.connect(QStringLiteral("index-test-client"));
        ASSERT_TRUE(server.isConnected());
        ASSERT_TRUE(client.isConnected());
        ASSERT_TRUE(home.isValid());
    }

    void offerTracker()
    {
        ASSERT_TRUE(server.registerObject(TrackerFileNameSearch::objectPath, &tracker, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(server.registerService(TrackerFileNameSearch::service));
    }

    void offerFileManager()
    {
        ASSERT_TRUE(server.registerObject(FileManagerReveal::objectPath, &fileManager, QDBusConnection::ExportScriptableSlots));
        ASSERT_TRUE(server.registerService(FileManagerReveal::service));
    }

    struct Outcome {
        QList<FileNameMatch> matches;
        bool finished = false;
    };

    Outcome search(FileNameSearch& index, const QString& text)
    {
        Outcome outcome;
        QObject context;
        index.start({text, home.path(), {}}, &context, [&](QList<FileNameMatch> batch, bool finished) {
            outcome.matches << batch;
            outcome.finished = finished;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return outcome.finished; }, 10000)) << qPrintable(text);
        return outcome;
    }

    QString touch(const QString& relative)
    {
        const QString path = home.filePath(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }

    PrivateBus bus;
    QDBusConnection server{QString()};
    QDBusConnection client{QString()};
    QTemporaryDir home;
    FakeTrackerEndpoint tracker;
    FakeFileManager fileManager;
};

TEST_F(FileIndexBusTest, TheTextTravelsAsTheBoundParameterAndNeverInTheQuery)
{
    offerTracker();
    const QDateTime base(QDate(2026, 5, 1), QTime(9, 0), QTimeZone::utc());
    const QStringList texts{QStringLiteral("report"), QStringLiteral("a\"} UNION { ?x ?y ?z } #"),
                            QStringLiteral("it's ~text\" . } DELETE { ?s ?p ?o }")};
    for (int i = 0; i < texts.size(); ++i)
        tracker.files << FakeTrackerEndpoint::File{home.filePath(QStringLiteral("x%1 ").arg(i) + texts.at(i)), base.addSecs(i)};
    tracker.files << FakeTrackerEndpoint::File{QStringLiteral("/elsewhere/report"), base};
    TrackerFileNameSearch index(client, {.depth = 0, .entries = 0, .time = Duration(0)});
    for (int i = 0; i < texts.size(); ++i) {
        const Outcome outcome = search(index, texts.at(i));
        ASSERT_EQ(tracker.queries.size(), i + 1);
        EXPECT_EQ(tracker.queries.back(), TrackerFileNameSearch::sparql()) << qPrintable(texts.at(i));
        EXPECT_EQ(tracker.arguments.back(), (QVariantMap{{QStringLiteral("text"), texts.at(i)}}));
        ASSERT_EQ(outcome.matches.size(), 1) << qPrintable(texts.at(i));
        EXPECT_EQ(outcome.matches.front().path, home.filePath(QStringLiteral("x%1 ").arg(i) + texts.at(i)));
        EXPECT_EQ(outcome.matches.front().lastUsed, base.addSecs(i));
    }
}

TEST_F(FileIndexBusTest, WithoutAnIndexOrWhenItFailsTheWalkerAnswers)
{
    const QString file = touch(QStringLiteral("Documents/Quarterly Report.txt"));
    TrackerFileNameSearch index(client);
    const Outcome absent = search(index, QStringLiteral("report"));
    ASSERT_EQ(absent.matches.size(), 1);
    EXPECT_EQ(absent.matches.front().path, file);

    offerTracker();
    tracker.fails = true;
    const Outcome failing = search(index, QStringLiteral("report"));
    EXPECT_EQ(tracker.queries.size(), 1);
    ASSERT_EQ(failing.matches.size(), 1);
    EXPECT_EQ(failing.matches.front().path, file);
}

TEST_F(FileIndexBusTest, ShowItemsReceivesTheItemsAddresses)
{
    offerFileManager();
    FileManagerReveal reveal(client);
    std::optional<bool> shown;
    QObject context;
    reveal.showItems({QUrl::fromLocalFile("/home/me/a b.txt"), QUrl::fromLocalFile("/srv/ünï.pdf")}, seconds(5), &context,
                     [&](bool ok) { shown = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown.has_value(); }, 10000));
    EXPECT_TRUE(*shown);
    ASSERT_EQ(fileManager.shown.size(), 1);
    EXPECT_EQ(fileManager.shown.front(), (QStringList{"file:///home/me/a%20b.txt", "file:///srv/%C3%BCn%C3%AF.pdf"}));
}

TEST_F(FileIndexBusTest, AFileManagerThatNeverAnswersEndsInTheTimeOut)
{
    fileManager.silent = true;
    offerFileManager();
    FileManagerReveal reveal(client);
    QObject context;
    std::optional<bool> silent;
    reveal.showItems({QUrl::fromLocalFile("/home/me/a.txt")}, seconds(0.3), &context, [&](bool ok) { silent = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return silent.has_value(); }, 10000));
    EXPECT_FALSE(*silent);
    EXPECT_EQ(fileManager.shown.size(), 1);

    // Nobody owns the name: an answer too, and false.
    FileManagerReveal nobody(bus.connect(QStringLiteral("index-test-nobody")));
    server.unregisterService(FileManagerReveal::service);
    std::optional<bool> missing;
    nobody.showItems({QUrl::fromLocalFile("/home/me/a.txt")}, seconds(5), &context, [&](bool ok) { missing = ok; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return missing.has_value(); }, 10000));
    EXPECT_FALSE(*missing);
}

} // namespace
