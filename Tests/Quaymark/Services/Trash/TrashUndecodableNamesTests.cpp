// Trash items whose names are not UTF-8, trashed by another program: listed with a marked name,
// put back under the exact bytes recorded, and deleted one by one even when two names decode alike.
#include "Services/Trash/TrashFileSystemSnapshotReader.hpp"
#include "Services/Trash/TrashItemActions.hpp"

#include "Foundation/NativePath.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QFile>
#include <QTemporaryDir>

#include "Support/NativeFileTree.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::trash_undecodable_names_tests {

// Files made and looked at by their bytes, never through a decoded name.
QByteArray nativeRoot(const QTemporaryDir& root) { return QFile::encodeName(root.path()); }

void writeBytes(const QByteArray& path, const QByteArray& contents)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0) << path.toHex().constData();
    ASSERT_EQ(::write(fd, contents.constData(), size_t(contents.size())), contents.size());
    ::close(fd);
}

QByteArray readBytes(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    char buffer[256];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return QByteArray(buffer, qsizetype(std::max<ssize_t>(read, 0)));
}

bool exists(const QByteArray& path)
{
    struct stat status {};
    return ::lstat(path.constData(), &status) == 0;
}

class TrashUndecodableNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        const QByteArray base = nativeRoot(root);
        for (const char* folder : {"/Trash", "/Trash/files", "/Trash/info", "/original"})
            ASSERT_EQ(::mkdir((base + folder).constData(), 0700), 0);
        writeBytes(base + "/mounts", "rootfs / ext4 rw 0 0\n");
        recycler = std::make_shared<platform::FreedesktopTrash>(
            platform::FreedesktopTrash::Locations{root.filePath(QStringLiteral("Trash")), ::getuid(), root.filePath(QStringLiteral("mounts"))});
    }

    // An item as another program trashes it: its bytes in "files", its Path= percent-encoded.
    void trashAsAnotherProgram(const QByteArray& name, const QByteArray& percentEncodedName)
    {
        const QByteArray base = nativeRoot(root);
        writeBytes(base + "/Trash/files/" + name, "contents of " + name);
        writeBytes(base + "/Trash/info/" + name + ".trashinfo",
                   "[Trash Info]\nPath=" + base.toPercentEncoding("/") + "/original/" + percentEncodedName
                       + "\nDeletionDate=2024-05-01T10:00:00\n");
    }

    QList<TrashItem> listed() const
    {
        const auto items = TrashFileSystemSnapshotReader::items({files()}, seconds(30), SystemClock::shared());
        return items.value_or(QList<TrashItem>{});
    }

    TrashItem itemNamed(const QByteArray& bytes) const
    {
        for (const TrashItem& item : listed())
            if (NativePath::toNative(item.url.toLocalFile()) == nativeRoot(root) + "/Trash/files/" + bytes)
                return item;
        ADD_FAILURE() << "not listed: " << bytes.toHex().constData();
        return {};
    }

    QString files() const { return root.filePath(QStringLiteral("Trash/files")); }
    TrashItemActionContext context() const { return {{files()}, recycler, {}, {}}; }

    test_support::NativeTemporaryDir root;
    std::shared_ptr<platform::FreedesktopTrash> recycler;
};

TEST_F(TrashUndecodableNames, ALatinOneNameIsListedMarkedAndPutBackUnderItsOwnBytes)
{
    trashAsAnotherProgram("caf\xe9.txt", "caf%E9.txt");
    const QList<TrashItem> items = listed();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(displayedFileName(items[0].name), QStringLiteral("caf\uFFFD.txt (invalid encoding)"));
    EXPECT_TRUE(items[0].deletedAt.has_value()) << "its information file was found by its bytes";

    EXPECT_EQ(TrashService::restore(items[0], context()), TrashItemActionResult::succeeded);
    const QByteArray base = nativeRoot(root);
    EXPECT_EQ(readBytes(base + "/original/caf\xe9.txt"), QByteArray("contents of caf\xe9.txt"));
    EXPECT_FALSE(exists(base + "/original/caf\xef\xbf\xbd.txt"));
    EXPECT_FALSE(exists(base + "/Trash/files/caf\xe9.txt"));
    EXPECT_FALSE(exists(base + "/Trash/info/caf\xe9.txt.trashinfo"));
}

