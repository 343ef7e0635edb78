#include "Services/SettingsDrawer/SettingsDrawerSearchService.hpp"

#include "Foundation/BitapMatcher.hpp"
#include "Foundation/BitCount.hpp"
#include "Foundation/UnicodeText.hpp"

#include <QHash>
#include <QVarLengthArray>

#include <algorithm>
#include <memory>

namespace quaymark::SettingsDrawerSearchService {

namespace {

constexpr double kCompactPenalty = 0.01;
constexpr double kRomanisedPenalty = 0.025;
constexpr double kPinyinPenalty = 0.03;
constexpr double kAuxiliaryOffset = 0.18;
constexpr double kFuzzyOffset = 0.08;
constexpr double kFuzzyThreshold = 0.4;
// Shorter queries match titles only, and only by the tests that need no substring search.
constexpr qsizetype kLongQueryLength = 4;

BitapMatcher::Options fuzzyOptions()
{
    return BitapMatcher::Options{0, 100, kFuzzyThreshold, 64, false};
}


SearchKey makeKey(SearchKey::Kind kind, QString text, QStringList tokens, double penalty)
{
    QString initials = SearchText::initials(tokens);
    return SearchKey{kind, std::move(text), std::move(tokens), std::move(initials), penalty};
}

struct Query {
    QString text;
    qsizetype length = 0;
    bool plainLatin = false;
    quint64 characters = 0;
    quint64 pairs = 0;
    std::unique_ptr<BitapMatcher> matcher;
    std::u16string_view pattern; // the matcher's, folded
    int maximumMissing = 0;      // bits of the query's characters a key may lack
    std::optional<double> toBeat; // the entry's best score so far
};

// A bit per character that occurs (letters and digits of ASCII their own, others shared by hash):
// a query with a bit the key lacks has a character the key lacks.
quint64 characterBits(QStringView text)
{
    quint64 bits = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        const int bit = u >= u'a' && u <= u'z' ? u - u'a' : u >= u'0' && u <= u'9' ? 26 + (u - u'0') : 36 + u % 28;
        bits |= quint64(1) << bit;
    }
    return bits;
}

// A bit per pair of neighbouring UTF-16 units (shared by hash): a text holding a query, whole or
// as its start, holds every pair of the query.
quint64 pairBits(QStringView text)
{
    quint64 bits = 0;
    for (qsizetype i = 1; i < text.size(); ++i)
        bits |= quint64(1) << ((text[i - 1].unicode() * 31u + text[i].unicode()) % 64u);
    return bits;
}

// The fuzzy matcher's own lower bound: each character of its pattern the text lacks is an error.
bool fuzzyMayMatch(quint64 missing, const Query& query)
{
    return bitCount(missing) <= query.maximumMissing;
}

std::u16string_view viewOf(const QString& text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

std::u16string_view viewOf(QStringView text)
{
    return std::u16string_view(text.utf16(), size_t(text.size()));
}

// A key as the index takes it in: views of its text, tokens and initials.
struct KeyParts {
    QStringView text;
    QVarLengthArray<QStringView, 16> tokens;
    QStringView initials;
    double penalty = 0;
};

KeyParts partsOf(const SearchKey& key)
{
    KeyParts parts{key.text, {}, key.initials, key.penalty};
    for (const QString& token : key.tokens)
        parts.tokens.append(token);
    return parts;
}

// Each token of the key lies in its text; looked for after the one before first, as they are cut.
// Where each one lies goes to `positions`.
bool textHoldsTokens(const KeyParts& key, QVarLengthArray<size_t, 16>& positions)
{
    const std::u16string_view text = viewOf(key.text);
    size_t at = 0;
    for (const QStringView token : key.tokens) {
        const std::u16string_view part = viewOf(token);
        size_t found = text.find(part, at);
        if (found == std::u16string_view::npos)
            found = text.find(part);
        if (found == std::u16string_view::npos)
            return false;
        positions.append(found);
        at = found + part.size();
    }
    return true;
}

// The keys SearchKey::keys() makes of an ASCII text where ASCII folds plainly (its plain key and,
// where its words joined differ from it, its compact one), without a string of their own: their
// texts are made in the scratch buffers, which the parts view. False for any other text.
struct AsciiScratch {
    std::u16string normal;
    std::u16string joined;
    std::u16string initials;
    std::u16string joinedInitials;
    SearchText::TokenRuns runs; // each token's place in `normal`
};

bool asciiKeyParts(const QString& text, AsciiScratch& scratch, QVarLengthArray<KeyParts, 2>& keys)
{
    if (!UnicodeText::isAscii(text) || !UnicodeText::foldsAsciiPlainly())
        return false;
    keys.clear();
    const auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c; };
    // The normal form: trimmed of what QChar takes for space, lower-cased.
    const auto isSpace = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && isSpace(text[from].unicode()))
        ++from;
    while (to > from && isSpace(text[to - 1].unicode()))
        --to;
    scratch.normal.clear();
    for (qsizetype i = from; i < to; ++i)
        scratch.normal.push_back(lower(text[i].unicode()));
    // The tokens as SearchText::tokens() cuts ASCII: runs of letters and digits, cut where lower
    // case meets upper case and where digits start or end; none holds a space, so each lies in the
    // normal form, lower-cased as it is.
    SearchText::asciiTokenRuns(text, scratch.runs);
    for (auto& run : scratch.runs)
        run = {run.first - from, run.second - run.first}; // as a place and a length in `normal`
    const QStringView normal(scratch.normal.data(), qsizetype(scratch.normal.size()));
    scratch.joined.clear();
    scratch.initials.clear();
    for (const auto& [at, length] : scratch.runs) {
        scratch.joined.append(scratch.normal, size_t(at), size_t(length));
        scratch.initials.push_back(scratch.normal[size_t(at)]);
    }
    const QStringView joined(scratch.joined.data(), qsizetype(scratch.joined.size()));
    if (!normal.isEmpty()) {
        KeyParts& plain = keys.emplace_back();
        plain.text = normal;
        for (const auto& [at, length] : scratch.runs)
            plain.tokens.append(normal.sliced(at, length));
        plain.initials = QStringView(scratch.initials.data(), qsizetype(scratch.initials.size()));
    }
    if (!joined.isEmpty() && joined != normal) {
        // As SearchText::joinedTokens(): neighbouring tokens of one kind (digits or letters) merged.
        KeyParts& compact = keys.emplace_back();
        compact.text = joined;
        compact.penalty = 0 + kCompactPenalty;
        scratch.joinedInitials.clear();
        const auto digits = [&](qsizetype run) {
            const char16_t first = scratch.normal[size_t(scratch.runs[run].first)];
            return first >= u'0' && first <= u'9';
        };
        qsizetype at = 0;
        for (qsizetype i = 0; i < scratch.runs.size();) {
            qsizetype end = i + 1;
            qsizetype length = scratch.runs[i].second;
            while (end < scratch.runs.size() && digits(end) == digits(i))
                length += scratch.runs[end++].second;
            compact.tokens.append(joined.sliced(at, length));
            scratch.joinedInitials.push_back(scratch.joined[size_t(at)]);
            at += length;
            i = end;
        }
        compact.initials = QStringView(scratch.joinedInitials.data(), qsizetype(scratch.joinedInitials.size()));
    }
    return true;
}

