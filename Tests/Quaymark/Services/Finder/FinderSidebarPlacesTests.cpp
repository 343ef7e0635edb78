// The drawer's places read from a temporary home: GTK bookmarks, xdg-user-dirs, the fallback
// folders, Downloads first, hidden and added folders.
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderSidebarPlacesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"Desktop", "Downloads", "Projects", "Notes dir", ".config/gtk-3.0"})
            ASSERT_TRUE(QDir(home()).mkpath(QString::fromUtf8(folder)));
        write("plain.txt", "x");
    }
    QString home() const { return root.path(); }
    QString path(const QString& name) const { return home() + QLatin1Char('/') + name; }
    FinderSidebarService::Home where() const { return {home(), path(QStringLiteral(".config"))}; }
    void write(const QString& name, const QByteArray& contents)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }
    void writeBookmarks(QByteArray contents)
    {
        contents.replace("$H", QFile::encodeName(home()));
        write(QStringLiteral(".config/gtk-3.0/bookmarks"), contents);
    }
    void writeUserDirs(const QByteArray& contents) { write(QStringLiteral(".config/user-dirs.dirs"), contents); }
    // "name=relative path" for each place; the home folder named by its folder is "HOME=.".
    static QStringList described(const QList<FinderSidebarItem>& places, const QString& base)
    {
        QStringList result;
        for (const FinderSidebarItem& place : places) {
            EXPECT_EQ(place.url, QUrl::fromLocalFile(place.id));
            const bool home = place.id == base && place.name == QFileInfo(base).fileName();
            result << (home ? QStringLiteral("HOME") : place.name) + QLatin1Char('=') + QDir(base).relativeFilePath(place.id);
        }
        return result;
    }

    QTemporaryDir root;
};

struct PlacesCase {
    const char* what;
    QByteArray bookmarks; // none written when null; "$H" is the home folder
    QByteArray userDirs;  // none written when null
    QStringList expected;
};

TEST_F(FinderSidebarPlacesTest, BookmarksElseTheStandardFoldersWithDownloadsFirst)
{
    const QList<PlacesCase> cases{
        {"no bookmarks file: the home and standard folders that exist, Downloads first", {}, {},
         {"Downloads=Downloads", "HOME=.", "Desktop=Desktop"}},
        {"bookmarks in file order, labelled or named", "file://$H/Projects Work\nfile://$H/Notes%20dir\n", {},
         {"Work=Projects", "Notes dir=Notes dir"}},
        {"a bookmarked standard folder goes by its standard name, Downloads first",
         "file://$H/Projects\nfile://$H/Downloads\nfile://$H/Desktop\n", {},
         {"Downloads=Downloads", "Projects=Projects", "Desktop=Desktop"}},
        {"malformed, relative and remote lines skipped",
         "sftp://host$H/Desktop\nfile:Projects\nfile://relative/Projects\nnot a url\n\nfile://$H/Projects\n", {},
         {"Projects=Projects"}},
        {"duplicates: the first wins", "file://$H/Projects First\nfile://$H/./Projects/ Second\n", {}, {"First=Projects"}},
        {"files and missing folders give no place, so the fallbacks apply",
         "file://$H/plain.txt\nfile://$H/missing\n", {}, {"Downloads=Downloads", "HOME=.", "Desktop=Desktop"}},
        {"xdg-user-dirs moves Downloads", {}, "XDG_DOWNLOAD_DIR=\"$HOME/Projects\"\n",
         {"Downloads=Projects", "HOME=.", "Desktop=Desktop"}},
        {"a user-dirs line that is not the plain form is ignored", {},
         "XDG_DOWNLOAD_DIR=$HOME/Projects\nXDG_DESKTOP_DIR=\"$(echo Projects)\"\nXDG_MUSIC_DIR=\"Projects\"\n",
         {"Downloads=Downloads", "HOME=.", "Desktop=Desktop"}},
        {"an empty bookmarks file", "", {}, {"Downloads=Downloads", "HOME=.", "Desktop=Desktop"}},
    };
    for (const PlacesCase& c : cases) {
        QFile::remove(path(QStringLiteral(".config/gtk-3.0/bookmarks")));
        QFile::remove(path(QStringLiteral(".config/user-dirs.dirs")));
        if (!c.bookmarks.isNull())
            writeBookmarks(c.bookmarks);
        if (!c.userDirs.isNull())
            writeUserDirs(c.userDirs);
        EXPECT_EQ(described(FinderSidebarService::sidebarItems({}, {}, false, nullptr, where()), home()), c.expected) << c.what;
    }
}

