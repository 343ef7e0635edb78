#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <expected>

namespace quaymark {

// A failed file operation: what was being done, on which file, and the system's reason.
struct FileOperationError {
    QString operation;
    QString path;
    int code = 0;
    QString reason;

    QString description() const;
};

// Whole-file reads and crash-safe whole-file writes. A write goes to a temporary file in the
// target's own folder, is flushed and fsync'd, then renamed over the target and the folder is
// fsync'd, so the target is always either the old or the new content, never a mix.
class QuaymarkAtomicFile {
public:
    // Creates the folder (and its parents) when missing. temporaryPrefix names the temporary file
    // ".<prefix>-<UUID>.tmp" in the same folder.
    static std::expected<void, FileOperationError> write(const QString& path, const QByteArray& bytes,
                                                         const QString& temporaryPrefix);

    // Copies a file of any size to `target` the same crash-safe way. With `replace` false an
    // existing target stays and the copy fails with EEXIST.
    static std::expected<void, FileOperationError> copy(const QString& source, const QString& target,
                                                        const QString& temporaryPrefix, bool replace = true);

    // Replaces `path` with `bytes` as write() does and keeps what it held before as `previous`: a
    // regular file of one name that this class only ever replaces gets `previous` as a second name
    // (no bytes copied), any other file is copied. Both are synced before either name changes,
    // `previous` is put in place first, and the folder is synced once after both. `path` must
    // exist; on any failure it holds what it held (`previous` may then hold it too).
    static std::expected<void, FileOperationError> writeKeepingPrevious(const QString& path, const QByteArray& bytes,
                                                                        const QString& previous,
                                                                        const QString& temporaryPrefix);

    // Reads the whole file. More than maximumBytes fails with EFBIG before anything is read.
    static std::expected<QByteArray, FileOperationError> read(const QString& path, qint64 maximumBytes);

    // Size of a file, or the error of asking for it.
    static std::expected<qint64, FileOperationError> size(const QString& path);

    // Removes ".<prefix>-*.tmp" files of the folder that a killed writer left behind, once they are
    // older than minimumAge (a live writer in another process holds its file only for milliseconds).
    static int removeStaleTemporaries(const QString& folder, const QString& temporaryPrefix,
                                      std::chrono::seconds minimumAge = std::chrono::seconds(60));

    static std::expected<void, FileOperationError> createFolder(const QString& folder);
};

} // namespace quaymark
