#include "Foundation/SerialQueue.hpp"

#include "Foundation/ConcurrentWork.hpp"
#include "Foundation/SharedPoolJobs.hpp"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace quaymark {

namespace {

constexpr std::size_t threadNameBytes = 15;
const char idlePoolThreadName[] = "quaymark-pool";

// The name this thread was last given here; empty for a thread never named here.
QByteArray& givenThreadName()
{
    thread_local QByteArray current;
    return current;
}

void nameThisThread(const QByteArray& name)
{
    // A strand's jobs name their thread on every turn: only a new name costs the system call.
    QByteArray& current = givenThreadName();
    if (current == name)
        return;
    current = name;
    pthread_setname_np(pthread_self(), name.constData());
}

QByteArray thisThreadsName()
{
    if (!givenThreadName().isEmpty())
        return givenThreadName();
    char name[threadNameBytes + 1] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    return QByteArray(name);
}

} // namespace

// A thread is started for a task when no idle thread is left, up to a limit; each ends after it
// idled for idleThreadRetirement, except the pool's only thread, which waits up to lastThreadRetirement
// (a job every few seconds then starts no thread each time). A task goes to the thread that went
// idle last, so under a steady trickle of work one thread stays busy and the others, left waiting, retire.
// One thread at a time is on its way to the queue: a burst of tasks wakes one, and each woken thread
// wakes the next while tasks are left, so that the poster (most often the main thread) pays for one
// wake-up a burst instead of one a task, and is signalled with the mutex released.
class WorkerPool {
public:
    WorkerPool(int limit, QByteArray idleName, std::chrono::seconds lastThreadRetirement = SerialQueue::idleThreadRetirement)
        : m_limit(limit), m_idleName(std::move(idleName)), m_lastThreadRetirement(lastThreadRetirement)
    {
    }
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs the tasks already posted, then waits for every thread to end.
    ~WorkerPool()
    {
        std::unique_lock lock(m_mutex);
        m_stopping = true;
        for (const std::shared_ptr<Idler>& idler : m_idlers) {
            idler->handed = true;
            ++m_waking;
            idler->wake.notify_one();
        }
        m_idlers.clear();
        m_gone.wait(lock, [this] { return m_live == 0; });
    }

    // A task goes before every queued task of a lower priority, after those of its own.
    void post(std::function<void()> task, int priority = 0)
    {
        m_posted.fetch_add(1, std::memory_order_relaxed);
        std::shared_ptr<Idler> woken;
        {
            std::lock_guard lock(m_mutex);
            const auto later = std::find_if(m_tasks.begin(), m_tasks.end(), [priority](const Task& queued) { return queued.priority < priority; });
            m_tasks.insert(later, Task{std::move(task), priority});
            // A thread already on its way takes this task or wakes the next one for it.
            if (m_waking == 0)
                woken = wakeOrStart();
        }
        if (woken)
            woken->wake.notify_one();
    }

    // Waits until no task is queued or running, or the time-out passed; whether it got quiet.
    bool waitUntilQuiet(std::chrono::milliseconds timeout)
    {
        std::unique_lock lock(m_mutex);
        return m_quiet.wait_for(lock, timeout, [this] { return m_tasks.empty() && m_running == 0; });
    }

    quint64 posted() const { return m_posted.load(std::memory_order_relaxed); }

    int liveThreads() const
    {
        std::lock_guard lock(m_mutex);
        return m_live;
    }

    const QByteArray& idleName() const { return m_idleName; }

private:
    struct Task {
        std::function<void()> run;
        int priority = 0;
    };

    // One waiting thread; handed is set (under the mutex) when a task or the end wakes it. Shared
    // with the waker, which signals it after letting the mutex go.
    struct Idler {
        std::condition_variable wake;
        bool handed = false;
    };

    // Called with the mutex held: hands the queue to the thread that went idle last, or starts one
    // where none is idle and the limit allows; the idler to signal once the mutex is released.
    std::shared_ptr<Idler> wakeOrStart()
    {
        if (!m_idlers.empty()) {
            std::shared_ptr<Idler> last = std::move(m_idlers.back());
            m_idlers.pop_back();
            last->handed = true;
            ++m_waking;
            return last;
        }
        if (m_live < m_limit) {
            ++m_live;
            ++m_waking;
            std::thread([this] { work(); }).detach();
        }
        return nullptr;
    }

