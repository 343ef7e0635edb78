#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Freedesktop/Trash/FreedesktopTrashInfo.hpp"

#include "Support/ScopedTimeZone.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QUrl>

#include <gtest/gtest.h>

#include <ostream>

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace freedesktop_trash_tests {

const QDateTime kTrashDate(QDate(2026, 12, 19), QTime(15, 42, 31));

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A home of its own with its Trash, and a work folder beside it on the same file system.
class FreedesktopTrashHome : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString path(const QString& relative) const { return root.filePath(relative); }
    FreedesktopTrash trash() const
    {
        return FreedesktopTrash({path(QStringLiteral("home/.local/share/Trash")), ::getuid()}, [] { return kTrashDate; });
    }
    QString trashFiles(const QString& name) const { return path(QStringLiteral("home/.local/share/Trash/files/") + name); }
    QString trashInfo(const QString& name) const
    {
        return path(QStringLiteral("home/.local/share/Trash/info/") + name + QStringLiteral(".trashinfo"));
    }
    QTemporaryDir root;
};

TEST_F(FreedesktopTrashHome, AnItemGoesToTheHomeTrashWithItsInformationFile)
{
    const QString item = path(QStringLiteral("work/Report 2%.pdf"));
    writeFile(item, "report");

    const RecycleOutcome outcome = trash().recycle({item});

    ASSERT_FALSE(outcome.error.has_value()) << outcome.error->toStdString();
    ASSERT_EQ(outcome.trashed.size(), 1);
    EXPECT_EQ(outcome.trashed[0].first, item);
    EXPECT_EQ(outcome.trashed[0].second, trashFiles(QStringLiteral("Report 2%.pdf")));
    EXPECT_FALSE(QFileInfo::exists(item));
    EXPECT_EQ(readFile(trashFiles(QStringLiteral("Report 2%.pdf"))), "report");
    const QByteArray info = readFile(trashInfo(QStringLiteral("Report 2%.pdf")));
    EXPECT_EQ(info, "[Trash Info]\nPath=" + QUrl::toPercentEncoding(item, "/") + "\nDeletionDate=2026-12-19T15:42:31\n");
    const auto parsed = FreedesktopTrashInfo::parse(info);
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->path, item);
    EXPECT_EQ(parsed->deletionDate, kTrashDate);
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("home/.local/share/Trash/files"))).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u);
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("home/.local/share/Trash"))).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 0777, 0700u) << "the Trash folder is the user's alone";
}

// What already sits in the Trash under the item's name, and the name the item must get.
struct TrashClash {
    const char* what;
    bool takenInfo;
    bool takenFile;
    const char* expectedName;
};

void PrintTo(const TrashClash& test, std::ostream* out) { *out << test.what; }

class FreedesktopTrashClash : public FreedesktopTrashHome, public ::testing::WithParamInterface<TrashClash> {};

TEST_P(FreedesktopTrashClash, ATakenNameIsNeverReplaced)
{
    const TrashClash clash = GetParam();
    const QString item = path(QStringLiteral("work/notes.txt"));
    writeFile(item, "new");
    if (clash.takenInfo)
        writeFile(trashInfo(QStringLiteral("notes.txt")), "earlier info");
    if (clash.takenFile)
        writeFile(trashFiles(QStringLiteral("notes.txt")), "earlier file");

    const RecycleOutcome outcome = trash().recycle({item});

    ASSERT_EQ(outcome.trashed.size(), 1) << clash.what;
    EXPECT_EQ(outcome.trashed[0].second, trashFiles(QString::fromLatin1(clash.expectedName))) << clash.what;
    EXPECT_EQ(readFile(trashFiles(QString::fromLatin1(clash.expectedName))), "new");
    EXPECT_TRUE(readFile(trashInfo(QString::fromLatin1(clash.expectedName))).contains("Path="));
    if (clash.takenInfo) {
        EXPECT_EQ(readFile(trashInfo(QStringLiteral("notes.txt"))), "earlier info") << clash.what;
    } else if (clash.takenFile) {
        EXPECT_FALSE(QFileInfo::exists(trashInfo(QStringLiteral("notes.txt")))) << "the information of the failed name is removed";
    }
    if (clash.takenFile) {
        EXPECT_EQ(readFile(trashFiles(QStringLiteral("notes.txt"))), "earlier file") << clash.what;
    }
}

INSTANTIATE_TEST_SUITE_P(Names, FreedesktopTrashClash,
                         ::testing::Values(TrashClash{"free", false, false, "notes.txt"},
                                           TrashClash{"information taken", true, false, "notes.2.txt"},
                                           TrashClash{"file taken without information", false, true, "notes.2.txt"},
                                           TrashClash{"both taken", true, true, "notes.2.txt"}));

