#include "Services/AppLibrary/Runtime/ApplicationDrawerRunningDurationText.hpp"

#include "Localization/QuaymarkResources.hpp"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace quaymark {
namespace running_duration_tests {

const QDateTime durationNow = QDateTime(QDate(2026, 12, 20), QTime(3, 0), QTimeZone::utc());

struct DurationCase {
    const char* name;
    std::optional<qint64> msecondsAgo; // none: no launch date
    const char* english;
    const char* chinese;
};

class RunningDuration : public ::testing::TestWithParam<DurationCase> {};

TEST_P(RunningDuration, CutsWholeSecondsTowardZeroAndNamesTheUnit)
{
    const std::optional<QDateTime> since =
        GetParam().msecondsAgo ? std::optional(durationNow.addMSecs(-*GetParam().msecondsAgo)) : std::nullopt;
    const QString resources = QuaymarkResources::directory();
    const auto english = QuaymarkL10nTable::load(QuaymarkLanguage::english, resources);
    const auto chinese = QuaymarkL10nTable::load(QuaymarkLanguage::simplifiedChinese, resources);
    EXPECT_EQ(ApplicationDrawerRunningDurationText::text(since, durationNow, english), QString::fromUtf8(GetParam().english));
    EXPECT_EQ(ApplicationDrawerRunningDurationText::text(since, durationNow, chinese), QString::fromUtf8(GetParam().chinese));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RunningDuration,
    ::testing::Values(DurationCase{"unknown", std::nullopt, "Running time unknown", "运行时间未知"},
                      DurationCase{"future", -3'600'000, "Running for less than a minute", "运行不到一分钟"},
                      DurationCase{"fiftyNineSeconds", 59'999, "Running for less than a minute", "运行不到一分钟"},
                      DurationCase{"oneMinute", 60'000, "Running for 1 minutes", "已运行 1 分钟"},
                      DurationCase{"justUnderAnHour", 3'599'999, "Running for 59 minutes", "已运行 59 分钟"},
                      DurationCase{"oneHour", 3'600'000, "Running for 1 hours", "已运行 1 小时"},
                      DurationCase{"justUnderADay", 86'399'000, "Running for 23 hours", "已运行 23 小时"},
                      DurationCase{"manyDays", qint64(1234) * 86'400'000 + 5, "Running for 1,234 days", "已运行 1,234 天"}),
    [](const ::testing::TestParamInfo<DurationCase>& info) { return std::string(info.param.name); });

} // namespace running_duration_tests
} // namespace quaymark
