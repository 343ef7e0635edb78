#include "Services/WindowPreviews/WindowThumbnailService.hpp"

#include <QCoroTask>
#include <gtest/gtest.h>

#include <coroutine>
#include <map>
#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

QImage thumbnailPicture(int width, int height, QColor colour = Qt::darkCyan)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Captures that finish only when the test says so, one per window number.
class ThumbnailCaptureGate {
public:
    struct Awaiter {
        ThumbnailCaptureGate& gate;
        quint32 id;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) { gate.m_waiting[id] = handle; gate.started.push_back(id); }
        std::optional<QImage> await_resume() { return gate.m_answers[id]; }
    };
    // Ends the capture of the window with this answer.
    void finish(quint32 id, std::optional<QImage> answer)
    {
        const auto handle = m_waiting.at(id);
        m_waiting.erase(id);
        m_answers[id] = std::move(answer);
        handle.resume();
    }
    bool isRunning(quint32 id) const { return m_waiting.contains(id); }
    std::vector<quint32> started;

private:
    std::map<quint32, std::coroutine_handle<>> m_waiting;
    std::map<quint32, std::optional<QImage>> m_answers;
};

QCoro::Task<std::optional<QImage>> thumbnailGatedCapture(ThumbnailCaptureGate* gate, quint32 id)
{
    co_return co_await ThumbnailCaptureGate::Awaiter{*gate, id};
}

struct ThumbnailResult {
    bool done = false;
    std::optional<QImage> image;
};

QCoro::Task<void> thumbnailCollect(WindowThumbnailService* service, quint32 id, std::shared_ptr<ThumbnailResult> out,
                                   std::function<bool()> isCancelled)
{
    out->image = co_await service->capture(id, std::move(isCancelled));
    out->done = true;
}

class WindowThumbnailServiceTest : public ::testing::Test {
protected:
    std::shared_ptr<ThumbnailResult> start(quint32 id, std::function<bool()> isCancelled = {})
    {
        auto out = std::make_shared<ThumbnailResult>();
        tasks.push_back(thumbnailCollect(&service, id, out, std::move(isCancelled)));
        return out;
    }

    ManualClock testClock;
    ThumbnailCaptureGate gate;
    WindowThumbnailService service{[this](quint32 id) { return thumbnailGatedCapture(&gate, id); }, testClock};
    std::vector<QCoro::Task<void>> tasks;
};

TEST_F(WindowThumbnailServiceTest, ACaptureIsCachedAndTurnsStaleJustAfterFiveSeconds)
{
    EXPECT_FALSE(service.cachedImage(5).has_value()) << "never captured";
    const auto result = start(5);
    const QImage picture = thumbnailPicture(64, 40);
    gate.finish(5, picture);
    ASSERT_TRUE(result->done && result->image.has_value());
    EXPECT_EQ(*result->image, picture);

    const std::pair<std::chrono::milliseconds, bool> ages[] = {{0ms, false}, {5000ms, false}, {1ms, true}, {60000ms, true}};
    for (const auto& [advance, stale] : ages) {
        testClock.advance(advance);
        const auto cached = service.cachedImage(5);
        ASSERT_TRUE(cached.has_value()) << "staleness never removes an entry";
        EXPECT_EQ(cached->isStale, stale) << testClock.monotonic().count();
        EXPECT_EQ(cached->image, picture);
    }
}

TEST_F(WindowThumbnailServiceTest, AtMostTwoCapturesRunAndWaitersGetSlotsInArrivalOrder)
{
    std::vector<std::shared_ptr<ThumbnailResult>> results;
    for (quint32 id : {1u, 2u, 3u, 4u})
        results.push_back(start(id));
    EXPECT_EQ(gate.started, (std::vector<quint32>{1, 2}));
    EXPECT_EQ(service.limiter().waiterCount(), 2);

    gate.finish(2, thumbnailPicture(10, 10));
    EXPECT_EQ(gate.started, (std::vector<quint32>{1, 2, 3})) << "the first waiter gets the first released slot";
    EXPECT_EQ(service.limiter().activeCount(), 2);
    gate.finish(1, std::nullopt);
    EXPECT_EQ(gate.started, (std::vector<quint32>{1, 2, 3, 4}));
    gate.finish(3, thumbnailPicture(10, 10));
    gate.finish(4, thumbnailPicture(10, 10));
    for (const auto& result : results)
        EXPECT_TRUE(result->done);
    EXPECT_EQ(service.limiter().activeCount(), 0);
    EXPECT_EQ(service.limiter().maximumObservedCount(), 2);
}

