#include "Services/Trash/TrashItemActions.hpp"
#include "Services/Trash/TrashItemPathPolicy.hpp"
#include "Services/Trash/TrashService.hpp"

#include "Freedesktop/Trash/FreedesktopTrash.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::trash_item_actions_tests {


constexpr uid_t kActionsOtherUser = 65534;

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << qPrintable(path);
    file.write(bytes);
}

QByteArray contentsOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool existsAsLinkOrFile(const QString& path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0;
}

void linkAsOtherUser(const QString& target, const QString& link)
{
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::lchown(QFile::encodeName(link).constData(), kActionsOtherUser, kActionsOtherUser), 0);
    }
}

// The item as a listing reports it: the entry itself, never what a link leads to.
TrashItem listed(const QString& path)
{
    struct stat status {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &status), 0) << qPrintable(path);
    TrashItem item;
    item.url = QUrl::fromLocalFile(path);
    item.name = QFileInfo(path).fileName();
    item.isDirectory = S_ISDIR(status.st_mode);
    item.modificationDate =
        QDateTime::fromMSecsSinceEpoch(qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1'000'000, QTimeZone::utc());
    return item;
}

void setModificationTime(const QString& path, time_t seconds)
{
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// A home with its Trash, filled through the desktop's own recycler.
class TrashItemActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        writeFile(path("mounts"), "rootfs / ext4 rw 0 0\n");
        recycler = std::make_shared<platform::FreedesktopTrash>(
            platform::FreedesktopTrash::Locations{path("home/.local/share/Trash"), ::getuid(), path("mounts")});
        QDir().mkpath(files());
        QDir().mkpath(path("home/.local/share/Trash/info"));
    }
    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QString files() const { return path("home/.local/share/Trash/files"); }
    QString infoOf(const QString& inTrash) const
    {
        return path("home/.local/share/Trash/info/") + QFileInfo(inTrash).fileName() + QStringLiteral(".trashinfo");
    }
    TrashItemActionContext context() const { return {{files()}, recycler, {}, {}}; }
    QString trashed(const QString& original)
    {
        const platform::RecycleOutcome outcome = recycler->recycle({original});
        EXPECT_EQ(outcome.trashed.size(), 1) << (outcome.error ? qPrintable(*outcome.error) : "");
        return outcome.trashed.isEmpty() ? QString() : outcome.trashed[0].second;
    }

    QTemporaryDir root;
    std::shared_ptr<platform::FreedesktopTrash> recycler;
};


struct PolicyCase {
    const char* what;
    QString url;
    QStringList directories;
    bool contained;
};

void PrintTo(const PolicyCase& test, std::ostream* out) { *out << test.what; }

class TrashItemPathPolicyTable : public ::testing::TestWithParam<PolicyCase> {};

TEST_P(TrashItemPathPolicyTable, OnlyDirectChildrenOfATrashFolderQualify)
{
    const PolicyCase& test = GetParam();
    EXPECT_EQ(TrashItemPathPolicy::contains(QUrl(test.url), test.directories), test.contained) << test.what;
}

const QString kPolicyFiles = QStringLiteral("/home/u/.local/share/Trash/files");
const QString kPolicyVolumeFiles = QStringLiteral("/media/u/disk/.Trash-1000/files");
// "Café" with the accent as its own combining mark, and as one letter.
const QString kPolicyDecomposed = QStringLiteral("/t/Cafe\u0301/files");
const QString kPolicyComposed = QStringLiteral("file:///t/Caf%C3%A9/files/a");

