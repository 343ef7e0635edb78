// The Finder drawer's root folders over temporary folders: places, added and hidden folders, and
// the listing of each folder's entries.
#include "Services/FinderSidebarService.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

class FinderSidebarServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const char* folder : {"Home/Projects", "Home/.config", "Added", "Hidden"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
        for (const char* file : {"Home/file 10.txt", "Home/file 9.txt", "Home/.secret", "Home/Apple.md"})
            write(file);
    }
    void write(const char* name)
    {
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("x");
    }
    QString path(const char* name) const { return root.filePath(QString::fromUtf8(name)); }
    FinderSidebarItem home() const { return {path("Home"), QStringLiteral("Home"), QUrl::fromLocalFile(path("Home"))}; }
    static QStringList names(const QList<FinderDrawerFolder>& folders)
    {
        QStringList result;
        for (const FinderDrawerFolder& folder : folders)
            result << folder.name;
        return result;
    }

    QTemporaryDir root;
};

TEST_F(FinderSidebarServiceTest, AddedFoldersFollowThePlacesAndHiddenOnesAreLeftOut)
{
    const QStringList added{path("Added"), path("Hidden"), path("missing"), QStringLiteral("relative/path"),
                            path("Added") + QStringLiteral("/"), path("Home")};
    const QStringList hidden{path("Hidden") + QStringLiteral("/")};
    const auto folders = FinderSidebarService::rootFolders({home()}, added, hidden, false);
    EXPECT_EQ(names(folders), QStringList({"Home", "Added"})) << "each folder once; missing and relative ones ignored";
    EXPECT_EQ(folders[1].id, path("Added"));
    EXPECT_EQ(folders[1].url, QUrl::fromLocalFile(path("Added")));
    for (const FinderDrawerFolder& folder : folders)
        EXPECT_TRUE(folder.items.isEmpty()) << "the sidebar snapshot lists no items";

    const auto withoutHome = FinderSidebarService::rootFolders({home()}, {}, {path("Home")}, false);
    EXPECT_TRUE(withoutHome.isEmpty()) << "a standard place can be hidden too";
}

TEST_F(FinderSidebarServiceTest, ItemsAreTheVisibleEntriesInNaturalOrder)
{
    const auto folders = FinderSidebarService::rootFolders({home()}, {}, {}, true);
    ASSERT_EQ(folders.size(), 1);
    QStringList listed;
    for (const FinderDrawerFileItem& item : folders[0].items) {
        listed << item.name;
        EXPECT_EQ(item.id, path("Home/") + item.name);
        EXPECT_EQ(item.isDirectory, item.name == QStringLiteral("Projects"));
        EXPECT_EQ(item.fileSize.has_value(), !item.isDirectory);
    }
    EXPECT_EQ(listed, QStringList({"Apple.md", "file 9.txt", "file 10.txt", "Projects"}));
    EXPECT_TRUE(FinderSidebarService::items(path("missing")).isEmpty());
}

} // namespace
} // namespace quaymark
