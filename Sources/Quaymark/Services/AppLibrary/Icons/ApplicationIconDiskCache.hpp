#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

class QuaymarkFolders;

// Rendered application icons as PNG files in one folder. A file's name is made of the entry's path
// and the modification times of the entry file and of its icon file, so a changed application or
// icon misses and is rendered again; the older file of the same entry is removed then. Bounded in
// files and bytes; files of applications no longer installed are pruned. Reads and writes files:
// never on the main thread.
class ApplicationIconDiskCache {
public:
    static constexpr const char* kFolderName = "AppIcons";
    static constexpr int kMaximumFiles = 4000;
    static constexpr qint64 kMaximumBytes = qint64(128) * 1024 * 1024;
    // A cached file larger than this is no icon of ours and is not read.
    static constexpr qint64 kMaximumFileBytes = 1024 * 1024;
    // A cached picture larger than this on a side is treated as corrupt.
    static constexpr int kMaximumPixelSize = 512;

    // What a cached icon depends on.
    struct Key {
        QString entryPath; // as given, not standardised
        double entryModified = 0;
        QString iconPath; // empty: the entry names no icon found
        double iconModified = 0;
    };

    // No folder: no disk cache (every read misses, nothing is written).
    explicit ApplicationIconDiskCache(QString folder);
    // $XDG_CACHE_HOME/quaymark/AppIcons.
    static QString folderIn(const QuaymarkFolders& folders);

    const QString& folder() const { return m_folder; }

    // Seconds since 1970 of a file's modification, 0 when it cannot be read.
    static double modificationSeconds(const QString& path);
    // The shortest text that reads back as the same number, always with a fraction ("12.0").
    static QString secondsText(double seconds);
    // "entry path|entry seconds|icon path|icon seconds".
    static QString digestText(const Key& key);
    // 16 lower-case hex digits of the SHA-256 of the entry path: every file of one entry starts so.
    static QString entryPrefix(const QString& entryPath);
    // "<entry prefix>-<32 hex digits of the SHA-256 of the digest text>.png".
    static QString fileName(const Key& key);
    // Whether a name is one of ours (other files in the folder are left alone).
    static bool isCacheFileName(const QString& name);

    std::optional<QString> filePath(const Key& key) const;
    // The cached picture; a null image on a miss, an unreadable or a corrupt file.
    QImage read(const Key& key) const;
    // Writes the picture as PNG atomically, then removes the other files of the same entry;
    // false when there is no folder or the write failed.
    bool write(const Key& key, const QImage& icon) const;

    struct PruneResult {
        int removed = 0;
        int files = 0;
        qint64 bytes = 0;
    };
    // Removes the files of entries not among liveEntryPaths (when given), then the oldest files
    // until at most kMaximumFiles files and kMaximumBytes bytes remain.
    PruneResult prune(const std::optional<QStringList>& liveEntryPaths) const;

private:
    QString m_folder;
};

} // namespace quaymark
