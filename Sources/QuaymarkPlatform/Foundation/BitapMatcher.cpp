#include "Foundation/BitapMatcher.hpp"

#include "Foundation/BitCount.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace quaymark {

namespace {

// How far from the expected location a match with this many errors may lie while it scores
// within the threshold: the search's bisection, from at most `binMax`.
template <class Scorer>
int reachWithin(const Scorer& scoreAt, int errors, int expectedLocation, double threshold, int binMax)
{
    int binMin = 0;
    int binMid = binMax;
    while (binMin < binMid) {
        if (scoreAt(errors, expectedLocation + binMid) <= threshold)
            binMin = binMid;
        else
            binMax = binMid;
        binMid = (binMax - binMin) / 2 + binMin;
    }
    return binMid;
}

// The states of one to four error counts of the bit-parallel search, read from the text's end.
// Past the end no character matches and every state keeps its starting value, fewer bits than a
// match needs; the states only gain bits as errors grow, so the last holds a match whenever any does.
template <int Levels>
struct LevelStates {
    static_assert(Levels >= 1 && Levels <= 4);
    uint64_t s0 = 0, s1 = 1, s2 = 3, s3 = 7;

    // Takes the next character's mask; answers the state of the most errors.
    [[gnu::always_inline]] inline uint64_t step(uint64_t charMatch)
    {
        const uint64_t a0 = s0;
        s0 = ((s0 << 1) | 1) & charMatch;
        uint64_t last = s0;
        if constexpr (Levels >= 2) {
            const uint64_t a1 = s1;
            s1 = (((s1 << 1) | 1) & charMatch) | ((a0 | s0) << 1) | 1 | a0;
            last = s1;
            if constexpr (Levels >= 3) {
                const uint64_t a2 = s2;
                s2 = (((s2 << 1) | 1) & charMatch) | ((a1 | s1) << 1) | 1 | a1;
                last = s2;
                if constexpr (Levels >= 4) {
                    s3 = (((s3 << 1) | 1) & charMatch) | ((a2 | s2) << 1) | 1 | a2;
                    last = s3;
                }
            }
        }
        return last;
    }
};

} // namespace

BitapMatcher::BitapMatcher(Options options)
    : m_options(options)
{
    m_options.maximumPatternLength = std::clamp(m_options.maximumPatternLength, 1, 64);
    m_options.location = std::max(0, m_options.location);
}

char16_t BitapMatcher::folded(char16_t c) const
{
    if (m_options.caseSensitive)
        return c;
    if (c >= u'A' && c <= u'Z')
        return char16_t(c + 32);
    if (c < 0x80)
        return c;
    return QChar(c).toLower().unicode();
}

void BitapMatcher::prepare(const QString& pattern)
{
    m_pattern.clear();
    m_asciiMasks.fill(0);
    m_otherMasks.clear();
    const qsizetype length = std::min<qsizetype>(pattern.size(), m_options.maximumPatternLength);
    m_pattern.reserve(length);
    for (qsizetype i = 0; i < length; ++i)
        m_pattern.append(QChar(folded(pattern.at(i).unicode())));
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t c = m_pattern.at(i).unicode();
        const uint64_t bit = uint64_t(1) << (length - i - 1);
        if (c < 0x80)
            m_asciiMasks[c] |= bit;
        else
            m_otherMasks[c] |= bit;
    }
    m_asciiPattern = m_otherMasks.isEmpty();
    // The fewest characters in common that keep the error share within the threshold.
    m_minimumCommon = 0;
    while (m_minimumCommon <= length && double(length - m_minimumCommon) / double(length) > m_options.threshold)
        ++m_minimumCommon;
    // At the expected location itself errors alone make the score, wherever that location is.
    m_maximumErrors = 0;
    if (length > 0) {
        const Scorer scoreAt{int(length), 0, m_options.distance};
        while (m_maximumErrors + 1 < length && scoreAt(m_maximumErrors + 1, 0) <= m_options.threshold)
            ++m_maximumErrors;
    }
}

uint64_t BitapMatcher::maskOf(char16_t c) const
{
    if (c < 0x80)
        return m_asciiMasks[c];
    return m_asciiPattern ? 0 : m_otherMasks.value(c, 0);
}

double BitapMatcher::score(int errors, int currentLocation, int expectedLocation) const
{
    const double accuracy = double(errors) / double(m_pattern.size());
    const int proximity = std::abs(expectedLocation - currentLocation);
    if (m_options.distance <= 0)
        return proximity ? 1.0 : accuracy;
    return accuracy + double(proximity) / double(m_options.distance);
}

