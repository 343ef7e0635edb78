#include "Freedesktop/FreedesktopTrash.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "Support/TestFileContents.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace trash_tests {

using test_files::contentsOf;
using test_files::otherFileSystemFolder;
using test_files::writeFile;


TEST(FreedesktopTrash, TheInfoFileClaimsTheNameFirst)
{
    QTemporaryDir dir;
    const QString trash = dir.filePath("Trash");
    writeFile(trash + "/info/report.txt.trashinfo", "someone else's");
    writeFile(trash + "/files/report.txt.2", "left without info");
    writeFile(dir.filePath("docs/report.txt"), "report");

    const auto moved = FreedesktopTrash::moveToTrash(dir.filePath("docs/report.txt"), trash,
                                                     QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_EQ(*moved, trash + "/files/report.txt.3");
    EXPECT_EQ(contentsOf(*moved), "report");
    EXPECT_EQ(contentsOf(trash + "/info/report.txt.trashinfo"), "someone else's");
    EXPECT_EQ(contentsOf(trash + "/files/report.txt.2"), "left without info");
    EXPECT_FALSE(QFileInfo::exists(trash + "/info/report.txt.2.trashinfo")) << "a failed claim leaves no info";
    EXPECT_EQ(contentsOf(trash + "/info/report.txt.3.trashinfo"),
              "[Trash Info]\nPath=" + QUrl::toPercentEncoding(dir.filePath("docs/report.txt"), "/")
                  + "\nDeletionDate=2026-03-04T05:06:07\n");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("docs/report.txt")));
}

TEST(FreedesktopTrash, InfoPathsArePercentEncoded)
{
    const QByteArray text = FreedesktopTrash::infoText(QStringLiteral("/home/me/a b%\n/报告.txt"), QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(text, "[Trash Info]\nPath=/home/me/a%20b%25%0A/%E6%8A%A5%E5%91%8A.txt\nDeletionDate=2026-01-02T03:04:05\n");
}

TEST(FreedesktopTrash, AnItemOnAnotherFileSystemGoesToThatVolumesTrash)
{
    QTemporaryDir home;
    const auto other = otherFileSystemFolder(home.path());
    if (!other)
        GTEST_SKIP() << "one file system only";
    const QString volumeTrash = *other + "/.Trash-" + QString::number(::getuid());
    const bool hadVolumeTrash = QFileInfo::exists(volumeTrash);
    QTemporaryDir far(*other + "/quaymark-trash-XXXXXX");
    writeFile(far.filePath("item.txt"), "far");
    const auto moved = FreedesktopTrash::moveToTrash(far.filePath("item.txt"), home.filePath("Trash"));
    ASSERT_TRUE(moved) << moved.error();
    EXPECT_TRUE(moved->startsWith(volumeTrash + "/files/"));
    EXPECT_EQ(contentsOf(*moved), "far");
    const QString info = volumeTrash + "/info/" + QFileInfo(*moved).fileName() + ".trashinfo";
    EXPECT_TRUE(contentsOf(info).contains("Path=" + QDir(*other).relativeFilePath(far.filePath("item.txt")).toUtf8()));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("Trash/files/item.txt")));
    QFile::remove(*moved);
    QFile::remove(info);
    if (!hadVolumeTrash)
        QDir(volumeTrash).removeRecursively();
}

} // namespace trash_tests
} // namespace quaymark::platform
