#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <bit>
#include <limits>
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
    quint64 characterMask = 0;
    BitapMatcher* matcher = nullptr;
    // Approximate scores of the key texts searched so far by text id (many entries share
    // alternate names): NaN not searched yet, infinity no match.
    std::vector<double>* approximateScores = nullptr;
};

std::optional<double> approximateScore(const SearchQuery& query, const QString& text, quint32 textID)
{
    double& known = (*query.approximateScores)[textID];
    if (std::isnan(known))
        known = query.matcher->search(text).value_or(std::numeric_limits<double>::infinity());
    if (std::isinf(known))
        return std::nullopt;
    return known;
}

quint64 characterBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    return quint64(1) << (36 + c % 28);
}

quint64 presentCharacters(const QString& text)
{
    quint64 mask = 0;
    for (const QChar c : text)
        mask |= characterBit(c.unicode());
    return mask;
}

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

// Whether the approximate rule may match a key that lacks the `absent` characters of the query:
// each absent letter is one error at least.
bool approximateMayMatch(const SearchQuery& query, quint64 absent, bool approximateAllowed, bool auxiliary)
{
    return query.matcher && approximateAllowed && !auxiliary && query.length > kShortQueryLength
           && double(std::popcount(absent)) <= approximateOptions().threshold * double(query.matcher->pattern().size());
}

