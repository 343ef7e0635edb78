#include "Stores/Notes/NotionSidebarStore.hpp"

#include "Services/FileChangeWatcher.hpp"

#include <QDir>
#include <QStandardPaths>
#include <QThread>

namespace quaymark {

namespace {

double notesStoreSeconds(Duration duration)
{
    return double(duration.count()) / 1000.0;
}

// The read, awaited on the main thread; `done` runs only while the store lives.
QCoro::Task<void> awaitNotesRead(std::weak_ptr<bool> alive, std::shared_ptr<NotionSidebarReading> reader, qint32 pid,
                                 QSet<QUuid> pages, std::shared_ptr<NotionSidebarCancellation> token,
                                 std::function<void(NotionSidebarReadResult)> done)
{
    // Named: no temporary in the awaited expression.
    QCoro::Task<NotionSidebarReadResult> reading = reader->read(pid, std::move(pages), token);
    NotionSidebarReadResult result = co_await reading;
    if (alive.expired())
        co_return;
    done(std::move(result));
}

// The open, awaited on the main thread. The completion is the caller's: it hears the result even
// when the store went meanwhile.
QCoro::Task<void> awaitNotesOpen(std::weak_ptr<bool> alive, std::shared_ptr<NotionSidebarReading> reader,
                                 NotionSidebarEntry entry, std::function<void()> prepare,
                                 std::function<void(NotionSidebarOpenResult)> finish,
                                 std::function<void(NotionSidebarOpenResult)> completion)
{
    QCoro::Task<NotionSidebarOpenResult> opening = reader->open(std::move(entry), std::move(prepare));
    const NotionSidebarOpenResult result = co_await opening;
    if (!alive.expired()) {
        finish(result);
        co_return;
    }
    if (completion)
        completion(result);
}

NotionSidebarStoreRegistry*& notesCurrentRegistry()
{
    static NotionSidebarStoreRegistry* registry = nullptr;
    return registry;
}

} // namespace

NotionSidebarStore::NotionSidebarStore(qint32 pid, std::shared_ptr<NotionSidebarReading> reader, Scheduler& scheduler,
                                       std::shared_ptr<platform::FileEvents> events, QObject* parent)
    : QObject(parent)
    , m_pid(pid)
    , m_reader(std::move(reader))
    , m_scheduler(scheduler)
    , m_events(std::move(events))
    , m_isBusy([] { return false; })
{
}

NotionSidebarStore::~NotionSidebarStore()
{
    m_timer.cancel();
    if (m_cancellation)
        m_cancellation->cancel();
    *m_alive = false;
}

double NotionSidebarStore::now() const
{
    return notesStoreSeconds(m_scheduler.clock().monotonic());
}

std::shared_ptr<NotionSidebarStore> NotionSidebarStore::kept(qint32 pid, bool obsidian)
{
    NotionSidebarStoreRegistry* registry = NotionSidebarStoreRegistry::current();
    return registry ? registry->kept(pid, obsidian) : nullptr;
}

// ---- Activation ---------------------------------------------------------------------------------

void NotionSidebarStore::setActive(bool active, const QUuid& owner, BusyTest isBusy)
{
    if (active)
        m_activeOwners.insert(owner);
    else
        m_activeOwners.remove(owner);
    setActive(!m_activeOwners.isEmpty(), std::move(isBusy));
}

void NotionSidebarStore::setActive(bool active, BusyTest isBusy)
{
    m_isBusy = isBusy ? std::move(isBusy) : BusyTest([] { return false; });
    if (active == m_active)
        return;
    m_active = active;
    ++m_generation;
    m_deferredResult.reset();
    m_timer.cancel();
    updateWatcher();
    if (!active) {
        cancelReadInFlight();
        return;
    }
    m_lastStartedAt = never;
    m_tickOrigin = m_scheduler.clock().monotonic();
    armNextTick();
}

// The ticks fall on a 0.25 s grid from the activation. A tick that could only find nothing to do
// (no result held back, no open under way, the next read not yet due, or a read in flight, whose end
// re-arms) is not run: the next one armed is the first of the grid at which a read falls due, so
// reads start at the same ticks as with a tick every 0.25 s, and a quiet store wakes once a read
// interval instead of four times a second.
void NotionSidebarStore::armNextTick()
{
    if (!m_active) {
        m_timer.cancel();
        return;
    }
    const Duration current = m_scheduler.clock().monotonic();
    Duration due = current + Duration(1);
    if (!m_deferredResult && !m_openInFlight && !m_pendingOpen) {
        if (m_scanInFlight) {
            m_timer.cancel();
            return;
        }
        if (m_lastStartedAt != never) {
            const Duration interval =
                m_filesChanged ? changedInterval : (m_watcher ? watchedInterval : unwatchedInterval);
            // A millisecond early at most, so that no rounding of the seconds skips the tick a
            // read falls due at; that tick then finds it due, or arms the next.
            const Duration readDue = Duration(qint64(m_lastStartedAt * 1000.0)) + interval - Duration(1);
            due = std::max(due, readDue);
        }
    }
    const qint64 step = tickInterval.count();
    const qint64 steps = std::max<qint64>(1, ((due - m_tickOrigin).count() + step - 1) / step);
    const Duration at = m_tickOrigin + Duration(steps * step);
    m_timer = ScheduledTask(&m_scheduler, m_scheduler.after(std::max(Duration(0), at - current), this, [this] {
                                ++m_scheduledTicks;
                                tick();
                            }));
}

void NotionSidebarStore::cancelReadInFlight()
{
    if (m_cancellation)
        m_cancellation->cancel();
}

// ---- Reads ----------------------------------------------------------------------------------------

void NotionSidebarStore::tick()
{
    tickOnce();
    armNextTick();
}

void NotionSidebarStore::tickOnce()
{
    if (!m_active || m_isBusy() || m_openInFlight)
        return;
    if (m_deferredResult) {
        const auto [generation, result] = *std::exchange(m_deferredResult, std::nullopt);
        if (generation == m_generation)
            publish(result);
    }
    const Duration interval = m_filesChanged ? changedInterval : (m_watcher ? watchedInterval : unwatchedInterval);
    if (m_scanInFlight)
        return;
    if (m_lastStartedAt != never && now() - m_lastStartedAt < notesStoreSeconds(interval))
        return;
    std::optional<NotionSidebarReadInputs> inputs = m_reader->readInputs(m_pid);
    if (inputs && m_settledRead && m_settledRead->generation == m_generation && m_settledRead->inputs == *inputs
        && m_settledRead->expandedPages == m_expandedPages) {
        // It would publish what is shown: the next read falls due as if this one had started.
        m_lastStartedAt = now();
        m_filesChanged = false;
        ++m_settledReadsSkipped;
        return;
    }
    startRead(std::move(inputs));
}

void NotionSidebarStore::startRead(std::optional<NotionSidebarReadInputs> inputs)
{
    m_lastStartedAt = now();
    m_filesChanged = false;
    m_settledRead.reset();
    const qint64 generation = m_generation;
    std::optional<SettledRead> settled;
    if (inputs)
        settled = SettledRead{generation, std::move(*inputs), m_expandedPages};
    auto token = std::make_shared<NotionSidebarCancellation>();
    m_cancellation = token;
    m_scanInFlight = true;
    awaitNotesRead(m_alive, m_reader, m_pid, m_expandedPages, token,
                   [this, generation, token, settled = std::move(settled)](NotionSidebarReadResult result) mutable {
                       finishRead(generation, token, std::move(result), std::move(settled));
                   });
}

void NotionSidebarStore::finishRead(qint64 generation, const std::shared_ptr<NotionSidebarCancellation>& token,
                                    NotionSidebarReadResult result, std::optional<SettledRead> settled)
{
    // Only the read in flight owns the slot; an older one ending late leaves it alone.
    if (m_cancellation == token) {
        m_scanInFlight = false;
        m_cancellation.reset();
    }
    if (!m_active || generation != m_generation || token->isCancelled()) {
        armNextTick();
        return;
    }
    if (m_isBusy()) {
        m_deferredResult = std::make_pair(generation, std::move(result));
    } else {
        publish(result);
        // Only a whole snapshot now shown: a busy cache or a read cut short may answer otherwise.
        const bool whole = result.kind == NotionSidebarReadResult::Kind::Snapshot && result.snapshot
                           && !result.snapshot->isIncomplete && m_snapshot == result.snapshot;
        if (whole && settled && m_cancellation == nullptr)
            m_settledRead = std::move(settled);
    }
    armNextTick();
}

void NotionSidebarStore::publish(const NotionSidebarReadResult& result)
{
    using Kind = NotionSidebarReadResult::Kind;
    if (result.kind == Kind::Cancelled)
        return;
    if (result.kind == Kind::Busy && m_snapshot)
        return;
    if (result.kind == Kind::Snapshot && result.snapshot) {
        const NotionSidebarSnapshot& snapshot = *result.snapshot;
        if (snapshot.source.pid != m_pid)
            return;
        if (m_snapshot && m_snapshot->source != snapshot.source)
            setExpandedPages({});
        setSnapshot(snapshot);
    } else {
        setSnapshot(std::nullopt);
        setExpandedPages({});
    }
    updateWatcher();
    setReadResult(result.kind == Kind::Snapshot ? std::nullopt : std::optional<NotionSidebarReadResult>(result));
}

void NotionSidebarStore::updateWatcher()
{
    std::optional<NotionSidebarChangeWatch> watch;
    if (m_active && m_snapshot)
        watch = m_reader->changeWatch(m_snapshot->source);
    if (!watch) {
        m_watcher.reset();
        m_watchedRoots.reset();
        return;
    }
    if (m_watchedRoots && *m_watchedRoots == watch->roots)
        return;
    m_watchedRoots = watch->roots;
    m_watcher.reset();
    if (!m_events)
        return;
    std::weak_ptr<bool> alive = m_alive;
    m_watcher = FileChangeWatcher::create(
        m_events, m_scheduler, watch->roots, watch->filter,
        [this, alive] {
            if (!alive.expired())
                filesDidChange();
        },
        m_watchLimits);
}

FileWatchCoverage NotionSidebarStore::watchCoverage() const
{
    return m_watcher ? m_watcher->coverage() : FileWatchCoverage{};
}

void NotionSidebarStore::filesDidChange()
{
    Q_ASSERT(QThread::currentThread() == thread());
    m_filesChanged = true;
    tick();
}

void NotionSidebarStore::requestRefresh()
{
    m_settledRead.reset();
    setOpenResult(std::nullopt);
    if (!m_snapshot)
        setReadResult(std::nullopt);
    m_lastStartedAt = never;
    tick();
}

void NotionSidebarStore::toggleChildren(const NotionSidebarEntry& entry)
{
    if (!m_snapshot || m_snapshot->source != entry.source || !entry.hasChildren)
        return;
    QSet<QUuid> pages = m_expandedPages;
    if (!pages.remove(entry.id))
        pages.insert(entry.id);
    setExpandedPages(std::move(pages));
    if (m_reader->loadsFullTree())
        return;
    ++m_generation;
    m_deferredResult.reset();
    cancelReadInFlight();
    requestRefresh();
}

// ---- Opening --------------------------------------------------------------------------------------

void NotionSidebarStore::open(const NotionSidebarEntry& entry, Prepare prepare, OpenCompletion completion)
{
    if (entry.source.pid != m_pid)
        return;
    m_pendingOpen = PendingOpen{entry, std::move(prepare), std::move(completion)};
    startNextOpen();
}

void NotionSidebarStore::startNextOpen()
{
    if (m_openInFlight || !m_pendingOpen)
        return;
    PendingOpen request = std::move(*std::exchange(m_pendingOpen, std::nullopt));
    setOpenResult(std::nullopt);
    cancelReadInFlight();
    m_openInFlight = true;
    armNextTick();
    OpenCompletion completion = request.completion;
    awaitNotesOpen(
        m_alive, m_reader, std::move(request.entry), std::move(request.prepare),
        [this, completion](NotionSidebarOpenResult result) { finishOpen(result, completion); }, completion);
}

void NotionSidebarStore::finishOpen(NotionSidebarOpenResult result, OpenCompletion completion)
{
    setOpenResult(result);
    m_openInFlight = false;
    if (result != NotionSidebarOpenResult::Opened) {
        setSnapshot(std::nullopt);
        m_deferredResult.reset();
        ++m_generation;
        m_lastStartedAt = never;
    }
    if (completion)
        completion(result);
    startNextOpen();
    armNextTick();
}

// ---- Published values -----------------------------------------------------------------------------

void NotionSidebarStore::setSnapshot(std::optional<NotionSidebarSnapshot> snapshot)
{
    if (snapshot == m_snapshot)
        return;
    m_snapshot = std::move(snapshot);
    Q_EMIT snapshotChanged();
}

void NotionSidebarStore::setReadResult(std::optional<NotionSidebarReadResult> result)
{
    if (result == m_readResult)
        return;
    m_readResult = std::move(result);
    Q_EMIT readResultChanged();
}

void NotionSidebarStore::setOpenResult(std::optional<NotionSidebarOpenResult> result)
{
    if (result == m_openResult)
        return;
    m_openResult = result;
    Q_EMIT openResultChanged();
}

void NotionSidebarStore::setExpandedPages(QSet<QUuid> pages)
{
    if (pages == m_expandedPages)
        return;
    m_expandedPages = std::move(pages);
    Q_EMIT expandedPagesChanged();
}

// ---- Registry -------------------------------------------------------------------------------------

NotionSidebarStoreRegistry::Roots NotionSidebarStoreRegistry::Roots::underConfigFolder(const QString& configFolder)
{
    const QDir config(configFolder);
    return {config.filePath(QStringLiteral("Notion")), config.filePath(QStringLiteral("obsidian/obsidian.json"))};
}

NotionSidebarStoreRegistry::Roots NotionSidebarStoreRegistry::Roots::forUser()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (config.isEmpty() || !QDir::isAbsolutePath(config))
        config = QDir::home().filePath(QStringLiteral(".config"));
    return underConfigFolder(config);
}

