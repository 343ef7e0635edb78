#include "Services/WindowPreviews/RecentActivity/WindowPreviewRecentActivityModel.hpp"

#include "Foundation/SerialQueue.hpp"

#include <QCoreApplication>
#include <QPointer>

namespace quaymark {

namespace {

const QString kFinderBundleIdentifier = QStringLiteral("com.apple.finder");

bool isFinder(const RunningAppInfo& app)
{
    return app.bundleIdentifier && app.bundleIdentifier->compare(kFinderBundleIdentifier, Qt::CaseInsensitive) == 0;
}

} // namespace

WindowPreviewRecentActivityModel::WindowPreviewRecentActivityModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), m_deps(std::move(dependencies)), m_scheduler(*m_deps.scheduler)
{
    if (!m_deps.executor)
        m_deps.executor = threadPoolExecutor();
}

WindowPreviewRecentActivityModel::~WindowPreviewRecentActivityModel() = default;

WindowPreviewRecentActivityModel::Executor WindowPreviewRecentActivityModel::threadPoolExecutor()
{
    return [](std::function<void()> work, std::function<void()> resume) {
        SerialQueue::runConcurrently([work = std::move(work), resume = std::move(resume)] {
            work();
            if (QCoreApplication* app = QCoreApplication::instance())
                QMetaObject::invokeMethod(app, resume, Qt::QueuedConnection);
        });
    };
}

bool WindowPreviewRecentActivityModel::trusted() const
{
    return m_deps.isAccessibilityTrusted && m_deps.isAccessibilityTrusted();
}

std::optional<QString> WindowPreviewRecentActivityModel::selectedAppID() const
{
    if (!m_selection)
        return std::nullopt;
    return m_selection->appID;
}

bool WindowPreviewRecentActivityModel::isFinderSelected() const
{
    return m_selection && m_selection->source.isFinder;
}

// MARK: Published state

void WindowPreviewRecentActivityModel::setExpanded(bool expanded)
{
    if (m_isExpanded == expanded)
        return;
    m_isExpanded = expanded;
    Q_EMIT changed();
    if (m_deps.layoutDidChange)
        m_deps.layoutDidChange();
}

void WindowPreviewRecentActivityModel::setSections(QList<WindowPreviewRecentActivitySection> sections)
{
    if (m_sections == sections)
        return;
    m_sections = std::move(sections);
    Q_EMIT changed();
    if (m_deps.layoutDidChange)
        m_deps.layoutDidChange();
}

QList<WindowPreviewRecentActivitySection> WindowPreviewRecentActivityModel::displayedSections() const
{
    const int limit = m_isExpanded ? kExpandedLimit : kCollapsedLimit;
    QList<WindowPreviewRecentActivitySection> shown;
    shown.reserve(m_sections.size());
    for (const auto& section : m_sections) {
        if (section.kind == WindowPreviewRecentActivityKind::sidebarFolder) {
            shown.append(section);
            continue;
        }
        shown.append({section.kind, section.items.mid(0, limit)});
    }
    return shown;
}

bool WindowPreviewRecentActivityModel::canExpand() const
{
    return std::any_of(m_sections.begin(), m_sections.end(), [](const WindowPreviewRecentActivitySection& section) {
        return section.kind != WindowPreviewRecentActivityKind::sidebarFolder && section.items.size() > kCollapsedLimit;
    });
}

WindowPreviewRecentActivityMetrics WindowPreviewRecentActivityModel::metrics() const
{
    WindowPreviewRecentActivityMetrics metrics;
    for (const auto& section : displayedSections())
        metrics.sectionItemCounts.append(static_cast<int>(section.items.size()));
    return metrics;
}

QList<WindowPreviewRecentActivityItem> WindowPreviewRecentActivityModel::allItems() const
{
    QList<WindowPreviewRecentActivityItem> items;
    for (const auto& section : m_sections)
        items += section.items;
    return items;
}