TEST_F(FreedesktopTrashHome, ItemsThatCannotGoStayAndTheOthersAreTrashed)
{
    writeFile(path(QStringLiteral("work/a")), "a");
    writeFile(path(QStringLiteral("work/c")), "c");

    const RecycleOutcome outcome
        = trash().recycle({path(QStringLiteral("work/a")), path(QStringLiteral("work/missing")), QStringLiteral("/"),
                           path(QStringLiteral("work/c"))});

    ASSERT_TRUE(outcome.error.has_value());
    EXPECT_FALSE(outcome.permissionDenied);
    ASSERT_EQ(outcome.trashed.size(), 2);
    EXPECT_EQ(outcome.trashed[0].first, path(QStringLiteral("work/a")));
    EXPECT_EQ(outcome.trashed[1].first, path(QStringLiteral("work/c")));
    EXPECT_FALSE(QFileInfo::exists(trashInfo(QStringLiteral("missing"))));
    EXPECT_EQ(QDir(path(QStringLiteral("home/.local/share/Trash/info"))).entryList(QDir::Files).size(), 2);
}

TEST_F(FreedesktopTrashHome, AHomeTrashOfAnotherUserIsRefused)
{
    if (::getuid() != 0)
        GTEST_SKIP() << "only the superuser can give a folder to another user";
    const QString trashRoot = path(QStringLiteral("home/.local/share/Trash"));
    ASSERT_TRUE(QDir().mkpath(trashRoot + QStringLiteral("/files")));
    ASSERT_EQ(::chown(QFile::encodeName(trashRoot + QStringLiteral("/files")).constData(), 65534, 65534), 0);
    writeFile(path(QStringLiteral("work/a")), "a");

    const RecycleOutcome outcome = trash().recycle({path(QStringLiteral("work/a"))});

    EXPECT_TRUE(outcome.error.has_value());
    EXPECT_TRUE(outcome.trashed.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("work/a"))));
}

TEST(FreedesktopTrashVolume, AnItemOnAnotherFileSystemGoesToItsVolumeTrash)
{
    QTemporaryDir home;
    QTemporaryDir volumeWork(QStringLiteral("/dev/shm/quaymark-trash-XXXXXX"));
    ASSERT_TRUE(home.isValid());
    struct stat homeInfo {}, volumeInfo {};
    if (!volumeWork.isValid() || ::stat(QFile::encodeName(home.path()).constData(), &homeInfo) != 0
        || ::stat(QFile::encodeName(volumeWork.path()).constData(), &volumeInfo) != 0 || homeInfo.st_dev == volumeInfo.st_dev)
        GTEST_SKIP() << "needs /dev/shm on a file system of its own";
    const QString volumeTrash = QStringLiteral("/dev/shm/.Trash-%1").arg(::getuid());
    if (QFileInfo::exists(volumeTrash))
        GTEST_SKIP() << "the volume already has a Trash of this user";
    const QString item = volumeWork.filePath(QStringLiteral("photo.jpg"));
    writeFile(item, "photo");

    FreedesktopTrash trash({home.filePath(QStringLiteral("Trash")), ::getuid()}, [] { return kTrashDate; });
    const RecycleOutcome outcome = trash.recycle({item});

    ASSERT_EQ(outcome.trashed.size(), 1);
    EXPECT_EQ(outcome.trashed[0].second, volumeTrash + QStringLiteral("/files/photo.jpg"));
    const auto info = FreedesktopTrashInfo::parse(readFile(volumeTrash + QStringLiteral("/info/photo.jpg.trashinfo")));
    ASSERT_TRUE(info.has_value());
    EXPECT_EQ(info->path, QDir(QStringLiteral("/dev/shm")).relativeFilePath(item)) << "relative to the volume's top folder";
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("Trash/files/photo.jpg"))));
    QDir(volumeTrash).removeRecursively();
}

struct TrashInfoCase {
    const char* what;
    QByteArray text;
    std::optional<QString> path;
    bool hasDate;
};

void PrintTo(const TrashInfoCase& test, std::ostream* out) { *out << test.what; }

class FreedesktopTrashInfoParse : public ::testing::TestWithParam<TrashInfoCase> {};

