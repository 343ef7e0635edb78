#include "Services/ChromeWindowMatchingPolicy.hpp"

#include "Services/AccessibilityWindowMatchingPolicy.hpp"

#include <QSet>

namespace quaymark::ChromeWindowMatchingPolicy {

namespace chrome_window_matching_detail {

bool isInvisibleFormatCharacter(char16_t c)
{
    return (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064)
        || (c >= 0x2066 && c <= 0x2069) || c == 0xFEFF;
}

} // namespace chrome_window_matching_detail

QString cleanTitle(const QString& title)
{
    QString cleaned;
    cleaned.reserve(title.size());
    for (const char32_t scalar : title.toUcs4()) {
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || (scalar <= 0xFFFF && chrome_window_matching_detail::isInvisibleFormatCharacter(char16_t(scalar))))
            continue;
        cleaned.append(QString::fromUcs4(&scalar, 1));
    }
    return cleaned.trimmed();
}

bool titlesMatch(const QString& candidate, const QString& window)
{
    const QString a = cleanTitle(candidate).normalized(QString::NormalizationForm_C);
    const QString b = cleanTitle(window).normalized(QString::NormalizationForm_C);
    if (a.isEmpty() || b.isEmpty())
        return false;
    return AccessibilityWindowMatchingPolicy::titlesMatch(a, b) || AccessibilityWindowMatchingPolicy::titlesMatch(b, a);
}

QHash<quint32, QString> match(const QList<ChromeWindowMatchCandidate>& candidates,
                              const QList<ChromeWindowMatchWindow>& windows,
                              const QHash<quint32, QString>& knownChromeWindowIDBySystemWindowID)
{
    namespace ax = AccessibilityWindowMatchingPolicy;
    QHash<quint32, QString> result;
    // A browser window id pairs once, also when the browser reports it twice.
    QSet<QString> usedIDs;
    struct UsedCandidates {
        const QList<ChromeWindowMatchCandidate>& candidates;
        const QSet<QString>& ids;
        bool contains(qsizetype i) const { return ids.contains(candidates[i].chromeWindowID); }
    } usedCandidates{candidates, usedIDs};
    const auto isPaired = [&](const ChromeWindowMatchWindow& window) { return result.contains(window.id); };
    const auto pair = [&](const ChromeWindowMatchWindow& window, qsizetype candidate) {
        result.insert(window.id, candidates[candidate].chromeWindowID);
        usedIDs.insert(candidates[candidate].chromeWindowID);
    };

    // 1. Remembered pairs.
    for (const auto& window : windows) {
        const auto known = knownChromeWindowIDBySystemWindowID.constFind(window.id);
        if (known == knownChromeWindowIDBySystemWindowID.constEnd() || isPaired(window))
            continue;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!usedCandidates.contains(i) && candidates[i].chromeWindowID == *known) {
                pair(window, i);
                break;
            }
        }
    }

    // 2. By title; the frame decides between several.
    for (const auto& window : windows) {
        if (isPaired(window) || !window.title)
            continue;
        const QString windowTitle = cleanTitle(*window.title);
        if (windowTitle.isEmpty())
            continue;
        QList<qsizetype> fits;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!usedCandidates.contains(i) && ax::titlesMatch(windowTitle, cleanTitle(candidates[i].activeTitle)))
                fits.append(i);
        }
        if (fits.size() == 1) {
            pair(window, fits.front());
            continue;
        }
        std::optional<qsizetype> chosen;
        bool ambiguous = false;
        for (const qsizetype i : fits) {
            if (!ax::framesWithinTolerance(candidates[i].frame, window.frame))
                continue;
            ambiguous = chosen.has_value();
            chosen = i;
            if (ambiguous)
                break;
        }
        if (chosen && !ambiguous)
            pair(window, *chosen);
    }

    // 3. By frame alone, only when exactly one browser window fits.
    for (const auto& window : windows) {
        if (isPaired(window))
            continue;
        std::optional<qsizetype> chosen;
        bool ambiguous = false;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (usedCandidates.contains(i) || !ax::framesWithinTolerance(candidates[i].frame, window.frame))
                continue;
            ambiguous = chosen.has_value();
            chosen = i;
            if (ambiguous)
                break;
        }
        if (chosen && !ambiguous)
            pair(window, *chosen);
    }
    return result;
}

} // namespace quaymark::ChromeWindowMatchingPolicy
