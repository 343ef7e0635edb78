#pragma once

#include "Foundation/Clock.hpp"
#include "Models/NowPlaying/ChromePlaybackSource.hpp"
#include "Services/NowPlaying/ChromePlaybackAdapter.hpp"

#include <QHash>
#include <QList>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>


namespace quaymark {

// When the last read of a background tab timed out, so hung tabs are not read again for a while.
// Shared by every scan and by reads that outlive their scan.
class ChromePlaybackTimeoutCache {
public:
    static constexpr Duration retryInterval = std::chrono::seconds(60);
    // At most this many tabs are remembered; the oldest entry goes first.
    static constexpr int maximumEntries = 256;

    explicit ChromePlaybackTimeoutCache(const Clock& clock) : m_clock(clock) {}

    // A time-out stamps the tab; any other outcome clears it.
    void record(const ChromePlaybackReadResult& result, const ChromePlaybackCandidate& candidate);
    // Whether the tab should be read now: an active media tab always; any other while it has no
    // stamp younger than the retry interval (an older stamp is dropped here).
    bool admits(const ChromePlaybackCandidate& candidate);
    bool contains(const ChromePlaybackCandidate& candidate) const;

    // "<browser>:<window>:<tab>".
    static QString key(const ChromePlaybackCandidate& candidate);

private:
    const Clock& m_clock;
    mutable std::mutex m_lock;
    QHash<QString, Duration> m_timedOutAt; // monotonic time of the time-out
};

// The results of one batch of reads, by position in the batch; reads that run past the batch's
// wait still write here.
class ChromePlaybackResultAccumulator {
public:
    void store(int position, ChromePlaybackReadResult result);
    std::optional<ChromePlaybackReadResult> value(int position) const;
    int count() const;
    // Waits until `count` results are in or `timeout` has passed; true when they are all in.
    bool waitForCount(int count, Duration timeout);

private:
    mutable std::mutex m_lock;
    std::condition_variable m_changed;
    QHash<int, ChromePlaybackReadResult> m_values;
};

// Sources that are one tab seen twice (a window restored beside its original, say) collapse to
// the first.
namespace ChromePlaybackSourceDeduplicator {
QList<ChromePlaybackSource> deduplicated(const QList<ChromePlaybackSource>& sources);
// Case, diacritics and width folded, white space runs as one space, trimmed.
QString normalized(const QString& text);
} // namespace ChromePlaybackSourceDeduplicator

// One bounded scan of the allowed browsers' tabs for media: each browser's candidates listed,
// hung background tabs skipped, the rest read three at a time within a per-tab and a total time
// limit. Copies share the time-out cache and the read threads.
class ChromePlaybackMonitor {
public:
    struct Limits {
        Duration perTabTimeout{2500};
        Duration totalTimeout{5000};
        Duration listingTimeout{2000};
        int batchSize = 3;
    };
    // Waits for a batch: true when all `count` results arrived within `timeLeft`.
    using BatchWait = std::function<bool(ChromePlaybackResultAccumulator& results, int count, Duration timeLeft)>;
    // Notes whether a browser allows JavaScript from Apple Events.
    using JavaScriptAccessRecorder = std::function<void(const QString& browserName, bool isDisabled)>;

    struct Options {
        Limits limits;
        BatchWait batchWait;                       // empty: wait on the results for real time
        JavaScriptAccessRecorder javaScriptAccess; // empty: the shared access store
    };

    ChromePlaybackMonitor(ChromePlaybackAdapter adapter, const Clock& clock);
    ChromePlaybackMonitor(ChromePlaybackAdapter adapter, const Clock& clock, Options options);

    // Blocks until every read started so far has ended (late ones included).
    void waitForReads() const;

    // Blocks the calling thread (never the main thread) until the scan is over, at the latest
    // shortly after the total time-out. Sources come in browser order, then read order.
    ChromePlaybackSnapshot snapshot(const QStringList& browserNames) const;

    ChromePlaybackTimeoutCache& timeoutCache() const { return *m_cache; }
    const Limits& limits() const { return m_options.limits; }

    // Read order within a browser: priority ascending, then the rightmost tab first; stable.
    static QList<ChromePlaybackCandidate> ordered(QList<ChromePlaybackCandidate> candidates);

private:
    ChromePlaybackAdapter m_adapter;
    const Clock& m_clock;
    Options m_options;
    std::shared_ptr<ChromePlaybackTimeoutCache> m_cache; // also held by reads still running
    // Reads run on the shared pool (each bounded by its time-out); this counts those not ended.
    struct ReadsInFlight;
    std::shared_ptr<ReadsInFlight> m_reads;
};

} // namespace quaymark
