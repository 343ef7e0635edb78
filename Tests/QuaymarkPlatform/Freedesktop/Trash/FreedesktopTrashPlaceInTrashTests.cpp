// Put Back never puts an item anywhere inside a Trash folder, however its information names the
// place: deep in "files" below folders that are gone, inside a trashed folder, in the Trash folder
// itself, through a link or under another name of the same folders. The item and its information
// stay, and no folder is made inside the Trash, also when missing folders are made.
#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <ostream>
#include <unistd.h>

namespace quaymark::platform {
namespace freedesktop_place_in_trash_tests {

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

struct PlaceCase {
    const char* what;
    // The recorded path, given the temporary root and the Trash folder.
    std::function<QByteArray(const QString& root, const QString& trash)> recorded;
    // What else the case lays out before the put back (a trashed folder, a link).
    std::function<void(const QString& root, const QString& trash)> arrange;
    // The Trash as the program is told where it is (none: its real path). Reached through a link
    // of root's only, as a link of the system's layout is: the case runs as root.
    std::function<QString(const QString& root, const QString& trash)> configuredTrash;
};

std::ostream& operator<<(std::ostream& out, const PlaceCase& c) { return out << c.what; }

class PutBackIntoTheTrash : public ::testing::TestWithParam<std::tuple<PlaceCase, bool>> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeBytes(path(QStringLiteral("mounts")), "rootfs / ext4 rw 0 0\n");
        trashFolder = path(QStringLiteral("home/.local/share/Trash"));
        ASSERT_TRUE(QDir().mkpath(trashFolder + QStringLiteral("/files")));
        ASSERT_TRUE(QDir().mkpath(trashFolder + QStringLiteral("/info")));
    }
    QString path(const QString& relative) const { return root.filePath(relative); }
    // Every path below the Trash folder, sorted, to see that nothing was added or taken.
    QStringList trashContents() const
    {
        QStringList found;
        QDirIterator it(trashFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            found.append(it.next().mid(trashFolder.size()));
        found.sort();
        return found;
    }

    QTemporaryDir root;
    QString trashFolder;
};

TEST_P(PutBackIntoTheTrash, IsRefusedAndLeavesTheTrashAsItWas)
{
    const auto& [c, makesFolders] = GetParam();
    if (c.configuredTrash && ::geteuid() != 0)
        GTEST_SKIP() << "a Trash reached through a link is one of root's links";
    if (c.arrange)
        c.arrange(root.path(), trashFolder);
    const QString item = trashFolder + QStringLiteral("/files/letter.txt");
    writeBytes(item, "letter");
    writeBytes(trashFolder + QStringLiteral("/info/letter.txt.trashinfo"),
               "[Trash Info]\nPath=" + c.recorded(root.path(), trashFolder) + "\nDeletionDate=2026-12-20T08:00:00\n");
    const QStringList before = trashContents();
    const QString configured = c.configuredTrash ? c.configuredTrash(root.path(), trashFolder) : trashFolder;
    FreedesktopTrash trash({configured, ::getuid(), path(QStringLiteral("mounts"))});
    const QString trashed = configured + QStringLiteral("/files/letter.txt");

    const PutBackOutcome back = makesFolders ? trash.putBackMakingFolders(trashed) : trash.putBack(trashed);

    EXPECT_NE(back.error, 0);
    EXPECT_EQ(back.failure, PutBackFailure::placeInTrash) << "said as a place inside the Trash, not a missing folder";
    EXPECT_TRUE(back.restoredPath.isEmpty());
    EXPECT_EQ(trashContents(), before) << "nothing made, moved or lost inside the Trash";
    QFile kept(item);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "letter");
}

QByteArray encoded(const QString& path) { return QUrl::toPercentEncoding(path, "/"); }