TEST_F(TrashUndecodableNames, TwoNamesThatDecodeAlikeAreTwoItemsEachActedOnAlone)
{
    trashAsAnotherProgram("bad\xe9.txt", "bad%E9.txt");
    trashAsAnotherProgram("bad\xef\xbf\xbd.txt", "bad%EF%BF%BD.txt");
    const QList<TrashItem> items = listed();
    ASSERT_EQ(items.size(), 2);
    EXPECT_NE(items[0].url, items[1].url);
    QStringList shown{displayedFileName(items[0].name), displayedFileName(items[1].name)};
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("bad\uFFFD.txt"), QStringLiteral("bad\uFFFD.txt (invalid encoding)")}));

    const QByteArray base = nativeRoot(root);
    // Deleting the Latin-1 one leaves the other and its information.
    EXPECT_EQ(TrashService::deletePermanently(itemNamed("bad\xe9.txt"), {files()}), TrashItemActionResult::succeeded);
    EXPECT_FALSE(exists(base + "/Trash/files/bad\xe9.txt"));
    EXPECT_FALSE(exists(base + "/Trash/info/bad\xe9.txt.trashinfo"));
    EXPECT_TRUE(exists(base + "/Trash/files/bad\xef\xbf\xbd.txt"));
    EXPECT_TRUE(exists(base + "/Trash/info/bad\xef\xbf\xbd.txt.trashinfo"));

    // Putting back the other one restores it under its own bytes.
    trashAsAnotherProgram("bad\xe9.txt", "bad%E9.txt");
    EXPECT_EQ(TrashService::restore(itemNamed("bad\xef\xbf\xbd.txt"), context()), TrashItemActionResult::succeeded);
    EXPECT_EQ(readBytes(base + "/original/bad\xef\xbf\xbd.txt"), QByteArray("contents of bad\xef\xbf\xbd.txt"));
    EXPECT_FALSE(exists(base + "/original/bad\xe9.txt"));
    EXPECT_TRUE(exists(base + "/Trash/files/bad\xe9.txt"));
    // And the Latin-1 one after it, beside it.
    EXPECT_EQ(TrashService::restore(itemNamed("bad\xe9.txt"), context()), TrashItemActionResult::succeeded);
    EXPECT_EQ(readBytes(base + "/original/bad\xe9.txt"), QByteArray("contents of bad\xe9.txt"));
    EXPECT_EQ(readBytes(base + "/original/bad\xef\xbf\xbd.txt"), QByteArray("contents of bad\xef\xbf\xbd.txt"));
}

TEST_F(TrashUndecodableNames, ControlCharactersInANameAreShownOnOneLineAndKeptInTheRecord)
{
    const struct {
        const char* what;
        QByteArray name;
        QString shown;
    } cases[] = {
        {"a newline", QByteArray("two\nlines.txt"), QStringLiteral("two\u240Alines.txt")},
        {"a carriage return and a tab", QByteArray("a\rb\tc"), QStringLiteral("a\u240Db\u2409c")},
        {"Unicode's line separator", QByteArray("x\xe2\x80\xa8y"), QStringLiteral("x\u2424y")},
        {"a newline beside a byte that is no UTF-8", QByteArray("n\n\xe9"), QStringLiteral("n\u240A\uFFFD (invalid encoding)")},
    };
    const QByteArray base = nativeRoot(root);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray original = base + "/original/" + c.name;
        writeBytes(original, "contents");
        const platform::RecycleOutcome outcome = recycler->recycle({NativePath::fromNative(original)});
        ASSERT_EQ(outcome.trashed.size(), 1);
        // The information file keeps the name percent-encoded: its Path is one line.
        const QByteArray info = readBytes(base + "/Trash/info/" + c.name + ".trashinfo");
        EXPECT_EQ(info.count('\n'), 3) << info.constData();
        EXPECT_TRUE(info.contains("Path=" + original.toPercentEncoding("/") + "\n")) << info.constData();

        const QList<TrashItem> items = listed();
        ASSERT_EQ(items.size(), 1);
        EXPECT_EQ(displayedFileName(items[0].name), c.shown);
        EXPECT_FALSE(displayedFileName(items[0].name).contains(QLatin1Char('\n')));
        EXPECT_EQ(NativePath::toNative(items[0].name), c.name) << "the name itself keeps its bytes";

        EXPECT_EQ(TrashService::restore(items[0], context()), TrashItemActionResult::succeeded);
        EXPECT_EQ(readBytes(original), QByteArray("contents"));
        EXPECT_TRUE(listed().isEmpty());
        ASSERT_EQ(::unlink(original.constData()), 0);
    }
}

} // namespace quaymark::trash_undecodable_names_tests
