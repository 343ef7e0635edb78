#include "Services/SettingsDrawer/SettingsDrawerSearchText.hpp"

#include "Foundation/UnicodeText.hpp"

#include <QTextBoundaryFinder>
#include <QVarLengthArray>

#include <algorithm>

namespace quaymark::SettingsDrawerSearchService {

namespace {

enum class CharacterClass { none, upper, lower, otherLetter, digit };

// Calls visit with each scalar of the text (a lone surrogate as itself).
template <class Visit>
bool anyScalar(QStringView text, Visit visit)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        if (visit(c))
            return true;
    }
    return false;
}

char32_t firstScalar(QStringView character)
{
    char32_t first = 0;
    anyScalar(character, [&](char32_t c) {
        first = c;
        return true;
    });
    return first;
}

bool isChineseScalar(char32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) || (c >= 0x20000 && c <= 0x2A6DF);
}

template <class Visit>
void forEachCharacter(QStringView text, Visit visit)
{
    bool ascii = true;
    for (const QChar c : text)
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    if (ascii) {
        // Every ASCII character is a cluster of its own, but for CR LF (neither letter nor number).
        for (qsizetype i = 0; i < text.size(); ++i)
            visit(text.sliced(i, 1));
        return;
    }
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        visit(text.sliced(start, end - start));
        start = end;
    }
}

// classOf() of a character below 128.
inline CharacterClass asciiClassOf(char32_t c)
{
    if (c >= '0' && c <= '9')
        return CharacterClass::digit;
    if (c >= 'A' && c <= 'Z')
        return CharacterClass::upper;
    if (c >= 'a' && c <= 'z')
        return CharacterClass::lower;
    return CharacterClass::none;
}

// Digit, upper, lower or other letter; none for anything neither letter nor number.
CharacterClass classOf(char32_t c)
{
    if (c < 0x80)
        return asciiClassOf(c);
    if (QChar::isNumber(c))
        return CharacterClass::digit;
    if (!QChar::isLetter(c))
        return CharacterClass::none;
    return QChar::isUpper(c) ? CharacterClass::upper : QChar::isLower(c) ? CharacterClass::lower : CharacterClass::otherLetter;
}

QStringView firstCharacter(QStringView text)
{
    QStringView first;
    if (text.isEmpty())
        return first;
    if (text.front().unicode() < 0x80 && (text.size() == 1 || text[1].unicode() < 0x80))
        return text.first(1);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data(), text.size());
    const qsizetype end = finder.toNextBoundary();
    return text.first(end > 0 ? end : text.size());
}

} // namespace

QString SearchText::normalForm(const QString& text)
{
    return UnicodeText::foldedLowercase(text.trimmed());
}

bool SearchText::isChineseCharacter(QStringView character)
{
    return anyScalar(character, isChineseScalar);
}

QList<QStringView> SearchText::characters(const QString& text)
{
    QList<QStringView> result;
    forEachCharacter(text, [&](QStringView c) { result.append(c); });
    return result;
}

qsizetype SearchText::characterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](QStringView) { ++count; });
    return count;
}

void SearchText::asciiTokenRuns(QStringView text, TokenRuns& runs)
{
    runs.clear();
    qsizetype start = -1;
    CharacterClass last = CharacterClass::none;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const CharacterClass now = asciiClassOf(text[i].unicode());
        if (now == CharacterClass::none) {
            if (start >= 0)
                runs.append({start, i});
            start = -1;
            last = CharacterClass::none;
            continue;
        }
        if (start >= 0) {
            const bool camel = last == CharacterClass::lower && now == CharacterClass::upper;
            const bool intoDigits = last != CharacterClass::digit && now == CharacterClass::digit;
            const bool outOfDigits = last == CharacterClass::digit && now != CharacterClass::digit;
            if (camel || intoDigits || outOfDigits) {
                runs.append({start, i});
                start = -1;
            }
        }
        if (start < 0)
            start = i;
        last = now;
    }
    if (start >= 0)
        runs.append({start, text.size()});
}

QStringList SearchText::tokens(const QString& text)
{
    if (!UnicodeText::isAscii(text) || !UnicodeText::foldsAsciiPlainly())
        return tokensOfClusters(text);
    // Each ASCII character is a cluster and a letter or digit folds to its lower case: a token is
    // a run of letters and digits, lower-cased in one pass. The runs are found first, so the list
    // is made at its size.
    TokenRuns runs;
    asciiTokenRuns(text, runs);
    QStringList result;
    result.reserve(runs.size());
    for (const auto& [from, to] : runs) {
        QString token(to - from, Qt::Uninitialized);
        QChar* out = token.data();
        for (qsizetype i = from; i < to; ++i) {
            const char16_t c = text[i].unicode();
            *out++ = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + (u'a' - u'A')) : c);
        }
        result.append(std::move(token));
    }
    return result;
}

QStringList SearchText::tokensOfClusters(const QString& text)
{
    // A token is always a run of adjacent characters: kept as its range of the text.
    QStringList result;
    qsizetype start = 0;
    qsizetype end = 0;
    CharacterClass last = CharacterClass::none;
    const auto flush = [&] {
        if (end > start) {
            QString token = normalForm(text.sliced(start, end - start));
            if (!token.isEmpty())
                result.append(std::move(token));
        }
        start = end;
        last = CharacterClass::none;
    };
    forEachCharacter(text, [&](QStringView character) {
        const qsizetype at = character.data() - text.data();
        const CharacterClass now = classOf(firstScalar(character));
        if (now == CharacterClass::none) {
            flush();
            start = end = at + character.size();
            return;
        }
        if (end > start && last != CharacterClass::none) {
            const bool camel = last == CharacterClass::lower && now == CharacterClass::upper;
            const bool intoDigits = last != CharacterClass::digit && now == CharacterClass::digit;
            const bool outOfDigits = last == CharacterClass::digit && now != CharacterClass::digit;
            if (camel || intoDigits || outOfDigits)
                flush();
        }
        if (now == CharacterClass::otherLetter && isChineseCharacter(character)) {
            flush();
            end = at + character.size();
            flush();
            return;
        }
        end = at + character.size();
        last = now;
    });
    flush();
    return result;
}

