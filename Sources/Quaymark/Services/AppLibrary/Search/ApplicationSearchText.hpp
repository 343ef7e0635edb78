#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <string_view>

namespace quaymark {

// The text helpers of application search. A "character" is a code point with the combining marks
// that follow it.
namespace ApplicationSearchText {

// Pinyin initial candidates kept per source text at most.
constexpr qsizetype kMaximumPinyinInitialCandidates = 32;

// Trimmed, case and diacritics folded in the default locale, lower-cased.
QString normalized(const QString& text);
// Word tokens of the raw text, each normalised: "iPhone Backup" gives "i", "phone", "backup";
// "Photoshop2024" gives "photoshop", "2024"; each Chinese character is a token of its own.
QStringList tokens(const QString& text);
// tokens() of text below 128 in a locale that folds it plainly, as stretches of the text:
// token(begin, end) for each in turn (no other letters, marks or Chinese characters there, and
// each token's normal form is its lower case).
template <class Token>
void forEachAsciiToken(std::u16string_view text, Token&& token);
// The first character of every token, in order.
QString initials(const QStringList& tokens);
// True when every character of `needle` occurs in `haystack` in the same order.
bool isSubsequence(const QString& needle, const QString& haystack);
// True when every code point is one of the letters a to z.
bool isPlainLatin(const QString& text);
// True when the code point is a CJK unified ideograph (the basic block, extension A or B).
bool isChineseCodePoint(char32_t codePoint);
bool containsChinese(const QString& text);
// Characters of the text (see above).
qsizetype characterCount(const QString& text);
// Every combination of the pinyin initials of the text's Chinese characters (including the common
// polyphonic ones), sorted, at most kMaximumPinyinInitialCandidates: "长乐" gives "cl", "cy",
// "zl", "zy". Empty when the text has no Chinese character.
QStringList pinyinInitialCandidates(const QString& text);
// The extra initials common polyphonic characters may take (15 characters).
const QHash<char32_t, QStringList>& commonPolyphonicInitials();

template <class Token>
void forEachAsciiToken(std::u16string_view text, Token&& token)
{
    enum class AsciiClass { none, number, uppercase, lowercase };
    AsciiClass previous = AsciiClass::none;
    size_t start = 0;
    const auto flush = [&](size_t end) {
        if (end > start)
            token(start, end);
        previous = AsciiClass::none;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const AsciiClass kind = c >= u'0' && c <= u'9'   ? AsciiClass::number
                                : c >= u'A' && c <= u'Z' ? AsciiClass::uppercase
                                : c >= u'a' && c <= u'z' ? AsciiClass::lowercase
                                                         : AsciiClass::none;
        if (kind == AsciiClass::none) {
            flush(i);
            start = i + 1;
            continue;
        }
        if (i > start && previous != AsciiClass::none) {
            const bool split = (previous == AsciiClass::uppercase && kind == AsciiClass::number)
                               || (previous == AsciiClass::lowercase && (kind == AsciiClass::uppercase || kind == AsciiClass::number))
                               || (previous == AsciiClass::number && kind != AsciiClass::number);
            if (split) {
                flush(i);
                start = i;
            }
        }
        previous = kind;
    }
    flush(text.size());
}

} // namespace ApplicationSearchText

} // namespace quaymark
