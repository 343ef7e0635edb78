#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <deque>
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
    std::u16string_view view; // text's characters
    qsizetype length = 0;
    bool plainLatin = false;
    quint64 characterMask = 0;
    BitapMatcher* matcher = nullptr;
    // The most characters of the query a key may lack and still match approximately.
    int absentAllowed = 0;
};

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
    // Text below 128 transliterates to itself and holds no Chinese character.
    if (kind != Kind::auxiliary && !UnicodeText::isAscii(text)) {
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
                                                      const std::vector<Index::KeyReference>& keys,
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
    QueryAnswers answers(query, strings);

    std::vector<double> best(size_t(entries.size()), std::numeric_limits<double>::infinity());
    for (const Index::KeyReference& reference : keys) {
        const bool auxiliary = reference.list == kAuxiliaryList;
        if (auxiliary && query.length <= kShortQueryLength)
            continue;
        double& entryBest = best[reference.entry];
        // No rule can bring this key below a score already found.
        if (entryBest <= reference.floor)
            continue;
        const bool approximateAllowed = kListApproximate[reference.list];
        double offset = kNoOffset;
        if (const quint64 absent = query.characterMask & ~reference.characterMask) {
            // Only the approximate rule can match a key that lacks a character of the query.
            if (!approximateMayMatch(query, absent, approximateAllowed))
                continue;
        } else {
            offset = exactRuleOffset(reference, query, answers, strings.keyTokens, auxiliary);
        }
        // The approximate rule, when no other holds and its score could still be the best.
        if (offset == kNoOffset && query.matcher && approximateAllowed && query.length > kShortQueryLength
            && reference.floor + 0.08 < entryBest)
            if (const double score = answers.approximate(reference.text); score != std::numeric_limits<double>::infinity())
                offset = 0.08 + score;
        if (offset != kNoOffset)
            entryBest = std::min(entryBest, reference.floor + offset);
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

// Gives each distinct string one slice of the arena and one id.
class StringTable {
public:
    StringTable(std::u16string& arena, std::vector<Index::Slice>& slices) : m_arena(arena), m_slices(slices) {}

    void reserve(qsizetype count)
    {
        m_ids.reserve(count);
        m_slices.reserve(size_t(count));
    }

    quint32 id(const QString& text)
    {
        if (const auto found = m_ids.constFind(text); found != m_ids.cend())
            return found.value();
        const quint32 made = quint32(m_slices.size());
        m_slices.push_back({quint32(m_arena.size()), quint32(text.size())});
        m_arena.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
        m_ids.insert(text, made);
        return made;
    }

private:
    std::u16string& m_arena;
    std::vector<Index::Slice>& m_slices;
    QHash<QString, quint32> m_ids;
};

// The keys of a source text with the ids of their strings; a build makes them once per distinct
// text and kind.
struct CompiledKey {
    quint64 characterMask = 0;
    double penalty = 0;
    quint32 text = 0;
    quint32 initials = 0;
    quint32 tokenBegin = 0;
    quint16 tokenCount = 0;
    bool displayName = false;
};

struct CompiledKeys {
    QList<SearchKey> keys;
    std::vector<CompiledKey> compiled;
};

class IndexBuilder {
public:
    explicit IndexBuilder(Index::Strings& strings)
        : m_strings(strings)
        , m_texts(strings.arena, strings.texts)
        , m_tokens(strings.arena, strings.tokens)
        , m_initials(strings.arena, strings.initials)
        , m_matcher(approximateOptions())
    {
    }

    // Room for the strings of about this many applications.
    void reserve(qsizetype apps)
    {
        m_texts.reserve(apps * 2);
        m_strings.foldedTexts.reserve(size_t(apps) * 2);
        m_tokens.reserve(apps * 2);
        m_initials.reserve(apps * 2);
        m_strings.keyTokens.reserve(size_t(apps) * 8);
        m_strings.arena.reserve(size_t(apps) * 64);
        for (QHash<QString, qsizetype>& memory : m_memory)
            memory.reserve(apps);
    }

    // SearchKey::keys(text, kind, 0), compiled; remembered for the build.
    const CompiledKeys& keys(const QString& text, Kind kind)
    {
        QHash<QString, qsizetype>& memory = m_memory[int(kind)];
        if (const auto found = memory.constFind(text); found != memory.cend())
            return m_made[size_t(*found)];
        memory.insert(text, qsizetype(m_made.size()));
        return m_made.emplace_back(compile(SearchKey::keys(text, kind, 0)));
    }

    // The keys given, compiled (for lists whose repeats were dropped).
    CompiledKeys compile(QList<SearchKey> keys)
    {
        CompiledKeys made;
        made.compiled.reserve(size_t(keys.size()));
        for (const SearchKey& key : std::as_const(keys)) {
            CompiledKey compiled;
            compiled.characterMask = key.characterMask;
            compiled.penalty = key.penalty;
            compiled.text = textID(key.text);
            compiled.initials = m_initials.id(key.initials);
            compiled.tokenBegin = quint32(m_strings.keyTokens.size());
            compiled.tokenCount = quint16(std::min<qsizetype>(key.tokens.size(), std::numeric_limits<quint16>::max()));
            for (qsizetype t = 0; t < compiled.tokenCount; ++t)
                m_strings.keyTokens.push_back(m_tokens.id(key.tokens.at(t)));
            compiled.displayName = key.kind == Kind::displayName;
            made.compiled.push_back(compiled);
        }
        made.keys = std::move(keys);
        return made;
    }

private:
    quint32 textID(const QString& text)
    {
        const quint32 id = m_texts.id(text);
        if (id == m_strings.foldedTexts.size()) {
            const std::u16string folded = m_matcher.foldedText(text);
            m_strings.foldedTexts.push_back({quint32(m_strings.arena.size()), quint32(folded.size())});
            m_strings.arena.append(folded);
        }
        return id;
    }

    Index::Strings& m_strings;
    StringTable m_texts;
    StringTable m_tokens;
    StringTable m_initials;
    BitapMatcher m_matcher; // folds texts as the searches' matchers do
    std::deque<CompiledKeys> m_made; // stays where it is while more are made
    QHash<QString, qsizetype> m_memory[3]; // index in m_made by source text, per kind
};

} // namespace

QList<Match> Index::rankedMatches(const QString& query) const
{
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(m_entries, m_keys, m_strings, m_nameRanks, query);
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
    const std::vector<std::pair<double, qsizetype>> scored = rankEntries(m_entries, m_keys, m_strings, m_nameRanks, query);
    apps.reserve(qsizetype(scored.size()));
    for (const auto& scoredEntry : scored)
        apps.append(m_entries.at(scoredEntry.second).app);
    return apps;
}

Index makeIndex(const QList<LaunchpadAppInfo>& apps, const QMap<QString, QString>& aliases)
{
    Index index;
    index.m_entries.reserve(apps.size());
    IndexBuilder builder(index.m_strings);
    builder.reserve(apps.size());
    index.m_keys.reserve(size_t(apps.size()) * 6);
    std::vector<const CompiledKey*> lists[4];
    std::deque<CompiledKeys> alternateLists; // alternate names whose repeats were dropped
    for (const LaunchpadAppInfo& app : apps) {
        for (std::vector<const CompiledKey*>& list : lists)
            list.clear();
        const auto take = [&lists](quint8 list, const CompiledKeys& keys) {
            for (const CompiledKey& key : keys.compiled)
                lists[list].push_back(&key);
        };
        Entry entry;
        entry.app = app;
        if (const QString alias = aliases.value(app.id).trimmed(); !alias.isEmpty()) {
            const CompiledKeys& keys = builder.keys(alias, Kind::alias);
            entry.aliasKeys = keys.keys;
            take(0, keys);
        }
        const CompiledKeys& names = builder.keys(app.name, Kind::displayName);
        entry.nameKeys = names.keys;
        take(1, names);
        QList<const CompiledKeys*> alternate;
        for (const QString& searchName : app.searchNames)
            if (const QString trimmed = searchName.trimmed(); !trimmed.isEmpty())
                alternate.append(&builder.keys(trimmed, Kind::displayName));
        if (alternate.size() == 1) {
            entry.alternateNameKeys = alternate.front()->keys;
            take(2, *alternate.front());
        } else if (!alternate.isEmpty()) {
            QList<SearchKey> all;
            for (const CompiledKeys* keys : std::as_const(alternate))
                all.append(keys->keys);
            QList<SearchKey> unique = withoutRepeats(all);
            if (unique.size() == all.size()) {
                for (const CompiledKeys* keys : std::as_const(alternate))
                    take(2, *keys);
            } else {
                alternateLists.push_back(builder.compile(unique));
                take(2, alternateLists.back());
            }
            entry.alternateNameKeys = std::move(unique);
        }
        QStringList auxiliary;
        if (app.bundleIdentifier)
            auxiliary.append(app.bundleIdentifier->trimmed());
        auxiliary.append(bundleFileName(app.appURL).trimmed());
        for (const QString& text : std::as_const(auxiliary))
            if (!text.isEmpty()) {
                const CompiledKeys& keys = builder.keys(text, Kind::auxiliary);
                entry.longAuxiliaryKeys.append(keys.keys);
                take(3, keys);
            }
        entry.nameSortKey = NameCollation::sortKey(app.name);
        const quint32 entryIndex = quint32(index.m_entries.size());
        for (quint8 list = 0; list <= kAuxiliaryList; ++list)
            for (const CompiledKey* key : lists[list])
                index.m_keys.push_back({key->characterMask, kListBases[list] + key->penalty, entryIndex, key->text, key->initials,
                                        key->tokenBegin, key->tokenCount, list, key->displayName});
        index.m_entries.append(std::move(entry));
    }
    // Ranks in the order of the names' sort keys; equal keys, equal ranks.
    std::vector<quint32> byName(size_t(index.m_entries.size()));
    for (size_t i = 0; i < byName.size(); ++i)
        byName[i] = quint32(i);
    const QList<Entry>& entries = index.m_entries;
    std::sort(byName.begin(), byName.end(), [&entries](quint32 a, quint32 b) { return entries.at(a).nameSortKey < entries.at(b).nameSortKey; });
    index.m_nameRanks.assign(byName.size(), 0);
    quint32 rank = 0;
    for (size_t i = 0; i < byName.size(); ++i) {
        if (i > 0 && entries.at(byName[i - 1]).nameSortKey < entries.at(byName[i]).nameSortKey)
            ++rank;
        index.m_nameRanks[byName[i]] = rank;
    }
    return index;
}

} // namespace ApplicationSearchService

} // namespace quaymark
