#include "Models/AppLibrary/LaunchpadAppRecentDate.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerAllAppsLayout.hpp"
#include "Services/AppLibrary/Drawer/ApplicationDrawerTimeBucketPolicy.hpp"

#include <gtest/gtest.h>

using namespace quaymark;

namespace {

const QDateTime bucketNow = QDateTime(QDate(2026, 12, 19), QTime(12, 0), Qt::UTC);

LaunchpadAppInfo usedApp(const QString& name, std::optional<qint64> secondsAgo)
{
    LaunchpadAppInfo app;
    app.id = QStringLiteral("bundle:") + name;
    app.name = name;
    if (secondsAgo)
        app.lastUsedAt = bucketNow.addSecs(-*secondsAgo);
    return app;
}

} // namespace

TEST(ApplicationDrawerTimeBucketPolicy, BucketsByElapsedTimeWithInclusiveBounds)
{
    const std::pair<std::optional<qint64>, const char*> cases[] = {
        {0, "1w"},           {604800, "1w"},       {604801, "1m"},  {2592000, "1m"},
        {2592001, "older"},  {31 * 86400, "older"}, {-86400, "1w"}, {std::nullopt, "older"},
    };
    for (const auto& [secondsAgo, bucket] : cases) {
        const std::optional<QDateTime> since = secondsAgo ? std::optional(bucketNow.addSecs(-*secondsAgo)) : std::nullopt;
        EXPECT_EQ(ApplicationDrawerTimeBucketPolicy::bucketID(since, bucketNow), QLatin1String(bucket))
            << secondsAgo.value_or(-1);
    }
}

TEST(ApplicationDrawerTimeBucketPolicy, MakesOneSubsectionPerRunOfABucket)
{
    const QList<LaunchpadAppInfo> apps{usedApp(QStringLiteral("a"), 60),          usedApp(QStringLiteral("b"), 86400),
                                       usedApp(QStringLiteral("c"), 10 * 86400),  usedApp(QStringLiteral("d"), 40 * 86400),
                                       usedApp(QStringLiteral("e"), 90 * 86400),  usedApp(QStringLiteral("f"), std::nullopt)};
    const QList<ApplicationDrawerGridSubsectionInfo> expected{
        {QStringLiteral("recent-used-1w"), QString(), 0, 2, std::nullopt},
        {QStringLiteral("recent-used-1m"), QStringLiteral("Past Month"), 2, 1, std::nullopt},
        {QStringLiteral("recent-used-older"), QStringLiteral("Earlier"), 3, 3, std::nullopt},
    };
    EXPECT_EQ(ApplicationDrawerTimeBucketPolicy::subsections(apps, QStringLiteral("recent-used"), recentDate, bucketNow), expected);

    EXPECT_TRUE(ApplicationDrawerTimeBucketPolicy::subsections({}, QStringLiteral("recent-used"), recentDate, bucketNow).isEmpty());
    const QList<LaunchpadAppInfo> undated{usedApp(QStringLiteral("x"), std::nullopt), usedApp(QStringLiteral("y"), std::nullopt)};
    EXPECT_EQ(ApplicationDrawerTimeBucketPolicy::subsections(undated, QStringLiteral("recent-installed"), recentDate, bucketNow),
              (QList<ApplicationDrawerGridSubsectionInfo>{
                  {QStringLiteral("recent-installed-older"), QStringLiteral("Earlier"), 0, 2, std::nullopt}}));
    // An unordered list gives one subsection per run; an id may then repeat.
    const QList<LaunchpadAppInfo> unordered{usedApp(QStringLiteral("p"), 60), usedApp(QStringLiteral("q"), std::nullopt),
                                            usedApp(QStringLiteral("r"), 60)};
    const auto runs = ApplicationDrawerTimeBucketPolicy::subsections(unordered, QStringLiteral("g"), recentDate, bucketNow);
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs.at(0).id, runs.at(2).id);
}

TEST(ApplicationDrawerTimeBucketPolicy, RecentDateIsTheLastUseElseTheInstallation)
{
    LaunchpadAppInfo app;
    EXPECT_EQ(recentDate(app), std::nullopt);
    app.installedAt = bucketNow.addDays(-3);
    EXPECT_EQ(recentDate(app), bucketNow.addDays(-3));
    app.lastUsedAt = bucketNow.addDays(-1);
    EXPECT_EQ(recentDate(app), bucketNow.addDays(-1));
}

TEST(ApplicationDrawerTimeBucketPolicy, NamesTheExpandableGroupsAndTheAllAppsSection)
{
    EXPECT_EQ(ApplicationDrawerTimeGroupExpansionPolicy::expandableGroupIDs(),
              (QSet<QString>{QStringLiteral("recent-used"), QStringLiteral("recent-installed")}));
    EXPECT_EQ(ApplicationDrawerAllAppsLayout::title(), QStringLiteral("All Apps"));
}
