#pragma once

#include "Foundation/BitapMatcher.hpp"
#include "Services/AppLibrary/Search/ApplicationSearchService.hpp"

#include <QStringView>

#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

namespace ApplicationSearchService {

// The bit of a character in a key's or query's character mask: letters and digits each their own,
// other characters shared by residue.
inline quint64 characterBit(char16_t c)
{
    if (c >= u'a' && c <= u'z')
        return quint64(1) << (c - u'a');
    if (c >= u'0' && c <= u'9')
        return quint64(1) << (26 + c - u'0');
    return quint64(1) << (36 + c % 28);
}

quint64 characterMaskOf(std::u16string_view text);

// Gives each distinct string one stretch of an arena and one id; grows by doubling, frees in one
// go.
class StringPool {
public:
    StringPool(std::u16string& arena, std::vector<Index::Slice>& slices);

    void reserve(size_t count);
    // The text's id; `added` tells whether it was new. `text` must not point into the arena.
    quint32 id(std::u16string_view text, bool* added = nullptr);
    std::u16string_view at(quint32 id) const { return std::u16string_view(m_arena).substr(m_slices[id].begin, m_slices[id].length); }
    size_t size() const { return m_slices.size(); }

private:
    void rehash(size_t slotCount);

    std::u16string& m_arena;
    std::vector<Index::Slice>& m_slices;
    std::vector<size_t> m_hashes;  // by id
    std::vector<quint32> m_slots;  // id + 1 (0 free); a power of two of them
    size_t m_seed = 0; // the process's hash seed: texts from outside cannot pile up in one slot
};

// The keys of an index's source texts, with their strings in the index's arena: each distinct
// source text of a kind worked out once per build, as SearchKey::keys(text, kind, 0) gives them.
class KeyCompiler {
public:
    struct Key {
        quint64 characterMask = 0;
        quint32 text = 0;
        quint32 initials = 0;
        quint32 tokenBegin = 0; // in Index::Strings::keyTokens
        quint16 tokenCount = 0;
        quint8 penalty = 0; // as Index::KeyReference::penalty
        bool displayName = false;
    };
    struct Range {
        quint32 begin = 0;
        quint32 count = 0;
    };

    // `matcher`: the options of the searches' approximate matchers (their folding).
    KeyCompiler(Index::Strings& strings, const BitapMatcher::Options& matcher);

    // Room for the strings of about this many applications.
    void reserve(qsizetype apps);
    Range keys(QStringView source, SearchKey::Kind kind);
    const Key& at(quint32 key) const { return m_keys[key]; }
    // Whether the two keys are equal as SearchKey values.
    bool same(quint32 left, quint32 right) const;

private:
    Range compile(QStringView source, SearchKey::Kind kind);
    void compileAscii(std::u16string_view source, bool displayName);
    quint32 textID(std::u16string_view text);

    Index::Strings& m_strings;
    StringPool m_texts;
    StringPool m_tokens;
    StringPool m_initials;
    BitapMatcher m_matcher; // folds texts as the searches' matchers do
    bool m_plainAscii = true; // the locale folds text below 128 to its plain lower case
    std::vector<Key> m_keys;
    // The source texts already compiled, per kind, with their ranges in m_keys.
    std::u16string m_sourceArena;
    std::vector<Index::Slice> m_sourceSlices[3];
    StringPool m_sources[3];
    std::vector<Range> m_sourceRanges[3];
    // Scratch space of one source text.
    std::u16string m_text;
    std::u16string m_token;
    std::u16string m_initialsText;
    std::vector<std::pair<size_t, size_t>> m_tokenBounds;
};

} // namespace ApplicationSearchService

} // namespace quaymark
