#include "Foundation/FileStamp.hpp"
#include "Foundation/NativePath.hpp"

#include "Support/NativeFileTree.hpp"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <ostream>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quaymark {
namespace file_stamp_tests {

constexpr time_t kSecond = 1'700'000'000;

QByteArray joined(const QByteArray& folder, const char* name) { return folder + '/' + name; }

// Writes the bytes over the file's own (same inode), or into a new file.
void writeBytes(const QByteArray& path, const QByteArray& bytes, int extraFlags = O_TRUNC)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | extraFlags, 0644);
    ASSERT_GE(fd, 0) << path.constData();
    ASSERT_EQ(::write(fd, bytes.constData(), size_t(bytes.size())), bytes.size());
    ::close(fd);
}

void setModified(const QByteArray& path, long nanoseconds)
{
    const struct timespec times[2] = {{kSecond, 0}, {kSecond, nanoseconds}};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.constData(), times, 0), 0) << path.constData();
}

// The stamp as a user without privileges finds it: root passes every folder's permissions, so
// as root the look-up runs in a child that is "nobody".
std::optional<FileStamp> stampAsUser(const QByteArray& path)
{
    if (::geteuid() != 0)
        return FileStamp::of(path);
    int channel[2];
    if (::pipe(channel) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
            ::_exit(2);
        const std::optional<FileStamp> stamp = FileStamp::of(path);
        const char found = stamp ? 1 : 0;
        const FileStamp value = stamp.value_or(FileStamp{});
        const bool written = ::write(channel[1], &found, 1) == 1 && ::write(channel[1], &value, sizeof value) == ssize_t(sizeof value);
        ::_exit(written ? 0 : 3);
    }
    ::close(channel[1]);
    char found = 0;
    FileStamp value;
    const bool read = child > 0 && ::read(channel[0], &found, 1) == 1 && ::read(channel[0], &value, sizeof value) == ssize_t(sizeof value);
    ::close(channel[0]);
    int status = 0;
    if (child > 0)
        ::waitpid(child, &status, 0);
    EXPECT_TRUE(read && WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the unprivileged look-up did not answer";
    return read && found ? std::optional(value) : std::nullopt;
}

struct ChangeCase {
    const char* name;
    std::function<void(const QByteArray& file, const QByteArray& folder)> change;
    bool sameStamp;
    bool sameSizeAndTime; // when a stamp remains
    bool remains;
};

void PrintTo(const ChangeCase& c, std::ostream* out) { *out << c.name; }

const ChangeCase kChanges[] = {
    {"left alone", [](const QByteArray&, const QByteArray&) {}, true, true, true},
    {"read", [](const QByteArray& file, const QByteArray&) {
         QFile opened(QString::fromUtf8(file));
         ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
         ASSERT_EQ(opened.readAll(), "12345678");
     }, true, true, true},
    {"permissions changed", [](const QByteArray& file, const QByteArray&) { ASSERT_EQ(::chmod(file.constData(), 0600), 0); },
     true, true, true},
    {"rewritten in place, same size, same second, other nanoseconds", [](const QByteArray& file, const QByteArray&) {
         writeBytes(file, "87654321");
         setModified(file, 200);
     }, false, false, true},
    {"replaced by rename with the same size and time", [](const QByteArray& file, const QByteArray& folder) {
         const QByteArray next = joined(folder, "next");
         writeBytes(next, "87654321");
         setModified(next, 100);
         ASSERT_EQ(::rename(next.constData(), file.constData()), 0);
     }, false, true, true},
    {"grown, its time put back", [](const QByteArray& file, const QByteArray&) {
         writeBytes(file, "9", O_APPEND);
         setModified(file, 100);
     }, false, false, true},
    {"removed", [](const QByteArray& file, const QByteArray&) { ASSERT_EQ(::unlink(file.constData()), 0); },
     false, false, false},
    {"its folder made unsearchable", [](const QByteArray&, const QByteArray& folder) { ASSERT_EQ(::chmod(folder.constData(), 0), 0); },
     false, false, false},
};

class FileStampChange : public ::testing::TestWithParam<ChangeCase> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        ASSERT_EQ(::chmod(root.constData(), 0755), 0); // reachable by the unprivileged look-up
        folder = joined(root, "folder");
        file = joined(folder, "data");
        ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
        writeBytes(file, "12345678");
        setModified(file, 100);
    }
    void TearDown() override { ::chmod(folder.constData(), 0755); }

    QTemporaryDir dir;
    QByteArray folder, file;
};

TEST_P(FileStampChange, TellsWhetherTheFileChanged)
{
    const ChangeCase& c = GetParam();
    const std::optional<FileStamp> before = stampAsUser(file);
    ASSERT_TRUE(before);
    EXPECT_TRUE(before->isRegularFile());
    EXPECT_EQ(before->size, 8);
    EXPECT_EQ(before->modifiedNanoseconds, qint64(kSecond) * 1'000'000'000 + 100) << "to the nanosecond";

    c.change(file, folder);
    const std::optional<FileStamp> after = stampAsUser(file);

    EXPECT_EQ(before == after, c.sameStamp);
    ASSERT_EQ(after.has_value(), c.remains);
    if (after)
        EXPECT_EQ(after->hasSizeAndTimeOf(*before), c.sameSizeAndTime);
    else
        EXPECT_EQ(after, stampAsUser(joined(folder, "never there"))) << "no file is one stamp, whatever the reason";
}

INSTANTIATE_TEST_SUITE_P(Changes, FileStampChange, ::testing::ValuesIn(kChanges),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             std::string name;
                             for (const char* at = info.param.name; *at; ++at)
                                 name += std::isalnum(static_cast<unsigned char>(*at)) ? *at : '_';
                             return name;
                         });

