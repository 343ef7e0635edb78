#pragma once

// The file helpers the tab-preview cache's sources share: its own file names, whole-file reads,
// atomic writes and folder listings.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::tab_preview_cache {

QString tabPreviewCacheNewFileName(const QString& base, const QString& extension);
// The only image names the cache writes: <base>-<UPPER-CASE UUID><extension>, nothing before or after.
bool tabPreviewCacheIsOwnFileName(const QString& name, const QString& base, const QString& extension);
void tabPreviewCacheDelete(const QString& path);
qint64 tabPreviewCacheFileSize(const QString& path);
std::optional<QByteArray> tabPreviewCacheRead(const QString& path);
bool tabPreviewCacheWrite(const QString& path, const QByteArray& bytes);
QString tabPreviewCacheTrimmed(const QString& text);

struct TabPreviewCacheListing {
    QStringList names;   // visible regular files, in the directory's order
    QStringList folders; // visible sub-folders
};

// Names only, read straight from the directory (the entries' types come with them, so only links
// and entries of unknown type are asked about). Hidden temporaries an interrupted write left
// behind go once they are a minute old; other hidden files are skipped, as are hidden folders.
std::optional<TabPreviewCacheListing> tabPreviewCacheList(const QString& path);
// The record files of a listing in code-unit order, so the first of two equally new records wins.
QStringList tabPreviewCacheRecordNames(const TabPreviewCacheListing& listing);
qint64 tabPreviewCacheTreeSize(const QString& path);
// Whole-file read for the index load, without the buffering layers of QFile: one read into a
// stack buffer holds a record file, so a record costs one allocation. `directory` is a folder's
// descriptor (or AT_FDCWD) that `name` is opened in.
std::optional<QByteArray> tabPreviewCacheReadSmallAt(int directory, const char* name);
std::optional<QByteArray> tabPreviewCacheReadSmall(const QString& path);

} // namespace quaymark::tab_preview_cache