    void work()
    {
        nameThisThread(m_idleName);
        const auto me = std::make_shared<Idler>();
        std::unique_lock lock(m_mutex);
        bool waking = true; // started for the queue
        for (;;) {
            if (m_tasks.empty() && !m_stopping) {
                if (waking) {
                    --m_waking;
                    waking = false;
                }
                me->handed = false;
                m_idlers.push_back(me);
                const auto handed = [&me] { return me->handed; };
                bool woken = me->wake.wait_for(lock, SerialQueue::idleThreadRetirement, handed);
                if (!woken && m_live == 1 && m_lastThreadRetirement > SerialQueue::idleThreadRetirement)
                    woken = me->wake.wait_for(lock, m_lastThreadRetirement - SerialQueue::idleThreadRetirement, handed);
                if (!woken) {
                    std::erase(m_idlers, me);
                    break;
                }
                waking = true;
            }
            if (waking) {
                --m_waking;
                waking = false;
            }
            if (m_tasks.empty()) {
                if (m_stopping)
                    break;
                continue; // a busy thread took the task first
            }
            std::function<void()> task = std::move(m_tasks.front().run);
            m_tasks.pop_front();
            ++m_running;
            std::shared_ptr<Idler> next;
            if (!m_tasks.empty() && m_waking == 0)
                next = wakeOrStart();
            lock.unlock();
            if (next)
                next->wake.notify_one();
            task();
            task = nullptr;
            lock.lock();
            --m_running;
            if (m_tasks.empty() && m_running == 0)
                m_quiet.notify_all();
        }
        // Told while the lock is held, so the pool cannot go before this thread lets it go.
        --m_live;
        m_gone.notify_all();
    }

    const int m_limit;
    const QByteArray m_idleName;
    const std::chrono::seconds m_lastThreadRetirement;
    mutable std::mutex m_mutex;
    std::condition_variable m_gone;
    std::condition_variable m_quiet;
    std::deque<Task> m_tasks;
    std::vector<std::shared_ptr<Idler>> m_idlers; // the most recently idle last
    int m_live = 0;
    int m_waking = 0; // threads woken or started that have not yet looked at the queue
    std::atomic<quint64> m_posted{0};
    int m_running = 0;
    bool m_stopping = false;
};

namespace {

// Longer than the gap between the panel's periodic reads (the now-playing one comes every 15 s):
// a pool's only thread, the shared one's or a dedicated queue's, then takes the next read.
constexpr std::chrono::seconds lastThreadRetirement{20};

// Lives as long as the program: its idle threads end on their own.
WorkerPool& sharedPool()
{
    static auto* pool = new WorkerPool(SerialQueue::sharedPoolThreadLimit, QByteArray(idlePoolThreadName), lastThreadRetirement);
    return *pool;
}

thread_local const SerialQueue::Strand* currentStrand = nullptr;

} // namespace

struct SerialQueue::Strand : std::enable_shared_from_this<Strand> {
    Strand(QString label, WorkerPool& pool) : label(std::move(label)), name(threadName(this->label)), pool(pool) {}