// A key as the index holds it: views of its texts in the index's buffer.
struct KeyView {
    bool title = false;
    QStringView text;
    QStringView initials;
    const char16_t* texts = nullptr; // the buffer the token spans lie in
    const TextSpan* tokens = nullptr;
    quint32 tokenCount = 0;

    QStringView token(quint32 i) const { return QStringView(texts + tokens[i].start, qsizetype(tokens[i].length)); }
};

// Tokens the text holds, and their initials, add no characters or pairs of their own.
quint64 keyCharacterBits(const KeyParts& key, bool holdsTokens)
{
    quint64 bits = characterBits(key.text);
    if (holdsTokens)
        return bits;
    bits |= characterBits(key.initials);
    for (const QStringView token : key.tokens)
        bits |= characterBits(token);
    return bits;
}

quint64 keyPairBits(const KeyParts& key, bool holdsTokens)
{
    quint64 bits = pairBits(key.text);
    if (holdsTokens)
        return bits;
    for (const QStringView token : key.tokens)
        bits |= pairBits(token);
    return bits;
}

// The fuzzy matcher's value of a title key with penalty `floor` (the offset and its score), none
// where the score it would give cannot beat the entry's best so far: every character of the
// pattern outside the key's longest common subsequence with it is an error, the score at least
// those errors over the pattern's length; a small margin keeps the bound below any rounding.
std::optional<double> fuzzyValue(std::u16string_view folded, double floor, int common, Query& query)
{
    if (query.toBeat) {
        const int length = int(query.matcher->pattern().size());
        const double lowest = floor + (kFuzzyOffset + double(length - common) * (1.0 / double(length)));
        if (lowest - 1e-9 >= *query.toBeat)
            return std::nullopt;
    }
    if (const std::optional<double> fuzzy = query.matcher->searchFolded(folded, common))
        return kFuzzyOffset + *fuzzy;
    return std::nullopt;
}