INSTANTIATE_TEST_SUITE_P(
    Places, PutBackIntoTheTrash,
    ::testing::Combine(
        ::testing::Values(
            PlaceCase{"missing folders deep inside files",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/files/gone/deeper/letter.txt")); },
                      {}, {}},
            PlaceCase{"a missing folder right inside files",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/files/gone/letter.txt")); }, {}, {}},
            PlaceCase{"inside a trashed folder",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/files/box/inner/letter.txt")); },
                      [](const QString&, const QString& trash) {
                          writeBytes(trash + QStringLiteral("/files/box/inner/kept.txt"), "kept");
                          writeBytes(trash + QStringLiteral("/info/box.trashinfo"),
                                     "[Trash Info]\nPath=/tmp/box\nDeletionDate=2026-12-20T08:00:00\n");
                      },
                      {}},
            PlaceCase{"the Trash folder itself",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/letter.txt")); }, {}, {}},
            PlaceCase{"a missing folder beside files and info",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/expunged/old/letter.txt")); }, {},
                      {}},
            PlaceCase{"a relative path into files",
                      [](const QString&, const QString&) { return QByteArray("Trash/files/gone/letter.txt"); }, {}, {}},
            PlaceCase{"a path spelt with dots",
                      [](const QString&, const QString& trash) {
                          return encoded(trash + QStringLiteral("/../Trash/./files/gone/letter.txt"));
                      },
                      {}, {}},
            PlaceCase{"a link that leads into files",
                      [](const QString& root, const QString&) { return encoded(root + QStringLiteral("/shortcut/gone/letter.txt")); },
                      [](const QString& root, const QString& trash) {
                          ASSERT_EQ(::symlink(QFile::encodeName(trash + QStringLiteral("/files")).constData(),
                                              QFile::encodeName(root + QStringLiteral("/shortcut")).constData()),
                                    0);
                      },
                      {}},
            PlaceCase{"the Trash known under another name than the one recorded",
                      [](const QString&, const QString& trash) { return encoded(trash + QStringLiteral("/files/gone/letter.txt")); },
                      [](const QString& root, const QString&) {
                          ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/home")).constData(),
                                              QFile::encodeName(root + QStringLiteral("/linked-home")).constData()),
                                    0);
                      },
                      [](const QString& root, const QString&) { return root + QStringLiteral("/linked-home/.local/share/Trash"); }}),
        ::testing::Bool()),
    [](const ::testing::TestParamInfo<std::tuple<PlaceCase, bool>>& info) {
        std::string name = std::get<0>(info.param).what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch)))
                ch = '_';
        return name + (std::get<1>(info.param) ? "_makingFolders" : "");
    });

// The rule keeps nothing else from coming back: a place outside the Trash beside it, whose name
// begins as the Trash's does, is made and reached.
TEST(PutBackBesideTheTrash, APlaceNamedLikeTheTrashButOutsideItComesBack)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    writeBytes(root.filePath(QStringLiteral("mounts")), "rootfs / ext4 rw 0 0\n");
    const QString trashFolder = root.filePath(QStringLiteral("home/.local/share/Trash"));
    const QString original = root.filePath(QStringLiteral("home/.local/share/Trash-notes/files/letter.txt"));
    writeBytes(trashFolder + QStringLiteral("/files/letter.txt"), "letter");
    writeBytes(trashFolder + QStringLiteral("/info/letter.txt.trashinfo"),
               "[Trash Info]\nPath=" + encoded(original) + "\nDeletionDate=2026-12-20T08:00:00\n");
    FreedesktopTrash trash({trashFolder, ::getuid(), root.filePath(QStringLiteral("mounts"))});

    const PutBackOutcome back = trash.putBackMakingFolders(trashFolder + QStringLiteral("/files/letter.txt"));

    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.restoredPath, original);
    EXPECT_TRUE(QFileInfo::exists(original));
    EXPECT_FALSE(QFileInfo::exists(trashFolder + QStringLiteral("/info/letter.txt.trashinfo")));
}

} // namespace freedesktop_place_in_trash_tests
} // namespace quaymark::platform
