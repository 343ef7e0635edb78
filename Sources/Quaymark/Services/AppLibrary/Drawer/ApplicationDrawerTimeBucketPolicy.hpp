#pragma once

#include "Models/AppLibrary/ApplicationDrawerGridApp.hpp"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// Time buckets of the drawer's time-ordered groups: the past week (no label), the past month,
// and earlier.
namespace ApplicationDrawerTimeBucketPolicy {

constexpr double kWeekSeconds = 604800;
constexpr double kMonthSeconds = 2592000;

using DateOf = std::optional<QDateTime> (*)(const LaunchpadAppInfo&);

// "1w" up to and including a week since the date (a future date counts as now), "1m" up to and
// including 30 days, "older" beyond that or without a date.
QString bucketID(const std::optional<QDateTime>& since, const QDateTime& now);

// One subsection per run of consecutive applications in the same bucket of `date`, with the id
// "<groupID>-<bucket id>" and the bucket's title. The list is expected newest first.
QList<ApplicationDrawerGridSubsectionInfo> subsections(const QList<LaunchpadAppInfo>& apps, const QString& groupID,
                                                       DateOf date, const QDateTime& now);

} // namespace ApplicationDrawerTimeBucketPolicy

namespace ApplicationDrawerTimeGroupExpansionPolicy {

// "recent-used" and "recent-installed": the drawer's expandable time groups.
const QSet<QString>& expandableGroupIDs();

} // namespace ApplicationDrawerTimeGroupExpansionPolicy

} // namespace quaymark