TEST(WindowPreviewCaptureLimiter, ReleaseWithoutASlotHeldStaysAtZero)
{
    WindowPreviewCaptureLimiter limiter;
    limiter.release();
    EXPECT_EQ(limiter.activeCount(), 0);
    EXPECT_EQ(limiter.maximumObservedCount(), 0);
}

TEST_F(WindowThumbnailServiceTest, AFailedCaptureAnswersNoneAndKeepsTheOlderPicture)
{
    const QImage old = thumbnailPicture(30, 20);
    start(8);
    gate.finish(8, old);
    testClock.advance(6s);
    const auto failed = start(8);
    gate.finish(8, std::nullopt);
    ASSERT_TRUE(failed->done);
    EXPECT_FALSE(failed->image.has_value());
    const auto cached = service.cachedImage(8);
    ASSERT_TRUE(cached.has_value());
    EXPECT_EQ(cached->image, old);
    EXPECT_TRUE(cached->isStale);
}

TEST_F(WindowThumbnailServiceTest, CancelledRequestsLeaveTheCacheAndGiveTheirSlotBack)
{
    // Cancelled while its capture runs: the picture is dropped.
    bool firstCancelled = false;
    const auto running = start(1, [&] { return firstCancelled; });
    start(2);
    // Cancelled while waiting: it keeps its place, then returns the slot without capturing.
    bool waiterCancelled = false;
    const auto waiting = start(3, [&] { return waiterCancelled; });
    waiterCancelled = true;
    firstCancelled = true;
    gate.finish(1, thumbnailPicture(20, 20));
    EXPECT_TRUE(running->done);
    EXPECT_FALSE(running->image.has_value());
    EXPECT_FALSE(service.cachedImage(1).has_value());
    EXPECT_TRUE(waiting->done);
    EXPECT_FALSE(waiting->image.has_value());
    EXPECT_EQ(gate.started, (std::vector<quint32>{1, 2})) << "the cancelled waiter never captures";
    EXPECT_EQ(service.limiter().activeCount(), 1);
    gate.finish(2, thumbnailPicture(20, 20));
    EXPECT_EQ(service.limiter().activeCount(), 0);
    EXPECT_TRUE(service.cachedImage(2).has_value());
}

TEST_F(WindowThumbnailServiceTest, CapturesFinishingAfterShutDownStoreNothing)
{
    const auto first = start(1);
    const auto second = start(2);
    const auto waiting = start(3);
    service.shutDown();
    gate.finish(1, thumbnailPicture(8, 8));
    ASSERT_TRUE(first->done);
    EXPECT_FALSE(first->image.has_value());
    // The freed slot goes to the waiter, which answers none without capturing.
    EXPECT_TRUE(waiting->done);
    EXPECT_FALSE(waiting->image.has_value());
    EXPECT_FALSE(gate.isRunning(3));
    gate.finish(2, thumbnailPicture(8, 8));
    EXPECT_TRUE(second->done && !second->image.has_value());
    EXPECT_EQ(service.cacheStore().count(), 0);
}

TEST_F(WindowThumbnailServiceTest, DroppingRemovesOneOrEveryPicture)
{
    for (quint32 id : {1u, 2u, 3u}) {
        start(id);
        gate.finish(id, thumbnailPicture(8, 8));
    }
    service.dropImage(2);
    EXPECT_FALSE(service.cachedImage(2).has_value());
    EXPECT_TRUE(service.cachedImage(1).has_value());
    service.dropAllImages();
    EXPECT_FALSE(service.cachedImage(1).has_value());
    EXPECT_FALSE(service.cachedImage(3).has_value());
    EXPECT_EQ(service.cacheStore().totalCost(), 0);
}

