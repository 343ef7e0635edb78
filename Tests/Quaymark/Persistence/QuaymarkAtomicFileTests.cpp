#include "Persistence/QuaymarkAtomicFile.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace quaymark;

namespace atomic_file_test {

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeInPlace(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

struct stat statOf(const QString& path)
{
    struct stat info {};
    EXPECT_EQ(::lstat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info;
}

// A replacement that keeps the file before it: afterwards the file holds the new bytes, the kept
// one what the file held (over an earlier one), for each kind of file, and neither follows a later
// change of the other.
TEST(QuaymarkAtomicFileWriteKeepingPrevious, TheFileHoldsTheNewBytesAndTheKeptOneWhatItHeld)
{
    const struct {
        const char* name;
        // Makes `path` (holding "old") in the folder; may add other names of it.
        std::function<void(const QDir& folder, const QString& path)> make;
        bool keptIsTheOldFile;
    } cases[] = {
        {"a file of one name", [](const QDir&, const QString& path) { writeInPlace(path, "old"); }, true},
        {"a file of two names",
         [](const QDir& folder, const QString& path) {
             writeInPlace(path, "old");
             ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(folder.filePath(QStringLiteral("other"))).constData()), 0);
         },
         false},
        {"a link to a file",
         [](const QDir& folder, const QString& path) {
             writeInPlace(folder.filePath(QStringLiteral("real")), "old");
             ASSERT_TRUE(QFile::link(folder.filePath(QStringLiteral("real")), path));
         },
         false},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        QTemporaryDir root;
        const QDir folder(root.path());
        const QString path = folder.filePath(QStringLiteral("configuration.json"));
        const QString kept = folder.filePath(QStringLiteral("configuration.json.bak"));
        writeInPlace(kept, "an earlier backup");
        one.make(folder, path);
        const ino_t old = statOf(path).st_ino;

        ASSERT_TRUE(QuaymarkAtomicFile::writeKeepingPrevious(path, "new", kept, QStringLiteral("t")).has_value());
        EXPECT_EQ(fileBytes(path), "new");
        EXPECT_EQ(fileBytes(kept), "old");
        EXPECT_TRUE(S_ISREG(statOf(path).st_mode)) << "the file itself is replaced";
        EXPECT_TRUE(S_ISREG(statOf(kept).st_mode)) << "never a link";
        EXPECT_EQ(statOf(kept).st_ino == old, one.keptIsTheOldFile) << "a file of one name is kept under a second name";
        EXPECT_EQ(folder.entryList({QStringLiteral(".t-*.tmp")}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file is left";

        ASSERT_TRUE(QuaymarkAtomicFile::write(path, "newer", QStringLiteral("t")).has_value());
        EXPECT_EQ(fileBytes(kept), "old") << "a later replacement leaves the kept file alone";
    }
}

// Whatever step fails, the file holds what it held and no temporary file is left.
TEST(QuaymarkAtomicFileWriteKeepingPrevious, AFailedReplacementLosesNothing)
{
    const struct {
        const char* name;
        std::function<void(const QDir& folder, const QString& path, const QString& kept)> make;
        // What each name is afterwards: a file's bytes, "(folder)" or "(none)".
        QByteArray fileAfter;
        QByteArray keptAfter;
    } cases[] = {
        {"no file to keep", [](const QDir&, const QString&, const QString& kept) { writeInPlace(kept, "earlier"); }, "(none)", "earlier"},
        {"the kept name is a folder in use",
         [](const QDir&, const QString& path, const QString& kept) {
             writeInPlace(path, "old");
             ASSERT_TRUE(QDir().mkpath(kept + QStringLiteral("/inside")));
         },
         "old", "(folder)"},
        {"the file is a folder",
         [](const QDir&, const QString& path, const QString& kept) {
             ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/inside")));
             writeInPlace(kept, "earlier");
         },
         "(folder)", "earlier"},
    };
    for (const auto& one : cases) {
        SCOPED_TRACE(one.name);
        QTemporaryDir root;
        const QDir folder(root.path());
        const QString path = folder.filePath(QStringLiteral("configuration.json"));
        const QString kept = folder.filePath(QStringLiteral("configuration.json.bak"));
        one.make(folder, path, kept);

        const auto now = [](const QString& name) {
            const QFileInfo info(name);
            return info.isDir() ? QByteArray("(folder)") : info.exists() ? fileBytes(name) : QByteArray("(none)");
        };
        EXPECT_FALSE(QuaymarkAtomicFile::writeKeepingPrevious(path, "new", kept, QStringLiteral("t")).has_value());
        EXPECT_EQ(now(path), one.fileAfter);
        EXPECT_EQ(now(kept), one.keptAfter);
        EXPECT_EQ(folder.entryList({QStringLiteral(".t-*.tmp")}, QDir::Files | QDir::Hidden), QStringList()) << "no temporary file is left";
    }
}

} // namespace atomic_file_test
