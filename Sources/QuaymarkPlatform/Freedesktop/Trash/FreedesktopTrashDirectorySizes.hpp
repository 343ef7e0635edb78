#pragma once

#include <QByteArray>
#include <QHash>

#include <optional>

namespace quaymark::platform {

// The "directorysizes" cache of a freedesktop.org Trash: one line per trashed folder,
// "<bytes> <mtime of its .trashinfo, seconds> <percent-encoded name in files/>". A size is current
// only while the information file still has the recorded modification time.
class FreedesktopTrashDirectorySizes {
public:
    // Larger files are not read; lines past this many are ignored.
    static constexpr qsizetype maximumBytes = 8 * 1024 * 1024;
    static constexpr int maximumEntries = 100000;

    struct Entry {
        qint64 bytes = 0;
        qint64 infoModifiedSeconds = 0;
        bool operator==(const Entry&) const = default;
    };

    // Malformed lines are skipped; a later line for the same name replaces an earlier one.
    static FreedesktopTrashDirectorySizes parse(const QByteArray& bytes);

    // The recorded size of the folder "files/<name>" when its information file was last modified
    // at infoModifiedSeconds; none when no entry is current.
    std::optional<qint64> currentSize(const QByteArray& name, qint64 infoModifiedSeconds) const;

    const QHash<QByteArray, Entry>& entries() const { return m_entries; }

private:
    QHash<QByteArray, Entry> m_entries; // by the decoded name, at most maximumEntries
};

} // namespace quaymark::platform
