#include "Stores/Browsers/Favicons/PendingBrowserFaviconRefresh.hpp"

namespace quaymark::PendingBrowserFaviconRefreshPolicy {

PendingBrowserFaviconRefresh observed(const GenericTabIconContext& context, bool allowsTimedFallback, const QDateTime& now)
{
    return PendingBrowserFaviconRefresh{context, false, allowsTimedFallback, false, now.addMSecs(lifetime.count())};
}

PendingBrowserFaviconRefresh seenReady(const std::optional<PendingBrowserFaviconRefresh>& existing,
                                       const GenericTabIconContext& context, const QDateTime& now)
{
    PendingBrowserFaviconRefresh entry = existing ? *existing : PendingBrowserFaviconRefresh{context, false, false, false, {}};
    entry.isReady = true;
    entry.fallbackAttempted = false;
    entry.expiresAt = now.addMSecs(lifetime.count());
    return entry;
}

bool isSelected(const PendingBrowserFaviconRefresh& entry, bool isFallback)
{
    if (!isFallback)
        return entry.isReady;
    return !entry.fallbackAttempted && (entry.isReady || entry.allowsTimedFallback);
}

QList<BrowserTabFaviconKey> selectForPass(PendingBrowserFaviconRefreshes& queue, bool isFallback)
{
    QList<BrowserTabFaviconKey> keys;
    for (auto entry = queue.begin(); entry != queue.end(); ++entry) {
        if (!isSelected(entry.value(), isFallback))
            continue;
        if (isFallback)
            entry->fallbackAttempted = true;
        keys.append(entry.key());
    }
    return keys;
}

void keepPresent(PendingBrowserFaviconRefreshes& queue, const QSet<BrowserTabFaviconKey>& presentKeys)
{
    queue.removeIf([&presentKeys](PendingBrowserFaviconRefreshes::iterator entry) { return !presentKeys.contains(entry.key()); });
}

void dropExpired(PendingBrowserFaviconRefreshes& queue, const QDateTime& now)
{
    // An entry that expires exactly now is gone.
    queue.removeIf([&now](PendingBrowserFaviconRefreshes::iterator entry) { return !(entry.value().expiresAt > now); });
}

} // namespace quaymark::PendingBrowserFaviconRefreshPolicy
