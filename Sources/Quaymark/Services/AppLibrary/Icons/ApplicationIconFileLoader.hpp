#pragma once

#include "Platform/Workspace/ApplicationIcons.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconDiskCache.hpp"
#include "Services/AppLibrary/Icons/ApplicationIconLoader.hpp"

#include <QHash>
#include <QSet>
#include <QImage>
#include <QStringList>

#include <memory>
#include <optional>

namespace quaymark {

// The icon of an application's entry: from the disk cache when its icon file is unchanged, else
// drawn from the icon theme at 128 × 128 pixels (shown at 64 × 64 points) and stored. Entries that
// share an icon file share one picture in memory as on disk. Runs on the icon loader's thread.
class ApplicationIconFileLoader final : public ApplicationIconLoader {
public:
    static constexpr int kIconPointSize = 64;
    static constexpr int kIconScale = 2;
    static constexpr int kIconPixelSize = kIconPointSize * kIconScale;
    // Files written between two checks of the disk cache's bounds.
    static constexpr int kWritesBetweenBoundChecks = 200;

    ApplicationIconFileLoader(std::shared_ptr<platform::ApplicationIcons> icons, ApplicationIconDiskCache cache);

    ApplicationIconLoadResult load(const LaunchpadIconTarget& target) override;
    void retainOnly(const QList<QUrl>& appURLs) override;
    // Only an icon that no live entry names any more leaves the disk cache and the shared pictures.
    void retainChanges(const QList<QUrl>& added, const QList<QUrl>& removed) override;

    // The icon drawn afresh, without the disk cache.
    QImage icon(const QString& entryPath) const;
    ApplicationIconDiskCache::Key cacheKey(const QString& entryPath) const;
    const ApplicationIconDiskCache& cache() const { return m_cache; }

private:
    QImage rendered(const ApplicationIconDiskCache::Key& key) const;
    QStringList iconPathsOf(const QSet<QString>& entryPaths) const;
    // Notes the icon file an entry names now.
    void noteIconPath(const QString& entryPath, const QString& iconPath);
    void forgetIconPathOf(const QString& entryPath, QStringList& unnamedIcons);

    std::shared_ptr<platform::ApplicationIcons> m_icons;
    ApplicationIconDiskCache m_cache;
    int m_writesSinceCheck = 0;
    std::optional<QSet<QString>> m_liveEntryPaths;
    // The icon file each entry loaded last named ("" for the generic icon); the catalogue's entries.
    QHash<QString, QString> m_iconPathOfEntry;
    // How many of those entries name each icon file.
    QHash<QString, int> m_entriesOfIcon;
    // The pictures handed out, by cache file name: one copy for every entry of one icon. At most
    // the catalogue's icons (and the disk cache's bound).
    QHash<QString, QImage> m_shownPictures;
};

} // namespace quaymark
