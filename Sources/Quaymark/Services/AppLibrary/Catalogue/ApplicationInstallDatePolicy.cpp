#include "Services/AppLibrary/Catalogue/ApplicationInstallDatePolicy.hpp"

#include <algorithm>

namespace quaymark::ApplicationInstallDatePolicy {

QSet<qint64> metadataAddedDatesToIgnore(const QList<std::optional<QDateTime>>& dates, int minimumBatchSize,
                                        Duration maximumGap)
{
    QList<qint64> present;
    for (const auto& date : dates)
        if (date && date->isValid())
            present.append(date->toMSecsSinceEpoch());
    QSet<qint64> ignored;
    if (minimumBatchSize <= 1 || present.isEmpty())
        return ignored;
    std::sort(present.begin(), present.end());
    qsizetype start = 0;
    for (qsizetype i = 1; i <= present.size(); ++i) {
        if (i < present.size() && present.at(i) - present.at(i - 1) <= maximumGap.count())
            continue;
        if (i - start >= minimumBatchSize)
            for (qsizetype j = start; j < i; ++j)
                ignored.insert(present.at(j));
        start = i;
    }
    return ignored;
}

std::optional<QDateTime> installDate(bool ignoresAddedAt, const std::optional<QDateTime>& addedAt,
                                     const std::optional<QDateTime>& createdAt, const std::optional<QDateTime>& modifiedAt)
{
    if (!ignoresAddedAt && addedAt)
        return addedAt;
    if (createdAt)
        return createdAt;
    if (modifiedAt)
        return modifiedAt;
    return addedAt;
}

} // namespace quaymark::ApplicationInstallDatePolicy
