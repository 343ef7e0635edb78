#pragma once

#include "Foundation/FileStamp.hpp"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class QTemporaryDir;

namespace quaymark {

// A private copy of another application's database file, with whichever of its side files exist,
// in a fresh folder of mode 0700 (files 0600, created exclusively). The folder and everything in
// it are removed when the copy goes away, on every path.
class SqlitePrivateCopy {
public:
    // The program's runtime folder, else the temporary folder.
    static QString defaultBaseFolder();

    // Copies `databasePath` into a new folder "<prefix>XXXXXX" in `baseFolder` under its own file
    // name, then each "<databasePath><suffix>" that exists. None when the database is not a regular
    // file, the folder cannot be made or the database cannot be copied (the half-made folder is
    // removed); a side file that fails to copy is left out.
    static std::optional<SqlitePrivateCopy> make(const QString& databasePath, const QString& baseFolder,
                                                 const QString& prefix, const QStringList& sideFileSuffixes);

    // The database and each side file as found on disk (absent: missing or not a regular file):
    // while it stays the same, so does what a copy would hold.
    struct SourceIdentity {
        std::vector<std::optional<FileStamp>> files; // the database, then the side files in order
        bool operator==(const SourceIdentity&) const = default;
    };
    // None when the database is not a regular file.
    static std::optional<SourceIdentity> sourceIdentity(const QString& databasePath, const QStringList& sideFileSuffixes);

    // Removes the folders named "<prefix>..." in `baseFolder` last modified `age` or more before `now`.
    static int removeStale(const QString& baseFolder, const QString& prefix, const QDateTime& now,
                           std::chrono::milliseconds age);

    SqlitePrivateCopy(SqlitePrivateCopy&&) noexcept;
    SqlitePrivateCopy& operator=(SqlitePrivateCopy&&) noexcept;
    ~SqlitePrivateCopy();

    // The copied database.
    const QString& path() const { return m_path; }
    QString folder() const;

private:
    SqlitePrivateCopy(std::unique_ptr<QTemporaryDir> folder, QString path);
    std::unique_ptr<QTemporaryDir> m_folder;
    QString m_path;
};

} // namespace quaymark
