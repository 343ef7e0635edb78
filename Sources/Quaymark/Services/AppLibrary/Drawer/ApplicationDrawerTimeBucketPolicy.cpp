#include "Services/AppLibrary/Drawer/ApplicationDrawerTimeBucketPolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>
#include <vector>

namespace quaymark {

namespace {

struct TimeBucket {
    QString id;
    QString title;
    std::optional<double> upperBound; // seconds; none: unbounded

    bool operator==(const TimeBucket& other) const = default;
};

// Built on first use: the titles follow the interface language of that moment.
const std::vector<TimeBucket>& timeBuckets()
{
    static const std::vector<TimeBucket> buckets{
        {QStringLiteral("1w"), QString(), ApplicationDrawerTimeBucketPolicy::kWeekSeconds},
        {QStringLiteral("1m"), QuaymarkL10n::string(QStringLiteral("application.bucket.1m"), QStringLiteral("Past Month")),
         ApplicationDrawerTimeBucketPolicy::kMonthSeconds},
        {QStringLiteral("older"), QuaymarkL10n::string(QStringLiteral("application.bucket.older"), QStringLiteral("Earlier")),
         std::nullopt},
    };
    return buckets;
}

const TimeBucket& bucketOf(const std::optional<QDateTime>& since, const QDateTime& now)
{
    const std::vector<TimeBucket>& buckets = timeBuckets();
    if (!since || !since->isValid())
        return buckets.back();
    const double elapsed = std::max(0.0, double(since->msecsTo(now)) / 1000.0);
    for (const TimeBucket& bucket : buckets)
        if (!bucket.upperBound || *bucket.upperBound >= elapsed)
            return bucket;
    return buckets.back();
}

} // namespace

QString ApplicationDrawerTimeBucketPolicy::bucketID(const std::optional<QDateTime>& since, const QDateTime& now)
{
    return bucketOf(since, now).id;
}

QList<ApplicationDrawerGridSubsectionInfo> ApplicationDrawerTimeBucketPolicy::subsections(
    const QList<LaunchpadAppInfo>& apps, const QString& groupID, DateOf date, const QDateTime& now)
{
    QList<ApplicationDrawerGridSubsectionInfo> result;
    if (apps.isEmpty())
        return result;
    const TimeBucket* current = nullptr;
    int start = 0;
    const auto close = [&](int end) {
        result.append({groupID + QLatin1Char('-') + current->id, current->title, start, end - start, std::nullopt});
    };
    for (int index = 0; index < apps.size(); ++index) {
        const TimeBucket& bucket = bucketOf(date(apps.at(index)), now);
        if (current && current->id != bucket.id) {
            close(index);
            start = index;
        }
        current = &bucket;
    }
    close(int(apps.size()));
    return result;
}

const QSet<QString>& ApplicationDrawerTimeGroupExpansionPolicy::expandableGroupIDs()
{
    static const QSet<QString> ids{QStringLiteral("recent-used"), QStringLiteral("recent-installed")};
    return ids;
}

} // namespace quaymark
