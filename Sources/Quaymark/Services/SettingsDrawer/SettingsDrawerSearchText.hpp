#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVarLengthArray>

#include <optional>

namespace quaymark::SettingsDrawerSearchService {

// The text functions of the settings drawer's search. Pure; safe on any thread.
namespace SearchText {

// Trimmed, folded for case and diacritics in the default locale, lower-cased.
QString normalForm(const QString& text);

// True when any scalar of the character (a grapheme cluster) is a CJK unified ideograph of the
// basic block, extension A or extension B.
bool isChineseCharacter(QStringView character);

// The characters (grapheme clusters) of a text, in order.
QList<QStringView> characters(const QString& text);
qsizetype characterCount(const QString& text);

// The words of a text in normal form: split at anything neither letter nor number, at camel-case
// and digit boundaries; every Chinese character is a word of its own.
QStringList tokens(const QString& text);
// The same, always through the grapheme clusters and the full folding (tokens() takes a shorter
// way for ASCII where ASCII folds plainly, and gives what this gives).
QStringList tokensOfClusters(const QString& text);

// The runs tokens() cuts an ASCII text into where ASCII folds plainly, as [begin, end) of the text:
// letters and digits, cut where lower case meets upper case and where digits start or end.
using TokenRuns = QVarLengthArray<std::pair<qsizetype, qsizetype>, 16>;
void asciiTokenRuns(QStringView text, TokenRuns& runs);

// The first character of each token, joined.
QString initials(const QStringList& tokens);

// For tokens that are all lower-case ASCII letters or digits, where ASCII folds plainly: the
// tokens of `joined`, their join (neighbours of one kind merged), which is its own normal form.
// None otherwise.
std::optional<QStringList> joinedTokens(const QStringList& tokens, const QString& joined);

// Every character of `needle` occurs in `haystack` in the same order (an empty needle always does).
bool isSubsequence(QStringView needle, QStringView haystack);

// Every scalar is a lower-case ASCII letter (true for the empty text).
bool isPlainLatin(QStringView text);

// One Latin initial per Chinese character of the text, through the Mandarin-to-Latin transform and
// the polyphonic table; at most kMaximumPinyinCandidates strings, sorted. Empty without Chinese.
QStringList pinyinInitialCandidates(const QString& text);
constexpr qsizetype kMaximumPinyinCandidates = 32;

// The extra initials of common polyphonic characters (one code point each), in the table's order.
struct PolyphonicInitials {
    char32_t character;
    QStringList initials;
};
const QList<PolyphonicInitials>& commonPolyphonicInitials();

} // namespace SearchText

} // namespace quaymark::SettingsDrawerSearchService
