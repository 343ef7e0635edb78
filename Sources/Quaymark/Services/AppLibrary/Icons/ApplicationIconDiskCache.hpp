#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark {

class QuaymarkFolders;

// Rendered application icons as PNG files in one folder. A picture is drawn from its icon file
// alone, so a file's name is made of the icon file's path and modification time: entries that
// share an icon share one file, and a changed icon misses and is drawn again (the older file of
// the same icon is removed then). An entry that names no icon file gets the generic icon, kept
// under the empty path. Bounded in files and bytes; files of icons no installed application
// names any more are pruned. Reads and writes files: never on the main thread.
class ApplicationIconDiskCache {
public:
    static constexpr const char* kFolderName = "AppIcons";
    static constexpr int kMaximumFiles = 4000;
    static constexpr qint64 kMaximumBytes = qint64(128) * 1024 * 1024;
    // A cached file larger than this is no icon of ours and is not read.
    static constexpr qint64 kMaximumFileBytes = 1024 * 1024;
    // A cached picture larger than this on a side is treated as corrupt.
    static constexpr int kMaximumPixelSize = 512;
    // The hex digits of a file name's icon prefix.
    static constexpr qsizetype kPrefixDigits = 16;

    // What a cached icon depends on.
    struct Key {
        QString iconPath; // as given, not standardised; empty: the generic icon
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
    // "icon path|icon seconds".
    static QString digestText(const Key& key);
    // 16 lower-case hex digits of the SHA-256 of the icon path: every file of one icon starts so.
    static QString iconPrefix(const QString& iconPath);
    // "<entry prefix>-<32 hex digits of the SHA-256 of the digest text>.png".
    static QString fileName(const Key& key);
    // Whether a name is one of ours (other files in the folder are left alone).
    static bool isCacheFileName(const QString& name);

    std::optional<QString> filePath(const Key& key) const;
    // The cached picture; a null image on a miss, an unreadable or a corrupt file.
    QImage read(const Key& key) const;
    // Writes the picture as PNG atomically, then removes the other files of the same icon (their
    // names are read, nothing else); false when there is no folder or the write failed.
    bool write(const Key& key, const QImage& icon) const;

    // Removes every file of these icons (the folder's names are read, nothing else).
    void removeIcons(const QStringList& iconPaths) const;

    struct PruneResult {
        int removed = 0;
        int files = 0;
        qint64 bytes = 0;
    };
    // Removes the files of icons not among liveIconPaths (when given), then the oldest files
    // until at most kMaximumFiles files and kMaximumBytes bytes remain.
    PruneResult prune(const std::optional<QStringList>& liveIconPaths) const;

private:
    QString m_folder;
};

} // namespace quaymark
