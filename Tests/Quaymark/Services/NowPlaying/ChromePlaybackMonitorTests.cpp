#include "Services/NowPlaying/ChromePlaybackMonitor.hpp"

#include <gtest/gtest.h>

#include <QHash>

#include <condition_variable>
#include <mutex>
#include <set>

using namespace quaymark;
using Kind = ChromePlaybackReadResult::Kind;

namespace chrome_playback_monitor_tests {

ChromePlaybackCandidate candidate(const QString& browser, const QString& window, const QString& tab, int index, int priority)
{
    return {browser, window, tab, index, priority};
}

ChromePlaybackSource sourceFor(const ChromePlaybackCandidate& c)
{
    ChromePlaybackSource source;
    source.browserName = c.browserName;
    source.windowID = c.windowID;
    source.tabID = c.tabID;
    source.tabIndex = c.tabIndex;
    source.title = QStringLiteral("Track ") + c.tabID;
    source.url = QUrl(QStringLiteral("https://media.example/") + c.windowID + QLatin1Char('/') + c.tabID);
    source.duration = 100;
    source.isPlaying = true;
    return source;
}

// Browsers and their tabs as the fake scripts see them. Reads answer from `outcomes` (a source
// by default); a tab in `held` blocks until released. Listings may move the manual clock.
class FakeBrowsers {
public:
    explicit FakeBrowsers(ManualClock& clock) : m_clock(clock) {}

    ChromePlaybackAdapter adapter()
    {
        ChromePlaybackAdapter adapter;
        adapter.candidates = [this](const QString& name, Duration timeout) -> std::optional<QList<ChromePlaybackCandidate>> {
            std::lock_guard guard(lock);
            listingCalls.append({name, timeout});
            if (const auto cost = listingCost.value(name); cost > Duration(0))
                m_clock.advance(cost);
            return listings.value(name);
        };
        adapter.read = [this](const ChromePlaybackCandidate& c, Duration timeout) {
            const QString key = ChromePlaybackTimeoutCache::key(c);
            std::unique_lock guard(lock);
            reads.append({key, timeout});
            readsByBatch[batch].insert(c.tabIndex);
            changed.notify_all();
            changed.wait(guard, [&] { return !held.contains(key); });
            if (outcomes.contains(key))
                return outcomes.value(key);
            return ChromePlaybackReadResult::of(sourceFor(c));
        };
        return adapter;
    }

    // Waits for every read of the batch but the held ones, then lets the wait "take" all the time
    // left on the manual clock when something is still running.
    ChromePlaybackMonitor::BatchWait batchWait()
    {
        return [this](ChromePlaybackResultAccumulator& results, int count, Duration timeLeft) {
            std::unique_lock guard(lock);
            const int heldHere = std::min(count, int(held.size()));
            guard.unlock();
            while (results.count() < count - heldHere)
                results.waitForCount(count - heldHere, Duration(3'600'000));
            guard.lock();
            ++batch;
            waitLimits.append(timeLeft);
            if (results.count() < count)
                m_clock.advance(timeLeft);
            return results.count() == count;
        };
    }

    void release(const QString& key)
    {
        std::lock_guard guard(lock);
        held.remove(key);
        changed.notify_all();
    }

    std::mutex lock;
    std::condition_variable changed;
    QHash<QString, std::optional<QList<ChromePlaybackCandidate>>> listings;
    QHash<QString, Duration> listingCost;
    QHash<QString, ChromePlaybackReadResult> outcomes;
    QSet<QString> held; // all in the first batch
    QList<std::pair<QString, Duration>> listingCalls;
    QList<std::pair<QString, Duration>> reads;
    QHash<int, std::set<int>> readsByBatch;
    QList<Duration> waitLimits;
    int batch = 0;

private:
    ManualClock& m_clock;
};

class ChromePlaybackMonitorTest : public ::testing::Test {
protected:
    ChromePlaybackMonitor makeMonitor()
    {
        ChromePlaybackMonitor::Options options;
        options.batchWait = browsers.batchWait();
        options.javaScriptAccess = [this](const QString& name, bool disabled) {
            std::lock_guard guard(browsers.lock);
            access.append({name, disabled});
        };
        return ChromePlaybackMonitor(browsers.adapter(), clock, options);
    }

