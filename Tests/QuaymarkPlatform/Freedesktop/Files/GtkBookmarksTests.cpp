// GTK's bookmarks file and xdg-user-dirs' folder file read as text: what each line form gives.
#include "Freedesktop/Files/GtkBookmarks.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <ostream>

namespace quaymark::platform {

void PrintTo(const GtkBookmark& bookmark, std::ostream* out)
{
    *out << '"' << bookmark.path.toStdString() << "\" \"" << bookmark.label.toStdString() << '"';
}

namespace {

struct BookmarkCase {
    const char* what;
    QByteArray contents;
    QList<GtkBookmark> expected;
};

TEST(GtkBookmarksTest, LinesGiveLocalFoldersWithTheirLabels)
{
    const QList<BookmarkCase> cases{
        {"plain and labelled", "file:///home/u/Work\nfile:///home/u/Notes My notes\n",
         {{"/home/u/Work", ""}, {"/home/u/Notes", "My notes"}}},
        {"percent-decoded, label keeps its spaces", "file:///home/u/Big%20Folder Big  one\n",
         {{"/home/u/Big Folder", "Big  one"}}},
        {"utf-8 escapes", "file:///home/u/%E6%96%87%E6%A1%A3\n", {{QString::fromUtf8("/home/u/文档"), ""}}},
        {"localhost is local, dots resolved", "file://localhost/home/u/a/../b/.\n", {{"/home/u/b", ""}}},
        {"remote and other schemes skipped", "sftp://host/home/u\nsmb://nas/share Share\nfile://nas/home/u\nrecent:///\n", {}},
        {"relative and malformed lines skipped", "file:relative\nfile://\n/home/u/bare\nnot a url\n\n   \n# comment\n", {}},
        {"a NUL in the path is refused", "file:///home/u/a%00b\n", {}},
        {"duplicates: the first wins", "file:///home/u/A first\nfile:///home/u/./A second\nfile:///home/u/A/ third\n",
         {{"/home/u/A", "first"}}},
        {"windows line ends", "file:///home/u/A Label\r\nfile:///home/u/B\r\n", {{"/home/u/A", "Label"}, {"/home/u/B", ""}}},
    };
    for (const BookmarkCase& c : cases)
        EXPECT_EQ(GtkBookmarks::parse(c.contents), c.expected) << c.what;
}

TEST(GtkBookmarksTest, AFileOfManyLinesKeepsTheBound)
{
    QByteArray contents;
    for (int i = 0; i < 1000; ++i)
        contents += "file:///home/u/f" + QByteArray::number(i) + '\n';
    const QList<GtkBookmark> bookmarks = GtkBookmarks::parse(contents);
    ASSERT_EQ(bookmarks.size(), GtkBookmarks::kMaximumBookmarks);
    EXPECT_EQ(bookmarks.last().path, QStringLiteral("/home/u/f%1").arg(GtkBookmarks::kMaximumBookmarks - 1));
}

// A FIFO in the file's place would block the reader forever, and a huge file is not read.
TEST(GtkBookmarksTest, OnlyASmallRegularFileIsRead)
{
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    ASSERT_TRUE(QDir(configHome.path()).mkpath(QStringLiteral("gtk-3.0")));
    const QString path = GtkBookmarks::filePath(configHome.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    EXPECT_TRUE(GtkBookmarks::read(configHome.path()).isEmpty());
    const QString userDirs = configHome.path() + QStringLiteral("/user-dirs.dirs");
    ASSERT_EQ(::mkfifo(QFile::encodeName(userDirs).constData(), 0600), 0);
    EXPECT_TRUE(XdgUserDirectories::read(configHome.path(), QStringLiteral("/home/u")).isEmpty());
    ASSERT_TRUE(QFile::remove(path));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    const QByteArray line("file:///home/u/A\n");
    file.write(line);
    file.write(QByteArray(GtkBookmarks::kMaximumFileBytes, '#'));
    file.close();
    EXPECT_TRUE(GtkBookmarks::read(configHome.path()).isEmpty()) << "larger than the bound";
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(line);
    file.close();
    EXPECT_EQ(GtkBookmarks::read(configHome.path()), QList<GtkBookmark>({{"/home/u/A", ""}}));
}

struct UserDirsCase {
    const char* what;
    QByteArray contents;
    QHash<QString, QString> expected;
};

TEST(XdgUserDirectoriesTest, OnlyTheTwoQuotedFormsAreRead)
{
    const QString home = QStringLiteral("/home/u");
    const QList<UserDirsCase> cases{
        {"home-relative and absolute",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"/data/dl\"\n",
         {{"DESKTOP", "/home/u/Desktop"}, {"DOWNLOAD", "/data/dl"}}},
        {"escaped quote and spaces", "XDG_MUSIC_DIR=\"$HOME/My \\\"Music\\\"\"  # comment\n",
         {{"MUSIC", "/home/u/My \"Music\""}}},
        {"the home folder itself means not set", "XDG_DESKTOP_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"/home/u/.\"\n", {}},
        {"never evaluated", "XDG_DESKTOP_DIR=\"$(rm -rf ~)\"\nXDG_MUSIC_DIR=\"`id`\"\nXDG_VIDEOS_DIR=\"${HOME}/V\"\n"
                            "XDG_PICTURES_DIR=\"$XDG_DATA_HOME/P\"\n", {}},
        {"relative, unquoted, unterminated, trailing text",
         "XDG_DESKTOP_DIR=\"Desktop\"\nXDG_MUSIC_DIR=$HOME/Music\nXDG_VIDEOS_DIR=\"$HOME/V\nXDG_PICTURES_DIR=\"$HOME/P\" x\n", {}},
        {"other names and shapes", "export XDG_DESKTOP_DIR=\"$HOME/D\"\nXDG_DIR=\"$HOME/D\"\nXDG_desktop_DIR=\"$HOME/D\"\n"
                                   "OTHER_DESKTOP_DIR=\"$HOME/D\"\nXDG_DESKTOP=\"$HOME/D\"\n", {}},
        {"dots resolved, the later line wins", "XDG_DESKTOP_DIR=\"$HOME/a/../Desk\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n",
         {{"DESKTOP", "/home/u/Second"}}},
    };
    for (const UserDirsCase& c : cases)
        EXPECT_EQ(XdgUserDirectories::parse(c.contents, home), c.expected) << c.what;
    EXPECT_TRUE(XdgUserDirectories::parse("XDG_DESKTOP_DIR=\"$HOME/D\"\n", QStringLiteral("relative")).isEmpty())
        << "no home folder, nothing below it";
}

// The file size and entry bounds of both readers hold at their value and refuse one past it.
TEST(XdgUserDirectoriesTest, BoundsHoldAtTheirValueAndOnePast)
{
    QTemporaryDir configHome;
    ASSERT_TRUE(configHome.isValid());
    ASSERT_TRUE(QDir(configHome.path()).mkpath(QStringLiteral("gtk-3.0")));
    const QString home = QStringLiteral("/home/u");
    const auto write = [](const QString& path, const QByteArray& contents) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents) == contents.size();
    };
    // One entry padded with a comment line to `bytes` bytes.
    const auto padded = [](QByteArray line, qsizetype bytes) { return line + "#" + QByteArray(bytes - line.size() - 2, 'x') + "\n"; };
    const QString userDirs = configHome.path() + QStringLiteral("/user-dirs.dirs");
    const QByteArray desktop = "XDG_DESKTOP_DIR=\"$HOME/D\"\n";
    const QString bookmarks = GtkBookmarks::filePath(configHome.path());
    const QByteArray bookmark = "file:///home/u/A\n";
    struct SizeCase {
        qsizetype extra;
        qsizetype entries;
    };
    for (const SizeCase c : {SizeCase{0, 1}, SizeCase{1, 0}}) {
        ASSERT_TRUE(write(userDirs, padded(desktop, XdgUserDirectories::kMaximumFileBytes + c.extra)));
        EXPECT_EQ(XdgUserDirectories::read(configHome.path(), home).size(), c.entries) << "user-dirs, extra " << c.extra;
        ASSERT_TRUE(write(bookmarks, padded(bookmark, GtkBookmarks::kMaximumFileBytes + c.extra)));
        EXPECT_EQ(GtkBookmarks::read(configHome.path()).size(), c.entries) << "bookmarks, extra " << c.extra;
    }

    const auto folders = [](qsizetype count) {
        QByteArray contents;
        for (qsizetype i = 0; i < count; ++i)
            contents += "XDG_F" + QByteArray::number(i) + "_DIR=\"$HOME/f" + QByteArray::number(i) + "\"\n";
        return contents;
    };
    const auto marks = [](qsizetype count) {
        QByteArray contents;
        for (qsizetype i = 0; i < count; ++i)
            contents += "file:///home/u/f" + QByteArray::number(i) + "\n";
        return contents;
    };
    for (const qsizetype extra : {0, 1}) {
        const auto parsed = XdgUserDirectories::parse(folders(XdgUserDirectories::kMaximumEntries + extra), home);
        EXPECT_EQ(parsed.size(), XdgUserDirectories::kMaximumEntries) << "extra " << extra;
        EXPECT_FALSE(parsed.contains(QStringLiteral("F%1").arg(XdgUserDirectories::kMaximumEntries)));
        EXPECT_EQ(GtkBookmarks::parse(marks(GtkBookmarks::kMaximumBookmarks + extra)).size(), GtkBookmarks::kMaximumBookmarks)
            << "extra " << extra;
    }
}

} // namespace
} // namespace quaymark::platform
