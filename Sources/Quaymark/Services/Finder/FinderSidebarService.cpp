#include "Services/Finder/FinderSidebarService.hpp"

#include "Freedesktop/Files/GtkBookmarks.hpp"
#include "Freedesktop/Settings/GtkShowHiddenSetting.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"
#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Platform/System/Volumes.hpp"
#include "Services/Finder/FinderFolderListing.hpp"
#include "Models/DisplayedFileName.hpp"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace quaymark {

namespace {

// A standard folder: where xdg-user-dirs puts it, else its usual name in the home folder.
struct SidebarStandardFolder {
    const char* userDirectory; // the XDG_<name>_DIR name; null: a fixed path
    const char* fallback;      // below the home folder, or absolute
    const char* key;
    const char* english;
};

// In the order of the fallback places, the folders Linux file managers list (Linux has no
// applications folder). The home folder (named by its folder, as file managers on Linux list it)
// stands where Linux has no cloud drive; null key: no standard name.
constexpr SidebarStandardFolder kSidebarStandardFolders[] = {
    {nullptr, "", nullptr, nullptr},
    {"DESKTOP", "Desktop", "finderSidebar.desktop", "Desktop"},
    {"VIDEOS", "Videos", "finderSidebar.movies", "Movies"},
    {"DOCUMENTS", "Documents", "finderSidebar.documents", "Documents"},
    {"MUSIC", "Music", "finderSidebar.music", "Music"},
    {"PICTURES", "Pictures", "finderSidebar.pictures", "Pictures"},
    {"DOWNLOAD", "Downloads", "finderSidebar.downloads", "Downloads"},
};

// A standard folder's name in the interface language; each key written out so the text tables can be checked.
QString sidebarStandardFolderText(const char* key, const char* english)
{
    const QByteArray name(key);
    if (name == "finderSidebar.desktop")
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.desktop"), QStringLiteral("Desktop"));
    // xdg-user-dirs' name for it on the user's own desktop; the Mac's on the demo desktop.
    if (name == "finderSidebar.movies")
        return QuaymarkDesktopWords::text(QStringLiteral("finderSidebar.movies"), QStringLiteral("Movies"), QStringLiteral("Videos"));
    if (name == "finderSidebar.documents")
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.documents"), QStringLiteral("Documents"));
    if (name == "finderSidebar.music")
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.music"), QStringLiteral("Music"));
    if (name == "finderSidebar.pictures")
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.pictures"), QStringLiteral("Pictures"));
    if (name == "finderSidebar.downloads")
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.downloads"), QStringLiteral("Downloads"));
    return QString::fromLatin1(english);
}

struct SidebarStandardPath {
    QString path;
    const SidebarStandardFolder* folder;
};

QList<SidebarStandardPath> sidebarStandardPaths(const FinderSidebarService::Home& home)
{
    const QHash<QString, QString> userDirectories = platform::XdgUserDirectories::read(home.configHome, home.home);
    QList<SidebarStandardPath> paths;
    for (const SidebarStandardFolder& folder : kSidebarStandardFolders) {
        QString path = folder.userDirectory ? userDirectories.value(QString::fromLatin1(folder.userDirectory)) : QString();
        if (path.isEmpty()) {
            const QString fallback = QString::fromLatin1(folder.fallback);
            path = fallback.startsWith(QLatin1Char('/')) ? fallback
                   : fallback.isEmpty()                  ? home.home
                                                         : home.home + QLatin1Char('/') + fallback;
        }
        paths.append(SidebarStandardPath{quaymark::standardizedPath(path), &folder});
    }
    return paths;
}

// (Qualified calls: in a unity batch another source's private standardizedPath may be in scope.)
// "~" and "~/..." below the home folder, absolute paths standardised; anything else none.
std::optional<QString> sidebarExpandedPath(const QString& path, const QString& home)
{
    QString expanded = path;
    if (path == QLatin1String("~"))
        expanded = home;
    else if (path.startsWith(QLatin1String("~/")))
        expanded = home + path.sliced(1);
    if (expanded.isEmpty() || !QDir::isAbsolutePath(expanded) || expanded.contains(QChar(u'\0')))
        return std::nullopt;
    return quaymark::standardizedPath(expanded);
}

FinderSidebarItem sidebarPlace(const QString& id, const QString& name)
{
    return FinderSidebarItem{id, name, QUrl::fromLocalFile(id)};
}

QString sidebarPlaceName(const QString& id, const FinderSidebarService::Home& home)
{
    return FinderSidebarService::standardSidebarName(id, home).value_or(FinderSidebarService::displayName(id));
}

QList<FinderDrawerFolder> sidebarFolders(const QList<FinderSidebarItem>& places, bool listsItems)
{
    QList<FinderDrawerFolder> folders;
    folders.reserve(places.size());
    const bool showsHidden = listsItems && FinderSidebarService::shouldShowHiddenFiles();
    for (const FinderSidebarItem& place : places)
        folders.append(FinderDrawerFolder::root(
            place, listsItems ? FinderSidebarService::contents(place.id, showsHidden) : QList<FinderDrawerFileItem>{}));
    return folders;
}

} // namespace

