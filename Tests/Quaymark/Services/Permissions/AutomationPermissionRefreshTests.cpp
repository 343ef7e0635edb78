#include "Services/Permissions/AutomationPermissionProcessProbe.hpp"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <atomic>

using namespace quaymark;

namespace {

const QString systemEvents = QStringLiteral("com.apple.systemevents");

struct RefreshCase {
    const char* name;
    bool running;
    std::vector<TCCPermissionStatus> answers; // one per read
    int cancelAfterReads = -1;                // -1: never cancelled
    TCCPermissionStatus expected;
    int expectedReads;
};

TEST(AutomationPermissionRefresh, ReadsARunningTargetTwiceAtMost)
{
    using S = TCCPermissionStatus;
    const RefreshCase cases[] = {
        {"not running: never read", false, {S::allowed}, -1, S::unknown, 0},
        {"the first read answers", true, {S::denied}, -1, S::denied, 1},
        {"the second read answers after one retry", true, {S::unknown, S::allowed}, -1, S::allowed, 2},
        {"two unknown reads give up", true, {S::unknown, S::unknown, S::allowed}, -1, S::unknown, 2},
        {"cancelled before the first read", true, {S::allowed}, 0, S::unknown, 0},
        {"cancelled during the retry delay", true, {S::unknown, S::allowed}, 1, S::unknown, 1},
    };
    for (const RefreshCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto reads = std::make_shared<std::atomic<int>>(0);
        AutomationPermissionProcessProbe::RefreshOptions options;
        options.isRunning = [&c](const QString& target) { return c.running && target == systemEvents; };
        options.readStatus = [reads, answers = c.answers](const QString&) {
            const int index = (*reads)++;
            return index < int(answers.size()) ? answers[size_t(index)] : TCCPermissionStatus::unknown;
        };
        options.retryDelay = Duration(1);
        options.isCancelled = [reads, limit = c.cancelAfterReads] { return limit >= 0 && *reads >= limit; };
        const TCCPermissionStatus result =
            QCoro::waitFor(AutomationPermissionProcessProbe::refreshWithoutLaunching(systemEvents, options));
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(reads->load(), c.expectedReads);
    }
}

TEST(AutomationPermissionRefresh, DropsTheCachedAnswerBeforeReading)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    AutomationPermissionProcessProbe::cache().record(TCCPermissionStatus::allowed, systemEvents, now);
    AutomationPermissionProcessProbe::RefreshOptions options;
    options.isRunning = [](const QString&) { return true; };
    options.readStatus = [now](const QString& target) {
        // What a reader finds in the cache without probing.
        return AutomationPermissionProcessProbe::cache().status(target, now, false, {});
    };
    options.retryDelay = Duration(1);
    EXPECT_EQ(QCoro::waitFor(AutomationPermissionProcessProbe::refreshWithoutLaunching(systemEvents, options)),
              TCCPermissionStatus::unknown);
}

TEST(AutomationPermissionRefresh, OnTheMainThreadTheProbeNeitherStartsAChildNorWaits)
{
    // No running target is known and no child could start: only the cache answers.
    AutomationPermissionProcessProbe::cache().invalidate(systemEvents);
    EXPECT_EQ(AutomationPermissionProcessProbe::status(systemEvents), TCCPermissionStatus::unknown);
    EXPECT_FALSE(AutomationPermissionProcessProbe::cache().isProbing(systemEvents));
    AutomationPermissionProcessProbe::cache().record(TCCPermissionStatus::denied, systemEvents, QDateTime::currentDateTimeUtc());
    EXPECT_EQ(AutomationPermissionProcessProbe::status(systemEvents), TCCPermissionStatus::denied);
    AutomationPermissionProcessProbe::cache().invalidate(systemEvents);
}

} // namespace