    ManualClock clock;
    FakeBrowsers browsers{clock};
    QList<std::pair<QString, bool>> access;
    const QString chrome = QStringLiteral("Google Chrome");
    const QString edge = QStringLiteral("Microsoft Edge");
};

TEST_F(ChromePlaybackMonitorTest, NoBrowsersIsACompleteEmptyScanWithoutScripts)
{
    const auto monitor = makeMonitor();
    const auto snapshot = monitor.snapshot({});
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_TRUE(snapshot.sources.isEmpty());
    EXPECT_TRUE(browsers.listingCalls.isEmpty());
}

TEST(ChromePlaybackMonitorOrder, ReadsByPriorityThenRightmostTabFirst)
{
    const QString b = QStringLiteral("B");
    const QList<ChromePlaybackCandidate> listed{candidate(b, "1", "a", 1, 2), candidate(b, "1", "b", 2, 1), candidate(b, "1", "c", 5, 0),
                                                candidate(b, "2", "d", 2, 1), candidate(b, "2", "e", 3, 0), candidate(b, "2", "f", 4, 1)};
    QStringList order;
    for (const auto& c : ChromePlaybackMonitor::ordered(listed))
        order << c.tabID;
    // Equal priority and index keep the listing order (windows front to back).
    EXPECT_EQ(order, (QStringList{"c", "e", "f", "b", "d", "a"}));
}

TEST_F(ChromePlaybackMonitorTest, ReadsInBatchesOfThree)
{
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{candidate(chrome, "1", "t1", 1, 1), candidate(chrome, "1", "t2", 2, 1),
                                                                     candidate(chrome, "1", "t3", 3, 1), candidate(chrome, "1", "t4", 4, 1)});
    const auto monitor = makeMonitor();
    const auto snapshot = monitor.snapshot({chrome});
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_EQ(browsers.readsByBatch.value(0), (std::set<int>{4, 3, 2}));
    EXPECT_EQ(browsers.readsByBatch.value(1), (std::set<int>{1}));
    QStringList ids;
    for (const auto& s : snapshot.sources)
        ids << s.tabID;
    EXPECT_EQ(ids, (QStringList{"t4", "t3", "t2", "t1"}));
    for (const auto& [key, timeout] : browsers.reads)
        EXPECT_EQ(timeout, Duration(2500)) << qPrintable(key);
    ASSERT_EQ(browsers.listingCalls.size(), 1);
    EXPECT_EQ(browsers.listingCalls[0].second, Duration(2000));
}

TEST_F(ChromePlaybackMonitorTest, OutcomesDecideCompletenessAndJavaScriptAccess)
{
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{candidate(chrome, "1", "media", 1, 0), candidate(chrome, "1", "empty", 2, 1),
                                                                     candidate(chrome, "1", "off", 3, 1)});
    browsers.listings.insert(edge, QList<ChromePlaybackCandidate>{candidate(edge, "1", "broken", 1, 0)});
    browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(candidate(chrome, "1", "empty", 2, 1)), ChromePlaybackReadResult::of(Kind::noMedia));
    browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(candidate(chrome, "1", "off", 3, 1)),
                             ChromePlaybackReadResult::of(Kind::javaScriptDisabled));
    const auto monitor = makeMonitor();

    auto snapshot = monitor.snapshot({chrome});
    EXPECT_TRUE(snapshot.isComplete);
    ASSERT_EQ(snapshot.sources.size(), 1);
    EXPECT_EQ(snapshot.sources[0].tabID, "media");
    EXPECT_EQ(std::count(access.cbegin(), access.cend(), std::pair(chrome, true)), 1);
    EXPECT_EQ(std::count(access.cbegin(), access.cend(), std::pair(chrome, false)), 2);

    for (const Kind failing : {Kind::failed, Kind::timedOut}) {
        browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(candidate(edge, "1", "broken", 1, 0)), ChromePlaybackReadResult::of(failing));
        snapshot = monitor.snapshot({edge});
        EXPECT_FALSE(snapshot.isComplete) << int(failing);
        EXPECT_TRUE(snapshot.sources.isEmpty());
    }
}

TEST_F(ChromePlaybackMonitorTest, AFailedListingMarksTheScanIncompleteAndTheNextBrowserIsScanned)
{
    browsers.listings.insert(chrome, std::nullopt);
    browsers.listings.insert(edge, QList<ChromePlaybackCandidate>{candidate(edge, "1", "x", 1, 0)});
    const auto monitor = makeMonitor();
    const auto snapshot = monitor.snapshot({chrome, edge});
    EXPECT_FALSE(snapshot.isComplete);
    ASSERT_EQ(snapshot.sources.size(), 1);
    EXPECT_EQ(snapshot.sources[0].browserName, edge);

    // A browser that lists nothing leaves the scan complete.
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{});
    EXPECT_TRUE(monitor.snapshot({chrome, edge}).isComplete);
}

