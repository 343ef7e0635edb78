#include "Services/AppLibrary/Icons/ApplicationIconFileLoader.hpp"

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
    key.entryPath = entryPath;
    key.entryModified = ApplicationIconDiskCache::modificationSeconds(entryPath);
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
    if (QImage cached = m_cache.read(key); !cached.isNull())
        return {shownAtIconPoints(std::move(cached)), true};

    QImage image = rendered(key);
    if (m_cache.write(key, image) && ++m_writesSinceCheck >= kWritesBetweenBoundChecks) {
        m_writesSinceCheck = 0;
        m_cache.prune(m_liveEntryPaths);
    }
    return {shownAtIconPoints(std::move(image)), false};
}

void ApplicationIconFileLoader::retainOnly(const QList<QUrl>& appURLs)
{
    QStringList paths;
    for (const QUrl& url : appURLs) {
        if (const QString path = iconEntryPath(url); !path.isEmpty())
            paths.append(path);
    }
    m_liveEntryPaths = paths;
    m_writesSinceCheck = 0;
    m_cache.prune(m_liveEntryPaths);
}

} // namespace quaymark
