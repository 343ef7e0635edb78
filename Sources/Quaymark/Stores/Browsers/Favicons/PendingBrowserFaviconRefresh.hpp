#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>

namespace quaymark {

// A favicon key waiting for its page icon to be read from the browser's icon store.
struct PendingBrowserFaviconRefresh {
    GenericTabIconContext context; // the key's browser when the entry was made
    bool isReady = false;          // its tab was seen not loading: a normal pass may read it
    bool allowsTimedFallback = false; // its tab reported no loading state when first seen
    bool fallbackAttempted = false;
    QDateTime expiresAt;

    bool operator==(const PendingBrowserFaviconRefresh&) const = default;
};

using PendingBrowserFaviconRefreshes = QHash<BrowserTabFaviconKey, PendingBrowserFaviconRefresh>;

// The rules of the queue of pending favicon refreshes, one entry per key.
namespace PendingBrowserFaviconRefreshPolicy {

// How long an entry waits after it was made or last seen ready.
inline constexpr Duration lifetime = seconds(20);

// A newly observed key (an existing entry is replaced): not ready, not yet tried.
PendingBrowserFaviconRefresh observed(const GenericTabIconContext& context, bool allowsTimedFallback, const QDateTime& now);
// The key's tab was seen not loading: the entry (or a new one that allows no timed fallback)
// becomes ready, its fallback re-armed and its lifetime renewed.
PendingBrowserFaviconRefresh seenReady(const std::optional<PendingBrowserFaviconRefresh>& existing,
                                       const GenericTabIconContext& context, const QDateTime& now);

// Whether a pass reads the entry: a normal pass every ready entry; the fallback pass every entry
// not yet tried that is ready or allows a timed fallback.
bool isSelected(const PendingBrowserFaviconRefresh& entry, bool isFallback);
// The keys a pass reads; the fallback pass marks each of them tried.
QList<BrowserTabFaviconKey> selectForPass(PendingBrowserFaviconRefreshes& queue, bool isFallback);

// Keeps exactly the entries whose key is among the present keys.
void keepPresent(PendingBrowserFaviconRefreshes& queue, const QSet<BrowserTabFaviconKey>& presentKeys);
// Keeps exactly the entries that expire later than `now`.
void dropExpired(PendingBrowserFaviconRefreshes& queue, const QDateTime& now);

} // namespace PendingBrowserFaviconRefreshPolicy

} // namespace quaymark
