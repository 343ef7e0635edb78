#include "Services/AppLibrary/Search/ApplicationSearchText.hpp"

#include "Foundation/UnicodeText.hpp"

#include <QChar>

#include <algorithm>

namespace quaymark {

namespace {

// Pinyin initials of single characters, remembered per thread; cleared when it holds this many.
constexpr qsizetype kMaximumRememberedPinyinInitials = 8192;

struct SearchCharacter {
    qsizetype start = 0;
    qsizetype length = 0;
    char32_t base = 0;
};

bool isCombiningMark(char32_t codePoint)
{
    if (codePoint < 0x300) // below the first block of combining marks
        return false;
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing: return true;
    default: return false;
    }
}

// Calls visit(character) for every character of the text.
template <class Visit>
void forEachCharacter(const QString& text, Visit&& visit)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size) {
        SearchCharacter character;
        character.start = i;
        const char16_t unit = text.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < size && QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            character.base = QChar::surrogateToUcs4(unit, text.at(i + 1).unicode());
            i += 2;
        } else {
            character.base = unit;
            i += 1;
        }
        while (i < size) {
            char32_t next = text.at(i).unicode();
            qsizetype width = 1;
            if (QChar::isHighSurrogate(char16_t(next)) && i + 1 < size) {
                next = QChar::surrogateToUcs4(char16_t(next), text.at(i + 1).unicode());
                width = 2;
            }
            if (!isCombiningMark(next))
                break;
            i += width;
        }
        character.length = i - character.start;
        visit(character);
    }
}

enum class CharacterClass { none, number, uppercase, lowercase, otherLetter };

QString firstCharacter(const QString& text)
{
    QString first;
    forEachCharacter(text, [&](const SearchCharacter& c) {
        if (first.isEmpty())
            first = text.mid(c.start, c.length);
    });
    return first;
}

QString pinyinInitialOf(char32_t codePoint)
{
    thread_local QHash<char32_t, QString> remembered;
    if (const auto found = remembered.constFind(codePoint); found != remembered.cend())
        return *found;
    QString initial;
    if (const std::optional<QString> latin = UnicodeText::mandarinToLatin(QString::fromUcs4(&codePoint, 1)))
        initial = firstCharacter(ApplicationSearchText::normalized(*latin));
    if (remembered.size() >= kMaximumRememberedPinyinInitials)
        remembered.clear();
    remembered.insert(codePoint, initial);
    return initial;
}

} // namespace

QString ApplicationSearchText::normalized(const QString& text)
{
    return UnicodeText::foldedLowercase(text.trimmed());
}

namespace {

QStringList asciiTokens(const QString& text)
{
    QStringList result;
    const std::u16string_view units(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
    ApplicationSearchText::forEachAsciiToken(units, [&](size_t begin, size_t end) {
        QString token(qsizetype(end - begin), Qt::Uninitialized);
        for (size_t i = begin; i < end; ++i) {
            const char16_t c = units[i];
            token[qsizetype(i - begin)] = QChar(c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c);
        }
        result.append(std::move(token));
    });
    return result;
}

} // namespace

QStringList ApplicationSearchText::tokens(const QString& text)
{
    if (UnicodeText::isAscii(text) && UnicodeText::foldsAsciiPlainly())
        return asciiTokens(text);
    QStringList result;
    QString current;
    CharacterClass previous = CharacterClass::none;
    const auto flushCurrent = [&] {
        if (!current.isEmpty()) {
            const QString token = normalized(current);
            if (!token.isEmpty())
                result.append(token);
        }
        current.clear();
        previous = CharacterClass::none;
    };
    forEachCharacter(text, [&](const SearchCharacter& c) {
        const bool number = QChar::isNumber(c.base);
        if (!number && !QChar::isLetter(c.base)) {
            flushCurrent();
            return;
        }
        const CharacterClass kind = number                   ? CharacterClass::number
                                    : QChar::isUpper(c.base) ? CharacterClass::uppercase
                                    : QChar::isLower(c.base) ? CharacterClass::lowercase
                                                             : CharacterClass::otherLetter;
        if (!current.isEmpty() && previous != CharacterClass::none) {
            const bool split = (previous == CharacterClass::uppercase && kind == CharacterClass::number)
                               || (previous == CharacterClass::lowercase
                                   && (kind == CharacterClass::uppercase || kind == CharacterClass::number))
                               || (previous == CharacterClass::otherLetter && kind == CharacterClass::number)
                               || (previous == CharacterClass::number && kind != CharacterClass::number);
            if (split)
                flushCurrent();
        }
        if (isChineseCodePoint(c.base)) {
            flushCurrent();
            current = text.mid(c.start, c.length);
            flushCurrent();
            return;
        }
        current.append(QStringView(text).mid(c.start, c.length));
        previous = kind;
    });
    flushCurrent();
    return result;
}

QString ApplicationSearchText::initials(const QStringList& tokens)
{
    QString result;
    result.reserve(tokens.size());
    for (const QString& token : tokens) {
        // A character below the first combining mark that is no surrogate stands alone.
        if (!token.isEmpty() && token.front().unicode() < 0x300 && (token.size() == 1 || token.at(1).unicode() < 0x300))
            result.append(token.front());
        else
            result.append(firstCharacter(token));
    }
    return result;
}

bool ApplicationSearchText::isSubsequence(const QString& needle, const QString& haystack)
{
    qsizetype at = 0;
    for (const QChar c : needle) {
        at = haystack.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
}

bool ApplicationSearchText::isPlainLatin(const QString& text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= u'a' && c.unicode() <= u'z'; });
}