int BitapMatcher::foldedTextCommonSubsequence(std::u16string_view folded) const
{
    // Bit-parallel: a zero bit of v marks a pattern character of the longest common subsequence
    // so far. The masks number the pattern from its end, so the text is read from its end too.
    const int patternLength = int(m_pattern.size());
    uint64_t v = ~uint64_t(0);
    for (auto c = folded.crbegin(); c != folded.crend(); ++c) {
        const uint64_t matches = *c < 0x80 ? m_asciiMasks[*c] : maskOf(*c);
        v = (v + (v & matches)) | (v & ~matches);
    }
    const uint64_t patternBits = patternLength >= 64 ? ~uint64_t(0) : (uint64_t(1) << patternLength) - 1;
    return patternLength - bitCount(v & patternBits);
}

void BitapMatcher::foldText(const QString& text)
{
    m_text.resize(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i)
        m_text[size_t(i)] = folded(text.at(i).unicode());
}

void BitapMatcher::appendFolded(std::u16string_view text, std::u16string& out) const
{
    const size_t at = out.size();
    out.resize(at + text.size());
    for (size_t i = 0; i < text.size(); ++i)
        out[at + i] = folded(text[i]);
}

std::optional<double> BitapMatcher::search(const QString& text)
{
    foldText(text);
    return searchFolded(m_text);
}

template <int Levels>
bool BitapMatcher::alignmentWithin(std::u16string_view haystack, const Scorer& scoreAt) const
{
    // One state per error count, in registers (LevelStates); past the text's end, the search's
    // first positions, no state can match: the pass starts at the last character.
    const int patternLength = int(m_pattern.size());
    const int textLength = int(haystack.size());
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    LevelStates<Levels> states;
    for (int j = textLength; j >= 1; --j) {
        const int currentLocation = j - 1;
        const char16_t c = haystack[size_t(currentLocation)];
        const uint64_t charMatch = c < 0x80 ? m_asciiMasks[c] : maskOf(c);
        const uint64_t last = states.step(charMatch);
        if (last & matchBit) {
            const uint64_t levels[4] = {states.s0, states.s1, states.s2, states.s3};
            int errors = 0;
            while (!(levels[errors] & matchBit))
                ++errors;
            if (scoreAt(errors, currentLocation) <= m_options.threshold)
                return true;
        }
    }
    return false;
}

bool BitapMatcher::foldedTextMayMatch(std::u16string_view haystack, const Scorer& scoreAt) const
{
    // The search's recurrence over every position and every error count it may try, in one pass
    // and without its narrowing: what the search finds is a subset of what this finds.
    const int patternLength = int(m_pattern.size());
    const int textLength = int(haystack.size());
    const int maximumErrors = m_maximumErrors;
    switch (maximumErrors) {
    case 0:
        return alignmentWithin<1>(haystack, scoreAt);
    case 1:
        return alignmentWithin<2>(haystack, scoreAt);
    case 2:
        return alignmentWithin<3>(haystack, scoreAt);
    case 3:
        return alignmentWithin<4>(haystack, scoreAt);
    default:
        break;
    }
    std::array<uint64_t, 64> states;
    for (int errors = 0; errors <= maximumErrors; ++errors)
        states[size_t(errors)] = (uint64_t(1) << errors) - 1;
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    for (int j = textLength + patternLength; j >= 1; --j) {
        const int currentLocation = j - 1;
        const uint64_t charMatch = currentLocation < textLength ? maskOf(haystack[size_t(currentLocation)]) : 0;
        uint64_t after = states[0];
        uint64_t here = ((after << 1) | 1) & charMatch;
        states[0] = here;
        int foundErrors = (here & matchBit) ? 0 : -1;
        for (int errors = 1; errors <= maximumErrors; ++errors) {
            const uint64_t previous = states[size_t(errors)];
            const uint64_t bits = (((previous << 1) | 1) & charMatch) | ((after | here) << 1) | 1 | after;
            states[size_t(errors)] = bits;
            after = previous;
            here = bits;
            if (foundErrors < 0 && (bits & matchBit))
                foundErrors = errors;
        }
        if (foundErrors >= 0 && scoreAt(foundErrors, currentLocation) <= m_options.threshold)
            return true;
    }
    return false;
}

std::optional<double> BitapMatcher::searchFolded(std::u16string_view haystack)
{
    if (m_pattern.isEmpty() || haystack.empty())
        return std::nullopt;
    return searchFolded(haystack, foldedTextCommonSubsequence(haystack));
}