QString SearchText::initials(const QStringList& tokens)
{
    // A token that starts with two ASCII units (or is one) starts with a character of one unit.
    const auto startsPlainly = [](const QString& token) {
        return !token.isEmpty() && token.front().unicode() < 0x80 && (token.size() == 1 || token[1].unicode() < 0x80);
    };
    if (std::all_of(tokens.cbegin(), tokens.cend(), startsPlainly)) {
        QString result(tokens.size(), Qt::Uninitialized);
        QChar* out = result.data();
        for (const QString& token : tokens)
            *out++ = token.front();
        return result;
    }
    QString result;
    for (const QString& token : tokens)
        result.append(firstCharacter(token));
    return result;
}

std::optional<QStringList> SearchText::joinedTokens(const QStringList& tokens, const QString& joined)
{
    if (!UnicodeText::foldsAsciiPlainly())
        return std::nullopt;
    // Each token is all digits or all letters (a change between them cuts one).
    QVarLengthArray<bool, 16> digits;
    for (const QString& token : tokens) {
        if (token.isEmpty())
            return std::nullopt;
        const bool digit = token.front().unicode() >= u'0' && token.front().unicode() <= u'9';
        for (const QChar c : token) {
            const char16_t u = c.unicode();
            if (digit ? !(u >= u'0' && u <= u'9') : !(u >= u'a' && u <= u'z'))
                return std::nullopt;
        }
        digits.append(digit);
    }
    if (!tokens.isEmpty() && std::all_of(digits.cbegin(), digits.cend(), [&](bool digit) { return digit == digits.front(); }))
        return QStringList{joined};
    QStringList result;
    for (qsizetype i = 0; i < tokens.size();) {
        qsizetype end = i + 1;
        while (end < tokens.size() && digits[end] == digits[i])
            ++end;
        if (end == i + 1) {
            result.append(tokens[i]);
        } else {
            qsizetype length = 0;
            for (qsizetype k = i; k < end; ++k)
                length += tokens[k].size();
            QString merged;
            merged.reserve(length);
            for (qsizetype k = i; k < end; ++k)
                merged.append(tokens[k]);
            result.append(std::move(merged));
        }
        i = end;
    }
    return result;
}

bool SearchText::isSubsequence(QStringView needle, QStringView haystack)
{
    qsizetype at = 0;
    for (const QChar c : haystack) {
        if (at == needle.size())
            break;
        if (c == needle[at])
            ++at;
    }
    return at == needle.size();
}

bool SearchText::isPlainLatin(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z'; });
}

const QList<SearchText::PolyphonicInitials>& SearchText::commonPolyphonicInitials()
{
    static const QList<PolyphonicInitials> table{
        {U'\u4E50', {QStringLiteral("y"), QStringLiteral("l")}}, {U'\u884C', {QStringLiteral("x"), QStringLiteral("h")}},
        {U'\u957F', {QStringLiteral("c"), QStringLiteral("z")}}, {U'\u91CD', {QStringLiteral("c"), QStringLiteral("z")}},
        {U'\u85CF', {QStringLiteral("c"), QStringLiteral("z")}}, {U'\u671D', {QStringLiteral("c"), QStringLiteral("z")}},
        {U'\u4F20', {QStringLiteral("c"), QStringLiteral("z")}}, {U'\u8C03', {QStringLiteral("d"), QStringLiteral("t")}},
        {U'\u964D', {QStringLiteral("j"), QStringLiteral("x")}}, {U'\u89C9', {QStringLiteral("j")}},
        {U'\u6559', {QStringLiteral("j")}},                      {U'\u7740', {QStringLiteral("z")}},
        {U'\u53EA', {QStringLiteral("z")}},                      {U'\u4E2D', {QStringLiteral("z")}},
        {U'\u79CD', {QStringLiteral("z")}},
    };
    return table;
}

QStringList SearchText::pinyinInitialCandidates(const QString& text)
{
    QList<QStringList> perCharacter;
    forEachCharacter(text, [&](QStringView character) {
        if (!isChineseCharacter(character))
            return;
        QStringList options;
        const QString romanised = normalForm(UnicodeText::mandarinToLatin(character.toString()).value_or(QString()));
        if (const QStringView first = firstCharacter(romanised); !first.isEmpty())
            options.append(first.toString());
        // The table's characters are single scalars of the basic plane.
        if (character.size() == 1)
            for (const PolyphonicInitials& entry : commonPolyphonicInitials())
                if (entry.character == character.front().unicode())
                    options.append(entry.initials);
        options.sort();
        options.removeDuplicates();
        if (!options.isEmpty())
            perCharacter.append(std::move(options));
    });
    if (perCharacter.isEmpty())
        return {};
    QStringList result{QString()};
    for (const QStringList& options : perCharacter) {
        QStringList next;
        next.reserve(result.size() * options.size());
        for (const QString& prefix : result)
            for (const QString& option : options)
                next.append(prefix + option);
        // Sorted, so the ones kept past the bound are always the same.
        next.sort();
        next.removeDuplicates();
        if (next.size() > kMaximumPinyinCandidates)
            next.resize(kMaximumPinyinCandidates);
        result = std::move(next);
    }
    return result;
}

} // namespace quaymark::SettingsDrawerSearchService