bool ApplicationSearchText::isChineseCodePoint(char32_t codePoint)
{
    return (codePoint >= 0x4E00 && codePoint <= 0x9FFF) || (codePoint >= 0x3400 && codePoint <= 0x4DBF)
           || (codePoint >= 0x20000 && codePoint <= 0x2A6DF);
}

bool ApplicationSearchText::containsChinese(const QString& text)
{
    bool found = false;
    forEachCharacter(text, [&](const SearchCharacter& c) { found = found || isChineseCodePoint(c.base); });
    return found;
}

qsizetype ApplicationSearchText::characterCount(const QString& text)
{
    qsizetype count = 0;
    forEachCharacter(text, [&](const SearchCharacter&) { ++count; });
    return count;
}

const QHash<char32_t, QStringList>& ApplicationSearchText::commonPolyphonicInitials()
{
    static const QHash<char32_t, QStringList> table{
        {U'乐', {QStringLiteral("y"), QStringLiteral("l")}}, {U'行', {QStringLiteral("x"), QStringLiteral("h")}},
        {U'长', {QStringLiteral("c"), QStringLiteral("z")}}, {U'重', {QStringLiteral("c"), QStringLiteral("z")}},
        {U'藏', {QStringLiteral("c"), QStringLiteral("z")}}, {U'朝', {QStringLiteral("c"), QStringLiteral("z")}},
        {U'传', {QStringLiteral("c"), QStringLiteral("z")}}, {U'调', {QStringLiteral("d"), QStringLiteral("t")}},
        {U'降', {QStringLiteral("j"), QStringLiteral("x")}}, {U'觉', {QStringLiteral("j")}},
        {U'教', {QStringLiteral("j")}},                      {U'着', {QStringLiteral("z")}},
        {U'只', {QStringLiteral("z")}},                      {U'中', {QStringLiteral("z")}},
        {U'种', {QStringLiteral("z")}},
    };
    return table;
}

QStringList ApplicationSearchText::pinyinInitialCandidates(const QString& text)
{
    QList<QStringList> options;
    forEachCharacter(text, [&](const SearchCharacter& c) {
        // Combining marks are never Chinese: the base decides.
        if (!isChineseCodePoint(c.base))
            return;
        QStringList choices;
        if (const QString initial = pinyinInitialOf(c.base); !initial.isEmpty())
            choices.append(initial);
        choices.append(commonPolyphonicInitials().value(c.base));
        choices.sort();
        choices.removeDuplicates();
        if (!choices.isEmpty())
            options.append(choices);
    });
    if (options.isEmpty())
        return {};
    QStringList combined{QString()};
    for (const QStringList& choices : std::as_const(options)) {
        QStringList next;
        next.reserve(combined.size() * choices.size());
        for (const QString& prefix : std::as_const(combined))
            for (const QString& choice : choices)
                next.append(prefix + choice);
        next.sort();
        next.removeDuplicates();
        if (next.size() > kMaximumPinyinInitialCandidates)
            next.resize(kMaximumPinyinInitialCandidates);
        combined = std::move(next);
    }
    return combined;
}

} // namespace quaymark
