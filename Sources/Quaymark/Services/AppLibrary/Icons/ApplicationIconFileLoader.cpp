#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"

#include <QSet>

#include <algorithm>

namespace quaymark {

namespace {

QString iconEntryPath(const QUrl& appURL)
{
    return appURL.isLocalFile() ? appURL.toLocalFile() : QString();
}

QImage shownAtIconPoints(QImage image)
{
    image.setDevicePixelRatio(double(image.width()) / ApplicationIconFileLoader::kIconPointSize);
    return image;
}

} // namespace

ApplicationIconFileLoader::ApplicationIconFileLoader(std::shared_ptr<platform::ApplicationIcons> icons, ApplicationIconDiskCache cache)
    : m_icons(std::move(icons))
    , m_cache(std::move(cache))
{
}

ApplicationIconDiskCache::Key ApplicationIconFileLoader::cacheKey(const QString& entryPath) const
{
    ApplicationIconDiskCache::Key key;
    if (!entryPath.isEmpty()) {
        if (const std::optional<QString> file = m_icons->iconFile(entryPath, kIconPointSize, kIconScale)) {
            key.iconPath = *file;
            key.iconModified = ApplicationIconDiskCache::modificationSeconds(*file);
        }
    }
    return key;
}

QImage ApplicationIconFileLoader::rendered(const ApplicationIconDiskCache::Key& key) const
{
    QImage image = key.iconPath.isEmpty() ? QImage() : m_icons->render(key.iconPath, kIconPixelSize);
    if (image.isNull())
        image = m_icons->genericIcon(kIconPixelSize);
    return image;
}

QImage ApplicationIconFileLoader::icon(const QString& entryPath) const
{
    return shownAtIconPoints(rendered(cacheKey(entryPath)));
}

ApplicationIconLoadResult ApplicationIconFileLoader::load(const LaunchpadIconTarget& target)
{
    const QString entryPath = iconEntryPath(target.appURL);
    const ApplicationIconDiskCache::Key key = cacheKey(entryPath);
    if (!entryPath.isEmpty())
        noteIconPath(entryPath, key.iconPath);
    const QString name = ApplicationIconDiskCache::fileName(key);
    if (const auto shown = m_shownPictures.constFind(name); shown != m_shownPictures.cend())
        return {*shown, true};
    const auto share = [&](QImage image) {
        if (m_shownPictures.size() >= ApplicationIconDiskCache::kMaximumFiles)
            m_shownPictures.clear();
        image = shownAtIconPoints(std::move(image));
        m_shownPictures.insert(name, image);
        return image;
    };
    if (QImage cached = m_cache.read(key); !cached.isNull())
        return {share(std::move(cached)), true};

    QImage image = rendered(key);
    if (m_cache.write(key, image) && ++m_writesSinceCheck >= kWritesBetweenBoundChecks) {
        m_writesSinceCheck = 0;
        if (m_liveEntryPaths)
            m_cache.prune(iconPathsOf(*m_liveEntryPaths));
        else
            m_cache.prune(std::nullopt);
    }
    return {share(std::move(image)), false};
}

void ApplicationIconFileLoader::noteIconPath(const QString& entryPath, const QString& iconPath)
{
    const auto known = m_iconPathOfEntry.find(entryPath);
    if (known != m_iconPathOfEntry.end() && *known == iconPath)
        return;
    if (known != m_iconPathOfEntry.end()) {
        if (--m_entriesOfIcon[*known] <= 0)
            m_entriesOfIcon.remove(*known);
        *known = iconPath;
    } else {
        m_iconPathOfEntry.insert(entryPath, iconPath);
    }
    ++m_entriesOfIcon[iconPath];
}

void ApplicationIconFileLoader::forgetIconPathOf(const QString& entryPath, QStringList& unnamedIcons)
{
    const auto known = m_iconPathOfEntry.constFind(entryPath);
    if (known == m_iconPathOfEntry.cend())
        return;
    const QString icon = *known;
    m_iconPathOfEntry.erase(known);
    if (--m_entriesOfIcon[icon] <= 0) {
        m_entriesOfIcon.remove(icon);
        unnamedIcons.append(icon);
    }
}

QStringList ApplicationIconFileLoader::iconPathsOf(const QSet<QString>& entryPaths) const
{
    QSet<QString> icons;
    for (const QString& entry : entryPaths) {
        const auto known = m_iconPathOfEntry.constFind(entry);
        icons.insert(known != m_iconPathOfEntry.cend() ? *known : cacheKey(entry).iconPath);
    }
    return QStringList(icons.cbegin(), icons.cend());
}

void ApplicationIconFileLoader::retainOnly(const QList<QUrl>& appURLs)
{
    QSet<QString> paths;
    paths.reserve(appURLs.size());
    for (const QUrl& url : appURLs) {
        if (const QString path = iconEntryPath(url); !path.isEmpty())
            paths.insert(path);
    }
    // Nothing left the catalogue: every file kept stays live, and the bounds are checked as
    // files are written.
    if (m_liveEntryPaths) {
        if (std::all_of(m_liveEntryPaths->cbegin(), m_liveEntryPaths->cend(), [&paths](const QString& kept) { return paths.contains(kept); })) {
            m_liveEntryPaths = std::move(paths);
            return;
        }
    }
    const QStringList iconPaths = iconPathsOf(paths);
    QStringList unnamed;
    for (const QString& entry : QStringList(m_iconPathOfEntry.keys()))
        if (!paths.contains(entry))
            forgetIconPathOf(entry, unnamed);
    QSet<QString> liveNames;
    for (const QString& icon : iconPaths)
        liveNames.insert(ApplicationIconDiskCache::iconPrefix(icon));
    for (auto it = m_shownPictures.begin(); it != m_shownPictures.end();)
        it = liveNames.contains(it.key().left(ApplicationIconDiskCache::kPrefixDigits)) ? std::next(it) : m_shownPictures.erase(it);
    m_liveEntryPaths = std::move(paths);
    m_writesSinceCheck = 0;
    m_cache.prune(iconPaths);
}

void ApplicationIconFileLoader::retainChanges(const QList<QUrl>& added, const QList<QUrl>& removed)
{
    // Before a whole catalogue was told nothing is pruned; the first one decides.
    if (!m_liveEntryPaths)
        return;
    for (const QUrl& url : added)
        if (const QString path = iconEntryPath(url); !path.isEmpty())
            m_liveEntryPaths->insert(path);
    QStringList unnamed;
    for (const QUrl& url : removed) {
        const QString path = iconEntryPath(url);
        if (!path.isEmpty() && m_liveEntryPaths->remove(path))
            forgetIconPathOf(path, unnamed);
    }
    if (unnamed.isEmpty())
        return;
    QSet<QString> leftNames;
    for (const QString& icon : std::as_const(unnamed))
        leftNames.insert(ApplicationIconDiskCache::iconPrefix(icon));
    for (auto it = m_shownPictures.begin(); it != m_shownPictures.end();)
        it = leftNames.contains(it.key().left(ApplicationIconDiskCache::kPrefixDigits)) ? m_shownPictures.erase(it) : std::next(it);
    m_cache.removeIcons(unnamed);
}

} // namespace quaymark
