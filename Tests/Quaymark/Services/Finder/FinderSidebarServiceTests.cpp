// The Finder drawer's root folders over temporary folders: places, added and hidden folders, and
// the listing of each folder's entries.
#include "Freedesktop/Volumes/MountTableVolumes.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Support/ScopedEnvironmentVariable.hpp"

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
    EXPECT_EQ(names(folders), QStringList({"Home", "Added", "Hidden"}))
        << "each folder once; missing and relative ones ignored; an added folder is shown even when hidden";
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
    EXPECT_EQ(listed, QStringList({"Projects", "Apple.md", "file 9.txt", "file 10.txt"})) << "folders first";
    EXPECT_TRUE(FinderSidebarService::items(path("missing")).isEmpty());
}

// The kernel's mount table read through the Linux volume source: disks mounted below the user
// roots join the root folders after the standard places; shares, "/", vanished mount points and
// places already listed do not.
TEST_F(FinderSidebarServiceTest, MountedDisksJoinTheRootFoldersAndSharesDoNot)
{
    for (const char* folder : {"media/USB Stick", "media/Card", "media/Share"})
        ASSERT_TRUE(QDir(root.path()).mkpath(QString::fromUtf8(folder)));
    const QString media = path("media");
    const QByteArray table = QStringLiteral("/dev/vda1 / ext4 rw 0 0\n"
                                            "/dev/sdb1 %1/USB\\040Stick vfat rw 0 0\n"
                                            "server:/export %1/Share nfs rw 0 0\n"
                                            "/dev/sdc1 %1/Gone ext4 ro 0 0\n"
                                            "/dev/mmcblk0p1 %1/Card exfat rw 0 0\n")
                                 .arg(media)
                                 .toUtf8();
    QFile tableFile(path("mounts"));
    ASSERT_TRUE(tableFile.open(QIODevice::WriteOnly));
    tableFile.write(table);
    tableFile.close();
    platform::MountTableVolumes::Options options;
    options.mountTable = path("mounts");
    options.userRoots = {media + QLatin1Char('/')};
    options.watchesTable = false;
    const platform::MountTableVolumes volumes(options);

    QStringList ids;
    for (const FinderSidebarItem& item : FinderSidebarService::externalVolumeItems(volumes.mountedVolumes()))
        ids << item.id;
    EXPECT_EQ(ids, QStringList({path("media/USB Stick"), path("media/Card")}))
        << "in mount order; no share, no missing folder";

    const QList<FinderSidebarItem> withVolumes = FinderSidebarService::places(true, &volumes);
    const QList<FinderSidebarItem> standard = FinderSidebarService::sidebarItems({}, {}, false, nullptr);
    ASSERT_EQ(withVolumes.size(), standard.size() + 2);
    EXPECT_EQ(withVolumes.mid(0, standard.size()), standard) << "the sidebar places first";
    EXPECT_EQ(withVolumes.last().url, QUrl::fromLocalFile(path("media/Card")));
    EXPECT_EQ(FinderSidebarService::places(false, &volumes), standard) << "volumes only when asked";

    // A volume that is also an added or standard folder is listed once; a hidden one not at all.
    const auto folders =
        FinderSidebarService::rootFolders(withVolumes, {path("media/Card")}, {path("media/USB Stick")}, false);
    QStringList names;
    for (const FinderDrawerFolder& folder : folders)
        names << folder.id;
    EXPECT_EQ(names.count(path("media/Card")), 1);
    EXPECT_FALSE(names.contains(path("media/USB Stick")));
}

// The standard places go by their folders' names, home first.
TEST_F(FinderSidebarServiceTest, VolumeItemsKeepLocalFoldersOnlyAndNameThemByTheVolume)
{
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Disk")));
    platform::MountedVolume named{QStringLiteral("Backup"), path("Disk") + QStringLiteral("/")};
    platform::MountedVolume unnamed{QString(), path("Disk")};
    platform::MountedVolume network{QStringLiteral("Office"), path("Disk")};
    network.isNetwork = true;
    const platform::MountedVolume system{QStringLiteral("System"), QStringLiteral("/")};
    const platform::MountedVolume relative{QStringLiteral("Odd"), QStringLiteral("Disk")};
    const platform::MountedVolume simulatedOnly{QStringLiteral("Elsewhere"), path("NotThere")};

    const auto items = FinderSidebarService::externalVolumeItems({network, system, relative, simulatedOnly, named, unnamed});
    ASSERT_EQ(items.size(), 1) << "one folder, once";
    EXPECT_EQ(items[0].id, path("Disk")) << "the standardised path";
    EXPECT_EQ(items[0].name, QStringLiteral("Backup"));
    EXPECT_EQ(FinderSidebarService::externalVolumeItems({unnamed})[0].name, QStringLiteral("Disk"))
        << "no volume name: the folder's";
}

} // namespace
} // namespace quaymark