// What each look-up stamps: the file a path leads to, the entry itself, a regular file only.
struct LookUpCase {
    const char* name;
    std::function<QByteArray(const QByteArray& root, const QByteArray& file)> make;
    std::optional<FileStamp::Kind> followed;
    std::optional<FileStamp::Kind> entry;
    bool leadsToTheFile; // its followed stamp is the file's
};

const LookUpCase kLookUps[] = {
    {"regular file", [](const QByteArray&, const QByteArray& file) { return file; },
     FileStamp::Kind::regularFile, FileStamp::Kind::regularFile, true},
    {"link to the file", [](const QByteArray& root, const QByteArray& file) {
         const QByteArray link = joined(root, "link");
         EXPECT_EQ(::symlink(file.constData(), link.constData()), 0);
         return link;
     }, FileStamp::Kind::regularFile, FileStamp::Kind::symbolicLink, true},
    {"link to nothing", [](const QByteArray& root, const QByteArray&) {
         const QByteArray link = joined(root, "dangling");
         EXPECT_EQ(::symlink("none", link.constData()), 0);
         return link;
     }, std::nullopt, FileStamp::Kind::symbolicLink, false},
    {"folder", [](const QByteArray& root, const QByteArray&) {
         const QByteArray folder = joined(root, "folder");
         EXPECT_EQ(::mkdir(folder.constData(), 0700), 0);
         return folder;
     }, FileStamp::Kind::folder, FileStamp::Kind::folder, false},
    {"pipe", [](const QByteArray& root, const QByteArray&) {
         const QByteArray pipe = joined(root, "pipe");
         EXPECT_EQ(::mkfifo(pipe.constData(), 0600), 0);
         return pipe;
     }, FileStamp::Kind::other, FileStamp::Kind::other, false},
};

std::optional<FileStamp::Kind> kindOf(const std::optional<FileStamp>& stamp)
{
    return stamp ? std::optional(stamp->kind) : std::nullopt;
}

TEST(FileStamp, EachLookUpStampsWhatItSays)
{
    for (const LookUpCase& c : kLookUps) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QByteArray root = QFile::encodeName(dir.path());
        const QByteArray file = joined(root, "data");
        writeBytes(file, "12345678");
        const QByteArray path = c.make(root, file);

        EXPECT_EQ(kindOf(FileStamp::of(path)), c.followed) << c.name;
        EXPECT_EQ(kindOf(FileStamp::ofEntry(path)), c.entry) << c.name;
        EXPECT_EQ(FileStamp::ofRegularFile(NativePath::fromNative(path)).has_value(), c.followed == FileStamp::Kind::regularFile)
            << c.name;
        EXPECT_EQ(FileStamp::of(path) == FileStamp::of(file), c.leadsToTheFile) << c.name;
    }
}

TEST(FileStamp, AnOpenFileKeepsItsStampWhenItsNameIsTakenOver)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray file = joined(root, "data");
    writeBytes(file, "12345678");
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::optional<FileStamp> opened = FileStamp::ofOpenFile(fd);
    EXPECT_EQ(opened, FileStamp::of(file));

    const QByteArray next = joined(root, "next");
    writeBytes(next, "12345678");
    ASSERT_EQ(::rename(next.constData(), file.constData()), 0);
    EXPECT_EQ(FileStamp::ofOpenFile(fd), opened) << "the descriptor still reads the first file";
    EXPECT_NE(FileStamp::of(file), opened);
    ::close(fd);
    EXPECT_FALSE(FileStamp::ofOpenFile(fd)) << "a closed descriptor has none";
}

TEST(FileStamp, ItsMillisecondsAreTheDateQFileInfoGives)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = QFile::encodeName(dir.path()) + "/data";
    writeBytes(file, "12345678");
    const struct timespec times[] = {{kSecond, 100}, {kSecond, 999'999'999}, {0, 0}, {-1, 999'999'999}, {-1, 0}, {-2, 500'000}};
    for (const struct timespec& time : times) {
        const struct timespec both[2] = {time, time};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), both, 0), 0);
        const std::optional<FileStamp> stamp = FileStamp::of(file);
        ASSERT_TRUE(stamp);
        EXPECT_EQ(stamp->modifiedNanoseconds, qint64(time.tv_sec) * 1'000'000'000 + time.tv_nsec);
        EXPECT_EQ(stamp->modifiedMilliseconds(), QFileInfo(dir.filePath("data")).lastModified().toMSecsSinceEpoch())
            << time.tv_sec << " s " << time.tv_nsec << " ns";
    }
}

TEST(FileStamp, ANameThatIsNotUtf8IsFoundByItsBytes)
{
    test_support::NativeTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray file = QFile::encodeName(dir.path()) + "/caf\xe9";
    writeBytes(file, "12345678");
    const QString text = NativePath::fromNative(file);

    const std::optional<FileStamp> byBytes = FileStamp::of(file);
    ASSERT_TRUE(byBytes);
    EXPECT_EQ(FileStamp::of(text), byBytes);
    EXPECT_EQ(FileStamp::ofEntry(text), byBytes);
    EXPECT_EQ(FileStamp::ofRegularFile(text), byBytes);
}

} // namespace file_stamp_tests
} // namespace quaymark
