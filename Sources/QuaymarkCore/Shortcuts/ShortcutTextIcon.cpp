#include "Shortcuts/ShortcutTextIcon.hpp"

#include <QTextBoundaryFinder>

namespace quaymark {
namespace {

bool isLineBreak(char32_t scalar)
{
    return (scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029;
}

} // namespace

QString ShortcutTextIcon::normalizedText(const QString& text)
{
    const QString trimmed = text.trimmed();
    const bool hasNonASCII = std::any_of(trimmed.cbegin(), trimmed.cend(), [](QChar c) { return c.unicode() > 127; });
    const qsizetype limit = hasNonASCII ? 2 : 4;

    QString result;
    qsizetype kept = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    qsizetype start = 0;
    while (kept < limit) {
        const qsizetype end = finder.toNextBoundary();
        if (end < 0 || end <= start)
            break;
        const QStringView character = QStringView(trimmed).mid(start, end - start);
        const char32_t first = character.toUcs4().value(0);
        if (!isLineBreak(first)) {
            result += character;
            ++kept;
        }
        start = end;
    }
    return result;
}

void ShortcutTextIcon::encode(JsonObjectEncoder& e) const
{
    e.encode("text", text);
    e.encode("color", color);
}

ShortcutTextIcon ShortcutTextIcon::decode(JsonObjectDecoder& d)
{
    return {d.decode<QString>("text"), d.decode<QString>("color")};
}

} // namespace quaymark
