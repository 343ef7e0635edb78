// Finder drawer items whose names are not UTF-8, beside a name that decodes to the same text:
// each listed as its own item, renamed and trashed by its own bytes.
#include "Services/Finder/FinderFolderListing.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"

#include "Foundation/NativePath.hpp"
#include "Freedesktop/Trash/FreedesktopTrash.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTemporaryDir>

#include "Support/NativeFileTree.hpp"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::finder_undecodable_names_tests {

const QByteArray kLatin("bad\xe9.txt");
const QByteArray kReplacement("bad\xef\xbf\xbd.txt");

bool settles(const std::function<bool()>& done)
{
    QDeadlineTimer deadline(30000);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The folder's names as the kernel has them.
QList<QByteArray> namesOnDisk(const QByteArray& folder)
{
    QList<QByteArray> names;
    DIR* directory = ::opendir(folder.constData());
    if (!directory)
        return names;
    while (const dirent* entry = ::readdir(directory)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray contentsOf(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return QByteArrayLiteral("<missing>");
    char buffer[256];
    const ssize_t read = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    return QByteArray(buffer, qsizetype(std::max<ssize_t>(read, 0)));
}

class FinderUndecodableNames : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        ASSERT_EQ(::mkdir((native() + "/work").constData(), 0700), 0);
        for (const QByteArray& name : {kLatin, kReplacement}) {
            const int fd = ::open((work() + '/' + name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            ASSERT_GE(fd, 0);
            ASSERT_EQ(::write(fd, name.constData(), size_t(name.size())), name.size());
            ::close(fd);
        }
        FinderDrawerFileActions::Dependencies dependencies;
        dependencies.recycler = std::make_shared<platform::FreedesktopTrash>(
            platform::FreedesktopTrash::Locations{root.filePath(QStringLiteral("Trash")), ::getuid()});
        FinderDrawerFileActions::Host host;
        host.beep = [this] { ++beeps; };
        host.setClipboardData = [this](const QHash<QString, QByteArray>& data) { clipboard = data; };
        host.refreshFolderContaining = [this](const QUrl&, const QUrl& select) { renamedTo.append(select); };
        host.refreshChangedFolders = [this](const QList<QUrl>&, const QList<QUrl>& cleared) {
            trashed.append(cleared);
            return true;
        };
        actions = std::make_unique<FinderDrawerFileActions>(std::move(dependencies), std::move(host));
    }
    QByteArray native() const { return QFile::encodeName(root.path()); }
    QByteArray work() const { return native() + "/work"; }

    QList<FinderDrawerFileItem> listed() const
    {
        return FinderFolderListing::contents(root.filePath(QStringLiteral("work")), false, 100);
    }
    // The listed item whose path is these bytes.
    FinderDrawerPreviewItem listedItem(const QByteArray& name) const
    {
        for (const FinderDrawerFileItem& item : listed())
            if (NativePath::toNative(item.url.toLocalFile()) == work() + '/' + name)
                return FinderDrawerPreviewItem{.id = item.id, .name = item.name, .url = item.url};
        ADD_FAILURE() << "not listed: " << name.toHex().constData();
        return {};
    }

    test_support::NativeTemporaryDir root;
    std::unique_ptr<FinderDrawerFileActions> actions;
    int beeps = 0;
    QHash<QString, QByteArray> clipboard;
    QList<QUrl> renamedTo;
    QList<QUrl> trashed;
};

TEST_F(FinderUndecodableNames, TwoNamesThatDecodeAlikeAreTwoItemsShownApart)
{
    const QList<FinderDrawerFileItem> items = listed();
    ASSERT_EQ(items.size(), 2);
    EXPECT_NE(items[0].id, items[1].id);
    EXPECT_NE(items[0].url, items[1].url);
    QList<QByteArray> paths{NativePath::toNative(items[0].id), NativePath::toNative(items[1].id)};
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths, (QList<QByteArray>{work() + '/' + kLatin, work() + '/' + kReplacement}));
    QStringList shown{displayedFileName(items[0].name), displayedFileName(items[1].name)};
    shown.sort();
    EXPECT_EQ(shown, (QStringList{QStringLiteral("bad\uFFFD.txt"), QStringLiteral("bad\uFFFD.txt (invalid encoding)")}));
    // The items' own lookups go by the bytes.
    EXPECT_EQ(FinderFolderListing::fileItems({items[0].url, items[1].url}).size(), 2);
}

TEST_F(FinderUndecodableNames, CopyPathCopiesEachNamesBytes)
{
    const struct {
        QByteArray name;
        QByteArray uriName; // the name in the URI, percent-encoded
    } cases[] = {
        {kLatin, "bad%E9.txt"},
        {kReplacement, "bad%EF%BF%BD.txt"},
    };
    for (const auto& c : cases) {
        clipboard.clear();
        actions->copyPaths({listedItem(c.name).url});
        EXPECT_EQ(clipboard.value(QStringLiteral("text/plain")), work() + '/' + c.name) << c.name.toHex().constData();
        const QByteArray uri = clipboard.value(QStringLiteral("text/uri-list"));
        EXPECT_TRUE(uri.startsWith("file://")) << uri.constData();
        EXPECT_TRUE(uri.endsWith(QByteArray("/work/") + c.uriName + "\r\n")) << uri.constData();
    }
    // Two paths: one a line.
    actions->copyPaths({listedItem(kLatin).url, listedItem(kReplacement).url});
    EXPECT_EQ(clipboard.value(QStringLiteral("text/plain")), work() + '/' + kLatin + '\n' + work() + '/' + kReplacement);
    EXPECT_EQ(clipboard.value(QStringLiteral("text/uri-list")).count("\r\n"), 2);
}

TEST_F(FinderUndecodableNames, EachRenameActsOnItsOwnFile)
{
    actions->rename(listedItem(kLatin), QStringLiteral("latin.txt"));
    ASSERT_TRUE(settles([&] { return renamedTo.size() + beeps >= 1; }));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(namesOnDisk(work()), (QList<QByteArray>{kReplacement, "latin.txt"}));
    EXPECT_EQ(contentsOf(work() + "/latin.txt"), kLatin);

    actions->rename(listedItem(kReplacement), QStringLiteral("replacement.txt"));
    ASSERT_TRUE(settles([&] { return renamedTo.size() + beeps >= 2; }));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(namesOnDisk(work()), (QList<QByteArray>{"latin.txt", "replacement.txt"}));
    EXPECT_EQ(contentsOf(work() + "/replacement.txt"), kReplacement);
}

TEST_F(FinderUndecodableNames, EachMoveToTheTrashActsOnItsOwnFileAndRecordsItsBytes)
{
    actions->moveToTrash({listedItem(kLatin)});
    ASSERT_TRUE(settles([&] { return !trashed.isEmpty() || beeps > 0; }));
    EXPECT_EQ(beeps, 0);
    EXPECT_EQ(namesOnDisk(work()), QList<QByteArray>{kReplacement});
    EXPECT_EQ(namesOnDisk(native() + "/Trash/files"), QList<QByteArray>{kLatin});
    EXPECT_TRUE(contentsOf(native() + "/Trash/info/" + kLatin + ".trashinfo").contains("\nPath=" + native().toPercentEncoding("/") + "/work/bad%E9.txt\n"));

    actions->moveToTrash({listedItem(kReplacement)});
    ASSERT_TRUE(settles([&] { return trashed.size() >= 2 || beeps > 0; }));
    EXPECT_EQ(beeps, 0);
    EXPECT_TRUE(namesOnDisk(work()).isEmpty());
    EXPECT_EQ(namesOnDisk(native() + "/Trash/files"), (QList<QByteArray>{kLatin, kReplacement}));
    EXPECT_EQ(contentsOf(native() + "/Trash/files/" + kReplacement), kReplacement);
}

} // namespace quaymark::finder_undecodable_names_tests
