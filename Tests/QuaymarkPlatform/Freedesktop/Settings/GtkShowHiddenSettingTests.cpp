// GTK's show-hidden choice: what gsettings prints, how long a value is used, and that the main
// thread never waits for the tool.
#include "Freedesktop/Settings/GtkShowHiddenSetting.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace quaymark::platform {
namespace {

TEST(GtkShowHiddenSettingTest, OnlyTrueShowsHiddenFiles)
{
    const QList<std::pair<QByteArray, bool>> cases{
        {"true\n", true}, {"  true  ", true}, {"false\n", false}, {"", false}, {"True", false}, {"'true'", false}, {"1", false},
    };
    for (const auto& [output, expected] : cases)
        EXPECT_EQ(GtkShowHiddenSetting::parse(output), expected) << output.constData();
}

TEST(GtkShowHiddenSettingTest, TheToolRunsOffTheMainThreadAtMostOnceASecond)
{
    ManualClock clock;
    std::atomic<int> runs{0};
    std::atomic<bool> answer{true};
    GtkShowHiddenSetting setting(
        [&]() -> std::optional<QByteArray> {
            ++runs;
            return answer ? QByteArray("true\n") : QByteArray("false\n");
        },
        &clock);
    const auto readOffMain = [&setting] {
        bool value = false;
        std::thread worker([&] { value = setting.value(); });
        worker.join();
        return value;
    };

    EXPECT_FALSE(setting.value()) << "the main thread gets the last value (none yet) without running the tool";
    EXPECT_EQ(runs, 0);
    EXPECT_TRUE(readOffMain());
    EXPECT_EQ(runs, 1);
    answer = false;
    clock.advance(seconds(0.9));
    EXPECT_TRUE(readOffMain()) << "within a second the value read is used";
    EXPECT_TRUE(setting.value()) << "and the main thread sees it";
    EXPECT_EQ(runs, 1);
    clock.advance(seconds(0.2));
    EXPECT_FALSE(readOffMain()) << "after a second the tool runs again";
    EXPECT_EQ(runs, 2);
}

// While a worker waits for the tool, the main thread gets the last value at once.
TEST(GtkShowHiddenSettingTest, TheMainThreadDoesNotWaitForAReadInProgress)
{
    ManualClock clock;
    std::atomic<bool> entered{false};
    std::atomic<bool> released{false};
    std::atomic<bool> gaveUp{false};
    GtkShowHiddenSetting setting(
        [&]() -> std::optional<QByteArray> {
            entered = true;
            // A generous limit, so that a main thread stuck behind this read ends the test.
            for (int i = 0; i < 20000 && !released; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            gaveUp = !released;
            return QByteArray("true");
        },
        &clock);
    bool workerValue = false;
    std::thread worker([&] { workerValue = setting.value(); });
    for (int i = 0; i < 20000 && !entered; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(entered);
    const bool mainValue = setting.value();
    released = true;
    worker.join();
    EXPECT_FALSE(gaveUp) << "the main thread waited for the tool";
    EXPECT_FALSE(mainValue) << "the last value, none read yet";
    EXPECT_TRUE(workerValue);
    EXPECT_TRUE(setting.value()) << "then the value read";
}

TEST(GtkShowHiddenSettingTest, AFailedToolMeansHidden)
{
    ManualClock clock;
    GtkShowHiddenSetting setting([]() -> std::optional<QByteArray> { return std::nullopt; }, &clock);
    bool value = true;
    std::thread worker([&] { value = setting.value(); });
    worker.join();
    EXPECT_FALSE(value);
}

} // namespace
} // namespace quaymark::platform
