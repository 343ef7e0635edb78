#include "Services/Accessibility/SystemWindowTitlePolicy.hpp"

namespace quaymark::SystemWindowTitlePolicy {

bool isInvisibleFormattingCharacter(char32_t scalar)
{
    return (scalar >= 0x200B && scalar <= 0x200F) || (scalar >= 0x202A && scalar <= 0x202E)
        || (scalar >= 0x2060 && scalar <= 0x2064) || (scalar >= 0x2066 && scalar <= 0x2069) || scalar == 0xFEFF;
}

QSet<quint32> preferredWindowIDs(const std::vector<SystemWindowTitleCandidate>& candidates,
                                 const QHash<quint32, QString>& accessibilityTitlesByWindowID)
{
    QSet<quint32> titled;
    for (const auto& candidate : candidates) {
        if (!candidate.title.trimmed().isEmpty())
            titled.insert(candidate.id);
    }
    if (!titled.isEmpty()) {
        for (auto it = accessibilityTitlesByWindowID.cbegin(); it != accessibilityTitlesByWindowID.cend(); ++it) {
            if (!it.value().trimmed().isEmpty())
                titled.insert(it.key());
        }
        return titled;
    }
    QSet<quint32> all;
    for (const auto& candidate : candidates)
        all.insert(candidate.id);
    return all;
}

std::optional<QString> cleanWindowTitle(const QString& title, const QString& appName)
{
    QString kept;
    kept.reserve(title.size());
    // Every character removed here lies in the basic plane, so code units can be tested one by one.
    for (QChar unit : title) {
        if (unit.category() == QChar::Other_Control || isInvisibleFormattingCharacter(unit.unicode()))
            continue;
        kept.append(unit);
    }
    QString cleaned = kept.trimmed();
    if (!appName.isEmpty()) {
        const QString suffix = QStringLiteral(" - ") + appName;
        const qsizetype at = cleaned.lastIndexOf(suffix, -1, Qt::CaseInsensitive);
        if (at >= 0)
            cleaned = cleaned.left(at).trimmed();
    }
    if (cleaned.isEmpty())
        return std::nullopt;
    return cleaned;
}

} // namespace quaymark::SystemWindowTitlePolicy
