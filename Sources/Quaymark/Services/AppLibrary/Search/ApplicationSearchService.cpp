#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/ConcurrentWork.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchKeyCompiler.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

namespace ApplicationSearchService {

namespace {

using Kind = SearchKey::Kind;
namespace Text = ApplicationSearchText;

// The penalties of Index::KeyReference::penalty's codes.
constexpr double kKeyPenalties[] = {0.0, SearchKey::transliterationPenalty, SearchKey::pinyinInitialsPenalty};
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
    std::u16string_view view; // text's characters
    qsizetype length = 0;
    bool plainLatin = false;
    quint64 characterMask = 0;
    BitapMatcher* matcher = nullptr;
    // The most characters of the query a key may lack and still match approximately.
    int absentAllowed = 0;
};

quint64 presentCharacters(const QString& text)
{
    return characterMaskOf(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size())));
}

void appendUnique(QList<SearchKey>& keys, SearchKey key)
{
    if (!keys.contains(key))
        keys.append(std::move(key));
}

// Whether the approximate rule may match a key that lacks the `absent` characters of the query:
// each absent letter is one error at least.
bool approximateMayMatch(const SearchQuery& query, quint64 absent, bool approximateAllowed)
{
    if (!query.matcher || !approximateAllowed || query.length <= kShortQueryLength)
        return false;
    for (int allowed = query.absentAllowed; allowed > 0 && absent; --allowed)
        absent &= absent - 1;
    return absent == 0;
}

bool isSubsequenceOf(std::u16string_view needle, std::u16string_view haystack)
{
    size_t at = 0;
    for (const char16_t c : needle) {
        at = haystack.find(c, at);
        if (at == std::u16string_view::npos)
            return false;
        ++at;
    }
    return true;
}

// What a query finds in one distinct text, token or initials, worked out once per query: 0 not
// yet known, otherwise 1 plus these flags.
enum : quint8 {
    kKnown = 1,
    kEquals = 2,
    kStartsWith = 4,
    kContains = 8,
    kSubsequence = 16,      // initials: the query is plain Latin and a subsequence of them
    kSameStartSubsequence = 32, // tokens: rule 11's test (the query's kind checks are per key)
};

// The rules of the table that a query tests per distinct string, with lazily filled answers.
class QueryAnswers {
public:
    QueryAnswers(const SearchQuery& query, const Index::Strings& strings)
        : m_query(query)
        , m_strings(strings)
        , m_texts(strings.texts.size(), 0)
        , m_tokens(strings.tokens.size(), 0)
        , m_initials(strings.initials.size(), 0)
    {
        if (query.matcher)
            m_approximate.assign(strings.texts.size(), std::numeric_limits<double>::quiet_NaN());
    }

    quint8 text(quint32 id)
    {
        quint8& known = m_texts[id];
        if (!known) {
            const std::u16string_view t = slice(m_strings.texts[id]);
            const std::u16string_view& q = m_query.view;
            known = kKnown;
            if (t == q)
                known |= kEquals;
            else if (t.starts_with(q))
                known |= kStartsWith;
            else if (m_query.length > kShortQueryLength && t.find(q) != std::u16string_view::npos)
                known |= kContains;
        }
        return known;
    }

    quint8 token(quint32 id)
    {
        quint8& known = m_tokens[id];
        if (!known) {
            const std::u16string_view t = slice(m_strings.tokens[id]);
            const std::u16string_view& q = m_query.view;
            known = kKnown;
            if (t == q)
                known |= kEquals;
            else if (t.starts_with(q))
                known |= kStartsWith;
            if (m_query.length <= kShortQueryLength && m_query.plainLatin && !t.empty() && t.front() == q.front()
                && isSubsequenceOf(q, t))
                known |= kSameStartSubsequence;
        }
        return known;
    }

    quint8 initials(quint32 id)
    {
        quint8& known = m_initials[id];
        if (!known) {
            const std::u16string_view t = slice(m_strings.initials[id]);
            const std::u16string_view& q = m_query.view;
            known = kKnown;
            if (t == q)
                known |= kEquals;
            else if (t.starts_with(q))
                known |= kStartsWith;
            else if (t.find(q) != std::u16string_view::npos)
                known |= kContains;
            if (m_query.plainLatin && isSubsequenceOf(q, t))
                known |= kSubsequence;
        }
        return known;
    }

    // The matcher's score in the text; infinity when it finds nothing.
    double approximate(quint32 id)
    {
        double& known = m_approximate[id];
        if (std::isnan(known))
            known = m_query.matcher->searchFolded(slice(m_strings.foldedTexts[id])).value_or(std::numeric_limits<double>::infinity());
        return known;
    }

private:
    std::u16string_view slice(const Index::Slice& at) const { return std::u16string_view(m_strings.arena).substr(at.begin, at.length); }

