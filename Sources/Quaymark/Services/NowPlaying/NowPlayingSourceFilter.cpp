#include "Services/NowPlaying/NowPlayingSourceFilter.hpp"

#include <QRegularExpression>

namespace quaymark::NowPlayingSourceFilter {

namespace {

QString folded(const QString& text)
{
    // Compatibility decomposition folds full-width letters; dropping the combining marks folds accents.
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        const QChar::Category category = c.category();
        if (category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining || category == QChar::Mark_Enclosing)
            continue;
        out += c;
    }
    static const QRegularExpression spaces(QStringLiteral("\\s+"));
    return out.toCaseFolded().replace(spaces, QStringLiteral(" ")).trimmed();
}

} // namespace

bool isFakeSource(const QString& bundleIdentifier, const QString& displayName)
{
    return folded(bundleIdentifier) == QLatin1String("com.finetuneapp.finetune") || folded(displayName) == QLatin1String("finetune");
}

} // namespace quaymark::NowPlayingSourceFilter