FinderSidebarService::Home FinderSidebarService::Home::current()
{
    const QString home = standardizedPath(QDir::homePath());
    return Home{home, platform::XdgUserDirectories::configHome(home)};
}

bool FinderSidebarService::isUsableDirectory(const QString& path)
{
    return FinderFolderListing::isUsableDirectory(path);
}

std::optional<QString> FinderSidebarService::standardSidebarName(const QString& path, const Home& home)
{
    const QString id = standardizedPath(path);
    for (const SidebarStandardPath& standard : sidebarStandardPaths(home))
        if (standard.path == id && standard.folder->key)
            return sidebarStandardFolderText(standard.folder->key, standard.folder->english);
    return std::nullopt;
}

QString FinderSidebarService::displayName(const QString& path)
{
    const QString name = QFileInfo(standardizedPath(path)).fileName();
    return displayedFileName(name.isEmpty() ? standardizedPath(path) : name);
}

QString FinderSidebarService::downloadsPath(const Home& home)
{
    for (const SidebarStandardPath& standard : sidebarStandardPaths(home))
        if (standard.folder->key && qstrcmp(standard.folder->key, "finderSidebar.downloads") == 0)
            return standard.path;
    return standardizedPath(home.home + QStringLiteral("/Downloads"));
}

QList<FinderSidebarItem> FinderSidebarService::readSidebarItems(const Home& home)
{
    QList<FinderSidebarItem> places;
    QSet<QString> seen;
    for (const platform::GtkBookmark& bookmark : platform::GtkBookmarks::read(home.configHome)) {
        const QString id = standardizedPath(bookmark.path);
        if (!isUsableDirectory(id) || seen.contains(id))
            continue;
        seen.insert(id);
        places.append(sidebarPlace(id, bookmark.label.trimmed().isEmpty() ? sidebarPlaceName(id, home) : bookmark.label));
    }
    return places;
}

QList<FinderSidebarItem> FinderSidebarService::fallbackSidebarItems(const Home& home)
{
    QList<FinderSidebarItem> places;
    QSet<QString> seen;
    for (const SidebarStandardPath& standard : sidebarStandardPaths(home)) {
        if (!isUsableDirectory(standard.path) || seen.contains(standard.path))
            continue;
        seen.insert(standard.path);
        places.append(sidebarPlace(standard.path, sidebarPlaceName(standard.path, home)));
    }
    return places;
}

QSet<QString> FinderSidebarService::defaultSidebarFolderPaths(const Home& home)
{
    QList<FinderSidebarItem> places = readSidebarItems(home);
    if (places.isEmpty())
        places = fallbackSidebarItems(home);
    QSet<QString> ids;
    for (const FinderSidebarItem& place : places)
        ids.insert(place.id);
    return ids;
}

std::optional<QString> FinderSidebarService::standardizedFolderPath(const QString& path, const Home& home)
{
    const std::optional<QString> expanded = sidebarExpandedPath(path, home.home);
    if (!expanded || !isUsableDirectory(*expanded))
        return std::nullopt;
    return expanded;
}

QList<FinderSidebarItem> FinderSidebarService::mergedItems(const QList<FinderSidebarItem>& baseItems,
                                                           const QStringList& addedFolderPaths, const Home& home)
{
    QList<FinderSidebarItem> all = baseItems;
    QSet<QString> seen;
    for (const FinderSidebarItem& place : baseItems)
        seen.insert(place.id);
    for (const QString& path : addedFolderPaths) {
        const std::optional<QString> id = standardizedFolderPath(path, home);
        if (!id || seen.contains(*id))
            continue;
        seen.insert(*id);
        all.append(sidebarPlace(*id, sidebarPlaceName(*id, home)));
    }
    return all;
}