INSTANTIATE_TEST_SUITE_P(
    Locations, TrashItemPathPolicyTable,
    ::testing::Values(
        PolicyCase{"a direct child", "file://" + kPolicyFiles + "/report.pdf", {kPolicyFiles}, true},
        PolicyCase{"a child of the second folder", "file://" + kPolicyVolumeFiles + "/a", {kPolicyFiles, kPolicyVolumeFiles}, true},
        PolicyCase{"a folder given unclean", "file://" + kPolicyFiles + "/a", {kPolicyFiles + "/./"}, true},
        PolicyCase{"the Trash folder itself", "file://" + kPolicyFiles, {kPolicyFiles}, false},
        PolicyCase{"inside a trashed folder", "file://" + kPolicyFiles + "/old/main.cpp", {kPolicyFiles}, false},
        PolicyCase{"a parent-folder step", "file://" + kPolicyFiles + "/../files/a", {kPolicyFiles}, false},
        PolicyCase{"a current-folder step", "file://" + kPolicyFiles + "/./a", {kPolicyFiles}, false},
        PolicyCase{"an empty step", "file:///home/u/.local/share/Trash//files/a", {kPolicyFiles}, false},
        PolicyCase{"a trailing slash", "file://" + kPolicyFiles + "/a/", {kPolicyFiles}, false},
        PolicyCase{"outside every Trash", "file:///home/u/Documents/a", {kPolicyFiles}, false},
        PolicyCase{"a web address", "https://example.com" + kPolicyFiles + "/a", {kPolicyFiles}, false},
        PolicyCase{"a file address with a query", "file://" + kPolicyFiles + "/a?x=1", {kPolicyFiles}, false},
        PolicyCase{"no folders", "file://" + kPolicyFiles + "/a", {}, false},
        PolicyCase{"another case", "file:///home/u/.local/share/trash/files/a", {kPolicyFiles}, false},
        PolicyCase{"canonically equal names", kPolicyComposed, {kPolicyDecomposed}, true}));

TEST_F(TrashItemActions, PutBackReturnsTheItemAndDropsItsInformation)
{
    const QString original = path("home/Documents/plan.txt");
    writeFile(original, "plan");
    const QString inTrash = trashed(original);

    EXPECT_EQ(TrashService::restore(listed(inTrash), context()), TrashItemActionResult::succeeded);

    EXPECT_EQ(contentsOf(original), "plan");
    EXPECT_FALSE(existsAsLinkOrFile(inTrash));
    EXPECT_FALSE(existsAsLinkOrFile(infoOf(inTrash)));
}

TEST_F(TrashItemActions, PutBackOntoATakenNameFailsAndKeepsBoth)
{
    const QString original = path("home/Documents/plan.txt");
    writeFile(original, "old");
    const QString inTrash = trashed(original);
    writeFile(original, "new");

    EXPECT_EQ(TrashService::restore(listed(inTrash), context()), TrashItemActionResult::failed);

    EXPECT_EQ(contentsOf(original), "new");
    EXPECT_EQ(contentsOf(inTrash), "old");
    EXPECT_TRUE(existsAsLinkOrFile(infoOf(inTrash)));
}

TEST_F(TrashItemActions, PutBackIntoAMissingFolderMakesTheFolderAgain)
{
    const QString original = path("home/Gone/deeper/plan.txt");
    writeFile(original, "plan");
    const QString inTrash = trashed(original);
    ASSERT_TRUE(QDir(path("home/Gone")).removeRecursively());

    EXPECT_EQ(TrashService::restore(listed(inTrash), context()), TrashItemActionResult::succeeded);

    EXPECT_EQ(contentsOf(original), "plan");
    EXPECT_FALSE(existsAsLinkOrFile(inTrash));
    EXPECT_FALSE(existsAsLinkOrFile(infoOf(inTrash)));
}

// An item whose folder is on another file system than the Trash's (the shared-memory one) comes
// back there, copied, and leaves the Trash with its information.
TEST_F(TrashItemActions, PutBackToAnotherDiskCopiesTheItemThereAndLeavesTheTrash)
{
    QTemporaryDir otherDisk(QStringLiteral("/dev/shm/quaymark-put-back-XXXXXX"));
    struct stat here {};
    struct stat there {};
    ASSERT_TRUE(otherDisk.isValid()) << "no second file system at /dev/shm to put back to";
    ASSERT_EQ(::stat(QFile::encodeName(root.path()).constData(), &here), 0);
    ASSERT_EQ(::stat(QFile::encodeName(otherDisk.path()).constData(), &there), 0);
    ASSERT_NE(here.st_dev, there.st_dev) << "/dev/shm is on the Trash's file system";
    const QString original = path("home/Documents/plan.txt");
    writeFile(original, "plan");
    const QString inTrash = trashed(original);
    ASSERT_FALSE(inTrash.isEmpty());
    const QString elsewhere = otherDisk.filePath(QStringLiteral("Documents/plan.txt"));
    ASSERT_TRUE(QFile::remove(infoOf(inTrash)));
    writeFile(infoOf(inTrash), "[Trash Info]\nPath=" + QFile::encodeName(elsewhere) + "\nDeletionDate=2026-12-20T08:00:00\n");

    const TrashRestoreOutcome outcome = TrashService::restore(listed(inTrash), context());

    EXPECT_EQ(outcome.result, TrashItemActionResult::succeeded);
    EXPECT_FALSE(outcome.refusal.has_value());
    EXPECT_EQ(contentsOf(elsewhere), "plan") << "its folder made again there";
    EXPECT_FALSE(existsAsLinkOrFile(inTrash));
    EXPECT_FALSE(existsAsLinkOrFile(infoOf(inTrash)));
}