template <int Levels>
void BitapMatcher::firstMatchesWithin(std::u16string_view haystack, std::array<int, 64>& first) const
{
    // alignmentWithin()'s pass to the text's start; read from the end, the last match seen at
    // each error count is its first location. The last state holds every match the others do.
    const int patternLength = int(m_pattern.size());
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    LevelStates<Levels> states;
    first[0] = first[1] = first[2] = first[3] = -1;
    for (int j = int(haystack.size()); j >= 1; --j) {
        const int currentLocation = j - 1;
        const char16_t c = haystack[size_t(currentLocation)];
        const uint64_t charMatch = c < 0x80 ? m_asciiMasks[c] : maskOf(c);
        const uint64_t last = states.step(charMatch);
        if (last & matchBit) [[unlikely]] {
            const uint64_t levels[4] = {states.s0, states.s1, states.s2, states.s3};
            for (int errors = 0; errors < Levels; ++errors)
                if (levels[errors] & matchBit)
                    first[size_t(errors)] = currentLocation;
        }
    }
}

void BitapMatcher::firstMatches(std::u16string_view haystack, int maximumErrors, std::array<int, 64>& first) const
{
    switch (maximumErrors) {
    case 0:
        return firstMatchesWithin<1>(haystack, first);
    case 1:
        return firstMatchesWithin<2>(haystack, first);
    case 2:
        return firstMatchesWithin<3>(haystack, first);
    case 3:
        return firstMatchesWithin<4>(haystack, first);
    default:
        break;
    }
    const int patternLength = int(m_pattern.size());
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    std::array<uint64_t, 64> states;
    for (int errors = 0; errors <= maximumErrors; ++errors) {
        states[size_t(errors)] = (uint64_t(1) << errors) - 1;
        first[size_t(errors)] = -1;
    }
    for (int j = int(haystack.size()); j >= 1; --j) {
        const int currentLocation = j - 1;
        const uint64_t charMatch = maskOf(haystack[size_t(currentLocation)]);
        uint64_t after = states[0];
        uint64_t here = ((after << 1) | 1) & charMatch;
        states[0] = here;
        if (here & matchBit)
            first[0] = currentLocation;
        for (int errors = 1; errors <= maximumErrors; ++errors) {
            const uint64_t previous = states[size_t(errors)];
            const uint64_t bits = (((previous << 1) | 1) & charMatch) | ((after | here) << 1) | 1 | after;
            states[size_t(errors)] = bits;
            after = previous;
            here = bits;
            if (bits & matchBit)
                first[size_t(errors)] = currentLocation;
        }
    }
}

bool BitapMatcher::answerFromFirstMatches(int textLength, int common, const std::array<int, 64>& first, int maximumErrors,
                                          const Scorer& scoreAt, std::optional<double>& best) const
{
    // The scan's states are those of the unnarrowed pass while its window holds the whole text;
    // a location's score only grows with its distance from 0, so each error count's best is at
    // its first match. A narrowed window holds fewer matches, so it changes nothing once no
    // remaining first match scores within the bound.
    double currentThreshold = m_options.threshold;
    // The first exact occurrence is the best one.
    if (common == int(m_pattern.size()) && first[0] >= 0)
        currentThreshold = std::min(currentThreshold, score(0, first[0], 0));
    best.reset();
    for (int errors = 0; errors <= maximumErrors; ++errors) {
        // The bisection finds the farthest reach within the bound, at most the last one: the
        // window holds the whole text while a match at the text's length would still count.
        if (scoreAt(errors, textLength) > currentThreshold) {
            for (int later = errors; later <= maximumErrors; ++later)
                if (first[size_t(later)] >= 0 && scoreAt(later, first[size_t(later)]) <= currentThreshold)
                    return false;
            return true;
        }
        if (first[size_t(errors)] >= 0) {
            const double found = scoreAt(errors, first[size_t(errors)]);
            if (found <= currentThreshold) {
                currentThreshold = found;
                best = found;
            }
        }
        if (scoreAt(errors + 1, 0) > currentThreshold)
            break;
    }
    return true;
}