QList<FinderSidebarItem> FinderSidebarService::sidebarItems(const QStringList& addedFolderPaths,
                                                            const QStringList& hiddenFolderPaths, bool includesExternalVolumes,
                                                            const platform::Volumes* volumes, const Home& home)
{
    QList<FinderSidebarItem> places = readSidebarItems(home);
    if (places.isEmpty())
        places = fallbackSidebarItems(home);
    const QString downloads = downloadsPath(home);
    const auto downloadsPlace =
        std::find_if(places.begin(), places.end(), [&downloads](const FinderSidebarItem& place) { return place.id == downloads; });
    if (downloadsPlace != places.end())
        std::rotate(places.begin(), downloadsPlace, downloadsPlace + 1);
    if (includesExternalVolumes && volumes) {
        QSet<QString> ids;
        for (const FinderSidebarItem& place : places)
            ids.insert(place.id);
        for (const FinderSidebarItem& volume : externalVolumeItems(volumes->mountedVolumes()))
            if (!ids.contains(volume.id)) {
                ids.insert(volume.id);
                places.append(volume);
            }
    }
    QSet<QString> hidden;
    for (const QString& path : hiddenFolderPaths)
        if (const std::optional<QString> id = sidebarExpandedPath(path, home.home))
            hidden.insert(*id);
    places.removeIf([&hidden](const FinderSidebarItem& place) { return hidden.contains(place.id); });
    return mergedItems(places, addedFolderPaths, home);
}

std::optional<FinderDrawerFolder> FinderSidebarService::folderSnapshot(const QUrl& folder, const std::optional<QString>& id)
{
    if (!folder.isLocalFile())
        return std::nullopt;
    const QString path = standardizedPath(folder.toLocalFile());
    if (!isUsableDirectory(path))
        return std::nullopt;
    FinderDrawerFolder snapshot;
    snapshot.id = id.value_or(path);
    snapshot.name = sidebarPlaceName(path, Home::current());
    snapshot.url = QUrl::fromLocalFile(path);
    snapshot.items = contents(path, shouldShowHiddenFiles());
    return snapshot;
}

QList<FinderDrawerFileItem> FinderSidebarService::contents(const QString& folderPath, bool showHiddenFiles)
{
    return FinderFolderListing::contents(folderPath, showHiddenFiles, kMaximumItemsPerFolder);
}

QList<FinderDrawerFileItem> FinderSidebarService::fileItems(const QList<QUrl>& urls)
{
    return FinderFolderListing::fileItems(urls);
}

bool FinderSidebarService::shouldShowHiddenFiles()
{
    return platform::GtkShowHiddenSetting::shared().value();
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
    return sidebarItems({}, {}, includesExternalVolumes, volumes);
}

QList<FinderDrawerFolder> FinderSidebarService::snapshot(const QStringList& addedFolderPaths,
                                                         const QStringList& hiddenFolderPaths, bool includesExternalVolumes,
                                                         const platform::Volumes* volumes)
{
    return sidebarFolders(sidebarItems(addedFolderPaths, hiddenFolderPaths, includesExternalVolumes, volumes), true);
}

QList<FinderDrawerFolder> FinderSidebarService::sidebarSnapshot(const QStringList& addedFolderPaths,
                                                                const QStringList& hiddenFolderPaths,
                                                                bool includesExternalVolumes, const platform::Volumes* volumes)
{
    return sidebarFolders(sidebarItems(addedFolderPaths, hiddenFolderPaths, includesExternalVolumes, volumes), false);
}

QList<FinderDrawerFolder> FinderSidebarService::rootFolders(const QList<FinderSidebarItem>& places,
                                                            const QStringList& addedFolderPaths,
                                                            const QStringList& hiddenFolderPaths, bool listsItems)
{
    const Home home = Home::current();
    QSet<QString> hidden;
    for (const QString& path : hiddenFolderPaths)
        if (const std::optional<QString> id = sidebarExpandedPath(path, home.home))
            hidden.insert(*id);
    QList<FinderSidebarItem> kept;
    QSet<QString> seen;
    for (const FinderSidebarItem& place : places)
        if (!hidden.contains(place.id) && !seen.contains(place.id)) {
            seen.insert(place.id);
            kept.append(place);
        }
    return sidebarFolders(mergedItems(kept, addedFolderPaths, home), listsItems);
}

QList<FinderDrawerFileItem> FinderSidebarService::items(const QString& folderPath)
{
    return contents(folderPath, shouldShowHiddenFiles());
}

} // namespace quaymark
