#include "Services/AppLibrary/Search/ApplicationSearchKeyCompiler.hpp"

#include "Foundation/UnicodeText.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include <QHash>

#include <algorithm>
#include <bit>
#include <limits>

namespace quaymark {

namespace ApplicationSearchService {

namespace {

std::u16string_view unitsOf(QStringView text)
{
    return std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

std::u16string_view unitsOf(const QString& text)
{
    return unitsOf(QStringView(text));
}

bool isAsciiText(std::u16string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char16_t c) { return c < 0x80; });
}

// QChar::isSpace below 128.
bool isAsciiSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

char16_t asciiLower(char16_t c)
{
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

quint8 penaltyCode(double penalty)
{
    if (penalty == SearchKey::transliterationPenalty)
        return 1;
    if (penalty == SearchKey::pinyinInitialsPenalty)
        return 2;
    return 0;
}

} // namespace

quint64 characterMaskOf(std::u16string_view text)
{
    quint64 mask = 0;
    for (const char16_t c : text)
        mask |= characterBit(c);
    return mask;
}

StringPool::StringPool(std::u16string& arena, std::vector<Index::Slice>& slices)
    : m_arena(arena)
    , m_slices(slices)
    , m_seed(QHashSeed::globalSeed())
{
}

void StringPool::reserve(size_t count)
{
    m_slices.reserve(count);
    m_hashes.reserve(count);
    if (m_slots.size() < count * 2)
        rehash(std::bit_ceil(std::max<size_t>(16, count * 2)));
}

quint32 StringPool::id(std::u16string_view text, bool* added)
{
    if ((m_slices.size() + 1) * 2 > m_slots.size())
        rehash(std::max<size_t>(16, m_slots.size() * 2));
    const size_t hash = qHash(QStringView(text.data(), qsizetype(text.size())), m_seed);
    const size_t mask = m_slots.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const quint32 slot = m_slots[i];
        if (!slot) {
            const auto made = quint32(m_slices.size());
            m_slots[i] = made + 1;
            m_hashes.push_back(hash);
            m_slices.push_back({quint32(m_arena.size()), quint32(text.size())});
            m_arena.append(text);
            if (added)
                *added = true;
            return made;
        }
        if (m_hashes[slot - 1] == hash && at(slot - 1) == text) {
            if (added)
                *added = false;
            return slot - 1;
        }
    }
}

void StringPool::rehash(size_t slotCount)
{
    m_slots.assign(slotCount, 0);
    const size_t mask = slotCount - 1;
    for (size_t id = 0; id < m_hashes.size(); ++id) {
        size_t i = m_hashes[id] & mask;
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = quint32(id + 1);
    }
}

KeyCompiler::KeyCompiler(Index::Strings& strings, const BitapMatcher::Options& matcher)
    : m_strings(strings)
    , m_texts(strings.arena, strings.texts)
    , m_tokens(strings.arena, strings.tokens)
    , m_initials(strings.arena, strings.initials)
    , m_matcher(matcher)
    , m_plainAscii(UnicodeText::foldsAsciiPlainly())
    , m_sources{StringPool(m_sourceArena, m_sourceSlices[0]), StringPool(m_sourceArena, m_sourceSlices[1]),
                StringPool(m_sourceArena, m_sourceSlices[2])}
{
}

void KeyCompiler::reserve(qsizetype apps)
{
    const auto count = size_t(std::max<qsizetype>(apps, 0));
    m_texts.reserve(count * 2);
    m_strings.foldedTexts.reserve(count * 2);
    m_tokens.reserve(count * 2);
    m_initials.reserve(count * 2);
    m_strings.keyTokens.reserve(count * 8);
    m_strings.arena.reserve(count * 64);
    m_keys.reserve(count * 3);
    m_sourceArena.reserve(count * 48);
    m_sources[int(SearchKey::Kind::alias)].reserve(count / 8);
    m_sources[int(SearchKey::Kind::displayName)].reserve(count * 2);
    m_sources[int(SearchKey::Kind::auxiliary)].reserve(count);
}

KeyCompiler::Range KeyCompiler::keys(QStringView source, SearchKey::Kind kind)
{
    const int k = int(kind);
    bool added = false;
    const quint32 id = m_sources[k].id(unitsOf(source), &added);
    if (!added)
        return m_sourceRanges[k][id];
    return m_sourceRanges[k].emplace_back(compile(source, kind));
}

bool KeyCompiler::same(quint32 left, quint32 right) const
{
    const Key& l = m_keys[left];
    const Key& r = m_keys[right];
    if (l.text != r.text || l.initials != r.initials || l.penalty != r.penalty || l.displayName != r.displayName
        || l.tokenCount != r.tokenCount || l.characterMask != r.characterMask)
        return false;
    const auto tokens = m_strings.keyTokens.cbegin();
    return std::equal(tokens + l.tokenBegin, tokens + l.tokenBegin + l.tokenCount, tokens + r.tokenBegin);
}

KeyCompiler::Range KeyCompiler::compile(QStringView source, SearchKey::Kind kind)
{
    const auto begin = quint32(m_keys.size());
    const std::u16string_view units = unitsOf(source);
    if (m_plainAscii && isAsciiText(units)) {
        compileAscii(units, kind == SearchKey::Kind::displayName);
    } else {
        const QList<SearchKey> made = SearchKey::keys(source.toString(), kind, 0);
        for (const SearchKey& key : made) {
            Key compiled;
            compiled.characterMask = key.characterMask;
            compiled.text = textID(unitsOf(key.text));
            compiled.initials = m_initials.id(unitsOf(key.initials));
            compiled.tokenBegin = quint32(m_strings.keyTokens.size());
            compiled.tokenCount = quint16(std::min<qsizetype>(key.tokens.size(), std::numeric_limits<quint16>::max()));
            for (qsizetype t = 0; t < compiled.tokenCount; ++t)
                m_strings.keyTokens.push_back(m_tokens.id(unitsOf(key.tokens.at(t))));
            compiled.penalty = penaltyCode(key.penalty);
            compiled.displayName = key.kind == SearchKey::Kind::displayName;
            m_keys.push_back(compiled);
        }
    }
    return {begin, quint32(m_keys.size()) - begin};
}

// SearchKey::keys() of text below 128 where the locale folds it plainly: one key, the trimmed
// text lower-cased, its tokens and their initials; no transliteration.
void KeyCompiler::compileAscii(std::u16string_view source, bool displayName)
{
    size_t begin = 0;
    size_t end = source.size();
    while (begin < end && isAsciiSpace(source[begin]))
        ++begin;
    while (end > begin && isAsciiSpace(source[end - 1]))
        --end;
    if (begin == end)
        return;
    m_text.assign(source.substr(begin, end - begin));
    std::transform(m_text.begin(), m_text.end(), m_text.begin(), asciiLower);
    m_tokenBounds.clear();
    m_initialsText.clear();
    ApplicationSearchText::forEachAsciiToken(source, [this, source](size_t tokenBegin, size_t tokenEnd) {
        m_tokenBounds.emplace_back(tokenBegin, tokenEnd);
        m_initialsText.push_back(asciiLower(source[tokenBegin]));
    });
    Key key;
    // Tokens and initials are lower-cased stretches of the trimmed text: the text holds all their
    // characters.
    key.characterMask = characterMaskOf(m_text);
    key.text = textID(m_text);
    key.initials = m_initials.id(m_initialsText);
    key.tokenBegin = quint32(m_strings.keyTokens.size());
    key.tokenCount = quint16(std::min<size_t>(m_tokenBounds.size(), std::numeric_limits<quint16>::max()));
    for (size_t t = 0; t < key.tokenCount; ++t) {
        const auto [tokenBegin, tokenEnd] = m_tokenBounds[t];
        m_token.assign(source.substr(tokenBegin, tokenEnd - tokenBegin));
        std::transform(m_token.begin(), m_token.end(), m_token.begin(), asciiLower);
        m_strings.keyTokens.push_back(m_tokens.id(m_token));
    }
    key.displayName = displayName;
    m_keys.push_back(key);
}

// The text's id; a new text gets its folded form too, sharing the text's slice when folding
// changes nothing.
quint32 KeyCompiler::textID(std::u16string_view text)
{
    bool added = false;
    const quint32 id = m_texts.id(text, &added);
    if (added) {
        std::u16string& arena = m_strings.arena;
        const size_t at = arena.size();
        m_matcher.appendFolded(text, arena);
        if (std::u16string_view(arena).substr(at) == text) {
            arena.resize(at);
            m_strings.foldedTexts.push_back(m_strings.texts[id]);
        } else {
            m_strings.foldedTexts.push_back({quint32(at), quint32(arena.size() - at)});
        }
    }
    return id;
}

} // namespace ApplicationSearchService

} // namespace quaymark
