#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace quaymark {

// A file as found on disk: which file it is (device and inode), its kind, its size and its
// modification time to the nanosecond. While a path's stamp stays equal the file did not change; a
// rewrite, a replacement by rename and a change of size each give another stamp. Where no file can
// be found (it is missing, or a folder on the way cannot be searched) there is no stamp: none is a
// stamp of its own, equal only to none.
struct FileStamp {
    enum class Kind : quint8 { regularFile, folder, symbolicLink, other };

    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0; // since the epoch, as the file system keeps it
    Kind kind = Kind::other;

    bool operator==(const FileStamp&) const = default;

    // The modification time to the millisecond, as a date holds it (rounded down, as QFileInfo's).
    qint64 modifiedMilliseconds() const
    {
        return modifiedNanoseconds / 1'000'000 - (modifiedNanoseconds % 1'000'000 < 0 ? 1 : 0);
    }

    bool isRegularFile() const { return kind == Kind::regularFile; }
    bool isFolder() const { return kind == Kind::folder; }
    // Size and modification time alone, for a reader that keeps a file by those whatever its inode.
    bool hasSizeAndTimeOf(const FileStamp& other) const
    {
        return size == other.size && modifiedNanoseconds == other.modifiedNanoseconds;
    }

    // The file the path leads to, links followed. The path is its bytes; a text is taken as
    // NativePath keeps one.
    static std::optional<FileStamp> of(const QByteArray& nativePath);
    static std::optional<FileStamp> of(const QString& path);
    // As `of`, none where the path leads to anything but a regular file (a pipe or device that
    // must never be opened, a folder).
    static std::optional<FileStamp> ofRegularFile(const QString& path);
    // The entry itself: a link is stamped as the link.
    static std::optional<FileStamp> ofEntry(const QByteArray& nativePath);
    static std::optional<FileStamp> ofEntry(const QString& path);
    // The file an open descriptor reads, whatever its name now leads to.
    static std::optional<FileStamp> ofOpenFile(int descriptor);
};

} // namespace quaymark