    const SearchQuery& m_query;
    const Index::Strings& m_strings;
    std::vector<quint8> m_texts;
    std::vector<quint8> m_tokens;
    std::vector<quint8> m_initials;
    std::vector<double> m_approximate; // NaN: not searched yet
};

constexpr double kNoOffset = std::numeric_limits<double>::infinity();

// Rules 1 to 9 and 11 of the table for one key whose characters hold every character of the
// query: the offset of the first that holds (the offsets grow down the table, so the first is the
// smallest), kNoOffset when none holds.
double exactRuleOffset(const Index::KeyReference& key, const SearchQuery& query, QueryAnswers& answers,
                       const std::vector<quint32>& keyTokens, bool auxiliary)
{
    const quint8 text = answers.text(key.text);
    if (text & kEquals)
        return 0;
    double offset = kNoOffset;
    bool sameStartToken = false;
    for (quint32 t = key.tokenBegin, end = key.tokenBegin + key.tokenCount; t < end; ++t) {
        const quint8 token = answers.token(keyTokens[t]);
        if (token & kEquals)
            return 0.005;
        if (token & kStartsWith)
            offset = 0.015;
        sameStartToken = sameStartToken || (token & kSameStartSubsequence);
    }
    if (text & kStartsWith)
        return 0.01;
    if (offset != kNoOffset)
        return offset;
    const quint8 initials = answers.initials(key.initials);
    if (initials & kEquals)
        return 0.02;
    if (initials & kStartsWith)
        return 0.025;
    if (initials & kContains)
        return 0.03;
    if ((initials & kSubsequence) && !auxiliary)
        return 0.033;
    if (text & kContains)
        return 0.04;
    if (query.length <= kShortQueryLength && key.displayName && sameStartToken)
        return 0.035;
    return kNoOffset;
}

// Base scores and whether the approximate rule applies, by key list.
constexpr double kListBases[] = {0.0, 0.04, 0.05, 0.18};
constexpr bool kListApproximate[] = {true, true, true, false};
constexpr quint8 kAuxiliaryList = 3;
// A search of this many keys or more is shared among up to kSearchParts threads.
constexpr size_t kKeysPerSearchPart = 4096;
constexpr size_t kSearchParts = 4;

