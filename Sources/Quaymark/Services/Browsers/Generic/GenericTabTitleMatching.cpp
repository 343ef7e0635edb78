#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"

#include "Support/GraphemeText.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"

#include <QSet>
#include <QUrl>

namespace quaymark {

namespace generic_tab_title_detail {

// Accents split off their letters and dropped, then case folded.
QString folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() != QChar::Mark_NonSpacing)
            kept += c;
    }
    return kept.toCaseFolded().normalized(QString::NormalizationForm_C);
}

QString trimmedSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text.at(start)))
        ++start;
    while (end > start && blank(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}

QString titleKey(const GenericTabIconContext& context, const QString& title, bool recent)
{
    return (context.isPrivate ? QStringLiteral("private:") : QString()) + (recent ? QStringLiteral("recent:") : QString())
        + context.cacheID + QLatin1Char('|') + title;
}

} // namespace generic_tab_title_detail

QString GenericTabIconService::weaklyNormalizedTitle(const QString& title)
{
    return generic_tab_title_detail::folded(title.trimmed());
}

QString GenericTabIconService::stronglyNormalizedTitle(const QString& title)
{
    return weaklyNormalizedTitle(GenericTabDisplayTitle::cleaned(title));
}

std::optional<QString> GenericTabIconService::siteTitleSuffix(const QString& normalizedTitle)
{
    static const QStringList separators{QStringLiteral(" - "), QStringLiteral(" \u2014 "), QStringLiteral(" \u2013 "),
                                        QStringLiteral(" | "), QStringLiteral("\uFF5C"),     QStringLiteral("_"),
                                        QStringLiteral(" at ")};
    std::optional<QString> best;
    qsizetype bestLength = 0;
    for (const QString& separator : separators) {
        const qsizetype at = normalizedTitle.lastIndexOf(separator);
        if (at < 0)
            continue;
        const QString candidate = normalizedTitle.mid(at + separator.size()).trimmed();
        const qsizetype length = graphemeCount(candidate);
        if (length <= 3)
            continue;
        if (!best || length < bestLength) {
            best = candidate;
            bestLength = length;
        }
    }
    return best;
}

std::optional<QString> GenericTabIconService::unambiguousURL(const QString& title, const QList<GenericTabHistoryRecord>& records)
{
    using namespace generic_tab_title_detail;
    const QString key = stronglyNormalizedTitle(title);
    if (key.isEmpty())
        return std::nullopt;
    QList<QString> normalized;
    normalized.reserve(records.size());
    for (const GenericTabHistoryRecord& record : records)
        normalized << stronglyNormalizedTitle(record.title);

    QList<qsizetype> candidates;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (normalized.at(i) == key)
            candidates << i;
    }
    if (candidates.isEmpty()) {
        // A title cut off by the browser: its text before the ellipsis begins the page's title.
        qsizetype cut = -1;
        for (const QString& mark : {QStringLiteral("\u2026"), QStringLiteral("...")}) {
            const qsizetype at = key.indexOf(mark);
            if (at >= 0 && (cut < 0 || at < cut))
                cut = at;
        }
        if (cut < 0)
            return std::nullopt;
        const QString prefix = trimmedSpacesAndTabs(key.left(cut));
        if (graphemeCount(prefix) < 12)
            return std::nullopt;
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (normalized.at(i).startsWith(prefix))
                candidates << i;
        }
    }

    QStringList addresses;
    for (const qsizetype i : std::as_const(candidates)) {
        const QString& url = records.at(i).url;
        if (!url.isEmpty() && !addresses.contains(url))
            addresses << url;
    }
    if (addresses.size() == 1)
        return addresses.front();
    if (addresses.isEmpty())
        return std::nullopt;
    QSet<QString> hosts;
    for (const QString& url : std::as_const(addresses))
        hosts.insert(QUrl(url).host().toLower());
    if (hosts.size() != 1 || hosts.begin()->isEmpty())
        return std::nullopt;
    return addresses.front(); // the first candidate with an address, in record order
}