std::optional<double> fuzzyValue(std::u16string_view folded, double floor, Query& query)
{
    return fuzzyValue(folded, floor, query.matcher->foldedLongestCommonSubsequence(folded), query);
}

bool anyToken(const KeyView& key, auto test)
{
    for (quint32 i = 0; i < key.tokenCount; ++i)
        if (test(key.token(i)))
            return true;
    return false;
}

// The value the first passing test gives a key that holds all of the query's characters (the
// search leaves the others to the fuzzy matcher alone); the fuzzy test reads the key's folded text.
std::optional<double> ladderValue(const KeyView& key, std::u16string_view folded, double penalty, Query& query)
{
    const QStringView q = query.text;
    const bool title = key.title;
    if (key.text == q)
        return 0.0;
    if (anyToken(key, [&](QStringView t) { return t == q; }))
        return 0.005;
    if (key.text.startsWith(q))
        return 0.01;
    if (anyToken(key, [&](QStringView t) { return t.startsWith(q); }))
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
        if (title && query.plainLatin && anyToken(key, [&](QStringView t) {
                return t.startsWith(q.front()) && SearchText::isSubsequence(q, t);
            }))
            return 0.035;
        return std::nullopt;
    }
    if (key.text.contains(q))
        return 0.04;
    if (title && query.matcher)
        return fuzzyValue(folded, penalty, query);
    return std::nullopt;
}

} // namespace

