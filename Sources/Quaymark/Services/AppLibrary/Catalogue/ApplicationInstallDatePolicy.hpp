#pragma once

#include "Foundation/Clock.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>

#include <optional>
#include <vector>

namespace quaymark {

// Dates that many entries share within seconds of one another (a package upgrade or a bulk
// install puts all its entries in place at once) do not count as the install date of each.
namespace ApplicationInstallDatePolicy {

// A batch: at least this many dates, each at most the gap after the previous one.
inline constexpr int minimumBatchSize = 8;
inline constexpr Duration maximumGap{5000};

// The dates (milliseconds since 1970) that belong to a batch, of the dates present, sorted.
QSet<qint64> sortedAddedDatesToIgnore(const std::vector<qint64>& sorted, int minimumBatchSize, Duration maximumGap);
// The valid dates given, sorted.
std::vector<qint64> sortedAddedDates(const QList<std::optional<QDateTime>>& dates);

// The install date: the date added unless it is ignored, else the creation date, else the
// modification date, else the date added even when it belongs to a batch.
std::optional<QDateTime> installDate(bool ignoresAddedAt, const std::optional<QDateTime>& addedAt,
                                     const std::optional<QDateTime>& createdAt, const std::optional<QDateTime>& modifiedAt);

} // namespace ApplicationInstallDatePolicy

} // namespace quaymark
