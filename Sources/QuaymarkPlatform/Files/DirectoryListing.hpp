#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <vector>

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

// The names a folder held in the kernel's order, as raw bytes, kept in one buffer.
class FolderNames {
public:
    qsizetype size() const { return qsizetype(m_starts.size()); }
    // The name's bytes, ended by a NUL.
    const char* name(qsizetype index) const { return m_bytes.constData() + m_starts[size_t(index)]; }
    void append(const char* name);

private:
    QByteArray m_bytes;
    std::vector<qsizetype> m_starts;
};

// A folder opened once for reading its entries relative to its descriptor. Its entries may be read
// from several threads at once; reading its names is for one thread.
class OpenFolder {
public:
    // The folder, none when it cannot be opened as one.
    static std::optional<OpenFolder> open(const QString& folderPath);
    OpenFolder(OpenFolder&& other) noexcept;
    OpenFolder(const OpenFolder&) = delete;
    OpenFolder& operator=(const OpenFolder&) = delete;
    OpenFolder& operator=(OpenFolder&&) = delete;
    ~OpenFolder();

    // The names of the folder's entries without "." and "..", at most maximumEntries of them.
    FolderNames names(qsizetype maximumEntries);
    // The entry of that name; none when it is gone. Its name is left empty for the caller.
    // With `attributeName`, the entry's attribute of that name is read too.
    std::optional<DirectoryEntry> entry(const char* name, const char* attributeName = nullptr) const;

private:
    OpenFolder(int fd, QByteArray nativePath) : m_fd(fd), m_nativePath(std::move(nativePath)) {}

    int m_fd = -1;
    QByteArray m_nativePath;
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
