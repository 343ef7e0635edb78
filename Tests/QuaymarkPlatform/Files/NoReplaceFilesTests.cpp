#include "Files/NoReplaceFiles.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "Support/TestFileContents.hpp"

#include <cerrno>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace quaymark::platform {
namespace no_replace_tests {

using test_files::contentsOf;
using test_files::otherFileSystemFolder;
using test_files::writeFile;

// What already occupies the destination when the copy or move starts (the race the existence
// test cannot close).
struct OccupantCase {
    const char* name;
    std::function<void(const QString& destination, const QString& outside)> occupy;
};

const OccupantCase kOccupants[] = {
    {"file", [](const QString& destination, const QString&) { writeFile(destination, "theirs"); }},
    {"linkToOutside", [](const QString& destination, const QString& outside) { ASSERT_TRUE(QFile::link(outside, destination)); }},
    {"danglingLink", [](const QString& destination, const QString& outside) { ASSERT_TRUE(QFile::link(outside + ".none", destination)); }},
    {"folder", [](const QString& destination, const QString&) { ASSERT_TRUE(QDir().mkpath(destination)); }},
};

class NoReplaceOccupied : public ::testing::TestWithParam<OccupantCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        source = dir.filePath("source.txt");
        destination = dir.filePath("destination.txt");
        outside = dir.filePath("outside.txt");
        writeFile(source, "mine");
        writeFile(outside, "outside");
        GetParam().occupy(destination, outside);
    }
    void expectUntouched()
    {
        EXPECT_EQ(contentsOf(source), "mine");
        EXPECT_EQ(contentsOf(outside), "outside");
        EXPECT_FALSE(QFileInfo::exists(outside + ".none"));
        if (QString(GetParam().name) == "file") {
            EXPECT_EQ(contentsOf(destination), "theirs");
        }
    }
    QTemporaryDir dir;
    QString source, destination, outside;
};

TEST_P(NoReplaceOccupied, ACopyFailsWithoutWriting)
{
    EXPECT_EQ(NoReplaceFiles::copyExclusive(source, destination), EEXIST);
    expectUntouched();
}

TEST_P(NoReplaceOccupied, AMoveFailsWithoutReplacing)
{
    EXPECT_EQ(NoReplaceFiles::moveNoReplace(source, destination), EEXIST);
    expectUntouched();
}

INSTANTIATE_TEST_SUITE_P(Occupants, NoReplaceOccupied, ::testing::ValuesIn(kOccupants),
                         [](const ::testing::TestParamInfo<OccupantCase>& info) { return std::string(info.param.name); });

TEST(NoReplaceFiles, ACopyKeepsModeAndTimesAndTheIdentityTellsFilesApart)
{
    QTemporaryDir dir;
    const QString source = dir.filePath("tool.sh");
    writeFile(source, "#!/bin/sh\n");
    ASSERT_EQ(::chmod(QFile::encodeName(source).constData(), 0750), 0);
    const QString copy = dir.filePath("tool copy.sh");
    ASSERT_EQ(NoReplaceFiles::copyExclusive(source, copy), 0);
    EXPECT_EQ(QFileInfo(copy).permissions(), QFileInfo(source).permissions());
    const auto first = NoReplaceFiles::identity(source);
    const auto second = NoReplaceFiles::identity(copy);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->modifiedNanoseconds, second->modifiedNanoseconds);
    EXPECT_EQ(first->size, second->size);
    EXPECT_NE(first->inode, second->inode);
    EXPECT_FALSE(NoReplaceFiles::identity(dir.filePath("none")));
}

TEST(NoReplaceFiles, AnEmptyFolderGoesAndAFullOneStays)
{
    QTemporaryDir dir;
    ASSERT_EQ(NoReplaceFiles::createDirectory(dir.filePath("empty")), 0);
    EXPECT_EQ(NoReplaceFiles::createDirectory(dir.filePath("empty")), EEXIST);
    EXPECT_EQ(NoReplaceFiles::createDirectory(dir.filePath("no/parent")), ENOENT);
    writeFile(dir.filePath("full/file"), "x");
    EXPECT_EQ(NoReplaceFiles::removeEmptyDirectory(dir.filePath("full")), ENOTEMPTY);
    EXPECT_EQ(contentsOf(dir.filePath("full/file")), "x");
    EXPECT_EQ(NoReplaceFiles::removeEmptyDirectory(dir.filePath("empty")), 0);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("empty")));
}

TEST(NoReplaceFiles, AMoveAcrossFileSystemsCopiesExclusivelyThenRemoves)
{
    QTemporaryDir dir;
    const auto other = otherFileSystemFolder(dir.path());
    if (!other)
        GTEST_SKIP() << "one file system only";
    QTemporaryDir far(*other + "/quaymark-move-XXXXXX");
    ASSERT_TRUE(far.isValid());
    writeFile(dir.filePath("tree/a.txt"), "a");
    writeFile(far.filePath("taken/x"), "theirs");

    EXPECT_EQ(NoReplaceFiles::moveNoReplace(dir.filePath("tree"), far.filePath("taken")), EEXIST);
    EXPECT_EQ(contentsOf(far.filePath("taken/x")), "theirs");
    EXPECT_FALSE(QFileInfo::exists(far.filePath("taken/a.txt")));

    ASSERT_EQ(NoReplaceFiles::moveNoReplace(dir.filePath("tree"), far.filePath("tree")), 0);
    EXPECT_EQ(contentsOf(far.filePath("tree/a.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("tree")));
}

} // namespace no_replace_tests
} // namespace quaymark::platform
