#include "Files/BoundedFiles.hpp"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

using namespace quaymark::platform;

namespace {

// Whatever stands at the path, only a regular file within the limit is read, and nothing waits.
TEST(BoundedFiles, OnlyARegularFileWithinTheLimitIsRead)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString small = folder.filePath(QStringLiteral("small"));
    const QString empty = folder.filePath(QStringLiteral("empty"));
    const QString pipe = folder.filePath(QStringLiteral("pipe"));
    const QString link = folder.filePath(QStringLiteral("link"));
    for (const auto& [path, bytes] : {std::pair{small, QByteArray("twelve bytes")}, std::pair{empty, QByteArray()}}) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A pipe nobody writes to: a read that waited on it would never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(small, link));
    struct Case {
        const char* what;
        QString path;
        qint64 limit;
        std::optional<QByteArray> expected;
    };
    const Case cases[] = {
        {"a file within its limit", small, 100, QByteArray("twelve bytes")},
        {"a file of exactly the limit", small, 12, QByteArray("twelve bytes")},
        {"a file one byte past the limit", small, 11, std::nullopt},
        {"an empty file", empty, 10, QByteArray()},
        {"a link to a file is read as the file", link, 100, QByteArray("twelve bytes")},
        {"a pipe", pipe, 100, std::nullopt},
        {"a folder", folder.path(), 100, std::nullopt},
        {"a device", QStringLiteral("/dev/zero"), 100, std::nullopt},
        {"nothing there", folder.filePath(QStringLiteral("missing")), 100, std::nullopt},
        {"a negative limit", small, -1, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(regularFileBytes(c.path, c.limit), c.expected);
    }
}

} // namespace