    // Queued on the pool while the strand has work; runs its jobs in order.
    void turn()
    {
        nameThisThread(name);
        currentStrand = this;
        for (int ran = 0;; ++ran) {
            std::function<void()> job;
            {
                std::lock_guard lock(mutex);
                if (jobs.empty()) {
                    scheduled = false;
                    idle.notify_all();
                    break;
                }
                if (ran == jobsPerTurn) {
                    schedule();
                    break;
                }
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            job();
        }
        currentStrand = nullptr;
        nameThisThread(pool.idleName());
    }

    // Called with the mutex held.
    void schedule()
    {
        pool.post([self = shared_from_this()] { self->turn(); });
    }

    const QString label;
    const QByteArray name;
    WorkerPool& pool;
    std::mutex mutex;
    std::condition_variable idle;
    std::deque<std::function<void()>> jobs;
    bool scheduled = false;
};

SerialQueue::SerialQueue(QString label, Kind kind)
{
    WorkerPool* pool = &sharedPool();
    if (kind == Kind::dedicated) {
        m_ownPool = std::make_shared<WorkerPool>(1, threadName(label), lastThreadRetirement);
        pool = m_ownPool.get();
    }
    m_strand = std::make_shared<Strand>(std::move(label), *pool);
}

// Called from one of the queue's own jobs, it returns at once: the jobs still queued run after
// that job.
SerialQueue::~SerialQueue()
{
    if (isCurrent()) {
        // One of its own jobs let the queue go: the turn that runs it goes on with what is still
        // queued and holds the strand. A dedicated queue's thread cannot wait for itself to end,
        // so a thread of its own waits for it.
        if (m_ownPool)
            std::thread([pool = std::move(m_ownPool)]() mutable { pool.reset(); }).detach();
        return;
    }
    waitUntilIdle();
    // A dedicated queue's thread ends here; the strand goes with the last turn that holds it.
    m_ownPool.reset();
}

const QString& SerialQueue::label() const
{
    return m_strand->label;
}

void SerialQueue::async(std::function<void()> job)
{
    std::lock_guard lock(m_strand->mutex);
    m_strand->jobs.push_back(std::move(job));
    if (!m_strand->scheduled) {
        m_strand->scheduled = true;
        m_strand->schedule();
    }
}

void SerialQueue::runConcurrently(std::function<void()> job, int priority)
{
    sharedPool().post(std::move(job), priority);
}

void forEachConcurrently(int count, const std::function<void(int)>& work, int helpers, int priority)
{
    // Shared with the helpers: one that starts after the last index was taken leaves at once and
    // never touches `work`, which may be gone by then.
    struct Indices {
        std::atomic<int> next{0};
        int count = 0;
        int done = 0;
        const std::function<void(int)>* work = nullptr;
        std::mutex mutex;
        std::condition_variable finished;

        void run()
        {
            int ran = 0;
            for (int index = next.fetch_add(1); index < count; index = next.fetch_add(1)) {
                (*work)(index);
                ++ran;
            }
            if (ran == 0)
                return;
            std::lock_guard lock(mutex);
            done += ran;
            if (done == count)
                finished.notify_all();
        }
    };
    if (count <= 0)
        return;
    const auto indices = std::make_shared<Indices>();
    indices->count = count;
    indices->work = &work;
    for (int helper = 0; helper < std::min(helpers, count - 1); ++helper)
        sharedPool().post([indices] { indices->run(); }, priority);
    indices->run();
    std::unique_lock lock(indices->mutex);
    indices->finished.wait(lock, [&indices] { return indices->done == indices->count; });
}

bool SerialQueue::waitForSharedPoolWork(std::chrono::milliseconds timeout)
{
    return sharedPool().waitUntilQuiet(timeout);
}

void SerialQueue::waitUntilIdle()
{
    std::unique_lock lock(m_strand->mutex);
    m_strand->idle.wait(lock, [this] { return !m_strand->scheduled; });
}

namespace {
struct InlineTurn {
    const SerialQueue::Strand* outerStrand = nullptr;
    QByteArray outerName;
};
thread_local std::vector<InlineTurn> inlineTurns;
} // namespace

std::shared_ptr<SerialQueue::Strand> SerialQueue::enterIfIdle() const
{
    {
        std::lock_guard lock(m_strand->mutex);
        if (m_strand->scheduled)
            return nullptr;
        m_strand->scheduled = true;
    }
    inlineTurns.push_back({currentStrand, thisThreadsName()});
    currentStrand = m_strand.get();
    nameThisThread(m_strand->name);
    return m_strand;
}

void SerialQueue::leaveInline(const std::shared_ptr<Strand>& strand)
{
    const InlineTurn outer = inlineTurns.back();
    inlineTurns.pop_back();
    currentStrand = outer.outerStrand;
    nameThisThread(outer.outerName);
    std::lock_guard lock(strand->mutex);
    if (!strand->jobs.empty()) {
        strand->schedule();
        return;
    }
    strand->scheduled = false;
    strand->idle.notify_all();
}

bool SerialQueue::isCurrent() const
{
    return currentStrand == m_strand.get();
}

QByteArray SerialQueue::threadName(const QString& label)
{
    QString name = label;
    for (const auto prefix : {QLatin1String("com.quaymark.Quaymark."), QLatin1String("com.quaymark."), QLatin1String("Quaymark.")}) {
        if (name.startsWith(prefix) && name.size() > prefix.size()) {
            name = name.mid(prefix.size());
            break;
        }
    }
    QByteArray bytes;
    for (const QChar c : name) {
        if (bytes.size() == threadNameBytes)
            break;
        bytes.append(c.unicode() > 0x20 && c.unicode() < 0x7f ? char(c.unicode()) : '_');
    }
    return bytes;
}

int SerialQueue::sharedPoolThreads()
{
    return sharedPool().liveThreads();
}

quint64 SharedPoolJobs::posted()
{
    return sharedPool().posted();
}

} // namespace quaymark