TEST(WindowPreviewThumbnailCacheStore, CountAndPixelBytesBoundTheCache)
{
    ManualClock testClock;
    struct Case {
        const char* name;
        int countLimit;
        qint64 costLimit;
        QList<QSize> stored; // window i + 1 gets picture i
        QList<quint32> kept;
        qint64 totalCost;
    };
    const Case cases[] = {
        {"count", 2, 1 << 20, {{10, 10}, {10, 10}, {10, 10}}, {2, 3}, 800},
        {"cost", 10, 1000, {{10, 10}, {10, 10}, {10, 10}}, {2, 3}, 800},
        {"mixedSizes", 10, 1000, {{10, 10}, {5, 5}}, {1, 2}, 500},
        {"nullCostsNothing", 1, 1000, {{0, 0}}, {1}, 0},
        {"tooLargeIsNotKept", 10, 1000, {{10, 10}, {20, 20}}, {1}, 400},
    };
    for (const Case& c : cases) {
        WindowPreviewThumbnailCacheStore store(testClock, 5s, c.countLimit, c.costLimit);
        for (int i = 0; i < c.stored.size(); ++i)
            store.store(c.stored[i].isEmpty() ? QImage() : thumbnailPicture(c.stored[i].width(), c.stored[i].height()),
                        static_cast<quint32>(i + 1));
        for (quint32 id = 1; id <= static_cast<quint32>(c.stored.size()); ++id)
            EXPECT_EQ(store.cachedImage(id).has_value(), c.kept.contains(id)) << c.name << " window " << id;
        EXPECT_EQ(store.count(), c.kept.size()) << c.name;
        EXPECT_EQ(store.totalCost(), c.totalCost) << c.name;
    }
}

TEST(WindowPreviewThumbnailCacheStore, TheDefaultBudgetHoldsFortyEightWidePicturesAndFortyOfTheLargest)
{
    ManualClock testClock;
    const std::pair<QSize, int> cases[] = {{{640, 400}, 48}, {{640, 640}, 40}};
    for (const auto& [size, kept] : cases) {
        WindowPreviewThumbnailCacheStore store(testClock);
        for (quint32 id = 1; id <= 49; ++id)
            store.store(thumbnailPicture(size.width(), size.height()), id);
        EXPECT_EQ(store.count(), kept) << size.width() << "×" << size.height();
        EXPECT_FALSE(store.cachedImage(1).has_value()) << "the oldest goes first";
        EXPECT_TRUE(store.cachedImage(49).has_value());
        EXPECT_LE(store.totalCost(), WindowPreviewThumbnailCacheStore::defaultCostLimit);
    }
    EXPECT_EQ(WindowPreviewThumbnailCacheStore::cost(thumbnailPicture(640, 640)), 1638400);
}

// The byte bound holds after every store, counted in the pixels' own bytes: a picture of 8 bytes a
// pixel costs twice one of 4, and one with padded rows its padding.
TEST(WindowPreviewThumbnailCacheStore, TheByteBoundHoldsAtAndPastItForEveryDepth)
{
    ManualClock testClock;
    struct Case {
        const char* name;
        QImage::Format format;
        QSize size;
        qint64 costLimit;
        int stored;
        int kept;
    };
    const qint64 bound = WindowPreviewThumbnailCacheStore::defaultCostLimit;
    const Case cases[] = {
        // 1024 × 1024 at 8 bytes a pixel: 8 MiB each, so eight fill the 64 MiB bound exactly.
        {"wideAtTheBound", QImage::Format_RGBA64, {1024, 1024}, bound, 8, 8},
        {"widePastTheBound", QImage::Format_RGBA64, {1024, 1024}, bound, 9, 8},
        // 5 pixels of 3 bytes make 15, padded to 16 a row: 12 rows cost 192.
        {"paddedAtTheBound", QImage::Format_RGB888, {5, 12}, 2 * 192, 2, 2},
        {"paddedOnePastTheBound", QImage::Format_RGB888, {5, 12}, 2 * 192 - 1, 2, 1},
    };
    for (const Case& c : cases) {
        WindowPreviewThumbnailCacheStore store(testClock, 5s, 48, c.costLimit);
        qint64 kept = 0;
        for (quint32 id = 1; id <= static_cast<quint32>(c.stored); ++id) {
            QImage picture(c.size, c.format);
            picture.fill(Qt::darkCyan);
            store.store(picture, id);
            kept = 0;
            for (quint32 held = 1; held <= id; ++held)
                if (const auto image = store.cachedImage(held))
                    kept += image->image.sizeInBytes();
            EXPECT_LE(kept, c.costLimit) << c.name << " after window " << id;
            EXPECT_EQ(store.totalCost(), kept) << c.name << " after window " << id;
        }
        EXPECT_EQ(store.count(), c.kept) << c.name;
        EXPECT_TRUE(store.cachedImage(static_cast<quint32>(c.stored)).has_value()) << c.name << ": the newest stays";
    }
}

} // namespace
