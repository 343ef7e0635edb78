#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Services/Trash/TrashItemOrder.hpp"

#include "Localization/QuaymarkLanguage.hpp"

#include "Support/ScopedTimeZone.hpp"

#include <gtest/gtest.h>

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace trash_items_tests {

void put(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

qint64 mtimeSeconds(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? qint64(status.st_mtim.tv_sec) : -1;
}

// A freedesktop Trash of its own: "files", "info" and "directorysizes" under one folder.
class TrashFolderItems : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(root.isValid()); }
    QString files(const QString& trash = "Trash") const { return root.filePath(trash + "/files"); }
    QString info(const QString& name, const QString& trash = "Trash") const
    {
        return root.filePath(trash + "/info/" + name + ".trashinfo");
    }
    void trashFile(const QString& name, qsizetype bytes, const QString& trash = "Trash")
    {
        put(files(trash) + "/" + name, QByteArray(bytes, 'x'));
        put(info(name, trash), "[Trash Info]\nPath=/home/someone/" + name.toUtf8() + "\nDeletionDate=2026-12-19T15:42:31\n");
    }
    std::optional<QList<TrashItem>> list(const QStringList& folders, Duration timeout = seconds(2))
    {
        return TrashFileSystemSnapshotReader::items(folders, timeout, SystemClock::shared());
    }
    static const TrashItem* named(const QList<TrashItem>& items, const QString& name)
    {
        for (const TrashItem& item : items) {
            if (item.name == name)
                return &item;
        }
        return nullptr;
    }
    QTemporaryDir root;
};

// A clock that moves a millisecond each time it is read.
class TickingClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC); }
    Duration monotonic() const override { return Duration(++m_reads); }

private:
    mutable qint64 m_reads = 0;
};

TEST_F(TrashFolderItems, TheDateAddedIsTheInformationFilesDeletionDate)
{
    const QDateTime trashed(QDate(2026, 12, 19), QTime(15, 42, 31));
    struct Case {
        const char* name;
        QByteArray info; // empty: no information file
        std::optional<QDateTime> deletedAt;
    };
    const Case cases[] = {
        {"plain", "[Trash Info]\nPath=/home/a/plain\nDeletionDate=2026-12-19T15:42:31\n", trashed},
        {"crlf", "[Trash Info]\r\nPath=/home/a/crlf\r\nDeletionDate=2026-12-19T15:42:31\r\n", trashed},
        {"encoded path", "[Trash Info]\nPath=/home/a/R%C3%A9sum%C3%A9%20v2\nDeletionDate=2026-12-19T15:42:31\n", trashed},
        {"no date", "[Trash Info]\nPath=/home/a/no-date\n", std::nullopt},
        {"malformed date", "[Trash Info]\nPath=/home/a/x\nDeletionDate=yesterday\n", std::nullopt},
        {"other group", "[Desktop Entry]\nPath=/home/a/x\nDeletionDate=2026-12-19T15:42:31\n", std::nullopt},
        {"no path", "[Trash Info]\nDeletionDate=2026-12-19T15:42:31\n", std::nullopt},
        {"too large", "[Trash Info]\nPath=/home/a/x\nDeletionDate=2026-12-19T15:42:31\n" + QByteArray(70 * 1024, '#'),
         std::nullopt},
        {"missing", {}, std::nullopt},
        // Past one read of 4096 bytes, at it and just short of it: the whole file is read.
        {"long", "[Trash Info]\n#" + QByteArray(9000, '#') + "\nPath=/home/a/long\nDeletionDate=2026-12-19T15:42:31\n", trashed},
        {"one buffer", "[Trash Info]\nPath=/home/a/b\nDeletionDate=2026-12-19T15:42:31\n#" + QByteArray(4096 - 63, '#') + "\n",
         trashed},
        {"date past one buffer", "[Trash Info]\nPath=/home/a/b\n#" + QByteArray(4096, '#') + "\nDeletionDate=2026-12-19T15:42:31\n",
         trashed},
        {"short of one buffer", "[Trash Info]\nPath=/home/a/b\nDeletionDate=2026-12-19T15:42:31\n#" + QByteArray(4096 - 64, '#') + "\n",
         trashed},
    };
    ASSERT_EQ(cases[10].info.size(), 4096);
    ASSERT_EQ(cases[12].info.size(), 4095);
    for (const Case& c : cases) {
        put(files() + "/" + c.name, "data");
        if (!c.info.isEmpty())
            put(info(c.name), c.info);
    }
    // An information file that is a link, or a pipe nobody writes to, is not read.
    put(files() + "/linked", "data");
    put(root.filePath("elsewhere.trashinfo"), "[Trash Info]\nPath=/x\nDeletionDate=2026-12-19T15:42:31\n");
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere.trashinfo"), info("linked")));
    put(files() + "/piped", "data");
    ASSERT_EQ(::mkfifo(QFile::encodeName(info("piped")).constData(), 0600), 0);

    const auto items = list({files()});
    ASSERT_TRUE(items);
    for (const Case& c : cases) {
        const TrashItem* item = named(*items, c.name);
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->deletedAt, c.deletedAt) << c.name;
        EXPECT_EQ(item->bytes, 4) << c.name;
        EXPECT_TRUE(item->modificationDate.has_value()) << c.name;
    }
    for (const char* name : {"linked", "piped"}) {
        const TrashItem* item = named(*items, name);
        ASSERT_TRUE(item) << name;
        EXPECT_FALSE(item->deletedAt.has_value()) << name;
    }
}

