#include "Stores/AutoQuit/AutoQuitNoticePolicy.hpp"
#include "Models/AutoQuit/AutoQuitApplicationKey.hpp"

#include "Models/StandardizedPath.hpp"

#include <algorithm>

namespace quaymark::AutoQuitNoticePolicy {

namespace {

// An unset date is the distant past.
bool isLater(const QDateTime& a, const QDateTime& b)
{
    if (!a.isValid())
        return false;
    return !b.isValid() || a > b;
}

} // namespace

QString appKey(const AutoQuitHistoryEntry& entry)
{
    if (entry.bundleIdentifier && !entry.bundleIdentifier->isEmpty())
        return AutoQuitApplicationKey::bundleKey(*entry.bundleIdentifier);
    if (entry.bundlePath && !entry.bundlePath->isEmpty())
        return AutoQuitApplicationKey::pathKey(QUrl::fromLocalFile(*entry.bundlePath));
    return AutoQuitApplicationKey::nameKey(entry.name);
}

QStringList appKeys(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL,
                    const std::optional<QString>& name)
{
    QStringList keys = AutoQuitApplicationKey::keys(bundleIdentifier, bundleURL);
    if (keys.isEmpty() && name && !name->isEmpty())
        keys.append(AutoQuitApplicationKey::nameKey(*name));
    return keys;
}

QList<AutoQuitHistoryEntry> visibleEntries(const QList<AutoQuitHistoryEntry>& history, const QDateTime& dismissedAt,
                                           const QSet<QString>& runningAppKeys,
                                           const QHash<QString, QDateTime>& reopenedAtByAppKey)
{
    QList<AutoQuitHistoryEntry> visible;
    QSet<QString> seen;
    for (const AutoQuitHistoryEntry& entry : history) {
        if (!isLater(entry.exitedAt, dismissedAt))
            continue;
        const QString key = appKey(entry);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        const std::optional<QUrl> url = entry.bundlePath ? std::optional(QUrl::fromLocalFile(*entry.bundlePath)) : std::nullopt;
        const QStringList keys = appKeys(entry.bundleIdentifier, url, entry.name);
        const bool reopened = std::any_of(keys.begin(), keys.end(), [&](const QString& k) {
            const auto it = reopenedAtByAppKey.constFind(k);
            return it != reopenedAtByAppKey.cend() && it->isValid() && *it >= entry.exitedAt;
        });
        if (reopened)
            continue;
        if (std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return runningAppKeys.contains(k); }))
            continue;
        visible.append(entry);
    }
    return visible;
}

} // namespace quaymark::AutoQuitNoticePolicy
