#include "Storage/SqlitePrivateCopy.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace quaymark {

namespace sqlite_private_copy_detail {

constexpr QFileDevice::Permissions privateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Copies one file, created new with mode 0600.
bool copyPrivately(const QString& source, const QString& destination)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    QFile out(destination);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly, privateFile))
        return false;
    constexpr qint64 chunk = 256 * 1024;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError)
            return false;
        if (out.write(bytes) != bytes.size())
            return false;
    }
    return out.flush();
}

} // namespace sqlite_private_copy_detail

std::optional<SqlitePrivateCopy::SourceIdentity> SqlitePrivateCopy::sourceIdentity(const QString& databasePath,
                                                                                   const QStringList& sideFileSuffixes)
{
    SourceIdentity identity;
    identity.files.reserve(size_t(sideFileSuffixes.size()) + 1);
    identity.files.push_back(FileStamp::ofRegularFile(databasePath));
    if (!identity.files.front())
        return std::nullopt;
    for (const QString& suffix : sideFileSuffixes)
        identity.files.push_back(FileStamp::ofRegularFile(databasePath + suffix));
    return identity;
}

QString SqlitePrivateCopy::defaultBaseFolder()
{
    return QuaymarkFolders::fromEnvironment().runtime().value_or(QDir::tempPath());
}

std::optional<SqlitePrivateCopy> SqlitePrivateCopy::make(const QString& databasePath, const QString& baseFolder,
                                                         const QString& prefix, const QStringList& sideFileSuffixes)
{
    using sqlite_private_copy_detail::copyPrivately;
    // Only regular files: a pipe or device under the name would block or never end.
    if (!QFileInfo(databasePath).isFile())
        return std::nullopt;
    // QTemporaryDir makes the folder exclusively, with mode 0700, and removes it when destroyed.
    auto folder = std::make_unique<QTemporaryDir>(QDir(baseFolder).filePath(prefix + QStringLiteral("XXXXXX")));
    if (!folder->isValid())
        return std::nullopt;
    const QString fileName = QFileInfo(databasePath).fileName();
    if (fileName.isEmpty())
        return std::nullopt;
    const QString copied = folder->filePath(fileName);
    if (!copyPrivately(databasePath, copied))
        return std::nullopt;
    for (const QString& suffix : sideFileSuffixes) {
        const QString side = databasePath + suffix;
        if (QFileInfo(side).isFile())
            (void)copyPrivately(side, copied + suffix); // read without it
    }
    return SqlitePrivateCopy(std::move(folder), copied);
}

int SqlitePrivateCopy::removeStale(const QString& baseFolder, const QString& prefix, const QDateTime& now,
                                   std::chrono::milliseconds age)
{
    if (prefix.isEmpty())
        return 0;
    int removed = 0;
    const QDir base(baseFolder);
    const QFileInfoList entries =
        base.entryInfoList({prefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::NoSymLinks);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(prefix))
            continue;
        if (entry.lastModified().toUTC().msecsTo(now) < age.count())
            continue; // perhaps a read still under way
        if (QDir(entry.absoluteFilePath()).removeRecursively())
            ++removed;
    }
    return removed;
}

SqlitePrivateCopy::SqlitePrivateCopy(std::unique_ptr<QTemporaryDir> folder, QString path)
    : m_folder(std::move(folder)), m_path(std::move(path))
{
}

SqlitePrivateCopy::SqlitePrivateCopy(SqlitePrivateCopy&&) noexcept = default;
SqlitePrivateCopy& SqlitePrivateCopy::operator=(SqlitePrivateCopy&&) noexcept = default;
SqlitePrivateCopy::~SqlitePrivateCopy() = default;

QString SqlitePrivateCopy::folder() const
{
    return m_folder ? m_folder->path() : QString();
}

} // namespace quaymark