// What keeps an item in the Trash is told apart, the item and its information staying as they
// were; a recorded place in the Trash's own folders leaves no entry there without information.
TEST_F(TrashItemActions, APutBackRefusalSaysWhyAndLeavesTheItemWithItsInformation)
{
    using Reason = TrashPutBackRefusal::Reason;
    const auto record = [&](const QString& inTrash, const QByteArray& recordedPath) {
        ASSERT_TRUE(QFile::remove(infoOf(inTrash)));
        writeFile(infoOf(inTrash), "[Trash Info]\nPath=" + recordedPath + "\nDeletionDate=2026-12-20T08:00:00\n");
    };
    const struct {
        const char* what;
        std::function<void(const QString& original, const QString& inTrash)> arrange;
        Reason reason;
        QString recorded; // the original path the refusal names; empty: the item's own
    } cases[] = {
        {"its name is taken", [&](const QString& original, const QString&) { writeFile(original, "new"); }, Reason::nameTaken, {}},
        {"its information is a link",
         [&](const QString&, const QString& inTrash) {
             const QString forged = path("forged.trashinfo");
             writeFile(forged, "[Trash Info]\nPath=" + QFile::encodeName(path("elsewhere.txt")) + "\nDeletionDate=2026-12-20T08:00:00\n");
             ASSERT_TRUE(QFile::remove(infoOf(inTrash)));
             ASSERT_EQ(::symlink(QFile::encodeName(forged).constData(), QFile::encodeName(infoOf(inTrash)).constData()), 0);
         },
         Reason::informationNotTrusted, QStringLiteral("-")},
        {"its information is a pipe",
         [&](const QString&, const QString& inTrash) {
             ASSERT_TRUE(QFile::remove(infoOf(inTrash)));
             ASSERT_EQ(::mkfifo(QFile::encodeName(infoOf(inTrash)).constData(), 0600), 0);
         },
         Reason::informationNotTrusted, QStringLiteral("-")},
        {"its information is gone", [&](const QString&, const QString& inTrash) { ASSERT_TRUE(QFile::remove(infoOf(inTrash))); },
         Reason::informationUnreadable, QStringLiteral("-")},
        {"it names the Trash's files folder",
         [&](const QString&, const QString& inTrash) { record(inTrash, QFile::encodeName(files() + QStringLiteral("/moved.txt"))); },
         Reason::placeInTrash, files() + QStringLiteral("/moved.txt")},
        {"it names the Trash's info folder",
         [&](const QString&, const QString& inTrash) {
             record(inTrash, QFile::encodeName(path("home/.local/share/Trash/info/moved.txt")));
         },
         Reason::placeInTrash, path("home/.local/share/Trash/info/moved.txt")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString original = path("home/Documents/plan.txt");
        writeFile(original, "plan");
        const QString inTrash = trashed(original);
        ASSERT_FALSE(inTrash.isEmpty());
        c.arrange(original, inTrash);
        const QStringList filesBefore = QDir(files()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);

        const TrashRestoreOutcome outcome = TrashService::restore(listed(inTrash), context());

        EXPECT_EQ(outcome.result, TrashItemActionResult::failed);
        ASSERT_TRUE(outcome.refusal.has_value());
        EXPECT_EQ(static_cast<int>(outcome.refusal->reason), static_cast<int>(c.reason));
        if (c.recorded != QLatin1String("-")) {
            EXPECT_EQ(outcome.refusal->originalPath, c.recorded.isEmpty() ? original : c.recorded);
        }
        EXPECT_EQ(contentsOf(inTrash), "plan") << "the item stays in the Trash";
        EXPECT_TRUE(existsAsLinkOrFile(infoOf(inTrash)) || c.reason == Reason::informationUnreadable) << "with its information";
        EXPECT_EQ(QDir(files()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), filesBefore)
            << "nothing new in the Trash's files folder";
        // Clean for the next case.
        ::unlink(QFile::encodeName(infoOf(inTrash)).constData());
        QFile::remove(inTrash);
        QFile::remove(original);
    }
}

TEST_F(TrashItemActions, PutBackThroughALinkPlantedAfterTheListingMovesNothingOutside)
{
    const QString original = path("home/Documents/taxes/2026.pdf");
    writeFile(original, "taxes");
    const QString inTrash = trashed(original);
    const TrashItem item = listed(inTrash);
    const QString outside = path("elsewhere");
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(QDir(path("home/Documents/taxes")).removeRecursively());
    linkAsOtherUser(outside, path("home/Documents/taxes"));

    EXPECT_EQ(TrashService::restore(item, context()), TrashItemActionResult::failed);

    EXPECT_TRUE(QDir(outside).isEmpty());
    EXPECT_EQ(contentsOf(inTrash), "taxes");
}

TEST_F(TrashItemActions, ALocationOutsideTheTrashIsNeverTouched)
{
    const QString loose = path("home/Documents/loose.txt");
    writeFile(loose, "loose");
    const QString nested = files() + QStringLiteral("/folder/inner.txt");
    writeFile(nested, "inner");

    for (const QString& where : {loose, nested, files()}) {
        const TrashItem item = listed(where);
        EXPECT_EQ(TrashService::restore(item, context()), TrashItemActionResult::failed) << qPrintable(where);
        EXPECT_EQ(TrashService::deletePermanently(item, {files()}), TrashItemActionResult::failed) << qPrintable(where);
    }
    EXPECT_EQ(contentsOf(loose), "loose");
    EXPECT_EQ(contentsOf(nested), "inner");
}

// An item the desktop's Trash could put back stays when it is not directly inside one of the
// folders the action was given.
TEST_F(TrashItemActions, PutBackOfAnItemOutsideTheGivenFoldersMovesNothing)
{
    const QString original = path("home/Documents/kept.txt");
    const QStringList others[] = {{}, {path("volume/.Trash-1000/files")}, {files() + QStringLiteral("/sub")}, {path("home")}};
    for (const QStringList& directories : others) {
        SCOPED_TRACE(qPrintable(directories.join(QLatin1Char(','))));
        writeFile(original, "kept");
        const QString inTrash = trashed(original);
        ASSERT_FALSE(existsAsLinkOrFile(original));

        EXPECT_EQ(TrashService::restore(listed(inTrash), {directories, recycler, {}}), TrashItemActionResult::failed);

        EXPECT_FALSE(existsAsLinkOrFile(original));
        EXPECT_EQ(contentsOf(inTrash), "kept");
        EXPECT_TRUE(existsAsLinkOrFile(infoOf(inTrash)));
        // The same item with its own folder named goes back.
        ASSERT_EQ(TrashService::restore(listed(inTrash), context()), TrashItemActionResult::succeeded);
        EXPECT_EQ(contentsOf(original), "kept");
        ASSERT_TRUE(QFile::remove(original));
    }
}

TEST_F(TrashItemActions, DeleteRemovesAnUnchangedItemWithItsInformation)
{
    const QString original = path("home/Documents/old project");
    writeFile(original + QStringLiteral("/main.cpp"), "int main() {}");
    writeFile(original + QStringLiteral("/src/deep/a.hpp"), "#pragma once");
    const QString inTrash = trashed(original);

    EXPECT_EQ(TrashService::deletePermanently(listed(inTrash), {files()}), TrashItemActionResult::succeeded);

    EXPECT_FALSE(existsAsLinkOrFile(inTrash));
    EXPECT_FALSE(existsAsLinkOrFile(infoOf(inTrash)));
    EXPECT_TRUE(QDir(files()).isEmpty());
}

TEST_F(TrashItemActions, DeleteOfAnItemChangedSinceTheListingFailsAndKeepsIt)
{
    const QString original = path("home/Documents/draft.txt");
    writeFile(original, "first");
    const QString inTrash = trashed(original);
    setModificationTime(inTrash, 1'700'000'000);
    const TrashItem item = listed(inTrash);
    // A newer file put in its place under the same name.
    ASSERT_TRUE(QFile::remove(inTrash));
    writeFile(inTrash, "second");
    setModificationTime(inTrash, 1'700'000'100);

    EXPECT_EQ(TrashService::deletePermanently(item, {files()}), TrashItemActionResult::failed);

    EXPECT_EQ(contentsOf(inTrash), "second");
    EXPECT_TRUE(existsAsLinkOrFile(infoOf(inTrash)));
    EXPECT_EQ(QDir(files()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("draft.txt")})
        << "the item keeps its own name in the Trash";

    TrashItem undated = item;
    undated.modificationDate.reset();
    EXPECT_EQ(TrashService::deletePermanently(undated, {files()}), TrashItemActionResult::succeeded)
        << "an item listed without a date is not compared";
}

TEST_F(TrashItemActions, DeletingALinkRemovesTheLinkAndNeverItsTarget)
{
    const QString target = path("home/Music/keep");
    writeFile(target + QStringLiteral("/song.ogg"), "song");
    const QString link = files() + QStringLiteral("/keep");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0);
    // A trashed folder that holds a link to the same place.
    const QString folder = files() + QStringLiteral("/box");
    writeFile(folder + QStringLiteral("/note.txt"), "n");
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + QStringLiteral("/inner")).constData()), 0);

    EXPECT_EQ(TrashService::deletePermanently(listed(link), {files()}), TrashItemActionResult::succeeded);
    EXPECT_EQ(TrashService::deletePermanently(listed(folder), {files()}), TrashItemActionResult::succeeded);

    EXPECT_FALSE(existsAsLinkOrFile(link));
    EXPECT_FALSE(existsAsLinkOrFile(folder));
    EXPECT_EQ(contentsOf(target + QStringLiteral("/song.ogg")), "song");
}