QList<WindowPreviewRecentActivitySection>
WindowPreviewRecentActivityModel::browserSections(const BrowserHistoryMenuSnapshot& snapshot) const
{
    if (!m_selection || m_selection->source.isFinder || !m_deps.rules.browserSections)
        return {};
    return m_deps.rules.browserSections(snapshot, m_selection->source.family);
}

QList<WindowPreviewRecentActivitySection> WindowPreviewRecentActivityModel::finderSections() const
{
    if (!m_deps.rules.finderSections)
        return {};
    return m_deps.rules.finderSections(m_finderMenus, m_finderSidebarFolders, m_finderOpenWindowTitles);
}

// MARK: Selection

void WindowPreviewRecentActivityModel::select(const std::optional<RunningAppInfo>& app,
                                              std::optional<BrowserRecentActivityFamily> browserFamily,
                                              const QList<BrowserTabPreviewTarget>& browserTargets,
                                              const QSet<QString>& finderOpenWindowTitles)
{
    std::optional<Source> source;
    if (app && isFinder(*app))
        source = Source{true, BrowserRecentActivityFamily::generic};
    else if (app && browserFamily)
        source = Source{false, *browserFamily};
    if (!source) {
        clearSelection();
        return;
    }
    const Selection selection{app->id, app->pid, *source};

    if (m_selection && *m_selection == selection) {
        // The same application: only the side inputs are taken over, without a reload.
        if (source->isFinder) {
            if (finderOpenWindowTitles == m_finderOpenWindowTitles)
                return;
            m_finderOpenWindowTitles = finderOpenWindowTitles;
            setSections(finderSections());
            return;
        }
        if (browserTargets == m_browserTargets)
            return;
        m_browserTargets = browserTargets;
        applyMemoryFavicons();
        refreshFavicons();
        return;
    }

    rememberBrowserDisplay();
    resetForSelection();
    m_selectedApp = app;
    m_selection = selection;
    m_browserTargets = browserTargets;
    m_finderOpenWindowTitles = finderOpenWindowTitles;
    m_browserSnapshot.reset();
    m_finderMenus.clear();
    m_finderSidebarFolders.clear();
    setSections({});
    setFavicons({});
    setExpanded(false);
    if (m_isInitialLoadComplete) {
        m_isInitialLoadComplete = false;
        Q_EMIT changed();
    }
    m_settleRetriesRemaining = m_deps.maximumSettleRetries;

    if (source->isFinder) {
        if (m_finderCache && m_finderCache->key == FinderCacheKey{selection.appID, selection.pid}) {
            m_finderMenus = m_finderCache->snapshot.menus;
            m_finderSidebarFolders = m_finderCache->snapshot.folders;
            setSections(finderSections());
        }
        load(false);
        return;
    }

    m_initialSettlePassesRemaining = 1;
    const auto remembered = m_browserDisplayCache.constFind(selection);
    std::optional<BrowserHistoryMenuSnapshot> shown = m_deps.browserSnapshotReader ? m_deps.browserSnapshotReader(*app)
                                                                                    : std::nullopt;
    if (!shown && remembered != m_browserDisplayCache.constEnd())
        shown = remembered->snapshot;
    if (!shown) {
        load(false);
        return;
    }
    m_browserSnapshot = shown;
    if (remembered != m_browserDisplayCache.constEnd() && remembered->snapshot.root == shown->root)
        setFavicons(remembered->icons);
    else
        setFavicons({});
    setSections(browserSections(*shown));
    // The open tabs' own icons show with the entries, before any favicon pass.
    applyMemoryFavicons();
    load(false);
}

// Everything a change of selection or a clear drops, in the order both do it.
void WindowPreviewRecentActivityModel::resetForSelection()
{
    ++m_generation;
    m_loadTask.cancel();
    m_initialSettleTask.cancel();
    m_initialSettlePassesRemaining = 0;
    m_faviconTask.cancel();
    m_faviconRefreshPending = false;
    m_historyRefreshPending = false;
    m_isInteractingWithList = false;
}