QList<SearchKey> SearchKey::keys(const QString& text, Kind kind, double penalty)
{
    QList<SearchKey> keys;
    keys.reserve(2);
    const QString normal = SearchText::normalForm(text);
    QStringList tokens = SearchText::tokens(text);
    const QString joined = tokens.join(QString());
    if (!normal.isEmpty())
        keys.append(makeKey(kind, normal, std::move(tokens), penalty));
    if (!joined.isEmpty() && joined != normal) {
        // Plain ASCII words: the join is its own normal form, its words theirs merged.
        if (std::optional<QStringList> joinedTokens = SearchText::joinedTokens(keys.isEmpty() ? tokens : keys.front().tokens, joined))
            keys.append(makeKey(kind, joined, std::move(*joinedTokens), penalty + kCompactPenalty));
        else if (QString compact = SearchText::normalForm(joined); !compact.isEmpty())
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
    const auto repeats = [&](qsizetype i) { return std::find(keys.cbegin(), keys.cbegin() + i, keys[i]) != keys.cbegin() + i; };
    qsizetype first = 1;
    while (first < keys.size() && !repeats(first))
        ++first;
    if (first >= keys.size())
        return keys;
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
    const BitapMatcher folding(fuzzyOptions());
    m_entries.reserve(documents.size());
    // Room up front for two keys a text (plain and compact), each about as long as the text:
    // growing these large buffers step by step copies them and frees one big block per step.
    size_t texts = 0;
    size_t textLength = 0;
    for (const Document& document : documents)
        for (const QString* text : {&document.title, &document.id, document.settingsID ? &*document.settingsID : nullptr,
                                    document.prefPaneName ? &*document.prefPaneName : nullptr})
            if (text) {
                ++texts;
                textLength += size_t(text->size());
            }
    m_keys.reserve(texts * 2);
    m_texts.reserve(textLength * 2);
    m_tokens.reserve(texts * 6);
    m_foldedTexts.reserve(size_t(documents.size()) * 2 * 24);
    QVarLengthArray<size_t, 16> positions;
    AsciiScratch scratch;
    QVarLengthArray<KeyParts, 2> ascii;
    const auto append = [&](const KeyParts& key, int entry, bool auxiliary) {
        positions.clear();
        const bool holds = textHoldsTokens(key, positions);
        KeyRun run;
        run.characters = keyCharacterBits(key, holds);
        run.pairs = keyPairBits(key, holds);
        run.floor = auxiliary ? key.penalty + kAuxiliaryOffset : key.penalty;
        run.entry = entry;
        run.auxiliary = auxiliary;
        run.textHoldsTokens = holds;
        const auto put = [&](QStringView text) {
            const TextSpan span{quint32(m_texts.size()), quint32(text.size())};
            m_texts.append(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
            return span;
        };
        run.text = put(key.text);
        // Tokens found in the text, and initials that start it (those of one word, a pinyin key's),
        // are read there.
        if (key.text.startsWith(key.initials))
            run.initials = TextSpan{run.text.start, quint32(key.initials.size())};
        else
            run.initials = put(key.initials);
        run.firstToken = quint32(m_tokens.size());
        run.tokenCount = quint32(key.tokens.size());
        for (qsizetype t = 0; t < key.tokens.size(); ++t)
            m_tokens.push_back(holds ? TextSpan{run.text.start + quint32(positions[t]), quint32(key.tokens[t].size())} : put(key.tokens[t]));
        if (!auxiliary) {
            run.foldedStart = quint32(m_foldedTexts.size());
            run.foldedLength = quint32(key.text.size());
            folding.appendFolded(viewOf(key.text), m_foldedTexts);
        }
        m_keys.push_back(run);
    };
    // Titles and pane names repeat across tiles (identifiers do not): the keys of a text seen
    // before are those already made, read from the same place.
    QHash<QString, std::pair<size_t, size_t>> titlesSeen;
    QHash<QString, std::pair<size_t, size_t>> paneNamesSeen;
    titlesSeen.reserve(documents.size());
    const auto appendKeys = [&](const QString& text, SearchKey::Kind kind, int entry,
                                QHash<QString, std::pair<size_t, size_t>>* seen) {
        if (seen)
            if (const auto found = seen->constFind(text); found != seen->cend()) {
                for (size_t k = found->first; k < found->first + found->second; ++k) {
                    KeyRun run = m_keys[k];
                    run.entry = entry;
                    m_keys.push_back(run);
                }
                return;
            }
        const size_t first = m_keys.size();
        const bool auxiliary = kind == SearchKey::Kind::auxiliary;
        if (asciiKeyParts(text, scratch, ascii)) {
            for (const KeyParts& key : ascii)
                append(key, entry, auxiliary);
        } else {
            for (const SearchKey& key : SearchKey::keys(text, kind, 0))
                append(partsOf(key), entry, auxiliary);
        }
        if (seen)
            seen->insert(text, {first, m_keys.size() - first});
    };
    for (qsizetype i = 0; i < documents.size(); ++i) {
        const Document& document = documents[i];
        appendKeys(document.title, SearchKey::Kind::title, int(i), &titlesSeen);
        const std::optional<QString> id(document.id);
        for (const std::optional<QString>* auxiliary : {&id, &document.settingsID, &document.prefPaneName}) {
            if (!*auxiliary)
                continue;
            const QString trimmed = (*auxiliary)->trimmed();
            if (!trimmed.isEmpty())
                appendKeys(trimmed, SearchKey::Kind::auxiliary, int(i), auxiliary == &document.prefPaneName ? &paneNamesSeen : nullptr);
        }
        m_entries.append(Entry{document, int(i)});
    }
}

std::vector<std::pair<double, int>> Index::ranked(const QString& query) const
{
    Query q;
    q.text = SearchText::normalForm(query);
    // (score, entry) of each matching entry.
    std::vector<std::pair<double, int>> found;
    if (q.text.isEmpty()) {
        found.reserve(size_t(m_entries.size()));
        for (int i = 0; i < int(m_entries.size()); ++i)
            found.emplace_back(0.0, i);
        return found;
    }
    q.length = SearchText::characterCount(q.text);
    q.plainLatin = SearchText::isPlainLatin(q.text);
    q.characters = characterBits(q.text);
    q.pairs = pairBits(q.text);
    const bool longQuery = q.length >= kLongQueryLength;
    if (longQuery && q.plainLatin) {
        q.matcher = std::make_unique<BitapMatcher>(fuzzyOptions());
        q.matcher->prepare(q.text);
        const QString& pattern = q.matcher->pattern();
        q.pattern = viewOf(pattern);
        // A cut pattern may match a key that lacks any of the query's later characters.
        if (pattern.size() < q.text.size())
            q.maximumMissing = 64;
        else
            while (double(q.maximumMissing + 1) / double(q.text.size()) <= kFuzzyThreshold)
                ++q.maximumMissing;
    }
    int current = -1;
    double best = 0;
    bool hasBest = false;
    const auto finish = [&] {
        if (current >= 0 && hasBest)
            found.emplace_back(best, current);
    };
    for (const KeyRun& run : m_keys) {
        if (run.entry != current) {
            finish();
            current = run.entry;
            hasBest = false;
        }
        if ((run.auxiliary && !longQuery) || (hasBest && best <= run.floor))
            continue;
        const quint64 missing = q.characters & ~run.characters;
        // A key without all of the query's characters is left to the fuzzy matcher.
        if (missing && (run.auxiliary || !q.matcher || !fuzzyMayMatch(missing, q)))
            continue;
        const std::u16string_view folded(m_foldedTexts.data() + run.foldedStart, size_t(run.foldedLength));
        std::optional<double> score;
        q.toBeat = hasBest ? std::optional<double>(best) : std::nullopt;
        // A longer query whose pairs a key lacks is neither its text, a token, their start nor in
        // the text, and initials shorter than it neither hold it nor it as a subsequence: the
        // tests before the fuzzy matcher all fail without the key being read.
        bool onlyFuzzy = missing || (longQuery && (q.pairs & ~run.pairs) && qsizetype(run.initials.length) < q.text.size());
        if (onlyFuzzy && run.auxiliary)
            continue;
        // A title key whose words all lie in its text and whose initials are shorter than the
        // query passes a test before the fuzzy matcher only where its text holds the query, and
        // then its folded text holds the folded pattern (the query or its start).
        int common = -1;
        if (!onlyFuzzy && q.matcher && !run.auxiliary && run.textHoldsTokens && qsizetype(run.initials.length) < q.text.size()) {
            common = q.matcher->foldedLongestCommonSubsequence(folded);
            onlyFuzzy = common < int(q.pattern.size()) || folded.find(q.pattern) == std::u16string_view::npos;
        }
        if (onlyFuzzy) {
            // A title key's penalty, then the fuzzy offset and score (the key itself is not read).
            if (q.matcher)
                if (const std::optional<double> fuzzy =
                        common >= 0 ? fuzzyValue(folded, run.floor, common, q) : fuzzyValue(folded, run.floor, q))
                    score = run.floor + *fuzzy;
        } else {
            const KeyView key{!run.auxiliary,
                              QStringView(m_texts.data() + run.text.start, qsizetype(run.text.length)),
                              QStringView(m_texts.data() + run.initials.start, qsizetype(run.initials.length)),
                              m_texts.data(),
                              m_tokens.data() + run.firstToken,
                              run.tokenCount};
            // The key's penalty (with the auxiliary offset), then the value of its first passing test.
            if (const std::optional<double> value = ladderValue(key, folded, run.floor, q))
                score = run.floor + *value;
        }
        if (score && (!hasBest || *score < best)) {
            best = *score;
            hasBest = true;
        }
    }
    finish();
    std::sort(found.begin(), found.end());
    return found;
}

QList<Match> Index::matches(const QString& query) const
{
    const std::vector<std::pair<double, int>> found = ranked(query);
    QList<Match> result;
    result.reserve(qsizetype(found.size()));
    for (const auto& [score, index] : found)
        result.append(Match{m_entries[index].document, score, m_entries[index].originalIndex});
    return result;
}

QList<Document> Index::search(const QString& query) const
{
    const std::vector<std::pair<double, int>> found = ranked(query);
    QList<Document> documents;
    documents.reserve(qsizetype(found.size()));
    for (const auto& [score, index] : found)
        documents.append(m_entries[index].document);
    return documents;
}

} // namespace quaymark::SettingsDrawerSearchService
