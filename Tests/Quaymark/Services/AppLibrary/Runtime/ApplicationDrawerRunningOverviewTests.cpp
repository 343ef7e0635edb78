#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningOverview.hpp"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quaymark {
namespace running_overview_tests {

using Kind = ApplicationDrawerRuntimeKind;
const QDateTime overviewNow = QDateTime(QDate(2026, 12, 20), QTime(3, 0), QTimeZone::utc());

// An item named `name` of a kind, launched `minutesAgo` minutes ago (none: undated).
ApplicationDrawerRuntimeItem item(const char* name, Kind kind, std::optional<int> minutesAgo = std::nullopt)
{
    ApplicationDrawerRuntimeItem item;
    item.app.id = QStringLiteral("id:") + QString::fromUtf8(name);
    item.app.name = QString::fromUtf8(name);
    item.kind = kind;
    if (minutesAgo)
        item.launchDate = overviewNow.addSecs(-60 * *minutesAgo);
    return item;
}

QStringList names(const QList<LaunchpadAppInfo>& apps)
{
    QStringList names;
    for (const LaunchpadAppInfo& app : apps)
        names << app.name;
    return names;
}

struct SubsectionRun {
    QString id;
    int start;
    int count;
    bool operator==(const SubsectionRun&) const = default;
};

struct OverviewCase {
    const char* name;
    QList<ApplicationDrawerRuntimeItem> items;
    QStringList apps;
    QList<SubsectionRun> runs;
};

class RunningOverview : public ::testing::TestWithParam<OverviewCase> {};

TEST_P(RunningOverview, GroupsTheKindsInOrderWithRunsForTheNonEmptyOnes)
{
    const ApplicationDrawerRunningOverviewSnapshot overview = ApplicationDrawerRunningOverview::makeRunningOverview(GetParam().items);
    EXPECT_EQ(overview.group.id, QStringLiteral("running"));
    EXPECT_EQ(overview.group.title, QStringLiteral("Running"));
    EXPECT_TRUE(overview.group.isTimeBased);
    EXPECT_EQ(names(overview.group.apps), GetParam().apps);
    QList<SubsectionRun> runs;
    for (const ApplicationDrawerGridSubsectionInfo& subsection : overview.subsections) {
        runs.append({subsection.id, subsection.startIndex, subsection.itemCount});
        EXPECT_EQ(subsection.categoryID, std::nullopt);
    }
    EXPECT_EQ(runs, GetParam().runs);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningOverview,
    ::testing::Values(
        OverviewCase{"nothingRuns", {}, {}, {}},
        OverviewCase{"twoProgramsThreeHelpers",
                     {item("h1", Kind::helper, 5), item("p1", Kind::program, 10), item("h2", Kind::helper, 1), item("p2", Kind::program, 2),
                      item("h3", Kind::helper)},
                     {"p2", "p1", "h2", "h1", "h3"},
                     {{"running-programs", 0, 2}, {"running-helpers", 2, 3}}},
        OverviewCase{"everyKind",
                     {item("m", Kind::menuBar, 3), item("h", Kind::helper, 3), item("p", Kind::program, 3)},
                     {"p", "m", "h"},
                     {{"running-programs", 0, 1}, {"running-menu-bar", 1, 1}, {"running-helpers", 2, 1}}},
        OverviewCase{"onlyMenuBar", {item("m2", Kind::menuBar), item("m1", Kind::menuBar)}, {"m1", "m2"}, {{"running-menu-bar", 0, 2}}}),
    [](const ::testing::TestParamInfo<OverviewCase>& info) { return std::string(info.param.name); });

struct OrderCase {
    const char* name;
    QList<ApplicationDrawerRuntimeItem> items;
    Kind kind;
    QStringList expected;
};

class RuntimeApps : public ::testing::TestWithParam<OrderCase> {};

TEST_P(RuntimeApps, KeepsOneKindLatestLaunchFirstThenUndatedByName)
{
    EXPECT_EQ(names(ApplicationDrawerRunningOverview::runtimeApps(GetParam().items, GetParam().kind)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RuntimeApps,
    ::testing::Values(
        OrderCase{"minuteBeforeHour", {item("Hour", Kind::program, 60), item("Minute", Kind::program, 1)}, Kind::program, {"Minute", "Hour"}},
        OrderCase{"undatedLast",
                  {item("Undated", Kind::program), item("Day", Kind::program, 1440), item("Now", Kind::program, 0)},
                  Kind::program,
                  {"Now", "Day", "Undated"}},
        OrderCase{"undatedByName", {item("Zed", Kind::helper), item("alpha", Kind::helper), item("Beta", Kind::helper)}, Kind::helper,
                  {"alpha", "Beta", "Zed"}},
        OrderCase{"sameDateByName", {item("b", Kind::program, 7), item("a", Kind::program, 7)}, Kind::program, {"a", "b"}},
        OrderCase{"otherKindsLeftOut", {item("p", Kind::program, 1), item("m", Kind::menuBar, 1)}, Kind::menuBar, {"m"}}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

} // namespace running_overview_tests
} // namespace quaymark
