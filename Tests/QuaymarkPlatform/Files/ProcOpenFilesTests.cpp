#include "Files/ProcOpenFiles.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace quaymark::platform {
namespace proc_open_files_tests {

struct LinkCase {
    const char* name;
    QByteArray link;
    std::optional<QString> expected;
};

class DescriptorLinks : public ::testing::TestWithParam<LinkCase> {};

TEST_P(DescriptorLinks, NameAFileOnlyByAnAbsolutePathOutsideTheKernelsTrees)
{
    EXPECT_EQ(ProcOpenFiles::filePath(GetParam().link), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DescriptorLinks,
    ::testing::Values(LinkCase{"document", "/home/u/Report.odt", QStringLiteral("/home/u/Report.odt")},
                    LinkCase{"spaces", "/home/u/My Notes.txt", QStringLiteral("/home/u/My Notes.txt")},
                    LinkCase{"socket", "socket:[12345]", std::nullopt}, LinkCase{"pipe", "pipe:[77]", std::nullopt},
                    LinkCase{"anonymous", "anon_inode:[eventfd]", std::nullopt},
                    LinkCase{"deleted", "/tmp/x.txt (deleted)", std::nullopt},
                    LinkCase{"memoryFile", "/memfd:shm (deleted)", std::nullopt},
                    LinkCase{"memoryFileKept", "/memfd:wayland", std::nullopt},
                    LinkCase{"device", "/dev/null", std::nullopt}, LinkCase{"procFile", "/proc/1/status", std::nullopt},
                    LinkCase{"sysRoot", "/sys", std::nullopt},
                    LinkCase{"devLikeFolder", "/devices/list.txt", QStringLiteral("/devices/list.txt")},
                    LinkCase{"relative", "home/u/a.txt", std::nullopt}, LinkCase{"empty", "", std::nullopt},
                    LinkCase{"nul", QByteArray("/a\0b", 4), std::nullopt}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// A /proc tree of a few processes: each a "status" naming its user and an "fd" folder of links.
class FakeProcTree : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath("proc");
        files = dir.filePath("files");
        ASSERT_TRUE(QDir().mkpath(files));
        for (const char* name : {"Report.odt", "Notes.txt", "Other.txt"}) {
            QFile file(files + "/" + name);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("x");
        }
        ASSERT_TRUE(QDir().mkpath(files + "/Folder"));
    }
    void addProcess(qint32 pid, quint32 user, const QList<std::pair<int, QString>>& links)
    {
        const QString folder = root + "/" + QString::number(pid);
        ASSERT_TRUE(QDir().mkpath(folder + "/fd"));
        QFile status(folder + "/status");
        ASSERT_TRUE(status.open(QIODevice::WriteOnly));
        status.write(QStringLiteral("Name:\tapp\nPPid:\t1\nUid:\t%1\t%1\t%1\t%1\n").arg(user).toUtf8());
        for (const auto& [fd, target] : links)
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(folder + "/fd/" + QString::number(fd)).constData()), 0);
    }
    QTemporaryDir dir;
    QString root;
    QString files;
    const quint32 me = quint32(::geteuid());
};

TEST_F(FakeProcTree, ReadsTheRegularFilesOfThisUsersProcessesOnly)
{
    addProcess(100, me,
               {{0, QStringLiteral("/dev/null")}, {3, files + "/Report.odt"}, {4, files + "/Folder"},
                {5, QStringLiteral("socket:[99]")}, {6, files + "/Gone.txt (deleted)"}, {7, files + "/Notes.txt"},
                {8, files + "/Report.odt"}});
    addProcess(200, me + 1, {{3, files + "/Other.txt"}});
    addProcess(300, me, {{3, files + "/Missing.txt"}});

    QStringList found = ProcOpenFiles(root).openFiles({100, 200, 300, 400, 100, -1});
    found.sort();
    EXPECT_EQ(found, (QStringList{files + "/Notes.txt", files + "/Report.odt"}))
        << "the folder, socket, deleted and missing files, another user's process and an absent one add nothing";
}

TEST_F(FakeProcTree, ReadsNoMoreThanItsBoundOfDescriptorsOfAProcess)
{
    QList<std::pair<int, QString>> links;
    for (int fd = 0; fd < ProcOpenFiles::maximumDescriptorsPerProcess + 50; ++fd) {
        const QString path = files + QStringLiteral("/held-%1.txt").arg(fd);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        links.append({fd, path});
    }
    addProcess(100, me, links);
    EXPECT_EQ(ProcOpenFiles(root).openFiles({100}).size(), ProcOpenFiles::maximumDescriptorsPerProcess);
}

} // namespace proc_open_files_tests
} // namespace quaymark::platform
