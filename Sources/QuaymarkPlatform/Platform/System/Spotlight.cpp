#include "Platform/System/Spotlight.hpp"

namespace quaymark::platform {

QString FileNameSearch::folded(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (!c.isMark())
            kept.append(c);
    }
    return kept.toCaseFolded();
}

} // namespace quaymark::platform
