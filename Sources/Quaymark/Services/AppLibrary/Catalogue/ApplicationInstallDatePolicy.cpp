#include "Services/AppLibrary/Catalogue/ApplicationInstallDatePolicy.hpp"

#include <algorithm>

namespace quaymark::ApplicationInstallDatePolicy {

std::vector<qint64> sortedAddedDates(const QList<std::optional<QDateTime>>& dates)
{
    std::vector<qint64> present;
    present.reserve(size_t(dates.size()));
    for (const auto& date : dates)
        if (date && date->isValid())
            present.push_back(date->toMSecsSinceEpoch());
    std::sort(present.begin(), present.end());
    return present;
}

QSet<qint64> sortedAddedDatesToIgnore(const std::vector<qint64>& present, int minimumBatchSize, Duration maximumGap)
{
    QSet<qint64> ignored;
    if (minimumBatchSize <= 1 || present.empty())
        return ignored;
    size_t start = 0;
    for (size_t i = 1; i <= present.size(); ++i) {
        if (i < present.size() && present[i] - present[i - 1] <= maximumGap.count())
            continue;
        if (i - start >= size_t(minimumBatchSize))
            for (size_t j = start; j < i; ++j)
                ignored.insert(present[j]);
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