void WindowPreviewRecentActivityModel::clearSelection()
{
    rememberBrowserDisplay();
    resetForSelection();
    m_selectedApp.reset();
    m_selection.reset();
    m_browserSnapshot.reset();
    m_finderMenus.clear();
    m_finderSidebarFolders.clear();
    m_finderOpenWindowTitles.clear();
    m_browserTargets.clear();
    m_settleRetriesRemaining = 0;
    setSections({});
    setFavicons({});
    setExpanded(false);
    if (!m_isInitialLoadComplete) {
        // Set directly: an empty list needs no new fit.
        m_isInitialLoadComplete = true;
        Q_EMIT changed();
    }
}

void WindowPreviewRecentActivityModel::drawerDidClose()
{
    setExpanded(false);
    // A closed drawer does not keep re-reading a menu that keeps failing.
    m_settleRetriesRemaining = 0;
    if (m_initialSettleTask.isPending()) {
        m_initialSettleTask.cancel();
        finishInitialLoad();
    }
}

// MARK: Loading

void WindowPreviewRecentActivityModel::load(bool force)
{
    if (!m_selectedApp || !m_selection)
        return;
    const quint64 generation = ++m_generation;
    m_loadTask.cancel();
    m_faviconTask.cancel();
    const Selection selection = *m_selection;
    const RunningAppInfo app = *m_selectedApp;
    QPointer<WindowPreviewRecentActivityModel> self(this);

    if (selection.source.isFinder) {
        if (!trusted()) {
            setSections({});
            finishInitialLoad();
            return;
        }
        const TaskSlot::Token token = m_loadTask.start();
        requestFinderMenus(app, force, [self, token, generation, selection](const WindowPreviewFinderSnapshot& snapshot) {
            if (!self || token.isCancelled() || self->m_generation != generation || self->m_selection != selection)
                return;
            self->m_finderMenus = snapshot.menus;
            self->m_finderSidebarFolders = snapshot.folders;
            self->setSections(self->finderSections());
            self->m_loadTask.clear(token);
            self->finishInitialLoad();
        });
        return;
    }

    if (!m_deps.browserLoader) {
        finishInitialLoad();
        return;
    }
    const TaskSlot::Token token = m_loadTask.start();
    m_deps.browserLoader(app, force, [self, token, generation, selection](BrowserHistoryMenuLoadResult result) {
        if (!self || token.isCancelled() || self->m_generation != generation || self->m_selection != selection)
            return;
        self->m_loadTask.clear(token);
        self->applyBrowserResult(result);
    });
}

void WindowPreviewRecentActivityModel::applyBrowserResult(const BrowserHistoryMenuLoadResult& result)
{
    const RunningAppInfo app = *m_selectedApp;
    if (!result) {
        if (result.error() == BrowserHistoryMenuFailure::permissionRequired) {
            m_browserDisplayCache.remove(*m_selection);
            m_browserSnapshot.reset();
            setSections({});
            setFavicons({});
            finishInitialLoad();
            return;
        }
        // What is shown stays; the initial load reads again, a bounded number of times.
        if (m_initialSettlePassesRemaining > 0)
            retryInitialLoadOrFinish(app);
        else
            finishInitialLoad();
        return;
    }
    const BrowserHistoryMenuSnapshot& snapshot = *result;
    if (m_isInteractingWithList && m_browserSnapshot && m_browserSnapshot->root != snapshot.root) {
        // The entries under the pointer do not move.
        if (m_initialSettlePassesRemaining > 0)
            retryInitialLoadOrFinish(app);
        return;
    }
    if (!m_browserSnapshot || m_browserSnapshot->root != snapshot.root)
        setFavicons({});
    m_browserSnapshot = snapshot;
    setSections(browserSections(snapshot));
    if (m_initialSettlePassesRemaining == 0) {
        finishInitialLoad();
        refreshFavicons();
        return;
    }
    --m_initialSettlePassesRemaining;
    scheduleInitialHistoryRefresh(app);
}

