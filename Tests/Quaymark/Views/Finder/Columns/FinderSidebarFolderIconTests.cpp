// Which sidebar icon a folder gets, and that the images are shared per kind and bounded.
#include "Views/Finder/Columns/FinderSidebarFolderIcon.hpp"

#include <QDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace sidebar_icon_tests {

TEST(FinderSidebarIconResource, TheResourceNameFollowsTheExactPathBelowHome)
{
    const QUrl home = QUrl::fromLocalFile("/home/u");
    const QHash<QString, QString> userDirs{{"DOWNLOAD", "/home/u/下载"}, {"MUSIC", "/home/u/Audio"}};
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {
        {"/home/u", "SidebarHomeFolder"},
        {"/home/u/", "SidebarHomeFolder"},
        {"/home/u/./Documents/..", "SidebarHomeFolder"},
        {"/home/U", "SidebarGenericFolder"},
        {"/home/u/Downloads", "SidebarDownloadsFolder"},
        {"/home/u/下载", "SidebarDownloadsFolder"},
        {"/media/disk/Downloads", "SidebarGenericFolder"},
        {"/home/u/Projects/Downloads", "SidebarGenericFolder"},
        {"/home/u/downloads", "SidebarGenericFolder"},
        {"/home/u/Desktop", "SidebarDesktopFolder"},
        {"/home/u/Documents", "SidebarDocumentsFolder"},
        {"/home/u/Pictures", "SidebarPicturesFolder"},
        {"/home/u/Movies", "SidebarMoviesFolder"},
        {"/home/u/Videos", "SidebarMoviesFolder"},
        {"/home/u/Music", "SidebarMusicFolder"},
        {"/home/u/Audio", "SidebarMusicFolder"},
        {"/Applications", "SidebarApplicationsFolder"},
        {"/System/Applications", "SidebarApplicationsFolder"},
        {"/home/u/Applications", "SidebarApplicationsFolder"},
        {"/usr/share/applications", "SidebarApplicationsFolder"},
        {"/home/u/.local/share/applications", "SidebarApplicationsFolder"},
        {"/home/u/Library/Mobile Documents/com~apple~CloudDocs", "SidebariCloud"},
        {"/home/u/Library/Mobile Documents/com~apple~CloudDocs/Work", "SidebarGenericFolder"},
        {"/tmp", "SidebarGenericFolder"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FinderSidebarIconResource::resourceName(QUrl::fromLocalFile(QString::fromUtf8(c.path)), home, userDirs), c.expected)
            << c.path;
    EXPECT_EQ(FinderSidebarIconResource::resourceName(QUrl::fromLocalFile("/home/u/"), QUrl::fromLocalFile("/home/u/.")),
              "SidebarHomeFolder");
}

TEST(FinderSidebarIconResource, EveryNameHasAnIconAndUnknownNamesTheFolder)
{
    struct Case {
        const char* name;
        const char* icon;
        const char* theme;
    };
    const Case cases[] = {{"SidebarHomeFolder", "house", "user-home"},
                          {"SidebarDownloadsFolder", "arrow.down.circle", "folder-download"},
                          {"SidebarDesktopFolder", "menubar.dock.rectangle", "user-desktop"},
                          {"SidebarMoviesFolder", "film", "folder-videos"},
                          {"SidebariCloud", "icloud", "folder-remote"},
                          {"SidebarGenericFolder", "folder", "folder"},
                          {"NoSuchName", "folder", "folder"}};
    for (const Case& c : cases) {
        EXPECT_EQ(FinderSidebarIconResource::iconName(c.name), c.icon) << c.name;
        EXPECT_EQ(FinderSidebarIconResource::themeIconName(c.name), c.theme) << c.name;
    }
}

TEST(FinderSidebarIconResource, FoldersOfOneKindShareOneImageAndTheCacheStaysBounded)
{
    const QImage first = FinderSidebarIconResource::image(QUrl::fromLocalFile("/tmp/one"));
    const QImage second = FinderSidebarIconResource::image(QUrl::fromLocalFile("/var/two"));
    EXPECT_FALSE(first.isNull());
    EXPECT_EQ(first.cacheKey(), second.cacheKey()) << "the same image object";
    const QImage home = FinderSidebarIconResource::image(QUrl::fromLocalFile(QDir::homePath()));
    EXPECT_NE(home.cacheKey(), first.cacheKey());
    const QImage apps = FinderSidebarIconResource::image(QUrl::fromLocalFile("/Applications"));
    EXPECT_EQ(apps.cacheKey(), FinderSidebarIconResource::image(QUrl::fromLocalFile("/System/Applications")).cacheKey());
    bool drawn = false;
    for (int y = 0; y < apps.height() && !drawn; ++y)
        for (int x = 0; x < apps.width() && !drawn; ++x)
            drawn = qAlpha(apps.pixel(x, y)) > 0;
    EXPECT_TRUE(drawn) << "the applications image comes from the resource SVG";
    for (int i = 0; i < 100; ++i)
        (void)FinderSidebarIconResource::image(QUrl::fromLocalFile(QStringLiteral("/tmp/many/%1").arg(i)));
    EXPECT_LE(FinderSidebarIconResource::cachedImageCount(), FinderSidebarIconResource::kMaximumCachedImages);
    EXPECT_LE(FinderSidebarIconResource::cachedImageCount(), 3) << "one image per kind asked for";
}

TEST(FinderSidebarFolderIcon, TheViewIsTheSizeItIsGiven)
{
    FinderSidebarFolderIcon icon(QUrl::fromLocalFile("/tmp"), 22);
    EXPECT_EQ(icon.sizeHint(), QSize(22, 22));
    EXPECT_EQ(icon.size(), QSize(22, 22));
    EXPECT_EQ(icon.url(), QUrl::fromLocalFile("/tmp"));
}

} // namespace sidebar_icon_tests
} // namespace quaymark
