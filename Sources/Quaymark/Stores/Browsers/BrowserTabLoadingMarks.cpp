#include "Stores/Browsers/BrowserTabLoadingMarks.hpp"

namespace quaymark::BrowserTabLoadingMarks {

Update update(const QSet<QString>& loading, const QHash<QString, QDateTime>& previousSince, const QDateTime& now)
{
    Update result;
    result.loadingSince.reserve(loading.size());
    for (const QString& id : loading) {
        const auto earlier = previousSince.constFind(id);
        if (earlier == previousSince.constEnd()) {
            result.startedLoading.insert(id);
            result.loadingSince.insert(id, now);
        } else {
            result.loadingSince.insert(id, *earlier);
        }
    }
    for (auto it = result.loadingSince.cbegin(); it != result.loadingSince.cend(); ++it) {
        if (it.value().msecsTo(now) >= visibleAfterMilliseconds)
            result.visible.insert(it.key());
    }
    return result;
}

} // namespace quaymark::BrowserTabLoadingMarks
