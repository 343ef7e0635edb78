#include "Services/NowPlaying/ChromePlaybackMonitor.hpp"

#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <mutex>

namespace quaymark {

QString ChromePlaybackTimeoutCache::key(const ChromePlaybackCandidate& candidate)
{
    return candidate.browserName + QLatin1Char(':') + candidate.windowID + QLatin1Char(':') + candidate.tabID;
}

void ChromePlaybackTimeoutCache::record(const ChromePlaybackReadResult& result, const ChromePlaybackCandidate& candidate)
{
    const QString tab = key(candidate);
    const std::lock_guard guard(m_lock);
    if (result.kind != ChromePlaybackReadResult::Kind::timedOut) {
        m_timedOutAt.remove(tab);
        return;
    }
    if (!m_timedOutAt.contains(tab) && m_timedOutAt.size() >= maximumEntries) {
        const auto oldest = std::min_element(m_timedOutAt.begin(), m_timedOutAt.end());
        m_timedOutAt.erase(oldest);
    }
    m_timedOutAt.insert(tab, m_clock.monotonic());
}

bool ChromePlaybackTimeoutCache::admits(const ChromePlaybackCandidate& candidate)
{
    if (candidate.priority == 0)
        return true;
    const QString tab = key(candidate);
    const std::lock_guard guard(m_lock);
    const auto found = m_timedOutAt.find(tab);
    if (found == m_timedOutAt.end())
        return true;
    if (m_clock.monotonic() - *found < retryInterval)
        return false;
    m_timedOutAt.erase(found);
    return true;
}

bool ChromePlaybackTimeoutCache::contains(const ChromePlaybackCandidate& candidate) const
{
    const std::lock_guard guard(m_lock);
    return m_timedOutAt.contains(key(candidate));
}

void ChromePlaybackResultAccumulator::store(int position, ChromePlaybackReadResult result)
{
    {
        const std::lock_guard guard(m_lock);
        m_values.insert(position, std::move(result));
    }
    m_changed.notify_all();
}

std::optional<ChromePlaybackReadResult> ChromePlaybackResultAccumulator::value(int position) const
{
    const std::lock_guard guard(m_lock);
    const auto found = m_values.constFind(position);
    if (found == m_values.constEnd())
        return std::nullopt;
    return *found;
}

int ChromePlaybackResultAccumulator::count() const
{
    const std::lock_guard guard(m_lock);
    return int(m_values.size());
}

bool ChromePlaybackResultAccumulator::waitForCount(int count, Duration timeout)
{
    std::unique_lock guard(m_lock);
    return m_changed.wait_for(guard, timeout, [&] { return m_values.size() >= count; });
}

namespace ChromePlaybackSourceDeduplicator {

QString normalized(const QString& text)
{
    const QString decomposed = text.normalized(QString::NormalizationForm_KD);
    QString folded;
    folded.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            folded += c;
    return folded.toCaseFolded().simplified();
}

namespace chrome_playback_dedup_detail {

bool repeats(const ChromePlaybackSource& later, const ChromePlaybackSource& kept)
{
    return later.browserName == kept.browserName && later.windowID != kept.windowID && later.isPlaying == kept.isPlaying
        && later.url == kept.url && normalized(later.title) == normalized(kept.title)
        && normalized(later.subtitle) == normalized(kept.subtitle) && later.duration > 0 && kept.duration > 0
        && std::abs(later.duration - kept.duration) < 0.5 && std::abs(later.elapsed - kept.elapsed) < 2;
}

} // namespace chrome_playback_dedup_detail

using namespace chrome_playback_dedup_detail;

QList<ChromePlaybackSource> deduplicated(const QList<ChromePlaybackSource>& sources)
{
    QList<ChromePlaybackSource> kept;
    for (const ChromePlaybackSource& source : sources)
        if (std::none_of(kept.cbegin(), kept.cend(), [&](const ChromePlaybackSource& earlier) { return repeats(source, earlier); }))
            kept.append(source);
    return kept;
}

} // namespace ChromePlaybackSourceDeduplicator

ChromePlaybackMonitor::ChromePlaybackMonitor(ChromePlaybackAdapter adapter, const Clock& clock)
    : ChromePlaybackMonitor(std::move(adapter), clock, Options())
{
}

struct ChromePlaybackMonitor::ReadsInFlight {
    std::mutex mutex;
    std::condition_variable ended;
    int count = 0;
};

void ChromePlaybackMonitor::waitForReads() const
{
    std::unique_lock lock(m_reads->mutex);
    m_reads->ended.wait(lock, [this] { return m_reads->count == 0; });
}

ChromePlaybackMonitor::ChromePlaybackMonitor(ChromePlaybackAdapter adapter, const Clock& clock, Options options)
    : m_adapter(std::move(adapter))
    , m_clock(clock)
    , m_options(std::move(options))
    , m_cache(std::make_shared<ChromePlaybackTimeoutCache>(clock))
    , m_reads(std::make_shared<ReadsInFlight>())
{
    if (!m_options.batchWait)
        m_options.batchWait = [](ChromePlaybackResultAccumulator& results, int count, Duration timeLeft) {
            return results.waitForCount(count, timeLeft);
        };
    if (!m_options.javaScriptAccess)
        m_options.javaScriptAccess = [](const QString& browserName, bool isDisabled) {
            BrowserJavaScriptAccessStore::shared().record(browserName, isDisabled);
        };
}

QList<ChromePlaybackCandidate> ChromePlaybackMonitor::ordered(QList<ChromePlaybackCandidate> candidates)
{
    std::stable_sort(candidates.begin(), candidates.end(), [](const ChromePlaybackCandidate& a, const ChromePlaybackCandidate& b) {
        if (a.priority != b.priority)
            return a.priority < b.priority;
        return a.tabIndex > b.tabIndex;
    });
    return candidates;
}

ChromePlaybackSnapshot ChromePlaybackMonitor::snapshot(const QStringList& browserNames) const
{
    using Kind = ChromePlaybackReadResult::Kind;
    const Limits& limits = m_options.limits;
    QSet<QString> seen;
    QList<ChromePlaybackSource> sources;
    bool complete = true;
    const Duration deadline = m_clock.monotonic() + limits.totalTimeout;
    const int batchSize = std::max(1, limits.batchSize);

    for (const QString& browserName : browserNames) {
        const Duration left = deadline - m_clock.monotonic();
        if (left <= Duration(0)) {
            complete = false;
            break;
        }
        const auto listed = m_adapter.candidates(browserName, std::min(left, limits.listingTimeout));
        if (!listed) {
            complete = false;
            continue;
        }
        QList<ChromePlaybackCandidate> kept;
        for (const ChromePlaybackCandidate& candidate : *listed)
            if (m_cache->admits(candidate))
                kept.append(candidate);
        kept = ordered(std::move(kept));

        bool stopped = false;
        for (qsizetype start = 0; start < kept.size(); start += batchSize) {
            const Duration timeLeft = deadline - m_clock.monotonic();
            if (timeLeft <= Duration(0)) {
                complete = false;
                stopped = true;
                break;
            }
            const QList<ChromePlaybackCandidate> batch = kept.mid(start, batchSize);
            auto results = std::make_shared<ChromePlaybackResultAccumulator>();
            const Duration readTimeout = std::min(timeLeft, limits.perTabTimeout);
            for (int p = 0; p < batch.size(); ++p) {
                {
                    const std::lock_guard lock(m_reads->mutex);
                    ++m_reads->count;
                }
                SerialQueue::runConcurrently([read = m_adapter.read, cache = m_cache, results, reads = m_reads,
                                              candidate = batch[p], p, readTimeout] {
                    ChromePlaybackReadResult result = read(candidate, readTimeout);
                    cache->record(result, candidate);
                    results->store(p, std::move(result));
                    const std::lock_guard lock(reads->mutex);
                    if (--reads->count == 0)
                        reads->ended.notify_all();
                });
            }
            if (!m_options.batchWait(*results, int(batch.size()), timeLeft))
                complete = false;
            for (int p = 0; p < batch.size(); ++p) {
                const auto result = results->value(p);
                if (!result) {
                    complete = false;
                    continue;
                }
                switch (result->kind) {
                case Kind::failed:
                case Kind::timedOut:
                    complete = false;
                    break;
                case Kind::noMedia:
                    m_options.javaScriptAccess(batch[p].browserName, false);
                    break;
                case Kind::javaScriptDisabled:
                    m_options.javaScriptAccess(batch[p].browserName, true);
                    break;
                case Kind::source:
                    m_options.javaScriptAccess(batch[p].browserName, false);
                    if (result->source && !seen.contains(result->source->id())) {
                        seen.insert(result->source->id());
                        sources.append(*result->source);
                    }
                    break;
                }
            }
        }
        if (stopped)
            break;
    }
    return ChromePlaybackSnapshot{ChromePlaybackSourceDeduplicator::deduplicated(sources), complete};
}

} // namespace quaymark