NotionSidebarStoreRegistry::NotionSidebarStoreRegistry(Scheduler& scheduler, std::shared_ptr<platform::FileEvents> events,
                                                       Roots roots, QObject* parent)
    : QObject(parent)
    , m_scheduler(scheduler)
    , m_events(std::move(events))
    , m_roots(std::move(roots))
{
}

NotionSidebarStoreRegistry::~NotionSidebarStoreRegistry()
{
    if (notesCurrentRegistry() == this)
        notesCurrentRegistry() = nullptr;
}

NotionSidebarStoreRegistry* NotionSidebarStoreRegistry::current()
{
    return notesCurrentRegistry();
}

void NotionSidebarStoreRegistry::makeCurrent()
{
    notesCurrentRegistry() = this;
}

void NotionSidebarStoreRegistry::setReaderFactory(bool obsidian, ReaderFactory factory)
{
    const int kind = obsidian ? 1 : 0;
    m_factories[kind] = std::move(factory);
    m_stores[kind].reset(); // the next store is made over the new reader
    Q_EMIT readersChanged();
}

std::shared_ptr<NotionSidebarStore> NotionSidebarStoreRegistry::kept(qint32 pid, bool obsidian)
{
    const int kind = obsidian ? 1 : 0;
    if (m_stores[kind] && m_stores[kind]->pid() == pid)
        return m_stores[kind];
    if (!m_factories[kind])
        return nullptr;
    std::shared_ptr<NotionSidebarReading> reader =
        m_factories[kind](obsidian ? m_roots.obsidianConfigFile : m_roots.notionDirectory);
    if (!reader)
        return nullptr;
    m_stores[kind] = std::make_shared<NotionSidebarStore>(pid, std::move(reader), m_scheduler, m_events);
    return m_stores[kind];
}

} // namespace quaymark
