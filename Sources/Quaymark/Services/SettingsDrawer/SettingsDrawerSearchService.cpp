#include "Services/SettingsDrawer/SettingsDrawerSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/UnicodeText.hpp"

#include <algorithm>
#include <memory>

namespace quaymark::SettingsDrawerSearchService {

namespace {

constexpr double kCompactPenalty = 0.01;
constexpr double kRomanisedPenalty = 0.025;
constexpr double kPinyinPenalty = 0.03;
constexpr double kAuxiliaryOffset = 0.18;
constexpr double kFuzzyOffset = 0.08;
// Shorter queries match titles only, and only by the tests that need no substring search.
constexpr qsizetype kLongQueryLength = 4;

SearchKey makeKey(SearchKey::Kind kind, QString text, QStringList tokens, double penalty)
{
    QString initials = SearchText::initials(tokens);
    return SearchKey{kind, std::move(text), std::move(tokens), std::move(initials), penalty};
}

struct Query {
    QString text;
    qsizetype length = 0;
    bool plainLatin = false;
    std::unique_ptr<BitapMatcher> matcher;
};

bool anyToken(const QStringList& tokens, auto test)
{
    return std::any_of(tokens.cbegin(), tokens.cend(), test);
}

// The value the first passing test gives the key (without penalty and auxiliary offset).
std::optional<double> ladderValue(const SearchKey& key, Query& query)
{
    const QString& q = query.text;
    const bool title = key.kind == SearchKey::Kind::title;
    if (key.text == q)
        return 0.0;
    if (anyToken(key.tokens, [&](const QString& t) { return t == q; }))
        return 0.005;
    if (key.text.startsWith(q))
        return 0.01;
    if (anyToken(key.tokens, [&](const QString& t) { return t.startsWith(q); }))
        return 0.015;
    if (key.initials == q)
        return 0.02;
    if (key.initials.startsWith(q))
        return 0.025;
    if (key.initials.contains(q))
        return 0.03;
    if (title && query.plainLatin && SearchText::isSubsequence(q, key.initials))
        return 0.033;
    if (query.length < kLongQueryLength) {
        if (title && query.plainLatin && anyToken(key.tokens, [&](const QString& t) {
                return t.startsWith(q.front()) && SearchText::isSubsequence(q, t);
            }))
            return 0.035;
        return std::nullopt;
    }
    if (key.text.contains(q))
        return 0.04;
    if (title && query.matcher)
        if (const std::optional<double> fuzzy = query.matcher->search(key.text))
            return kFuzzyOffset + *fuzzy;
    return std::nullopt;
}

std::optional<double> keyScore(const SearchKey& key, Query& query)
{
    const std::optional<double> value = ladderValue(key, query);
    if (!value)
        return std::nullopt;
    double score = key.penalty;
    if (key.kind == SearchKey::Kind::auxiliary)
        score += kAuxiliaryOffset;
    return score + *value;
}

} // namespace

QList<SearchKey> SearchKey::keys(const QString& text, Kind kind, double penalty)
{
    QList<SearchKey> keys;
    const QString normal = SearchText::normalForm(text);
    QStringList tokens = SearchText::tokens(text);
    const QString joined = tokens.join(QString());
    if (!normal.isEmpty())
        keys.append(makeKey(kind, normal, std::move(tokens), penalty));
    if (!joined.isEmpty() && joined != normal) {
        if (QString compact = SearchText::normalForm(joined); !compact.isEmpty())
            keys.append(makeKey(kind, std::move(compact), SearchText::tokens(joined), penalty + kCompactPenalty));
    }
    if (kind == Kind::title) {
        // ASCII passes the transform unchanged, so its romanised form is the plain one.
        if (!UnicodeText::isAscii(text)) {
            QString romanised = SearchText::normalForm(UnicodeText::mandarinToLatin(text).value_or(QString()));
            if (!romanised.isEmpty() && romanised != normal) {
                QStringList romanisedTokens = SearchText::tokens(romanised);
                keys.append(makeKey(kind, std::move(romanised), std::move(romanisedTokens), penalty + kRomanisedPenalty));
            }
            for (const QString& candidate : SearchText::pinyinInitialCandidates(text))
                keys.append(SearchKey{kind, candidate, {candidate}, candidate, penalty + kPinyinPenalty});
        }
    }
    QList<SearchKey> unique;
    unique.reserve(keys.size());
    for (SearchKey& key : keys)
        if (!unique.contains(key))
            unique.append(std::move(key));
    return unique;
}

size_t qHash(const SearchKey& key, size_t seed)
{
    return qHashMulti(seed, int(key.kind), key.text, key.tokens, key.initials, key.penalty);
}

Index::Index(const QList<Document>& documents)
{
    m_entries.reserve(documents.size());
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const Document& document = documents[i];
        Entry entry{document, int(i), SearchKey::keys(document.title, SearchKey::Kind::title, 0), {}};
        for (const std::optional<QString>& auxiliary : {std::optional<QString>(document.id), document.settingsID,
                                                         document.prefPaneName}) {
            if (!auxiliary)
                continue;
            const QString trimmed = auxiliary->trimmed();
            if (!trimmed.isEmpty())
                entry.auxiliaryKeys.append(SearchKey::keys(trimmed, SearchKey::Kind::auxiliary, 0));
        }
        m_entries.append(std::move(entry));
    }
}

QList<Match> Index::matches(const QString& query) const
{
    Query q;
    q.text = SearchText::normalForm(query);
    QList<Match> result;
    if (q.text.isEmpty()) {
        for (const Entry& entry : m_entries)
            result.append(Match{entry.document, 0, entry.originalIndex});
        return result;
    }
    q.length = SearchText::characterCount(q.text);
    q.plainLatin = SearchText::isPlainLatin(q.text);
    const bool longQuery = q.length >= kLongQueryLength;
    if (longQuery && q.plainLatin) {
        q.matcher = std::make_unique<BitapMatcher>(BitapMatcher::Options{0, 100, 0.4, 64, false});
        q.matcher->prepare(q.text);
    }
    for (const Entry& entry : m_entries) {
        std::optional<double> best;
        const auto consider = [&](const SearchKey& key) {
            // No test scores below the key's penalty (and offset): a key that cannot win is skipped.
            const double floor = key.penalty + (key.kind == SearchKey::Kind::auxiliary ? kAuxiliaryOffset : 0);
            if (best && *best <= floor)
                return;
            if (const std::optional<double> score = keyScore(key, q); score && (!best || *score < *best))
                best = score;
        };
        std::for_each(entry.titleKeys.cbegin(), entry.titleKeys.cend(), consider);
        if (longQuery)
            std::for_each(entry.auxiliaryKeys.cbegin(), entry.auxiliaryKeys.cend(), consider);
        if (best)
            result.append(Match{entry.document, *best, entry.originalIndex});
    }
    std::stable_sort(result.begin(), result.end(), [](const Match& a, const Match& b) {
        return a.score != b.score ? a.score < b.score : a.originalIndex < b.originalIndex;
    });
    return result;
}

QList<Document> Index::search(const QString& query) const
{
    QList<Document> documents;
    for (Match& match : matches(query))
        documents.append(std::move(match.document));
    return documents;
}

} // namespace quaymark::SettingsDrawerSearchService
