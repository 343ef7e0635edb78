#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quaymark::platform {

// One entry of a folder as the kernel reports it (statx of the entry itself; for a symbolic link
// also of what it points to).
struct DirectoryEntry {
    QString name;
    bool isDirectory = false;   // the entry itself, a link not followed
    bool isSymbolicLink = false;
    bool isRegularFile = false;
    // For a link whose target exists: the target's canonical path and whether it is a folder.
    std::optional<QString> linkTarget;
    bool linkTargetIsDirectory = false;
    qint64 size = 0;
    std::optional<QDateTime> createdAt;  // stx_btime, when the file system keeps it
    std::optional<QDateTime> modifiedAt; // stx_mtime
    std::optional<QDateTime> accessedAt; // stx_atime
    // The extended attribute the listing was asked for, when the entry has it (links followed).
    std::optional<QByteArray> attribute;
};

// The entries of one folder, read with readdir and statx relative to the folder's descriptor.
// Blocks on the file system: call it off the main thread.
namespace DirectoryListing {

// Entries read from one folder at most; the rest are not looked at.
inline constexpr qsizetype kMaximumEntries = 50000;

// The folder's entries in the kernel's order, without "." and ".."; none when the folder cannot be
// opened. An entry that vanishes between readdir and statx is left out.
// With `attributeName`, each entry's attribute of that name is read too, from the folder.
std::optional<QList<DirectoryEntry>> list(const QString& folderPath, qsizetype maximumEntries = kMaximumEntries,
                                          const char* attributeName = nullptr);

// The entry at path itself (its name is the last component); none when it does not exist.
std::optional<DirectoryEntry> entry(const QString& path);

} // namespace DirectoryListing

} // namespace quaymark::platform