// The information file's date is the wall-clock time of the zone the program runs in.
TEST_F(TrashFolderItems, TheDateAddedIsReadInTheProgramsTimeZone)
{
    trashFile("zoned.txt", 3);
    for (const char* name : quaymark::testing::kTestTimeZones) {
        SCOPED_TRACE(name);
        const quaymark::testing::ScopedTimeZone zone(name);
        const QTimeZone wanted(name);
        ASSERT_TRUE(wanted.isValid());
        const auto items = list({files()});
        ASSERT_TRUE(items);
        const TrashItem* item = named(*items, "zoned.txt");
        ASSERT_TRUE(item);
        ASSERT_TRUE(item->deletedAt.has_value());
        EXPECT_EQ(item->deletedAt->toSecsSinceEpoch(),
                  QDateTime(QDate(2026, 12, 19), QTime(15, 42, 31), wanted).toSecsSinceEpoch());
    }
}

TEST_F(TrashFolderItems, AFolderTakesItsSizeFromACurrentDirectorySizesEntryElseFromAWalk)
{
    trashFile("photos/a.jpg", 10);
    put(info("photos"), "[Trash Info]\nPath=/home/a/photos\nDeletionDate=2026-12-19T15:42:31\n");
    trashFile("notes.txt", 3);
    const qint64 infoTime = mtimeSeconds(info("photos"));
    ASSERT_GT(infoTime, 0);
    const QString sizesFile = root.filePath("Trash/directorysizes");
    struct Case {
        const char* name;
        QByteArray sizes; // empty: no directorysizes file
        qint64 photos;
    };
    const QByteArray now = QByteArray::number(infoTime);
    const Case cases[] = {
        {"current entry", "123456 " + now + " photos\n", 123456},
        {"percent-encoded name", "77 " + now + " ph%6Ftos\n", 77},
        {"stale entry", "123456 " + QByteArray::number(infoTime - 60) + " photos\n", 10},
        {"malformed size", "12x " + now + " photos\n", 10},
        {"other folder", "99 " + now + " music\n", 10},
        {"later line wins", "5 " + now + " photos\n6 " + now + " photos\n", 6},
        {"no file", {}, 10},
    };
    for (const Case& c : cases) {
        QFile::remove(sizesFile);
        if (!c.sizes.isEmpty())
            put(sizesFile, c.sizes + "3000 " + now + " notes.txt\n");
        const auto items = list({files()});
        ASSERT_TRUE(items) << c.name;
        const TrashItem* photos = named(*items, "photos");
        ASSERT_TRUE(photos) << c.name;
        EXPECT_TRUE(photos->isDirectory);
        EXPECT_EQ(photos->bytes, c.photos) << c.name;
        // A file's size is its own, whatever the folder cache says.
        EXPECT_EQ(named(*items, "notes.txt")->bytes, 3) << c.name;
    }
}

TEST_F(TrashFolderItems, PastTheDeadlineItemsAreListedWithoutSizes)
{
    for (int i = 0; i < 50; ++i)
        trashFile(QStringLiteral("big/part-%1").arg(i), 1);
    trashFile("z-late.txt", 5);
    const TickingClock clock;
    const auto items = TrashFileSystemSnapshotReader::items({files()}, Duration(20), clock);
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2);
    EXPECT_EQ(items->at(0).name, "big");
    EXPECT_FALSE(items->at(0).bytes.has_value()) << "a walk cut by the deadline gives no size";
    EXPECT_EQ(items->at(1).name, "z-late.txt");
    EXPECT_TRUE(items->at(1).modificationDate.has_value());
    const TickingClock generous;
    const auto whole = TrashFileSystemSnapshotReader::items({files()}, Duration(5000), generous);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->at(0).bytes, 50);
    EXPECT_EQ(whole->at(1).bytes, 5);
}

