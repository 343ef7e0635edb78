#include "Services/AppLibrary/Icons/ApplicationIconPreloadPolicy.hpp"

#include "Localization/QuaymarkLanguage.hpp"

#include <QCollator>
#include <QSet>

#include <algorithm>

namespace quaymark::ApplicationIconPreloadPolicy {

QList<LaunchpadAppInfo> orderedApps(const QList<LaunchpadAppInfo>& apps)
{
    // The localized standard comparison; the C locale would compare code units only.
    const QLocale locale = QuaymarkLanguages::locale(QuaymarkLanguages::current());
    QCollator collator(locale.language() == QLocale::C ? QLocale(QLocale::English) : locale);
    collator.setNumericMode(true);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    QList<LaunchpadAppInfo> ordered = apps;
    std::stable_sort(ordered.begin(), ordered.end(), [&collator](const LaunchpadAppInfo& a, const LaunchpadAppInfo& b) {
        if (a.installedAt && b.installedAt && *a.installedAt != *b.installedAt)
            return *a.installedAt > *b.installedAt;
        if (a.installedAt.has_value() != b.installedAt.has_value())
            return a.installedAt.has_value();
        return collator.compare(a.name, b.name) < 0;
    });
    return ordered;
}

QHash<QString, QImage> retainedIcons(const QList<LaunchpadAppInfo>& apps)
{
    QHash<QString, QImage> icons;
    for (const LaunchpadAppInfo& app : apps) {
        if (app.hasIcon())
            icons.insert(app.id, app.icon);
    }
    return icons;
}

QList<LaunchpadAppInfo> applying(const QList<LaunchpadAppInfo>& apps, const QHash<QString, QImage>& icons,
                                 const QStringList& evictedIDs)
{
    const QSet<QString> evicted(evictedIDs.cbegin(), evictedIDs.cend());
    QList<LaunchpadAppInfo> result = apps;
    for (LaunchpadAppInfo& app : result) {
        if (const auto found = icons.constFind(app.id); found != icons.cend())
            app.icon = *found;
        else if (evicted.contains(app.id))
            app.icon = QImage();
    }
    return result;
}

} // namespace quaymark::ApplicationIconPreloadPolicy