// The bundle's file name without its extension: a stretch of the URL's path.
QStringView bundleFileName(const QString& path)
{
    QStringView name(path);
    while (name.endsWith(QLatin1Char('/')))
        name.chop(1);
    name = name.sliced(name.lastIndexOf(QLatin1Char('/')) + 1);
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
    // Text below 128 transliterates to itself and holds no Chinese character.
    if (kind != Kind::auxiliary && !UnicodeText::isAscii(text)) {
        if (const std::optional<QString> latin = UnicodeText::mandarinToLatin(text)) {
            const QString normalizedLatin = Text::normalized(*latin);
            if (!normalizedLatin.isEmpty() && normalizedLatin != normalizedText) {
                QStringList tokens = Text::tokens(*latin);
                QString initials = Text::initials(tokens);
                appendUnique(keys, make(kind, normalizedLatin, std::move(tokens), std::move(initials),
                                        penalty + SearchKey::transliterationPenalty));
            }
        }
        for (const QString& candidate : Text::pinyinInitialCandidates(text))
            appendUnique(keys, make(kind, candidate, QStringList{candidate}, candidate, penalty + SearchKey::pinyinInitialsPenalty));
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
std::vector<std::pair<double, qsizetype>> rankEntries(size_t entryCount, const std::vector<Index::KeyReference>& keys,
                                                      const Index::Strings& strings, const std::vector<quint32>& nameRanks,
                                                      const QString& rawQuery)
{
    SearchQuery query;
    query.text = Text::normalized(rawQuery);
    if (query.text.isEmpty())
        return {};
    query.view = std::u16string_view(reinterpret_cast<const char16_t*>(query.text.utf16()), size_t(query.text.size()));
    query.length = Text::characterCount(query.text);
    query.plainLatin = Text::isPlainLatin(query.text);
    query.characterMask = presentCharacters(query.text);
    std::optional<BitapMatcher> matcher;
    if (query.length >= kApproximateQueryLength && query.plainLatin) {
        matcher.emplace(approximateOptions());
        matcher->prepare(query.text);
        query.matcher = &*matcher;
        const double allowed = approximateOptions().threshold * double(matcher->pattern().size());
        while (double(query.absentAllowed + 1) <= allowed)
            ++query.absentAllowed;
    }
    std::vector<double> best(entryCount, std::numeric_limits<double>::infinity());
    // Keys run in entry order, so parts that start on an entry's first key share no entry; each
    // part asks its own answers and matcher (both keep scratch state).
    const auto scanKeys = [&](size_t begin, size_t end, SearchQuery& partQuery) {
        QueryAnswers answers(partQuery, strings);
        for (size_t k = begin; k < end; ++k) {
            const Index::KeyReference& reference = keys[k];
            const bool auxiliary = reference.list == kAuxiliaryList;
            if (auxiliary && partQuery.length <= kShortQueryLength)
                continue;
            double& entryBest = best[reference.entry];
            // No rule can bring this key below a score already found.
            if (entryBest <= reference.floor)
                continue;
            const bool approximateAllowed = kListApproximate[reference.list];
            double offset = kNoOffset;
            if (const quint64 absent = partQuery.characterMask & ~reference.characterMask) {
                // Only the approximate rule can match a key that lacks a character of the query.
                if (!approximateMayMatch(partQuery, absent, approximateAllowed))
                    continue;
            } else {
                offset = exactRuleOffset(reference, partQuery, answers, strings.keyTokens, auxiliary);
            }
            // The approximate rule, when no other holds and its score could still be the best.
            if (offset == kNoOffset && partQuery.matcher && approximateAllowed && partQuery.length > kShortQueryLength
                && reference.floor + 0.08 < entryBest)
                if (const double score = answers.approximate(reference.text); score != std::numeric_limits<double>::infinity())
                    offset = 0.08 + score;
            if (offset != kNoOffset)
                entryBest = std::min(entryBest, reference.floor + offset);
        }
    };
    // Only a query the approximate rule may answer costs enough to share among threads.
    const size_t parts = query.matcher ? std::clamp<size_t>(keys.size() / kKeysPerSearchPart, 1, kSearchParts) : 1;
    if (parts == 1) {
        scanKeys(0, keys.size(), query);
    } else {
        std::vector<size_t> bounds(parts + 1, keys.size());
        bounds[0] = 0;
        for (size_t part = 1; part < parts; ++part) {
            size_t start = std::max(bounds[part - 1], keys.size() * part / parts);
            while (start > 0 && start < keys.size() && keys[start].entry == keys[start - 1].entry)
                ++start;
            bounds[part] = start;
        }
        forEachConcurrently(
            int(parts),
            [&](int part) {
                SearchQuery partQuery = query;
                BitapMatcher partMatcher = *query.matcher;
                partQuery.matcher = &partMatcher;
                scanKeys(bounds[size_t(part)], bounds[size_t(part) + 1], partQuery);
            },
            int(parts) - 1);
    }
    std::vector<std::pair<double, qsizetype>> scored;
    for (size_t i = 0; i < best.size(); ++i)
        if (best[i] != std::numeric_limits<double>::infinity())
            scored.emplace_back(best[i], qsizetype(i));
    std::stable_sort(scored.begin(), scored.end(), [&nameRanks](const auto& left, const auto& right) {
        if (left.first != right.first)
            return left.first < right.first;
        return nameRanks[size_t(left.second)] < nameRanks[size_t(right.second)];
    });
    return scored;
}

} // namespace

QList<Match> Index::rankedMatches(const QString& query) const
{
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(size_t(m_apps.size()), m_keys, m_strings, m_nameRanks, query);
    QList<Match> matches;
    matches.reserve(qsizetype(scored.size()));
    for (const auto& [score, index] : scored)
        matches.append({m_apps.at(index), score});
    return matches;
}

QList<LaunchpadAppInfo> Index::search(const QString& query) const
{
    if (Text::normalized(query).isEmpty())
        return m_apps;
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(size_t(m_apps.size()), m_keys, m_strings, m_nameRanks, query);
    QList<LaunchpadAppInfo> apps;
    apps.reserve(qsizetype(scored.size()));
    for (const auto& scoredEntry : scored)
        apps.append(m_apps.at(scoredEntry.second));
    return apps;
}

Entry Index::entry(qsizetype index) const
{
    Entry made;
    made.app = m_apps.at(index);
    const auto entryIndex = quint32(index);
    const auto first = std::partition_point(m_keys.cbegin(), m_keys.cend(), [entryIndex](const KeyReference& key) { return key.entry < entryIndex; });
    const auto last = std::partition_point(first, m_keys.cend(), [entryIndex](const KeyReference& key) { return key.entry == entryIndex; });
    const auto text = [this](const Slice& slice) {
        return QString(reinterpret_cast<const QChar*>(m_strings.arena.data() + slice.begin), qsizetype(slice.length));
    };
    QList<SearchKey>* lists[] = {&made.aliasKeys, &made.nameKeys, &made.alternateNameKeys, &made.longAuxiliaryKeys};
    for (auto key = first; key != last; ++key) {
        SearchKey read;
        read.kind = key->list == 0 ? Kind::alias : key->list == kAuxiliaryList ? Kind::auxiliary : Kind::displayName;
        read.text = text(m_strings.texts[key->text]);
        for (quint32 t = key->tokenBegin; t < key->tokenBegin + key->tokenCount; ++t)
            read.tokens.append(text(m_strings.tokens[m_strings.keyTokens[t]]));
        read.initials = text(m_strings.initials[key->initials]);
        read.penalty = kKeyPenalties[key->penalty];
        read.characterMask = key->characterMask;
        lists[key->list]->append(std::move(read));
    }
    return made;
}

Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases)
{
    Index index;
    index.m_apps = apps;
    KeyCompiler compiler(index.m_strings, approximateOptions());
    compiler.reserve(apps.size());
    index.m_keys.reserve(size_t(apps.size()) * 6);
    // The names' sort keys, one after another: each ends where the next begins.
    std::string sortKeys;
    sortKeys.reserve(size_t(apps.size()) * 32);
    std::vector<size_t> sortKeyEnds;
    sortKeyEnds.reserve(size_t(apps.size()));
    std::vector<KeyCompiler::Range> alternateNames;
    std::vector<quint32> alternateKeys; // of several alternate names, repeats dropped
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const LaunchpadAppInfo& app = apps.at(i);
        const auto entryIndex = quint32(i);
        const auto take = [&](quint8 list, quint32 key) {
            const KeyCompiler::Key& made = compiler.at(key);
            index.m_keys.push_back({made.characterMask, kListBases[list] + kKeyPenalties[made.penalty], entryIndex, made.text,
                                    made.initials, made.tokenBegin, made.tokenCount, list, made.penalty, made.displayName});
        };
        const auto takeAll = [&](quint8 list, KeyCompiler::Range keys) {
            for (quint32 key = keys.begin; key < keys.begin + keys.count; ++key)
                take(list, key);
        };
        if (const auto alias = aliases.constFind(app.id); alias != aliases.cend())
            if (const QStringView trimmed = QStringView(*alias).trimmed(); !trimmed.isEmpty())
                takeAll(0, compiler.keys(trimmed, Kind::alias));
        takeAll(1, compiler.keys(app.name, Kind::displayName));
        alternateNames.clear();
        for (const QString& searchName : app.searchNames)
            if (const QStringView trimmed = QStringView(searchName).trimmed(); !trimmed.isEmpty())
                alternateNames.push_back(compiler.keys(trimmed, Kind::displayName));
        if (alternateNames.size() == 1) {
            takeAll(2, alternateNames.front());
        } else if (!alternateNames.empty()) {
            alternateKeys.clear();
            for (const KeyCompiler::Range& keys : alternateNames)
                for (quint32 key = keys.begin; key < keys.begin + keys.count; ++key)
                    if (std::none_of(alternateKeys.cbegin(), alternateKeys.cend(), [&](quint32 kept) { return compiler.same(kept, key); }))
                        alternateKeys.push_back(key);
            for (const quint32 key : alternateKeys)
                take(2, key);
        }
        if (app.bundleIdentifier)
            if (const QStringView trimmed = QStringView(*app.bundleIdentifier).trimmed(); !trimmed.isEmpty())
                takeAll(3, compiler.keys(trimmed, Kind::auxiliary));
        const QString path = app.appURL.path();
        if (const QStringView trimmed = bundleFileName(path).trimmed(); !trimmed.isEmpty())
            takeAll(3, compiler.keys(trimmed, Kind::auxiliary));
        NameCollation::appendSortKey(app.name, sortKeys);
        sortKeyEnds.push_back(sortKeys.size());
    }
    // Ranks in the order of the names' sort keys; equal keys, equal ranks.
    const auto sortKey = [&sortKeys, &sortKeyEnds](quint32 entry) {
        const size_t begin = entry == 0 ? 0 : sortKeyEnds[entry - 1];
        return std::string_view(sortKeys).substr(begin, sortKeyEnds[entry] - begin);
    };
    std::vector<quint32> byName(sortKeyEnds.size());
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = quint32(i);
    std::sort(byName.begin(), byName.end(), [&sortKey](quint32 a, quint32 b) { return sortKey(a) < sortKey(b); });
    index.m_nameRanks.assign(byName.size(), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < byName.size(); ++i) {
        if (i > 0 && sortKey(byName[i - 1]) < sortKey(byName[i]))
            ++rank;
        index.m_nameRanks[byName[i]] = rank;
    }
    return index;
}

} // namespace ApplicationSearchService

} // namespace quaymark