TEST_F(TrashFolderItems, ALinkIsAFileOfItsOwnSizeAndNeverFollowed)
{
    put(root.filePath("large/huge.bin"), QByteArray(100000, 'x'));
    QDir().mkpath(files());
    const QString target = root.filePath("large");
    ASSERT_TRUE(QFile::link(target, files() + "/shortcut"));
    const auto items = list({files()});
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 1);
    EXPECT_FALSE(items->at(0).isDirectory);
    EXPECT_EQ(items->at(0).bytes, QFile::encodeName(target).size());
    EXPECT_EQ(items->at(0).url, QUrl::fromLocalFile(files() + "/shortcut"));
}

TEST_F(TrashFolderItems, NamesSortAsPeopleReadNumbersAndEqualNamesKeepTheFolderOrder)
{
    trashFile("File 10", 1);
    trashFile("file 9", 1);
    trashFile("report", 1);
    trashFile("report", 2, "Volume/.Trash-1000");
    put(files() + "/.DS_Store", "x");
    const auto items = list({files(), files("Volume/.Trash-1000")});
    ASSERT_TRUE(items);
    QStringList names;
    for (const TrashItem& item : *items)
        names.append(item.name);
    EXPECT_EQ(names, (QStringList{"file 9", "File 10", "report", "report"}));
    EXPECT_EQ(items->at(2).bytes, 1) << "the home Trash's item first";
    EXPECT_EQ(items->at(3).bytes, 2);
}

// Names of every kind (plain, accented, other scripts, punctuation, leading zeros, long digit runs,
// names equal case aside) come in the order of a stable sort by the interface collator's keys.
TEST(TrashItemNames, SortInTheOrderOfAStableSortByTheCollatorsKeys)
{
    const QStringList names{
        "file 9", "File 10", "file 010", "file 10", "a", "A", "\u00e4", "b", "_x", "-x", ".hidden", "x.txt", "x-1.txt", "x 1.txt",
        "\u7ea2", "\u7ea2 2", "Z", "z", "report (2)", "report (10)", "report", "9", "0009", "123456789012345678901234567890",
        "123456789012345678901234567891", "caf\u00e9", "cafe", "CAFE", "\U0001F600", "na\u00efve 3", "naive 20", "~", "!", "a b", "ab",
    };
    QList<TrashItem> items;
    for (const QString& name : names)
        items.append(TrashItem{QUrl::fromLocalFile("/t/" + name), name});
    const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QStringList wanted = names;
    std::stable_sort(wanted.begin(), wanted.end(),
                     [&](const QString& a, const QString& b) { return collator.sortKey(a).compare(collator.sortKey(b)) < 0; });
    TrashItemOrder::sortByName(items);
    QStringList sorted;
    for (const TrashItem& item : items)
        sorted.append(item.name);
    EXPECT_EQ(sorted, wanted);
}

TEST_F(TrashFolderItems, NothingWhenAFolderCannotBeListed)
{
    trashFile("a", 1);
    put(root.filePath("plain"), "x");
    EXPECT_FALSE(list({}).has_value());
    EXPECT_FALSE(list({files()}, Duration(0)).has_value());
    EXPECT_FALSE(list({files(), root.filePath("missing")}).has_value());
    EXPECT_FALSE(list({files(), root.filePath("plain")}).has_value());
    EXPECT_TRUE(list({files()}).has_value());
}

TEST_F(TrashFolderItems, FactsOfOneItemReadNow)
{
    trashFile("kept", 2);
    put(files() + "/folder/inner", "x");
    const auto kept = TrashFileSystemSnapshotReader::facts(files() + "/kept");
    EXPECT_FALSE(kept.isDirectory);
    EXPECT_TRUE(kept.modificationDate.has_value());
    EXPECT_EQ(kept.deletedAt, QDateTime(QDate(2026, 12, 19), QTime(15, 42, 31)));
    EXPECT_TRUE(TrashFileSystemSnapshotReader::facts(files() + "/folder").isDirectory);
    const auto gone = TrashFileSystemSnapshotReader::facts(files() + "/gone");
    EXPECT_FALSE(gone.isDirectory);
    EXPECT_FALSE(gone.modificationDate.has_value());
    EXPECT_FALSE(gone.deletedAt.has_value());
}

} // namespace trash_items_tests