TEST_P(FreedesktopTrashInfoParse, ReadsThePathAndDateOfTheTrashInfoGroupOnly)
{
    const auto parsed = FreedesktopTrashInfo::parse(GetParam().text);
    ASSERT_EQ(parsed.has_value(), GetParam().path.has_value()) << GetParam().what;
    if (parsed) {
        EXPECT_EQ(parsed->path, *GetParam().path) << GetParam().what;
        EXPECT_EQ(parsed->deletionDate.isValid(), GetParam().hasDate) << GetParam().what;
    }
    // The date alone, with the path checked but not decoded, is read from the same files.
    const auto instant = FreedesktopTrashInfo::parseDeletionInstant(GetParam().text);
    ASSERT_EQ(instant.has_value(), parsed.has_value()) << GetParam().what;
    if (instant) {
        EXPECT_EQ(instant->isValid(), GetParam().hasDate) << GetParam().what;
        EXPECT_EQ(*instant, parsed->deletionDate) << GetParam().what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FreedesktopTrashInfoParse,
    ::testing::Values(
        TrashInfoCase{"plain", "[Trash Info]\nPath=/home/u/a%20b.txt\nDeletionDate=2026-12-19T15:42:31\n", QStringLiteral("/home/u/a b.txt"), true},
        TrashInfoCase{"crlf and relative", "[Trash Info]\r\nPath=photos/%E7%BA%A2.jpg\r\nDeletionDate=2026-01-02T03:04:05\r\n",
                      QStringLiteral("photos/红.jpg"), true},
        TrashInfoCase{"other group first", "[Desktop Entry]\nPath=/nope\n[Trash Info]\nPath=/yes\n", QStringLiteral("/yes"), false},
        TrashInfoCase{"path only in another group", "[Other]\nPath=/nope\n", std::nullopt, false},
        TrashInfoCase{"encoded NUL", "[Trash Info]\nPath=/a%00b\n", std::nullopt, false},
        TrashInfoCase{"raw NUL", QByteArray("[Trash Info]\nPath=/a\0b\n", 23), std::nullopt, false},
        TrashInfoCase{"stray percent signs", "[Trash Info]\nPath=%%0%0g%\nDeletionDate=2026-12-19T15:42:31\n", QStringLiteral("Pg%"), true},
        TrashInfoCase{"a percent sign and bytes that make NUL", "[Trash Info]\nPath=/a%@0b\n", std::nullopt, false},
        TrashInfoCase{"a percent sign and two NUL bytes", QByteArray("[Trash Info]\nPath=/a%\0\0\n", 24), std::nullopt, false},
        TrashInfoCase{"a raw NUL after a percent sign", QByteArray("[Trash Info]\nPath=/a%\0\x41\n", 24), QStringLiteral("/a\n"), false},
        TrashInfoCase{"encoded zero digit", "[Trash Info]\nPath=/a%300\nDeletionDate=2026-12-19T15:42:31\n", QStringLiteral("/a00"), true},
        TrashInfoCase{"empty path", "[Trash Info]\nPath=\n", std::nullopt, false},
        TrashInfoCase{"bad date", "[Trash Info]\nPath=/a\nDeletionDate=yesterday\n", QStringLiteral("/a"), false},
        TrashInfoCase{"too large", "[Trash Info]\nPath=/a\n" + QByteArray(FreedesktopTrashInfo::maximumBytes, '#'), std::nullopt, false}));

TEST(FreedesktopTrashInfoFormat, WritesWhatItReadsBack)
{
    for (const QString& path : {QStringLiteral("/home/u/Report 100%.pdf"), QStringLiteral("a/b,c#d?.txt"), QStringLiteral("/x/红色")}) {
        const auto parsed = FreedesktopTrashInfo::parse(FreedesktopTrashInfo{path, kTrashDate}.format());
        ASSERT_TRUE(parsed.has_value()) << path.toStdString();
        EXPECT_EQ(parsed->path, path);
        EXPECT_EQ(parsed->deletionDate, kTrashDate);
    }
}

// The date is the wall-clock time of the zone the program runs in: read in it, written in it.
class FreedesktopTrashInfoZones : public ::testing::TestWithParam<const char*> {};

TEST_P(FreedesktopTrashInfoZones, TheDeletionDateIsTheLocalTimeOfTheProgramsZone)
{
    const quaymark::testing::ScopedTimeZone zone(GetParam());
    const QTimeZone named(GetParam());
    ASSERT_TRUE(named.isValid()) << GetParam();
    const QDate day(2026, 12, 19);
    const QTime time(15, 42, 31);
    const QDateTime local(day, time);

    const auto parsed = FreedesktopTrashInfo::parse("[Trash Info]\nPath=/a\nDeletionDate=2026-12-19T15:42:31\n");
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(parsed->deletionDate.toSecsSinceEpoch(), QDateTime(day, time, named).toSecsSinceEpoch());
    EXPECT_EQ(parsed->deletionDate, local);
    EXPECT_EQ(FreedesktopTrashInfo::formatDate(parsed->deletionDate), "2026-12-19T15:42:31");

    // What the Trash writes at a moment reads back as that moment.
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString item = root.filePath(QStringLiteral("work/zoned.txt"));
    writeFile(item, "zoned");
    FreedesktopTrash trash({root.filePath(QStringLiteral("home/.local/share/Trash")), ::getuid()}, [&] { return local; });
    ASSERT_EQ(trash.recycle({item}).trashed.size(), 1);
    const QByteArray info = readFile(root.filePath(QStringLiteral("home/.local/share/Trash/info/zoned.txt.trashinfo")));
    EXPECT_TRUE(info.contains("\nDeletionDate=2026-12-19T15:42:31\n")) << info.constData();
    const auto back = FreedesktopTrashInfo::parse(info);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->deletionDate, local);
}

