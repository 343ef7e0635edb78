#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <limits>

#include <sys/stat.h>

namespace quaymark::platform {

namespace {

const QStringList& iconThemeExtensions()
{
    static const QStringList extensions{QStringLiteral("png"), QStringLiteral("svg"), QStringLiteral("xpm")};
    return extensions;
}

QStringList iconThemeDataFolders(const QProcessEnvironment& environment)
{
    QStringList folders;
    const QString home = environment.value(QStringLiteral("HOME"));
    QString dataHome = environment.value(QStringLiteral("XDG_DATA_HOME"));
    if (!QDir::isAbsolutePath(dataHome) && QDir::isAbsolutePath(home))
        dataHome = home + QStringLiteral("/.local/share");
    if (QDir::isAbsolutePath(dataHome))
        folders.append(QDir::cleanPath(dataHome));
    QStringList dataDirs = environment.value(QStringLiteral("XDG_DATA_DIRS")).split(u':', Qt::SkipEmptyParts);
    if (dataDirs.isEmpty())
        dataDirs = {QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")};
    for (const QString& folder : dataDirs) {
        if (QDir::isAbsolutePath(folder) && !folders.contains(QDir::cleanPath(folder)))
            folders.append(QDir::cleanPath(folder));
    }
    return folders;
}

} // namespace

IconThemeSearchPaths IconThemeSearchPaths::of(const QProcessEnvironment& environment)
{
    IconThemeSearchPaths paths;
    const QString home = environment.value(QStringLiteral("HOME"));
    if (QDir::isAbsolutePath(home))
        paths.iconFolders.append(QDir::cleanPath(home) + QStringLiteral("/.icons"));
    for (const QString& folder : iconThemeDataFolders(environment))
        paths.iconFolders.append(folder + QStringLiteral("/icons"));
    paths.pixmapFolders.append(QStringLiteral("/usr/share/pixmaps"));
    return paths;
}

FreedesktopIconTheme::FreedesktopIconTheme(IconThemeSearchPaths paths, QString themeName, const Clock& clock)
    : m_paths(std::move(paths))
    , m_themeName(themeName.isEmpty() ? QString::fromLatin1(kFallbackTheme) : std::move(themeName))
    , m_clock(clock)
    , m_readAt(clock.monotonic())
{
}

void FreedesktopIconTheme::expireIfOld() const
{
    const Duration now = m_clock.monotonic();
    if (now - m_readAt < kListingLifetime)
        return;
    for (Listing& listing : m_listings)
        listing.checked = false;
    for (KnownTheme& known : m_themes)
        known.checked = false;
    m_readAt = now;
}

QList<qint64> FreedesktopIconTheme::themeStamp(const QString& name) const
{
    QList<qint64> stamp;
    stamp.reserve(m_paths.iconFolders.size());
    for (const QString& iconFolder : m_paths.iconFolders) {
        const QString folder = iconFolder + u'/' + name;
        struct stat facts {};
        if (::stat(QFile::encodeName(folder).constData(), &facts) != 0 || !S_ISDIR(facts.st_mode)) {
            stamp.append(-1);
            continue;
        }
        const bool indexed = ::stat(QFile::encodeName(folder + QStringLiteral("/index.theme")).constData(), &facts) == 0;
        stamp.append(indexed ? qint64(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec : 0);
    }
    return stamp;
}

const FreedesktopIconTheme::Theme* FreedesktopIconTheme::theme(const QString& name) const
{
    if (const auto found = m_themes.find(name); found != m_themes.end()) {
        if (!found->checked && themeStamp(name) != found->stamp) {
            m_themes.erase(found);
        } else {
            found->checked = true;
            return found->theme.has_value() ? &*found->theme : nullptr;
        }
    }
    if (m_themes.size() >= kMaximumThemes)
        m_themes.clear();
    const QList<qint64> stamp = themeStamp(name);
    // The first index.theme found describes the theme; its folders in every icon folder count.
    std::optional<Theme> theme;
    QStringList folders;
    for (const QString& iconFolder : m_paths.iconFolders) {
        const QString folder = iconFolder + u'/' + name;
        if (!QFileInfo(folder).isDir())
            continue;
        folders.append(folder);
        if (theme)
            continue;
        QFile file(folder + QStringLiteral("/index.theme"));
        if (!file.open(QIODevice::ReadOnly) || file.size() > IconThemeIndex::kMaximumIndexBytes)
            continue;
        if (std::optional<IconThemeIndex> index = IconThemeIndex::parse(file.read(IconThemeIndex::kMaximumIndexBytes + 1)))
            theme = Theme{std::move(*index), {}};
    }
    if (theme)
        theme->folders = std::move(folders);
    const auto inserted = m_themes.insert(name, KnownTheme{std::move(theme), stamp, true});
    return inserted->theme.has_value() ? &*inserted->theme : nullptr;
}

const QSet<QString>& FreedesktopIconTheme::listing(const QString& folder) const
{
    const auto modified = [&folder]() -> qint64 {
        struct stat facts {};
        if (::stat(QFile::encodeName(folder).constData(), &facts) != 0)
            return -1;
        return qint64(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec;
    };
    if (const auto found = m_listings.find(folder); found != m_listings.end()) {
        if (found->checked)
            return found->names;
        // Checked again: a folder unchanged since it was listed keeps its names.
        if (modified() == found->modified) {
            found->checked = true;
            return found->names;
        }
        m_listings.erase(found);
    }
    if (m_listings.size() >= kMaximumListings)
        m_listings.clear();
    Listing listed;
    listed.modified = modified();
    QDirIterator iterator(folder, QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden);
    while (iterator.hasNext() && listed.names.size() < kMaximumNamesPerFolder) {
        iterator.next();
        listed.names.insert(iterator.fileName());
    }
    return m_listings.insert(folder, std::move(listed))->names;
}

std::optional<QString> FreedesktopIconTheme::fileIn(const QString& folder, const QString& name) const
{
    const QSet<QString>& names = listing(folder);
    for (const QString& extension : iconThemeExtensions()) {
        const QString file = name + u'.' + extension;
        if (names.contains(file))
            return folder + u'/' + file;
    }
    return std::nullopt;
}

std::optional<QString> FreedesktopIconTheme::lookupInTheme(const Theme& theme, const QString& name, int size, int scale) const
{
    for (const IconThemeDirectory& directory : theme.index.directories) {
        if (!directory.matchesSize(size, scale))
            continue;
        for (const QString& folder : theme.folders) {
            if (std::optional<QString> file = fileIn(folder + u'/' + directory.path, name))
                return file;
        }
    }
    std::optional<QString> closest;
    int closestDistance = std::numeric_limits<int>::max();
    for (const IconThemeDirectory& directory : theme.index.directories) {
        const int distance = directory.sizeDistance(size, scale);
        if (distance >= closestDistance)
            continue;
        for (const QString& folder : theme.folders) {
            if (std::optional<QString> file = fileIn(folder + u'/' + directory.path, name)) {
                closest = std::move(file);
                closestDistance = distance;
                break;
            }
        }
    }
    return closest;
}

std::optional<QString> FreedesktopIconTheme::lookupInChain(const QString& themeName, const QString& name, int size,
                                                           int scale, int depth, QSet<QString>& visited) const
{
    if (depth > kMaximumInheritsDepth || visited.contains(themeName))
        return std::nullopt;
    visited.insert(themeName);
    const Theme* found = theme(themeName);
    if (!found)
        return std::nullopt;
    if (std::optional<QString> file = lookupInTheme(*found, name, size, scale))
        return file;
    // The theme may be dropped from the cache while its parents are read.
    const QStringList parents = found->index.inherits;
    for (const QString& parent : parents) {
        if (std::optional<QString> file = lookupInChain(parent, name, size, scale, depth + 1, visited))
            return file;
    }
    return std::nullopt;
}

std::optional<QString> FreedesktopIconTheme::lookup(const QString& iconName, int size, int scale) const
{
    if (iconName.isEmpty() || iconName.contains(QChar(u'\0')) || size <= 0 || scale <= 0)
        return std::nullopt;
    if (QDir::isAbsolutePath(iconName)) {
        const QFileInfo info(iconName);
        if (info.isFile())
            return QDir::cleanPath(iconName);
        return std::nullopt;
    }
    if (iconName.contains(u'/') || iconName == u"." || iconName == u"..")
        return std::nullopt;
    QString name = iconName;
    for (const QString& extension : iconThemeExtensions()) {
        if (name.endsWith(u'.' + extension, Qt::CaseInsensitive) && name.size() > extension.size() + 1) {
            name.chop(extension.size() + 1);
            break;
        }
    }

    std::lock_guard lock(m_mutex);
    expireIfOld();
    QSet<QString> visited;
    if (std::optional<QString> file = lookupInChain(m_themeName, name, size, scale, 0, visited))
        return file;
    const QString fallback = QString::fromLatin1(kFallbackTheme);
    if (!visited.contains(fallback)) {
        QSet<QString> fallbackVisited;
        if (std::optional<QString> file = lookupInChain(fallback, name, size, scale, 0, fallbackVisited))
            return file;
    }
    // An icon in no theme: straight in a base folder, then among the pixmaps.
    for (const QStringList* folders : {&m_paths.iconFolders, &m_paths.pixmapFolders}) {
        for (const QString& folder : *folders) {
            if (std::optional<QString> file = fileIn(folder, name))
                return file;
        }
    }
    return std::nullopt;
}

} // namespace quaymark::platform