// The rule table: the offset of the first rule that holds, none when no rule holds.
std::optional<double> ruleOffset(const SearchKey& key, quint32 textID, const SearchQuery& query, bool approximateAllowed)
{
    const QString& q = query.text;
    // Rules 1 to 9 and 11 need every character of the query in the key: a key that lacks one is
    // passed here only for the approximate rule (see approximateMayMatch).
    if (query.characterMask & ~key.characterMask) {
        if (const std::optional<double> score = approximateScore(query, key.text, textID))
            return 0.08 + *score;
        return std::nullopt;
    }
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
            if (const std::optional<double> score = approximateScore(query, key.text, textID))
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

// Base scores and whether the approximate rule applies, by key list.
constexpr double kListBases[] = {0.0, 0.04, 0.05, 0.18};
constexpr bool kListApproximate[] = {true, true, true, false};
constexpr quint8 kAuxiliaryList = 3;

const QList<SearchKey>& keyList(const Entry& entry, quint8 list)
{
    switch (list) {
    case 0: return entry.aliasKeys;
    case 1: return entry.nameKeys;
    case 2: return entry.alternateNameKeys;
    default: return entry.longAuxiliaryKeys;
    }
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

SearchKey SearchKey::make(Kind kind, QString text, QStringList tokens, QString initials, double penalty)
{
    SearchKey key{kind, std::move(text), std::move(tokens), std::move(initials), penalty, 0};
    key.characterMask = presentCharacters(key.text) | presentCharacters(key.initials);
    for (const QString& token : std::as_const(key.tokens))
        key.characterMask |= presentCharacters(token);
    return key;
}

QList<SearchKey> SearchKey::keys(const QString& text, Kind kind, double penalty)
{
    QList<SearchKey> keys;
    const QString normalizedText = Text::normalized(text);
    if (!normalizedText.isEmpty()) {
        QStringList tokens = Text::tokens(text);
        QString initials = Text::initials(tokens);
        keys.append(make(kind, normalizedText, std::move(tokens), std::move(initials), penalty));
    }
    if (kind != Kind::auxiliary) {
        if (const std::optional<QString> latin = UnicodeText::mandarinToLatin(text)) {
            const QString normalizedLatin = Text::normalized(*latin);
            if (!normalizedLatin.isEmpty() && normalizedLatin != normalizedText) {
                QStringList tokens = Text::tokens(*latin);
                QString initials = Text::initials(tokens);
                appendUnique(keys, make(kind, normalizedLatin, std::move(tokens), std::move(initials),
                                        penalty + kTransliterationPenalty));
            }
        }
        for (const QString& candidate : Text::pinyinInitialCandidates(text))
            appendUnique(keys, make(kind, candidate, QStringList{candidate}, candidate, penalty + kPinyinInitialsPenalty));
    }
    return keys;
}

const Index& Index::empty()
{
    static const Index none;
    return none;
}

namespace {

// Scores and indexes of the matching entries, best first.
std::vector<std::pair<double, qsizetype>> rankEntries(const QList<Entry>& entries,
                                                      const std::vector<Index::KeyReference>& keys, quint32 textCount,
                                                      const QString& rawQuery)
{
    SearchQuery query;
    query.text = Text::normalized(rawQuery);
    if (query.text.isEmpty())
        return {};
    query.length = Text::characterCount(query.text);
    query.plainLatin = Text::isPlainLatin(query.text);
    query.characterMask = presentCharacters(query.text);
    std::optional<BitapMatcher> matcher;
    std::vector<double> approximateScores;
    if (query.length >= kApproximateQueryLength && query.plainLatin) {
        matcher.emplace(approximateOptions());
        matcher->prepare(query.text);
        query.matcher = &*matcher;
        approximateScores.assign(textCount, std::numeric_limits<double>::quiet_NaN());
        query.approximateScores = &approximateScores;
    }

    std::vector<double> best(size_t(entries.size()), std::numeric_limits<double>::infinity());
    for (const Index::KeyReference& reference : keys) {
        if (reference.list == kAuxiliaryList && query.length <= kShortQueryLength)
            continue;
        double& entryBest = best[reference.entry];
        // No rule can bring this key below a score already found.
        if (entryBest <= reference.floor)
            continue;
        const bool approximateAllowed = kListApproximate[reference.list];
        if (const quint64 absent = query.characterMask & ~reference.characterMask;
            absent && !approximateMayMatch(query, absent, approximateAllowed, reference.list == kAuxiliaryList))
            continue;
        const SearchKey& key = keyList(entries.at(reference.entry), reference.list).at(reference.key);
        if (const std::optional<double> offset = ruleOffset(key, reference.text, query, approximateAllowed))
            entryBest = std::min(entryBest, reference.floor + *offset);
    }
    std::vector<std::pair<double, qsizetype>> scored;
    for (size_t i = 0; i < best.size(); ++i)
        if (best[i] != std::numeric_limits<double>::infinity())
            scored.emplace_back(best[i], qsizetype(i));
    std::stable_sort(scored.begin(), scored.end(), [&entries](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first < right.first;
        return entries.at(left.second).nameSortKey < entries.at(right.second).nameSortKey;
    });
    return scored;
}

} // namespace

QList<Match> Index::rankedMatches(const QString& query) const
{
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(m_entries, m_keys, m_textCount, query);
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
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(m_entries, m_keys, m_textCount, query);
    apps.reserve(qsizetype(scored.size()));
    for (const auto& scoredEntry : scored)
        apps.append(m_entries.at(scoredEntry.second).app);
    return apps;
}

Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases)
{
    Index index;
    index.m_entries.reserve(apps.size());
    QHash<QString, quint32> textIDs;
    const auto textID = [&textIDs](const QString& text) {
        if (const auto found = textIDs.constFind(text); found != textIDs.cend())
            return found.value();
        const quint32 id = quint32(textIDs.size());
        textIDs.insert(text, id);
        return id;
    };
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
        const quint32 entryIndex = quint32(index.m_entries.size());
        for (quint8 list = 0; list <= kAuxiliaryList; ++list) {
            const QList<SearchKey>& keys = keyList(entry, list);
            for (qsizetype k = 0; k < keys.size(); ++k)
                index.m_keys.push_back({keys.at(k).characterMask, kListBases[list] + keys.at(k).penalty, entryIndex,
                                        textID(keys.at(k).text), quint16(k), list});
        }
        index.m_entries.append(std::move(entry));
    }
    index.m_textCount = quint32(textIDs.size());
    return index;
}

} // namespace ApplicationSearchService

} // namespace quaymark
