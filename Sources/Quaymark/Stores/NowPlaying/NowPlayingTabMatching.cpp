#include "Stores/NowPlaying/NowPlayingTabMatching.hpp"

#include "Stores/NowPlaying/NowPlayingText.hpp"

#include <QSet>

namespace quaymark::NowPlayingTabMatching {

namespace {

const QString& separators()
{
    static const QString text = QStringLiteral(",\uFF0C\u00B7\u2022|/\\-\u2014\u2013:\uFF1A()\uFF08\uFF09[]\u3010\u3011");
    return text;
}

int containment(const QString& field, const QString& media, int equal, int contains, int contained)
{
    if (field.isEmpty())
        return 0;
    if (field == media)
        return equal;
    if (field.contains(media))
        return contains;
    if (media.size() >= 6 && media.contains(field))
        return contained;
    return 0;
}

template <typename Entry, typename Score, typename TabOf>
std::optional<ChromeTabInfo> best(const QList<Entry>& entries, const NowPlayingInfo& item, int minimum, Score score,
                                  TabOf tabOf)
{
    if (item.id == NowPlayingInfo::empty().id || entries.isEmpty())
        return std::nullopt;
    const QString media = NowPlayingText::normalized(item.title);
    if (media.size() < 2)
        return std::nullopt;
    const QStringList titleKeywords = keywords(item.title);
    const QStringList subtitleKeywords = keywords(item.subtitle);
    const Entry* winner = nullptr;
    int winningScore = 0;
    for (const Entry& entry : entries) {
        const int value = score(entry, media, titleKeywords, subtitleKeywords);
        if (value >= minimum && (!winner || value > winningScore)) {
            winner = &entry;
            winningScore = value;
        }
    }
    if (!winner)
        return std::nullopt;
    return tabOf(*winner);
}

} // namespace

bool isFromChrome(const NowPlayingInfo& item)
{
    if (item.id.startsWith(QLatin1String("chrome-tab:")))
        return true;
    if (item.sourceURL) {
        const QString scheme = item.sourceURL->scheme().toLower();
        if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
            return true;
    }
    const QString source = NowPlayingText::normalized(item.source);
    return source.contains(QLatin1String("google chrome")) || source.contains(QLatin1String("com.google.chrome"));
}

std::optional<std::pair<QString, QString>> chromeTabIdentity(const QString& id)
{
    static const QString prefix = QStringLiteral("chrome-tab:");
    if (!id.startsWith(prefix))
        return std::nullopt;
    const QStringList parts = id.mid(prefix.size()).split(QLatin1Char(':'));
    if (parts.size() != 2 || parts[0].isEmpty() || parts[1].isEmpty())
        return std::nullopt;
    return std::pair{parts[0], parts[1]};
}

std::optional<std::pair<QString, quint32>> appWindowIdentity(const QString& id)
{
    static const QString prefix = QStringLiteral("app-window:");
    if (!id.startsWith(prefix))
        return std::nullopt;
    const QString rest = id.mid(prefix.size());
    const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString bundle = rest.left(colon);
    const QString number = rest.mid(colon + 1);
    if (bundle.trimmed().isEmpty() || number.isEmpty())
        return std::nullopt;
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
    }
    bool ok = false;
    const quint32 value = number.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    return std::pair{bundle, value};
}

QStringList keywords(const QString& text)
{
    const QString normalized = NowPlayingText::normalized(text);
    if (normalized.isEmpty())
        return {};
    QStringList candidates{normalized};
    QString piece;
    for (const QChar c : normalized) {
        if (separators().contains(c)) {
            candidates.append(piece.trimmed());
            piece.clear();
        } else {
            piece.append(c);
        }
    }
    candidates.append(piece.trimmed());
    QStringList result;
    QSet<QString> seen;
    for (const QString& candidate : std::as_const(candidates)) {
        if (candidate.size() < 2 || seen.contains(candidate))
            continue;
        seen.insert(candidate);
        result.append(candidate);
    }
    return result;
}

int tabScore(const ChromeTabInfo& tab, const QString& mediaTitle, const QStringList& titleKeywords,
             const QStringList& subtitleKeywords)
{
    const QString title = NowPlayingText::normalized(tab.title);
    if (title.isEmpty())
        return 0;
    int score = containment(title, mediaTitle, 120, 90, 70);
    if (tab.isActive)
        score += 2;
    for (const QString& keyword : titleKeywords) {
        if (keyword != mediaTitle && title.contains(keyword))
            score += 28;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(5, subtitleKeywords.size()); ++i) {
        if (title.contains(subtitleKeywords[i]))
            score += 12;
    }
    return score;
}

int mediaTabScore(const ChromeTabMediaInfo& entry, const QString& mediaTitle, const QStringList& titleKeywords,
                  const QStringList& subtitleKeywords)
{
    const ChromeTabPageMediaInfo& media = entry.media;
    int score = media.playingCount > 0 ? 80 : (media.hasRecentMedia ? 24 : 0);
    if (entry.tab.isActive)
        score += 4;
    const QString mediaField = NowPlayingText::normalized(media.mediaTitle);
    const QString documentField = NowPlayingText::normalized(media.documentTitle);
    const QString tabField = NowPlayingText::normalized(entry.tab.title);
    score += containment(mediaField, mediaTitle, 180, 130, 115);
    score += containment(documentField, mediaTitle, 90, 70, 55);
    score += containment(tabField, mediaTitle, 80, 60, 45);
    QStringList parts;
    for (const QString& part : {NowPlayingText::normalized(media.mediaArtist), NowPlayingText::normalized(media.mediaAlbum),
                                documentField, tabField}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString combined = parts.join(QLatin1Char(' '));
    for (const QString& keyword : titleKeywords) {
        if (keyword != mediaTitle && combined.contains(keyword))
            score += 18;
    }
    for (qsizetype i = 0; i < std::min<qsizetype>(6, subtitleKeywords.size()); ++i) {
        if (combined.contains(subtitleKeywords[i]))
            score += 36;
    }
    return score;
}

std::optional<ChromeTabInfo> bestTab(const QList<ChromeTabInfo>& tabs, const NowPlayingInfo& item)
{
    return best(tabs, item, minimumTabScore, &tabScore, [](const ChromeTabInfo& tab) { return tab; });
}

std::optional<ChromeTabInfo> bestTab(const QList<ChromeTabMediaInfo>& tabs, const NowPlayingInfo& item)
{
    return best(tabs, item, minimumMediaTabScore, &mediaTabScore, [](const ChromeTabMediaInfo& entry) { return entry.tab; });
}

} // namespace quaymark::NowPlayingTabMatching
