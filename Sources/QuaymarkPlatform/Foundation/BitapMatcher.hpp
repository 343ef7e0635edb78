#pragma once

#include <QHash>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quaymark {

// Approximate search of one pattern in texts (the Bitap algorithm with up to
// maximumPatternLength - 1 errors). A match scores errors / pattern length plus its distance from
// `location` divided by `distance`; only scores at most `threshold` count, 0 is an exact match at
// the expected location. The whole text is one string (no tokenising).
// One matcher serves one thread at a time: it keeps scratch space between searches.
class BitapMatcher {
public:
    struct Options {
        int location = 0;
        int distance = 100;
        double threshold = 0.4;
        int maximumPatternLength = 64; // at most 64; a longer pattern is cut to its first characters
        bool caseSensitive = false;
    };

    explicit BitapMatcher(Options options);

    // Prepares the pattern every later search() looks for.
    void prepare(const QString& pattern);
    const QString& pattern() const { return m_pattern; }

    // The best score of the pattern in the text, from 0 to the threshold; none when it is not found
    // within the threshold (or the pattern is empty).
    std::optional<double> search(const QString& text);

    // The text as search() folds it, appended to `out`: a caller that searches the same texts for
    // many patterns folds each once and calls searchFolded() with the result.
    void appendFolded(std::u16string_view text, std::u16string& out) const;
    // search() of a text appendFolded() gave.
    std::optional<double> searchFolded(std::u16string_view folded);

    // The length of the longest common subsequence of the pattern (cut as prepare() cuts it) and
    // a text appendFolded() gave: the bound by which search() skips a text. A match's score is at
    // least the pattern characters outside it divided by the pattern's length.
    int foldedLongestCommonSubsequence(std::u16string_view folded) const { return foldedTextCommonSubsequence(folded); }
    // searchFolded() of a text whose foldedLongestCommonSubsequence() the caller has already.
    std::optional<double> searchFolded(std::u16string_view folded, int commonSubsequence);

private:
    // A match's score, with the divisions taken out of the loops.
    class Scorer {
    public:
        Scorer(int patternLength, int expectedLocation, int distance)
            : m_perError(1.0 / double(patternLength))
            , m_perPosition(distance > 0 ? 1.0 / double(distance) : 0.0)
            , m_expectedLocation(expectedLocation)
            , m_distance(distance)
        {
        }
        double operator()(int errors, int currentLocation) const
        {
            const int proximity = currentLocation > m_expectedLocation ? currentLocation - m_expectedLocation
                                                                        : m_expectedLocation - currentLocation;
            if (m_distance <= 0)
                return proximity ? 1.0 : double(errors) * m_perError;
            return double(errors) * m_perError + double(proximity) * m_perPosition;
        }
        int expectedLocation() const { return m_expectedLocation; }

    private:
        double m_perError;
        double m_perPosition;
        int m_expectedLocation;
        int m_distance;
    };

    double score(int errors, int currentLocation, int expectedLocation) const;
    // False when no alignment of the pattern can score within the threshold.
    bool foldedTextMayMatch(std::u16string_view folded, const Scorer& scoreAt) const;
    template <int Levels>
    bool alignmentWithin(std::u16string_view folded, const Scorer& scoreAt) const;
    // For each error count up to `maximumErrors`, the first location where the pattern matches
    // with at most that many errors, over the whole text without narrowing; -1 where none.
    void firstMatches(std::u16string_view folded, int maximumErrors, std::array<int, 64>& first) const;
    template <int Levels>
    void firstMatchesWithin(std::u16string_view folded, std::array<int, 64>& first) const;
    // The narrowed scan's answer from firstMatches(), for an expected location of 0; false where
    // a narrowed window could change it and the scan itself must run.
    bool answerFromFirstMatches(int textLength, int commonSubsequence, const std::array<int, 64>& first, int maximumErrors,
                                const Scorer& scoreAt, std::optional<double>& best) const;
    // The search after its rejections: exact occurrences, then each error count in a window
    // narrowed by the best score so far.
    std::optional<double> narrowedScan(std::u16string_view folded, int commonSubsequence, const Scorer& scoreAt);
    uint64_t maskOf(char16_t c) const;
    char16_t folded(char16_t c) const;
    int foldedTextCommonSubsequence(std::u16string_view folded) const;
    void foldText(const QString& text);

    Options m_options;
    QString m_pattern;
    std::array<uint64_t, 128> m_asciiMasks{};
    QHash<char16_t, uint64_t> m_otherMasks;
    int m_minimumCommon = 0; // below this longest common subsequence a text cannot match
    int m_maximumErrors = 0; // the most errors a match within the threshold can have
    bool m_asciiPattern = true; // no other masks: every character from 128 up matches nothing
    std::u16string m_text; // the text searched now, folded
    std::vector<uint64_t> m_textMasks;
    std::vector<uint64_t> m_bits;
    std::vector<uint64_t> m_lastBits;
};

} // namespace quaymark
