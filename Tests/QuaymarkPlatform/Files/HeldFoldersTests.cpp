// Folders held across a run of changes, and the one-step open of a folder with no link on its path.
#include "Files/HeldFolders.hpp"
#include "Files/NoFollowPaths.hpp"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <ostream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace held_folders_tests {

bool isOpen(int fd)
{
    return ::fcntl(fd, F_GETFD) != -1;
}

class HeldFoldersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"a/b", "ab", "c"})
            ASSERT_TRUE(QDir().mkpath(root.filePath(QString::fromUtf8(folder))));
    }
    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    // Opens the folder, counting the opens.
    int hold(HeldFolders& held, const char* relative)
    {
        const QString folder = path(relative);
        return held.folder(folder, [&] {
            ++opens;
            const int fd = ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            return fd >= 0 ? fd : -errno;
        });
    }
    QTemporaryDir root;
    int opens = 0;
};

TEST_F(HeldFoldersTest, AFolderOpensOnceAndAFailureIsTriedAgain)
{
    HeldFolders held;
    const int first = hold(held, "a/b");
    ASSERT_GE(first, 0);
    EXPECT_EQ(hold(held, "a/b"), first);
    EXPECT_EQ(opens, 1);

    EXPECT_EQ(hold(held, "later"), -ENOENT);
    ASSERT_TRUE(QDir().mkpath(path("later")));
    EXPECT_GE(hold(held, "later"), 0) << "a folder made after a failed open is reached";
    EXPECT_EQ(opens, 3);
}

TEST_F(HeldFoldersTest, ForgettingAFolderClosesItAndWhatIsBelowOnly)
{
    HeldFolders held;
    const int a = hold(held, "a");
    const int b = hold(held, "a/b");
    const int ab = hold(held, "ab");
    const int c = hold(held, "c");
    ASSERT_TRUE(a >= 0 && b >= 0 && ab >= 0 && c >= 0);

    held.forgetBelow(path("a"));

    EXPECT_FALSE(isOpen(a));
    EXPECT_FALSE(isOpen(b));
    EXPECT_TRUE(isOpen(ab)) << "a sibling sharing the name's start stays";
    EXPECT_TRUE(isOpen(c));
    EXPECT_EQ(held.size(), 2);
    opens = 0;
    EXPECT_GE(hold(held, "a/b"), 0);
    EXPECT_EQ(opens, 1) << "a forgotten folder is opened again";
}

TEST_F(HeldFoldersTest, HoldsABoundedNumberAndClosesThemWithItself)
{
    QList<int> descriptors;
    {
        HeldFolders held;
        for (int i = 0; i <= HeldFolders::maximumFolders; ++i) {
            const QString folder = root.filePath(QStringLiteral("many/%1").arg(i));
            ASSERT_TRUE(QDir().mkpath(folder));
            descriptors.append(held.folder(folder, [&] { return ::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
            EXPECT_LE(held.size(), HeldFolders::maximumFolders);
        }
        EXPECT_FALSE(isOpen(descriptors.first())) << "the first ones went when the bound was reached";
        EXPECT_TRUE(isOpen(descriptors.last()));
    }
    EXPECT_FALSE(isOpen(descriptors.last()));
}

struct WholeCase {
    const char* what;
    const char* relative; // below the fixture's root; empty: the path is given whole
    const char* whole;
    int expectedError; // 0: opens
};

void PrintTo(const WholeCase& test, std::ostream* out) { *out << test.what; }

class OpenWithoutLinks : public ::testing::TestWithParam<WholeCase> {};

TEST_P(OpenWithoutLinks, OnlyAPathWithoutAnyLinkOpensInOneStep)
{
    const WholeCase test = GetParam();
    QTemporaryDir root;
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("a/b"))));
    QFile file(root.filePath(QStringLiteral("a/file")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    ASSERT_EQ(::symlink(QFile::encodeName(root.filePath(QStringLiteral("a"))).constData(),
                        QFile::encodeName(root.filePath(QStringLiteral("link"))).constData()),
              0);
    const QString given = *test.relative ? root.filePath(QString::fromUtf8(test.relative)) : QString::fromUtf8(test.whole);
    struct stat status {};
    if (QString::fromUtf8(test.whole) == QLatin1String("/bin") && (::lstat("/bin", &status) != 0 || !S_ISLNK(status.st_mode)))
        GTEST_SKIP() << "no link at /bin";

    const int fd = NoFollowPaths::openWithoutLinks(QFile::encodeName(given));

    if (test.expectedError == 0) {
        ASSERT_GE(fd, 0) << test.what << ": " << std::strerror(-fd);
        struct stat opened {};
        struct stat expected {};
        ASSERT_EQ(::fstat(fd, &opened), 0);
        ASSERT_EQ(::stat(QFile::encodeName(given).constData(), &expected), 0);
        EXPECT_EQ(opened.st_ino, expected.st_ino) << test.what;
        ::close(fd);
    } else {
        EXPECT_EQ(fd, -test.expectedError) << test.what;
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Paths, OpenWithoutLinks,
    ::testing::Values(WholeCase{"a folder", "a/b", "", 0}, WholeCase{"the root", "", "/", 0},
                      WholeCase{"a link", "link", "", ELOOP}, WholeCase{"through a link", "link/b", "", ELOOP},
                      WholeCase{"through root's link", "", "/bin", ELOOP}, WholeCase{"a file", "a/file", "", ENOTDIR},
                      WholeCase{"a missing folder", "a/missing", "", ENOENT}, WholeCase{"a parent step", "a/b/../b", "", EINVAL},
                      WholeCase{"a step in place", "a/./b", "", EINVAL}, WholeCase{"a relative path", "", "tmp", EINVAL}));

} // namespace held_folders_tests
} // namespace quaymark::platform
