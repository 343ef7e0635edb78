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
        m_iconPathOfEntry.insert(entryPath, key.iconPath);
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

QStringList ApplicationIconFileLoader::iconPathsOf(const QStringList& entryPaths) const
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
    QStringList paths;
    for (const QUrl& url : appURLs) {
        if (const QString path = iconEntryPath(url); !path.isEmpty())
            paths.append(path);
    }
    // Nothing left the catalogue: every file kept stays live, and the bounds are checked as
    // files are written.
    if (m_liveEntryPaths) {
        const QSet<QString> now(paths.cbegin(), paths.cend());
        if (std::all_of(m_liveEntryPaths->cbegin(), m_liveEntryPaths->cend(), [&now](const QString& kept) { return now.contains(kept); })) {
            m_liveEntryPaths = std::move(paths);
            return;
        }
    }
    const QStringList iconPaths = iconPathsOf(paths);
    const QSet<QString> liveEntries(paths.cbegin(), paths.cend());
    for (auto it = m_iconPathOfEntry.begin(); it != m_iconPathOfEntry.end();)
        it = liveEntries.contains(it.key()) ? std::next(it) : m_iconPathOfEntry.erase(it);
    QSet<QString> liveNames;
    for (const QString& icon : iconPaths)
        liveNames.insert(ApplicationIconDiskCache::iconPrefix(icon));
    for (auto it = m_shownPictures.begin(); it != m_shownPictures.end();)
        it = liveNames.contains(it.key().left(ApplicationIconDiskCache::kPrefixDigits)) ? std::next(it) : m_shownPictures.erase(it);
    m_liveEntryPaths = paths;
    m_writesSinceCheck = 0;
    m_cache.prune(iconPaths);
}

} // namespace quaymark
