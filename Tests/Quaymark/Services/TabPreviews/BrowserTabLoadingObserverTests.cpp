// Which tabs count as loading: the central state's set united with reload marks that expire 2.5 s
// after their last press, on the manual clock.
#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quaymark {
namespace {

using namespace std::chrono_literals;

TEST(BrowserTabLoadingObserverKey, IsTheTextAfterTheFirstColon)
{
    const struct {
        const char* id;
        const char* key;
    } cases[] = {
        {"chrome:4:17", "4:17"},
        {"accessibility:9F2", "9F2"},
        {"no-colon", "no-colon"},
        {":leading", "leading"},
        {"trailing:", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowserTabLoadingObserver::tabKey(QString::fromUtf8(c.id)), QString::fromUtf8(c.key)) << c.id;
}

class BrowserTabLoadingObserverTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    BrowserTabLoadingObserver observer{scheduler};
};

TEST_F(BrowserTabLoadingObserverTest, AMarkCountsAtOnceAndExpiresAfterTwoAndAHalfSeconds)
{
    EXPECT_FALSE(observer.isLoading(std::nullopt));
    observer.markReloading(QStringLiteral("chrome:4:17"));
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:17")));
    // Another prefix before the first colon names the same tab.
    EXPECT_TRUE(observer.isLoading(QStringLiteral("accessibility:4:17")));
    EXPECT_FALSE(observer.isLoading(QStringLiteral("chrome:4:18")));
    EXPECT_FALSE(observer.isLoading(std::nullopt));

    scheduler.advance(2499ms);
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:17")));
    scheduler.advance(1ms);
    EXPECT_FALSE(observer.isLoading(QStringLiteral("chrome:4:17")));
    EXPECT_TRUE(observer.markedTabKeys().isEmpty());
}

TEST_F(BrowserTabLoadingObserverTest, ASecondMarkOfTheTabRestartsTheTwoAndAHalfSeconds)
{
    observer.markReloading(QStringLiteral("chrome:4:17"));
    scheduler.advance(2s);
    observer.markReloading(QStringLiteral("chrome:4:17"));
    scheduler.advance(1s); // 2.5 s after the first mark: that expiry leaves the newer mark alone
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:17")));
    scheduler.advance(1499ms);
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:17")));
    scheduler.advance(1ms); // 4.5 s after the first
    EXPECT_FALSE(observer.isLoading(QStringLiteral("chrome:4:17")));
}

TEST_F(BrowserTabLoadingObserverTest, AReportedTabStaysLoadingUntilItsMarkExpiresAndAReportOutlastsAMark)
{
    observer.markReloading(QStringLiteral("chrome:4:17"));
    observer.setScannedLoadingTabIDs({QStringLiteral("4:17"), QStringLiteral("4:20")});
    scheduler.advance(1s);
    observer.setScannedLoadingTabIDs({QStringLiteral("4:20")});
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:17"))) << "the mark still holds";
    scheduler.advance(2s);
    EXPECT_FALSE(observer.isLoading(QStringLiteral("chrome:4:17")));
    // A tab the central state reports loads whatever its mark did.
    observer.markReloading(QStringLiteral("chrome:4:20"));
    scheduler.advance(3s);
    EXPECT_TRUE(observer.isLoading(QStringLiteral("chrome:4:20")));
    EXPECT_EQ(observer.loadingTabIDs(), QSet<QString>{QStringLiteral("4:20")});
}

TEST_F(BrowserTabLoadingObserverTest, AnUnchangedUnionSendsNoChange)
{
    QSignalSpy changes(&observer, &BrowserTabLoadingObserver::loadingTabIDsChanged);
    observer.setScannedLoadingTabIDs({});
    EXPECT_EQ(changes.count(), 0) << "empty to empty";
    observer.markReloading(QStringLiteral("chrome:4:17"));
    EXPECT_EQ(changes.count(), 1);
    // The central state now reports the marked tab too: the union is the same set.
    observer.setScannedLoadingTabIDs({QStringLiteral("4:17")});
    EXPECT_EQ(changes.count(), 1);
    // Its mark expires while it is still reported: still the same set.
    scheduler.advance(3s);
    EXPECT_EQ(changes.count(), 1);
    observer.setScannedLoadingTabIDs({});
    EXPECT_EQ(changes.count(), 2);
    EXPECT_TRUE(observer.loadingTabIDs().isEmpty());
}

TEST(BrowserTabLoadingObserverLifetime, AnExpiryAfterTheObserverWentDoesNothing)
{
    ManualScheduler scheduler;
    auto observer = std::make_unique<BrowserTabLoadingObserver>(scheduler);
    observer->markReloading(QStringLiteral("chrome:1:2"));
    observer.reset();
    scheduler.advance(3s);
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
} // namespace quaymark