void WindowPreviewRecentActivityModel::retryInitialLoadOrFinish(const RunningAppInfo& app)
{
    if (m_settleRetriesRemaining <= 0) {
        finishInitialLoad();
        return;
    }
    --m_settleRetriesRemaining;
    scheduleInitialHistoryRefresh(app);
}

void WindowPreviewRecentActivityModel::scheduleInitialHistoryRefresh(const RunningAppInfo& app)
{
    const quint64 generation = m_generation;
    const QString appID = app.id;
    m_initialSettleTask = ScheduledTask(&m_scheduler, m_scheduler.after(m_deps.initialSettleDelay, this, [this, appID, generation] {
        if (!m_selection || m_selection->appID != appID || m_generation != generation)
            return;
        m_initialSettleTask = ScheduledTask();
        load(true);
    }));
}

void WindowPreviewRecentActivityModel::finishInitialLoad()
{
    m_initialSettleTask = ScheduledTask();
    m_initialSettlePassesRemaining = 0;
    if (m_isInitialLoadComplete)
        return;
    m_isInitialLoadComplete = true;
    Q_EMIT changed();
    if (m_deps.layoutDidChange)
        m_deps.layoutDidChange();
}

void WindowPreviewRecentActivityModel::refreshIfNeeded()
{
    if (!m_selection || !m_loadTask.isEmpty() || m_initialSettleTask.isPending() || !m_isInitialLoadComplete
        || m_isInteractingWithList)
        return;
    if (!m_faviconTask.isEmpty()) {
        m_historyRefreshPending = true;
        return;
    }
    m_historyRefreshPending = false;
    load(false);
}

void WindowPreviewRecentActivityModel::requestFinderMenus(const RunningAppInfo& app, bool force, FinderCompletion completion)
{
    const FinderCacheKey key{app.id, app.pid};
    if (!force && m_finderCache && m_finderCache->key == key
        && m_scheduler.clock().monotonic() - m_finderCache->loadedAt < kFinderCacheFreshness) {
        // Answered on a later turn, like a read.
        if (completion) {
            const WindowPreviewFinderSnapshot snapshot = m_finderCache->snapshot;
            m_scheduler.after(Duration(0), this, [completion, snapshot] { completion(snapshot); });
        }
        return;
    }
    if (m_finderRequest && m_finderRequest->key == key) {
        if (completion)
            m_finderRequest->waiters->append(std::move(completion));
        return;
    }
    const quint64 id = ++m_finderRequestID;
    auto waiters = std::make_shared<QList<FinderCompletion>>();
    if (completion)
        waiters->append(std::move(completion));
    m_finderRequest = FinderRequest{key, id, waiters};

    auto result = std::make_shared<WindowPreviewFinderSnapshot>();
    const FinderMenuReader menuReader = m_deps.finderMenuReader;
    const FinderSidebarReader sidebarReader = m_deps.finderSidebarReader;
    QPointer<WindowPreviewRecentActivityModel> self(this);
    m_deps.executor(
        [result, menuReader, sidebarReader, app] {
            if (menuReader)
                result->menus = menuReader(app);
            if (sidebarReader)
                result->folders = sidebarReader();
        },
        [self, result, waiters, key, id] {
            if (self && self->m_finderRequest && self->m_finderRequest->id == id) {
                self->m_finderCache = FinderCache{key, *result, self->m_scheduler.clock().monotonic()};
                self->m_finderRequest.reset();
            }
            // Its own callers hear of it in every case.
            const QList<FinderCompletion> callers = *waiters;
            for (const auto& caller : callers)
                caller(*result);
        });
}

void WindowPreviewRecentActivityModel::rememberBrowserDisplay()
{
    if (!m_selection || !m_browserSnapshot)
        return;
    if (m_browserDisplayCache.size() >= kRememberedBrowserDisplays && !m_browserDisplayCache.contains(*m_selection))
        m_browserDisplayCache.clear();
    m_browserDisplayCache.insert(*m_selection, BrowserDisplay{*m_browserSnapshot, m_faviconDataByItemID});
}

} // namespace quaymark
