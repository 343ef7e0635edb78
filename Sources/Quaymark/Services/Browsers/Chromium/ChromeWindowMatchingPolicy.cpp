#include "Services/Browsers/Chromium/ChromeWindowMatchingPolicy.hpp"

#include "Services/Accessibility/AccessibilityWindowMatchingPolicy.hpp"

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
    // Walks the code units once; a title with nothing to remove keeps its storage.
    const qsizetype size = title.size();
    const QChar* units = title.constData();
    QString cleaned;
    qsizetype copiedUpTo = 0; // units before this are in `cleaned` or were replaced
    bool dropped = false;     // `cleaned` differs from the title
    for (qsizetype i = 0; i < size;) {
        char32_t scalar = units[i].unicode();
        qsizetype length = 1;
        if (QChar::isHighSurrogate(scalar) && i + 1 < size && units[i + 1].isLowSurrogate()) {
            scalar = QChar::surrogateToUcs4(units[i].unicode(), units[i + 1].unicode());
            length = 2;
        }
        if (length == 1 && QChar::isSurrogate(scalar)) {
            // An unpaired half reads as the replacement character.
            if (!dropped)
                cleaned.reserve(size);
            cleaned.append(units + copiedUpTo, i - copiedUpTo);
            cleaned.append(QChar(QChar::ReplacementCharacter));
            dropped = true;
            copiedUpTo = i + 1;
            ++i;
            continue;
        }
        const auto category = QChar::category(scalar);
        if (category == QChar::Other_Control || category == QChar::Other_Format
            || (scalar <= 0xFFFF && chrome_window_matching_detail::isInvisibleFormatCharacter(char16_t(scalar)))) {
            if (!dropped)
                cleaned.reserve(size);
            cleaned.append(units + copiedUpTo, i - copiedUpTo);
            dropped = true;
            copiedUpTo = i + length;
        }
        i += length;
    }
    if (!dropped)
        return title.trimmed();
    cleaned.append(units + copiedUpTo, size - copiedUpTo);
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

    // 2. By title; the frame decides between several. Each browser title is cleaned once.
    QList<QString> cleanedActiveTitles;
    cleanedActiveTitles.reserve(candidates.size());
    for (const auto& candidate : candidates)
        cleanedActiveTitles.append(cleanTitle(candidate.activeTitle));
    for (const auto& window : windows) {
        if (isPaired(window) || !window.title)
            continue;
        const QString windowTitle = cleanTitle(*window.title);
        if (windowTitle.isEmpty())
            continue;
        QList<qsizetype> fits;
        for (qsizetype i = 0; i < candidates.size(); ++i) {
            if (!usedCandidates.contains(i) && ax::titlesMatch(windowTitle, cleanedActiveTitles[i]))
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