std::optional<QString> GenericTabIconService::bestURL(const QString& title, const QList<GenericTabHistoryRecord>& records)
{
    const QString key = weaklyNormalizedTitle(title);
    const qsizetype keyLength = graphemeCount(key);
    if (keyLength < 2)
        return std::nullopt;
    const std::optional<QString> keySuffix = siteTitleSuffix(key);
    std::optional<QString> best;
    qsizetype bestScore = 0;
    for (const GenericTabHistoryRecord& record : records) {
        if (record.url.isEmpty())
            continue;
        const QString t = weaklyNormalizedTitle(record.title);
        const qsizetype length = graphemeCount(t);
        if (length < 2)
            continue;
        qsizetype score = 0;
        if (t == key)
            score = 20000 + length;
        else if (key.startsWith(t))
            score = 10000 + length;
        else if (keyLength > 3 && t.startsWith(key))
            score = 5000 + keyLength;
        else if (keySuffix && siteTitleSuffix(t) == keySuffix)
            score = 2000 + graphemeCount(*keySuffix);
        if (score > bestScore) {
            bestScore = score;
            best = record.url;
        }
    }
    return best;
}

QHash<QString, QByteArray> GenericTabIconService::iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                                                  const QList<GenericTabHistoryRecord>& additionalRecords,
                                                                  bool requiresUnambiguousTitle)
{
    using generic_tab_title_detail::titleKey;
    QHash<QString, QByteArray> result;
    QStringList wanted;
    QSet<QString> seen;
    for (const QString& title : titles) {
        if (!title.isEmpty() && !seen.contains(title)) {
            seen.insert(title);
            wanted << title;
        }
    }
    if (wanted.isEmpty())
        return result;
    const Duration moment = now();
    QStringList misses;
    for (const QString& title : std::as_const(wanted)) {
        if (auto cached = cachedData(titleKey(context, title, requiresUnambiguousTitle), moment))
            result.insert(title, std::move(*cached));
        else
            misses << title;
    }
    if (misses.isEmpty())
        return result;

    const QStringList profiles = profileURLs(context);
    QList<GenericTabHistoryRecord> records;
    for (const QString& profile : profiles)
        records += historyRecords(profile, context);
    records += additionalRecords;

    QHash<QString, QString> urlByTitle;
    QStringList urls;
    for (const QString& title : std::as_const(misses)) {
        const std::optional<QString> url =
            requiresUnambiguousTitle ? unambiguousURL(title, records) : bestURL(title, records);
        if (!url)
            continue;
        urlByTitle.insert(title, *url);
        if (!urls.contains(*url))
            urls << *url;
    }
    QHash<QString, QByteArray> icons = faviconDataByURL(urls, profiles, context);
    // A tab's best guess for Safari may be fetched from the web; a recent-activity title never is.
    if (!requiresUnambiguousTitle && family(context) == BrowserFamily::Safari && !context.isPrivate
        && m_options.remoteLookup && networkAccessAllowed()) {
        QStringList unanswered;
        for (const QString& url : std::as_const(urls)) {
            if (!icons.contains(url))
                unanswered << url;
        }
        if (!unanswered.isEmpty()) {
            const QHash<QString, QByteArray> remote = m_options.remoteLookup(unanswered, false);
            for (auto it = remote.cbegin(); it != remote.cend(); ++it) {
                if (!it.value().isEmpty())
                    icons.insert(it.key(), it.value());
            }
        }
    }
    for (const QString& title : std::as_const(misses)) {
        const QString key = titleKey(context, title, requiresUnambiguousTitle);
        const auto url = urlByTitle.constFind(title);
        const auto icon = url != urlByTitle.cend() ? icons.constFind(*url) : icons.cend();
        if (icon != icons.cend()) {
            result.insert(title, *icon);
            store(ResolvedIcon{*icon}, key);
        } else if (context.fallbackIconData) {
            result.insert(title, *context.fallbackIconData);
            store(FallbackIcon{*context.fallbackIconData, moment + m_options.fallbackRetryInterval}, key);
        }
    }
    return result;
}

} // namespace quaymark