TEST_F(ChromePlaybackMonitorTest, TheTotalDeadlineBoundsListingsAndReads)
{
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{candidate(chrome, "1", "a", 1, 0)});
    browsers.listings.insert(edge, QList<ChromePlaybackCandidate>{candidate(edge, "1", "b", 1, 0)});
    browsers.listingCost.insert(chrome, Duration(4000));
    const auto monitor = makeMonitor();

    auto snapshot = monitor.snapshot({chrome, edge});
    // Chrome's listing used 4 s: its read and Edge's listing and read get the second left.
    ASSERT_EQ(browsers.reads.size(), 2);
    EXPECT_EQ(browsers.reads[0].second, Duration(1000));
    EXPECT_EQ(browsers.reads[1].second, Duration(1000));
    ASSERT_EQ(browsers.listingCalls.size(), 2);
    EXPECT_EQ(browsers.listingCalls[1].second, Duration(1000));
    EXPECT_TRUE(snapshot.isComplete) << "nothing was cut off yet";

    browsers.listingCost.insert(edge, Duration(1000));
    browsers.listingCalls.clear();
    snapshot = monitor.snapshot({chrome, edge, QStringLiteral("Brave Browser")});
    EXPECT_FALSE(snapshot.isComplete);
    ASSERT_EQ(browsers.listingCalls.size(), 2) << "the third browser is never listed";
    ASSERT_EQ(snapshot.sources.size(), 1);
    EXPECT_EQ(snapshot.sources[0].browserName, chrome);
}

TEST_F(ChromePlaybackMonitorTest, HungBackgroundTabsAreSkippedForAMinute)
{
    const auto background = candidate(chrome, "1", "hung", 2, 1);
    const auto active = candidate(chrome, "1", "front", 1, 0);
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{active, background});
    browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(background), ChromePlaybackReadResult::of(Kind::timedOut));
    browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(active), ChromePlaybackReadResult::of(Kind::timedOut));
    const auto monitor = makeMonitor();
    const auto readsOf = [&](const ChromePlaybackCandidate& c) {
        const QString key = ChromePlaybackTimeoutCache::key(c);
        return std::count_if(browsers.reads.cbegin(), browsers.reads.cend(), [&](const auto& r) { return r.first == key; });
    };

    EXPECT_FALSE(monitor.snapshot({chrome}).isComplete);
    EXPECT_TRUE(monitor.timeoutCache().contains(background));
    clock.advance(std::chrono::seconds(59));
    monitor.snapshot({chrome});
    EXPECT_EQ(readsOf(background), 1) << "skipped while its time-out is fresh";
    EXPECT_EQ(readsOf(active), 2) << "the active media tab is read every time";

    clock.advance(std::chrono::seconds(1));
    browsers.outcomes.remove(ChromePlaybackTimeoutCache::key(background));
    const auto snapshot = monitor.snapshot({chrome});
    EXPECT_EQ(readsOf(background), 2) << "read again after 60 s";
    EXPECT_FALSE(monitor.timeoutCache().contains(background)) << "a read that did not time out clears the entry";
    ASSERT_EQ(snapshot.sources.size(), 1);
    EXPECT_EQ(snapshot.sources[0].tabID, "hung");
}

TEST(ChromePlaybackTimeoutCacheTest, OnlyTimeOutsStampAndTheCacheIsBounded)
{
    ManualClock clock;
    ChromePlaybackTimeoutCache cache(clock);
    const auto tab = candidate("B", "1", "t", 1, 2);
    for (const Kind other : {Kind::noMedia, Kind::failed, Kind::javaScriptDisabled, Kind::source}) {
        cache.record(ChromePlaybackReadResult::of(Kind::timedOut), tab);
        EXPECT_FALSE(cache.admits(tab));
        cache.record(ChromePlaybackReadResult::of(other), tab);
        EXPECT_TRUE(cache.admits(tab)) << int(other);
    }
    cache.record(ChromePlaybackReadResult::of(Kind::timedOut), tab);
    clock.advance(std::chrono::seconds(1));
    for (int i = 0; i < ChromePlaybackTimeoutCache::maximumEntries; ++i)
        cache.record(ChromePlaybackReadResult::of(Kind::timedOut), candidate("B", "2", QString::number(i), 1, 2));
    EXPECT_FALSE(cache.contains(tab)) << "the oldest entry made room";
    EXPECT_TRUE(cache.contains(candidate("B", "2", "0", 1, 2)));
}