INSTANTIATE_TEST_SUITE_P(Zones, FreedesktopTrashInfoZones, ::testing::ValuesIn(quaymark::testing::kTestTimeZones));

// The moment of a deletion date is that of the local time in the zone, on days the zone changes its
// offset (a skipped and a repeated hour) as on the others, far ahead and far back, read again
// from the days already met and after the zone changes.
TEST(FreedesktopTrashInfoInstant, IsTheMomentOfTheLocalTimeOnEveryKindOfDay)
{
    struct Case {
        const char* zone;
        const char* local;
    };
    const Case cases[] = {
        {"America/New_York", "2026-03-08T01:59:59"}, {"America/New_York", "2026-03-08T02:30:00"},
        {"America/New_York", "2026-03-08T03:00:00"}, {"America/New_York", "2026-11-01T01:30:00"},
        {"America/New_York", "2026-11-01T00:59:59"}, {"America/New_York", "2026-11-02T12:00:00"},
        {"America/New_York", "2026-03-06T23:59:59"}, {"America/New_York", "2061-07-04T12:00:00"},
        {"Europe/Berlin", "2026-03-29T02:30:00"}, {"Europe/Berlin", "2026-10-25T02:30:00"},
        {"Europe/Berlin", "1890-01-01T00:00:00"}, {"Europe/Berlin", "2026-12-19T15:42:31"},
        {"Australia/Lord_Howe", "2026-04-05T01:45:00"}, {"Australia/Lord_Howe", "2026-10-04T02:15:00"},
        {"Asia/Kathmandu", "2026-12-19T00:00:00"}, {"Pacific/Apia", "2011-12-30T12:00:00"},
        {"UTC", "2026-12-19T23:59:59"}, {"UTC", "1970-01-01T00:00:00"},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.zone) + " " + c.local + (round ? " again" : ""));
            const quaymark::testing::ScopedTimeZone zone(c.zone);
            const QTimeZone named(c.zone);
            ASSERT_TRUE(named.isValid());
            const QByteArray text = "[Trash Info]\nPath=/a\nDeletionDate=" + QByteArray(c.local) + "\n";
            const auto instant = FreedesktopTrashInfo::parseDeletionInstant(text);
            const auto parsed = FreedesktopTrashInfo::parse(text);
            ASSERT_TRUE(instant && parsed);
            const QString local = QString::fromLatin1(c.local);
            const QDateTime wanted(QDate::fromString(local.left(10), Qt::ISODate), QTime::fromString(local.mid(11), Qt::ISODate), named);
            ASSERT_EQ(instant->isValid(), wanted.isValid());
            ASSERT_EQ(parsed->deletionDate.isValid(), wanted.isValid());
            if (wanted.isValid()) {
                EXPECT_EQ(instant->toMSecsSinceEpoch(), wanted.toMSecsSinceEpoch());
                EXPECT_EQ(instant->toMSecsSinceEpoch(), parsed->deletionDate.toMSecsSinceEpoch());
            }
        }
    }
}

// Every day of years in turn (more days than are kept), the days met again in another order, in a
// zone with summer time: each date is its local time's moment.
TEST(FreedesktopTrashInfoInstant, IsTheMomentOfTheLocalTimeOnEveryDayOfYears)
{
    const quaymark::testing::ScopedTimeZone zone("Europe/Berlin");
    const QTimeZone named("Europe/Berlin");
    ASSERT_TRUE(named.isValid());
    const QDate first(2012, 1, 1);
    const int dayCount = 5000;
    for (const int step : {1, 7}) {
        for (int i = 0; i < dayCount; ++i) {
            const QDate day = first.addDays((qint64(i) * step) % dayCount);
            const QTime time(2, 30, 0);
            const QByteArray text = "[Trash Info]\nPath=/a\nDeletionDate=" + day.toString(Qt::ISODate).toLatin1() + "T02:30:00\n";
            const auto instant = FreedesktopTrashInfo::parseDeletionInstant(text);
            ASSERT_TRUE(instant.has_value()) << day.toString(Qt::ISODate).toStdString();
            const QDateTime wanted(day, time, named);
            ASSERT_EQ(instant->isValid(), wanted.isValid()) << day.toString(Qt::ISODate).toStdString();
            if (wanted.isValid()) {
                ASSERT_EQ(instant->toSecsSinceEpoch(), wanted.toSecsSinceEpoch()) << day.toString(Qt::ISODate).toStdString();
            }
        }
    }
}

} // namespace freedesktop_trash_tests
} // namespace quaymark::platform
