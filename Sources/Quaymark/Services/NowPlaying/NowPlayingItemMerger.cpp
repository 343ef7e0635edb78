#include "Services/NowPlaying/NowPlayingItemMerger.hpp"

#include <QSet>

namespace quaymark::NowPlayingItemMerger {

namespace {

bool sharesKey(const QStringList& a, const QStringList& b)
{
    for (const QString& key : a)
        if (b.contains(key))
            return true;
    return false;
}

} // namespace

std::optional<QString> normalizedURL(const std::optional<QUrl>& url)
{
    if (!url || !url->isValid() || url->scheme().isEmpty())
        return std::nullopt;
    QUrl copy = *url;
    const QString scheme = copy.scheme().toLower();
    copy.setScheme(scheme);
    if (!copy.host().isEmpty()) {
        copy.setHost(copy.host().toLower());
        if ((scheme == QLatin1String("http") && copy.port() == 80) || (scheme == QLatin1String("https") && copy.port() == 443))
            copy.setPort(-1);
    } else if (scheme != QLatin1String("file")) {
        return std::nullopt;
    }
    return copy.toString();
}

QStringList keys(const NowPlayingInfo& item)
{
    QStringList result;
    const QString id = item.id.trimmed();
    if (!id.isEmpty()) {
        result.append(QStringLiteral("id:") + id);
        if (id.startsWith(QLatin1String("chrome-tab:")) || id.startsWith(QLatin1String("browser-tab:")) ||
            id.startsWith(QLatin1String("app-window:")))
            return result;
    }
    if (const std::optional<QString> url = normalizedURL(item.sourceURL))
        result.append(QStringLiteral("url:") + *url);
    return result;
}

NowPlayingInfo mergedItem(const NowPlayingInfo& existing, const NowPlayingInfo& incoming)
{
    const bool baseIsExisting = existing.isSystemPrimary || !incoming.isSystemPrimary;
    NowPlayingInfo result = baseIsExisting ? existing : incoming;
    const NowPlayingInfo& other = result.id == existing.id ? incoming : existing;
    if (!result.sourceURL)
        result.sourceURL = other.sourceURL;
    if (result.source.trimmed().isEmpty())
        result.source = other.source;
    if (result.subtitle.trimmed().isEmpty())
        result.subtitle = other.subtitle;
    if (!result.artwork)
        result.artwork = other.artwork;
    result.isSystemPrimary = existing.isSystemPrimary || incoming.isSystemPrimary;
    // Private media stays private whichever side it came from.
    result.isFromPrivateWindow = existing.isFromPrivateWindow || incoming.isFromPrivateWindow;
    return result;
}

QList<NowPlayingInfo> merged(const QList<NowPlayingInfo>& items)
{
    QList<NowPlayingInfo> result;
    QList<QStringList> resultKeys;
    for (const NowPlayingInfo& item : items) {
        const QStringList itemKeys = keys(item);
        qsizetype match = -1;
        if (!itemKeys.isEmpty()) {
            for (qsizetype i = 0; i < result.size(); ++i) {
                if (sharesKey(resultKeys[i], itemKeys)) {
                    match = i;
                    break;
                }
            }
        }
        if (match < 0) {
            result.append(item);
            resultKeys.append(itemKeys);
        } else {
            result[match] = mergedItem(result[match], item);
            resultKeys[match] = keys(result[match]);
        }
    }
    return result;
}

} // namespace quaymark::NowPlayingItemMerger
