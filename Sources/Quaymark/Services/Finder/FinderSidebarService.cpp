#include "Services/Finder/FinderSidebarService.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/System/Volumes.hpp"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>

namespace quaymark {

namespace {

std::optional<QDateTime> sidebarItemDate(const QDateTime& date)
{
    if (!date.isValid())
        return std::nullopt;
    return date.toUTC();
}

} // namespace

QList<FinderSidebarItem> FinderSidebarService::standardPlaces()
{
    const QList<QStandardPaths::StandardLocation> locations{
        QStandardPaths::HomeLocation,     QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
        QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation, QStandardPaths::MusicLocation,
        QStandardPaths::MoviesLocation};
    QList<FinderSidebarItem> places;
    QSet<QString> seen;
    for (const auto location : locations) {
        const QString path = QStandardPaths::writableLocation(location);
        if (path.isEmpty() || !QFileInfo(path).isDir())
            continue;
        const QString id = standardizedPath(path);
        // A standard folder that is the home folder itself (no desktop folder) is listed once.
        if (seen.contains(id))
            continue;
        seen.insert(id);
        // The folders' own names: the desktop names them in the user's language already (Qt's
        // display names are fixed English ones, "Download" among them).
        places.append(FinderSidebarItem{id, QFileInfo(id).fileName(), QUrl::fromLocalFile(id)});
    }
    return places;
}

QList<FinderSidebarItem> FinderSidebarService::externalVolumeItems(const QList<platform::MountedVolume>& mounted)
{
    QList<FinderSidebarItem> items;
    QSet<QString> seen;
    for (const platform::MountedVolume& volume : mounted) {
        if (volume.isNetwork || volume.path.isEmpty() || !QDir::isAbsolutePath(volume.path))
            continue;
        const QString id = standardizedPath(volume.path);
        if (id == QLatin1String("/") || seen.contains(id) || !QFileInfo(id).isDir())
            continue;
        seen.insert(id);
        const QString name = volume.name.trimmed().isEmpty() ? QFileInfo(id).fileName() : volume.name;
        items.append(FinderSidebarItem{id, name, QUrl::fromLocalFile(id)});
    }
    return items;
}

QList<FinderSidebarItem> FinderSidebarService::places(bool includesExternalVolumes, const platform::Volumes* volumes)
{
    QList<FinderSidebarItem> all = standardPlaces();
    if (!includesExternalVolumes || !volumes)
        return all;
    QSet<QString> ids;
    for (const FinderSidebarItem& place : all)
        ids.insert(place.id);
    for (const FinderSidebarItem& volume : externalVolumeItems(volumes->mountedVolumes()))
        if (!ids.contains(volume.id))
            all.append(volume);
    return all;
}

QList<FinderDrawerFolder> FinderSidebarService::snapshot(const QStringList& addedFolderPaths,
                                                         const QStringList& hiddenFolderPaths, bool includesExternalVolumes,
                                                         const platform::Volumes* volumes)
{
    return rootFolders(places(includesExternalVolumes, volumes), addedFolderPaths, hiddenFolderPaths, true);
}

QList<FinderDrawerFolder> FinderSidebarService::sidebarSnapshot(const QStringList& addedFolderPaths,
                                                                const QStringList& hiddenFolderPaths,
                                                                bool includesExternalVolumes, const platform::Volumes* volumes)
{
    return rootFolders(places(includesExternalVolumes, volumes), addedFolderPaths, hiddenFolderPaths, false);
}

QList<FinderDrawerFolder> FinderSidebarService::rootFolders(const QList<FinderSidebarItem>& places,
                                                            const QStringList& addedFolderPaths,
                                                            const QStringList& hiddenFolderPaths, bool listsItems)
{
    QSet<QString> hidden;
    for (const QString& path : hiddenFolderPaths)
        if (!path.isEmpty())
            hidden.insert(standardizedPath(path));
    QList<FinderSidebarItem> all = places;
    for (const QString& path : addedFolderPaths) {
        if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isDir())
            continue;
        const QString id = standardizedPath(path);
        all.append(FinderSidebarItem{id, QFileInfo(id).fileName(), QUrl::fromLocalFile(id)});
    }
    QList<FinderDrawerFolder> folders;
    QSet<QString> seen;
    for (const FinderSidebarItem& place : all) {
        if (hidden.contains(place.id) || seen.contains(place.id))
            continue;
        seen.insert(place.id);
        folders.append(FinderDrawerFolder::root(place, listsItems ? items(place.id) : QList<FinderDrawerFileItem>{}));
    }
    return folders;
}

QList<FinderDrawerFileItem> FinderSidebarService::items(const QString& folderPath)
{
    const QDir folder(folderPath);
    QFileInfoList entries = folder.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System, QDir::NoSort);
    // The C locale compares code points only; names still sort as people read numbers.
    QCollator collator(QLocale().language() == QLocale::C ? QLocale(QLocale::English) : QLocale());
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    std::sort(entries.begin(), entries.end(),
              [&collator](const QFileInfo& a, const QFileInfo& b) { return collator.compare(a.fileName(), b.fileName()) < 0; });
    QList<FinderDrawerFileItem> result;
    for (const QFileInfo& info : entries) {
        if (result.size() >= kMaximumItemsPerFolder)
            break;
        FinderDrawerFileItem item;
        item.id = standardizedPath(info.absoluteFilePath());
        item.name = info.fileName();
        item.url = QUrl::fromLocalFile(item.id);
        item.iconURL = item.url;
        item.isDirectory = info.isDir();
        item.isHidden = info.isHidden();
        if (!item.isDirectory)
            item.fileSize = info.size();
        item.createdAt = sidebarItemDate(info.birthTime());
        item.modifiedAt = sidebarItemDate(info.lastModified());
        item.lastOpenedAt = sidebarItemDate(info.lastRead());
        result.append(std::move(item));
    }
    return result;
}

} // namespace quaymark
