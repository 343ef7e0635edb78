#include "Stores/NowPlaying/NowPlayingText.hpp"

#include <QChar>
#include <QRegularExpression>

namespace quaymark::NowPlayingText {

namespace {

bool isInvisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
        return true;
    default:
        break;
    }
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace

QString normalized(const QString& text)
{
    QString visible;
    visible.reserve(text.size());
    for (const char32_t c : text.toUcs4()) {
        if (!isInvisible(c))
            visible.append(QString::fromUcs4(&c, 1));
    }

    // Width folding narrows only the wide and narrow forms; other compatibility forms stay. Then
    // the canonical decomposition splits accents off their letters, and the accents go.
    QString narrowed;
    narrowed.reserve(visible.size());
    for (const char32_t c : visible.toUcs4()) {
        const QString one = QString::fromUcs4(&c, 1);
        const QChar::Decomposition kind = QChar::decompositionTag(c);
        narrowed.append(kind == QChar::Wide || kind == QChar::Narrow ? one.normalized(QString::NormalizationForm_KD) : one);
    }
    const QString decomposed = narrowed.normalized(QString::NormalizationForm_D);
    QString folded;
    folded.reserve(decomposed.size());
    for (const char32_t c : decomposed.toUcs4()) {
        if (QChar::category(c) == QChar::Mark_NonSpacing)
            continue;
        folded.append(QString::fromUcs4(&c, 1));
    }
    folded = folded.toCaseFolded();

    static const QRegularExpression spaces(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
    folded.replace(spaces, QStringLiteral(" "));
    return folded.trimmed();
}

} // namespace quaymark::NowPlayingText