TEST_F(FinderSidebarPlacesTest, DefaultPathsAreTheBookmarksOrTheFallbacks)
{
    EXPECT_EQ(FinderSidebarService::defaultSidebarFolderPaths(where()), QSet<QString>({home(), path("Desktop"), path("Downloads")}));
    writeBookmarks("file://$H/Projects\n");
    EXPECT_EQ(FinderSidebarService::defaultSidebarFolderPaths(where()), QSet<QString>({path("Projects")}));
}

// The videos folder goes by xdg-user-dirs' name on the user's own desktop and by the Mac's on the
// demo desktop; no applications folder is a place (Linux has none).
TEST_F(FinderSidebarPlacesTest, TheVideosFolderIsNamedVideosOnTheOwnDesktopAndNoApplicationsFolderIsAPlace)
{
    ASSERT_TRUE(QDir(home()).mkpath(QStringLiteral("Videos")));
    for (const bool own : {true, false}) {
        QuaymarkDesktopWords::setOwnDesktop(own);
        const QString name = own ? QStringLiteral("Videos") : QStringLiteral("Movies");
        EXPECT_EQ(described(FinderSidebarService::sidebarItems({}, {}, false, nullptr, where()), home()),
                  QStringList({"Downloads=Downloads", "HOME=.", "Desktop=Desktop", name + QStringLiteral("=Videos")}));
        EXPECT_EQ(FinderSidebarService::standardSidebarName(QStringLiteral("/Applications"), where()), std::nullopt);
    }
    QuaymarkDesktopWords::setOwnDesktop(false);
}

TEST_F(FinderSidebarPlacesTest, HiddenPlacesGoAddedFoldersFollowOnce)
{
    writeBookmarks("file://$H/Desktop\nfile://$H/Projects\n");
    const QStringList hidden{QStringLiteral("~/Desktop/"), path("Nowhere"), QStringLiteral("relative")};
    const QStringList added{QStringLiteral("~/Notes dir/"), path("Projects") + QStringLiteral("/"), path("plain.txt"),
                            QStringLiteral("Projects"), QStringLiteral("~/Desktop"), path("missing"), QStringLiteral("~/Notes dir")};
    EXPECT_EQ(described(FinderSidebarService::sidebarItems(added, hidden, false, nullptr, where()), home()),
              QStringList({"Projects=Projects", "Notes dir=Notes dir", "Desktop=Desktop"}))
        << "Desktop hidden with a tilde; added back by the user it is shown; each folder once";
}

TEST_F(FinderSidebarPlacesTest, StandardizedFolderPathNamesUsableFoldersOnly)
{
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {QStringLiteral("~/Projects/"), path("Projects")},
        {QStringLiteral("~"), home()},
        {path("Projects/../Desktop/."), path("Desktop")},
        {path("plain.txt"), std::nullopt},
        {path("missing"), std::nullopt},
        {QStringLiteral("Projects"), std::nullopt},
        {QStringLiteral("~other/Projects"), std::nullopt},
        {QString(), std::nullopt},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(FinderSidebarService::standardizedFolderPath(input, where()), expected) << input.toStdString();
}

TEST_F(FinderSidebarPlacesTest, SnapshotsListTheirPlacesOrNot)
{
    writeBookmarks("file://$H/Projects\n");
    write(QStringLiteral("Projects/readme.md"), "hello");
    const FinderSidebarService::Home previous = FinderSidebarService::Home::current();
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousHome(std::in_place, "HOME");
    std::optional<quaymark::testing::ScopedEnvironmentVariable> previousConfig(std::in_place, "XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(path(QStringLiteral(".config"))));
    const QList<FinderDrawerFolder> listed = FinderSidebarService::snapshot({}, {}, false);
    const QList<FinderDrawerFolder> unlisted = FinderSidebarService::sidebarSnapshot({}, {}, false);
    previousHome.reset();
    previousConfig.reset();
    EXPECT_EQ(FinderSidebarService::Home::current().home, previous.home);
    ASSERT_EQ(listed.size(), 1);
    ASSERT_EQ(unlisted.size(), 1);
    EXPECT_EQ(listed[0].id, path("Projects"));
    ASSERT_EQ(listed[0].items.size(), 1);
    EXPECT_EQ(listed[0].items[0].name, QStringLiteral("readme.md"));
    EXPECT_TRUE(unlisted[0].items.isEmpty());
    EXPECT_FALSE(listed[0].isAlias);
    EXPECT_EQ(listed[0].labelNumber, 0);
}

} // namespace
} // namespace quaymark