std::optional<double> BitapMatcher::searchFolded(std::u16string_view haystack, int common)
{
    const int patternLength = int(m_pattern.size());
    const int textLength = int(haystack.size());
    if (patternLength == 0 || textLength == 0)
        return std::nullopt;
    // Every pattern character outside a common subsequence with the text costs an error in any
    // alignment, and errors alone already score errors / pattern length.
    if (common < m_minimumCommon)
        return std::nullopt;

    const int expectedLocation = std::min(m_options.location, textLength);
    const Scorer scoreAt{patternLength, expectedLocation, m_options.distance};
    if (expectedLocation == 0) {
        // From the start, each error count's best score is at its first match.
        const int maximumErrors = m_maximumErrors;
        std::array<int, 64> first;
        firstMatches(haystack, maximumErrors, first);
        bool within = false;
        for (int errors = 0; errors <= maximumErrors; ++errors)
            within = within || (first[size_t(errors)] >= 0 && scoreAt(errors, first[size_t(errors)]) <= m_options.threshold);
        if (!within)
            return std::nullopt;
        std::optional<double> best;
        if (answerFromFirstMatches(textLength, common, first, maximumErrors, scoreAt, best))
            return best;
    } else if (!foldedTextMayMatch(haystack, scoreAt)) {
        return std::nullopt;
    }
    return narrowedScan(haystack, common, scoreAt);
}

std::optional<double> BitapMatcher::narrowedScan(std::u16string_view haystack, int common, const Scorer& scoreAt)
{
    const int patternLength = int(m_pattern.size());
    const int textLength = int(haystack.size());
    const int expectedLocation = scoreAt.expectedLocation();
    double currentThreshold = m_options.threshold;

    // Exact occurrences set a first bound; there are none unless the whole pattern is a
    // subsequence of the text.
    const std::u16string_view pattern(reinterpret_cast<const char16_t*>(m_pattern.utf16()), size_t(patternLength));
    for (size_t index = common == patternLength ? haystack.find(pattern, size_t(expectedLocation)) : std::u16string_view::npos;
         index != std::u16string_view::npos; index = haystack.find(pattern, index + size_t(patternLength)))
        currentThreshold = std::min(currentThreshold, score(0, int(index), expectedLocation));

    std::optional<double> best;
    const uint64_t matchBit = uint64_t(1) << (patternLength - 1);
    // The pattern masks of the text's characters, once for all error counts.
    m_textMasks.resize(size_t(textLength));
    for (int i = 0; i < textLength; ++i)
        m_textMasks[size_t(i)] = haystack[size_t(i)] < 0x80 ? m_asciiMasks[haystack[size_t(i)]] : maskOf(haystack[size_t(i)]);
    int binMax = patternLength + textLength;
    for (int errors = 0; errors < patternLength; ++errors) {
        // How far from the expected location a match with this many errors may lie.
        const int binMid = reachWithin(scoreAt, errors, expectedLocation, currentThreshold, binMax);
        binMax = binMid;

        int start = std::max(1, expectedLocation - binMid + 1);
        const int finish = std::min(expectedLocation + binMid, textLength) + patternLength;
        if (m_bits.size() < size_t(finish) + 2)
            m_bits.resize(size_t(finish) + 2);
        std::memset(m_bits.data(), 0, (size_t(finish) + 2) * sizeof(uint64_t));
        m_bits[size_t(finish) + 1] = (uint64_t(1) << errors) - 1;
        if (errors > 0 && m_lastBits.size() < size_t(finish) + 2)
            m_lastBits.resize(size_t(finish) + 2, 0);
        uint64_t* const bitsAt = m_bits.data();
        const uint64_t* const lastAt = m_lastBits.data();
        const uint64_t* const masks = m_textMasks.data();
        // The state to the right stays in a register: read back from memory, each step would
        // wait on the store before it.
        uint64_t right = bitsAt[finish + 1];
        for (int j = finish; j >= start; --j) {
            const int currentLocation = j - 1;
            const uint64_t charMatch = currentLocation < textLength ? masks[currentLocation] : 0;
            uint64_t bits = ((right << 1) | 1) & charMatch;
            if (errors > 0) {
                const uint64_t here = lastAt[j];
                const uint64_t after = lastAt[j + 1];
                bits |= ((after | here) << 1) | 1 | after;
            }
            bitsAt[j] = bits;
            right = bits;
            if (bits & matchBit) {
                const double found = scoreAt(errors, currentLocation);
                if (found <= currentThreshold) {
                    currentThreshold = found;
                    best = found;
                    if (currentLocation <= expectedLocation)
                        break;
                    start = std::max(1, 2 * expectedLocation - currentLocation);
                }
            }
        }
        // More errors cannot score within the bound any more.
        if (scoreAt(errors + 1, expectedLocation) > currentThreshold)
            break;
        m_lastBits.swap(m_bits);
    }
    return best;
}

} // namespace quaymark
