#include "Services/AppLibrary/ApplicationSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/ApplicationSearchText.hpp"

#include <algorithm>
#include <optional>
#include <vector>

namespace quaymark {

namespace ApplicationSearchService {

namespace {

using Kind = SearchKey::Kind;
namespace Text = ApplicationSearchText;

constexpr double kTransliterationPenalty = 0.025;
constexpr double kPinyinInitialsPenalty = 0.03;
// Queries of more characters than this consult the auxiliary keys and the substring and
// approximate rules; shorter ones the subsequence-of-a-token rule.
constexpr qsizetype kShortQueryLength = 3;
// The approximate rule needs a plain-letter query of at least this many characters.
constexpr qsizetype kApproximateQueryLength = 4;

BitapMatcher::Options approximateOptions()
{
    BitapMatcher::Options options;
    options.location = 0;
    options.distance = 100;
    options.threshold = 0.4;
    options.maximumPatternLength = 64;
    options.caseSensitive = false;
    return options;
}

struct SearchQuery {
    QString text;
    qsizetype length = 0;
    bool plainLatin = false;
    BitapMatcher* matcher = nullptr;
};

void appendUnique(QList<SearchKey>& keys, SearchKey key)
{
    if (!keys.contains(key))
        keys.append(std::move(key));
}

QList<SearchKey> withoutRepeats(const QList<SearchKey>& keys)
{
    QList<SearchKey> unique;
    for (const SearchKey& key : keys)
        appendUnique(unique, key);
    return unique;
}

// The rule table: the offset of the first rule that holds, none when no rule holds.
std::optional<double> ruleOffset(const SearchKey& key, const SearchQuery& query, bool approximateAllowed)
{
    const QString& q = query.text;
    if (key.text == q)
        return 0;
    if (key.tokens.contains(q))
        return 0.005;
    if (key.text.startsWith(q))
        return 0.01;
    if (std::any_of(key.tokens.cbegin(), key.tokens.cend(), [&](const QString& token) { return token.startsWith(q); }))
        return 0.015;
    if (key.initials == q)
        return 0.02;
    if (key.initials.startsWith(q))
        return 0.025;
    if (key.initials.contains(q))
        return 0.03;
    if (query.plainLatin && key.kind != Kind::auxiliary && Text::isSubsequence(q, key.initials))
        return 0.033;
    if (query.length > kShortQueryLength) {
        if (key.text.contains(q))
            return 0.04;
        if (approximateAllowed && query.matcher && key.kind != Kind::auxiliary)
            if (const std::optional<double> score = query.matcher->search(key.text))
                return 0.08 + *score;
        return std::nullopt;
    }
    if (key.kind == Kind::displayName && query.plainLatin) {
        const QChar first = q.front();
        if (std::any_of(key.tokens.cbegin(), key.tokens.cend(), [&](const QString& token) {
                return !token.isEmpty() && token.front() == first && Text::isSubsequence(q, token);
            }))
            return 0.035;
    }
    return std::nullopt;
}

std::optional<double> bestScore(const Entry& entry, const SearchQuery& query)
{
    struct KeyList {
        const QList<SearchKey>& keys;
        double base;
        bool approximateAllowed;
    };
    const KeyList lists[] = {{entry.aliasKeys, 0.0, true},
                             {entry.nameKeys, 0.04, true},
                             {entry.alternateNameKeys, 0.05, true},
                             {entry.longAuxiliaryKeys, 0.18, false}};
    std::optional<double> best;
    for (const KeyList& list : lists) {
        if (&list.keys == &entry.longAuxiliaryKeys && query.length <= kShortQueryLength)
            continue;
        for (const SearchKey& key : list.keys) {
            // No rule can bring this key below a score already found.
            if (best && *best <= list.base + key.penalty)
                continue;
            if (const std::optional<double> offset = ruleOffset(key, query, list.approximateAllowed)) {
                const double score = list.base + key.penalty + *offset;
                if (!best || score < *best)
                    best = score;
            }
        }
    }
    return best;
}

QString bundleFileName(const QUrl& appURL)
{
    QString path = appURL.path();
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    if (const qsizetype dot = name.lastIndexOf(QLatin1Char('.')); dot > 0)
        name.truncate(dot);
    return name;
}

} // namespace

QList<SearchKey> SearchKey::keys(const QString& text, Kind kind, double penalty)
{
    QList<SearchKey> keys;
    const QString normalizedText = Text::normalized(text);
    if (!normalizedText.isEmpty()) {
        QStringList tokens = Text::tokens(text);
        QString initials = Text::initials(tokens);
        keys.append({kind, normalizedText, std::move(tokens), std::move(initials), penalty});
    }
    if (kind != Kind::auxiliary) {
        if (const std::optional<QString> latin = UnicodeText::mandarinToLatin(text)) {
            const QString normalizedLatin = Text::normalized(*latin);
            if (!normalizedLatin.isEmpty() && normalizedLatin != normalizedText) {
                QStringList tokens = Text::tokens(*latin);
                QString initials = Text::initials(tokens);
                appendUnique(keys, {kind, normalizedLatin, std::move(tokens), std::move(initials),
                                    penalty + kTransliterationPenalty});
            }
        }
        for (const QString& candidate : Text::pinyinInitialCandidates(text))
            appendUnique(keys, {kind, candidate, QStringList{candidate}, candidate, penalty + kPinyinInitialsPenalty});
    }
    return keys;
}

const Index& Index::empty()
{
    static const Index none;
    return none;
}

QList<Match> Index::rankedMatches(const QString& rawQuery) const
{
    SearchQuery query;
    query.text = Text::normalized(rawQuery);
    if (query.text.isEmpty())
        return {};
    query.length = Text::characterCount(query.text);
    query.plainLatin = Text::isPlainLatin(query.text);
    std::optional<BitapMatcher> matcher;
    if (query.length >= kApproximateQueryLength && query.plainLatin) {
        matcher.emplace(approximateOptions());
        matcher->prepare(query.text);
        query.matcher = &*matcher;
    }

    std::vector<std::pair<double, qsizetype>> scored;
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        if (const std::optional<double> score = bestScore(m_entries.at(i), query))
            scored.emplace_back(*score, i);
    std::stable_sort(scored.begin(), scored.end(), [this](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first < right.first;
        return m_entries.at(left.second).nameSortKey < m_entries.at(right.second).nameSortKey;
    });

    QList<Match> matches;
    matches.reserve(qsizetype(scored.size()));
    for (const auto& [score, index] : scored)
        matches.append({m_entries.at(index).app, score});
    return matches;
}

QList<LaunchpadAppInfo> Index::search(const QString& query) const
{
    QList<LaunchpadAppInfo> apps;
    if (Text::normalized(query).isEmpty()) {
        apps.reserve(m_entries.size());
        for (const Entry& entry : m_entries)
            apps.append(entry.app);
        return apps;
    }
    const QList<Match> matches = rankedMatches(query);
    apps.reserve(matches.size());
    for (const Match& match : matches)
        apps.append(match.app);
    return apps;
}

Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases)
{
    Index index;
    index.m_entries.reserve(apps.size());
    for (const LaunchpadAppInfo& app : apps) {
        Entry entry;
        entry.app = app;
        if (const QString alias = aliases.value(app.id).trimmed(); !alias.isEmpty())
            entry.aliasKeys = SearchKey::keys(alias, Kind::alias, 0);
        entry.nameKeys = SearchKey::keys(app.name, Kind::displayName, 0);
        QList<SearchKey> alternate;
        for (const QString& searchName : app.searchNames)
            if (const QString trimmed = searchName.trimmed(); !trimmed.isEmpty())
                alternate.append(SearchKey::keys(trimmed, Kind::displayName, 0));
        entry.alternateNameKeys = withoutRepeats(alternate);
        QStringList auxiliary;
        if (app.bundleIdentifier)
            auxiliary.append(app.bundleIdentifier->trimmed());
        auxiliary.append(bundleFileName(app.appURL).trimmed());
        for (const QString& text : std::as_const(auxiliary))
            if (!text.isEmpty())
                entry.longAuxiliaryKeys.append(SearchKey::keys(text, Kind::auxiliary, 0));
        entry.nameSortKey = NameCollation::sortKey(app.name);
        index.m_entries.append(std::move(entry));
    }
    return index;
}

} // namespace ApplicationSearchService

} // namespace quaymark