TEST_F(ChromePlaybackMonitorTest, AReadThatEndsAfterTheWaitUpdatesOnlyTheCache)
{
    const auto slow = candidate(chrome, "1", "slow", 2, 1);
    const auto quick = candidate(chrome, "1", "quick", 1, 1);
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{quick, slow});
    browsers.held.insert(ChromePlaybackTimeoutCache::key(slow));
    browsers.outcomes.insert(ChromePlaybackTimeoutCache::key(slow), ChromePlaybackReadResult::of(Kind::timedOut));
    const auto monitor = makeMonitor();

    const auto snapshot = monitor.snapshot({chrome});
    EXPECT_FALSE(snapshot.isComplete);
    ASSERT_EQ(snapshot.sources.size(), 1);
    EXPECT_EQ(snapshot.sources[0].tabID, "quick");
    EXPECT_FALSE(monitor.timeoutCache().contains(slow));

    browsers.release(ChromePlaybackTimeoutCache::key(slow));
    monitor.waitForReads();
    EXPECT_TRUE(monitor.timeoutCache().contains(slow));
}

TEST_F(ChromePlaybackMonitorTest, TheSameTabTwiceInOneScanGivesOneSource)
{
    browsers.listings.insert(chrome, QList<ChromePlaybackCandidate>{candidate(chrome, "1", "t", 1, 0)});
    const auto snapshot = makeMonitor().snapshot({chrome, chrome});
    EXPECT_TRUE(snapshot.isComplete);
    EXPECT_EQ(snapshot.sources.size(), 1);
}

struct DedupCase {
    const char* name;
    std::function<void(ChromePlaybackSource& second)> change;
    bool keepsBoth;
};

TEST(ChromePlaybackSourceDeduplicatorTest, CollapsesOneTabSeenInTwoWindows)
{
    ChromePlaybackSource first;
    first.browserName = QStringLiteral("Google Chrome");
    first.windowID = QStringLiteral("1");
    first.tabID = QStringLiteral("10");
    first.title = QStringLiteral("Café  Song");
    first.subtitle = QStringLiteral("Artist");
    first.url = QUrl(QStringLiteral("https://music.example/play"));
    first.duration = 200.0;
    first.elapsed = 10;
    first.isPlaying = true;

    const DedupCase cases[] = {
        {"repeat in another window", [](ChromePlaybackSource& s) { s.duration = 200.3; s.elapsed = 11.5; }, false},
        {"folded title", [](ChromePlaybackSource& s) { s.title = QStringLiteral(" CAFE song\n"); s.subtitle = QStringLiteral("ＡＲＴＩＳＴ"); }, false},
        {"same window", [](ChromePlaybackSource& s) { s.windowID = QStringLiteral("1"); }, true},
        {"no duration", [](ChromePlaybackSource& s) { s.duration = 0; }, true},
        {"duration apart", [](ChromePlaybackSource& s) { s.duration = 200.5; }, true},
        {"position apart", [](ChromePlaybackSource& s) { s.elapsed = 12; }, true},
        {"other browser", [](ChromePlaybackSource& s) { s.browserName = QStringLiteral("Microsoft Edge"); }, true},
        {"paused", [](ChromePlaybackSource& s) { s.isPlaying = false; }, true},
        {"other address", [](ChromePlaybackSource& s) { s.url = QUrl(QStringLiteral("https://music.example/other")); }, true},
        {"other title", [](ChromePlaybackSource& s) { s.title = QStringLiteral("Other"); }, true},
        {"other subtitle", [](ChromePlaybackSource& s) { s.subtitle = QStringLiteral("Band"); }, true},
    };
    for (const auto& c : cases) {
        ChromePlaybackSource second = first;
        second.windowID = QStringLiteral("2");
        second.tabID = QStringLiteral("20");
        c.change(second);
        const auto kept = ChromePlaybackSourceDeduplicator::deduplicated({first, second});
        ASSERT_EQ(kept.size(), c.keepsBoth ? 2 : 1) << c.name;
        EXPECT_EQ(kept.first(), first) << c.name;
    }
}

} // namespace chrome_playback_monitor_tests