TEST_F(TrashItemActions, DeletingAnItemThatIsGoneFails)
{
    const QString inTrash = files() + QStringLiteral("/ghost.txt");
    writeFile(inTrash, "boo");
    const TrashItem item = listed(inTrash);
    ASSERT_TRUE(QFile::remove(inTrash));

    EXPECT_EQ(TrashService::deletePermanently(item, {files()}), TrashItemActionResult::failed);
}

TEST_F(TrashItemActions, AFileSystemRefusalIsAccessDenied)
{
    const QString inTrash = files() + QStringLiteral("/locked.txt");
    writeFile(inTrash, "locked");
    const TrashItem item = listed(inTrash);
    ASSERT_EQ(::chmod(QFile::encodeName(files()).constData(), 0555), 0);
    TrashItemActionResult result = TrashItemActionResult::succeeded;
    if (::geteuid() == 0) {
        // Root passes any mode: the deletion runs with another user's file-system rights.
        ASSERT_EQ(::chmod(QFile::encodeName(root.path()).constData(), 0755), 0);
        ::setfsuid(kActionsOtherUser);
        result = TrashService::deletePermanently(item, {files()});
        ::setfsuid(0);
    } else {
        result = TrashService::deletePermanently(item, {files()});
    }
    ::chmod(QFile::encodeName(files()).constData(), 0755);

    EXPECT_EQ(result, TrashItemActionResult::fileAccessDenied);
    EXPECT_EQ(contentsOf(inTrash), "locked");
}

TEST(TrashItemActionDirectories, AVolumeItemBringsItsOwnVolumeTrash)
{
    QTemporaryDir volume;
    const QString trash = volume.filePath(QStringLiteral(".Trash-%1").arg(::getuid()));
    QDir().mkpath(trash + QStringLiteral("/files"));
    TrashItem item;
    item.url = QUrl::fromLocalFile(trash + QStringLiteral("/files/a.txt"));

    const QStringList folders = TrashService::actionDirectories(item);

    EXPECT_EQ(folders, (QStringList{TrashService::userTrashDirectory(), trash + QStringLiteral("/files")}));
    item.url = QUrl::fromLocalFile(volume.filePath(QStringLiteral("elsewhere/files/a.txt")));
    EXPECT_EQ(TrashService::actionDirectories(item), QStringList{TrashService::userTrashDirectory()});
}

} // namespace quaymark::trash_item_actions_tests
