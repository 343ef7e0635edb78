#pragma once

#include "Foundation/FixedSchedule.hpp"
#include "Foundation/RefreshGate.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/RunningApplication.hpp"
#include "Services/WindowPreviews/WindowPreviewEventSource.hpp"
#include "Services/WindowPreviews/WindowPreviewSessionControl.hpp"
#include "Services/WindowPreviews/WindowThumbnailProvider.hpp"

#include <QCoroTask>
#include <QDateTime>
#include <QHash>
#include <QPointer>
#include <QSet>

#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace quaymark {

struct PermissionActionRequest;
class PermissionFlowCoordinator;

namespace platform {
class Workspace;
}

// The pauses of the session's timed schedules.
namespace WindowPreviewRefreshPolicy {
// Before each single-window read of a created window.
FixedSchedule discoveryDelays();
// Before each liveness probe of a window missing from a scan.
FixedSchedule removalProbeDelays();
// Refreshes after a successful close action.
FixedSchedule closeFallbackDelays();
// Refreshes after a new window was opened.
FixedSchedule newWindowFallbackDelays();
} // namespace WindowPreviewRefreshPolicy

// The model behind the window-preview drawer: the windows of the one application the pointer rests
// on, their thumbnails, and the flags the drawer uses to decide when to show. Keeps a per-application
// inventory cache, follows window events while an application is selected, confirms removals with
// liveness probes and refreshes thumbnails of the visible cards, at most two captures at a time.
// Main thread; every blocking read runs through the read executor, off the main thread.
class WindowPreviewSessionModel final : public WindowPreviewSessionControl {
    Q_OBJECT
public:
    // Blocking readers; they run on a worker thread and must be safe to call from there.
    using InventoryReader = std::function<WindowPreviewInventoryScan(const WindowPreviewTarget&)>;
    using WindowReader = std::function<std::optional<WindowPreviewSnapshot>(const WindowPreviewTarget&, quint32 windowID)>;
    using LivenessReader = std::function<WindowPreviewWindowLiveness(const WindowPreviewTarget&, quint32 windowID)>;
    // Runs `read` somewhere off the main thread, then `resume` on the main thread.
    using ReadExecutor = std::function<void(std::function<void()> read, std::function<void()> resume)>;
    // Brings the window to the front (switching Space when needed) and says what was seen.
    using Activator = std::function<QCoro::Task<WindowPreviewActivationOutcome>(WindowPreviewSnapshot snapshot,
                                                                                 QSet<quint32> knownWindowIDs)>;
    // Closes, minimises or toggles full screen; false when it failed.
    using ActionPerformer = std::function<QCoro::Task<bool>(WindowPreviewAction action, WindowPreviewSnapshot snapshot)>;

    struct Dependencies {
        InventoryReader inventoryReader;
        WindowReader windowReader;
        LivenessReader livenessReader;
        // None: the global thread pool, resuming through the application's event loop.
        ReadExecutor executor;
        // Accessibility and window-server events of the selected application; may be null.
        WindowPreviewEventSource* eventSource = nullptr;
        // None: no pictures (the cards show their fallback).
        std::shared_ptr<WindowThumbnailProvider> thumbnails;
        Activator activator;
        ActionPerformer actionPerformer;
        // Workspace reads: the frontmost application and all running ones.
        std::function<std::optional<platform::RunningApplication>()> frontmostApplication;
        std::function<QList<platform::RunningApplication>()> runningApplications;
        // Accessibility trust, asked before an activation or an action; none counts as trusted.
        std::function<bool()> isAccessibilityTrusted;
        // Hands a blocked activation or action to the permission flow.
        std::function<void(PermissionActionRequest)> submitPermissionRequest;
        // A failed window action; none: the system beep.
        std::function<void()> beep;
        // Why a window has no picture, asked after a capture answered none; empty when the
        // desktop says nothing. None: nothing is said.
        std::function<QString(quint32 windowID)> pictureNote;
        // Required; its clock dates the cache entries.
        Scheduler* scheduler = nullptr;
        Duration refreshInterval = seconds(2.0);
        Duration thumbnailRefreshInterval = seconds(1.0);
    };

    // Every collaborator is injected: the readers and event source of the window inventory and
    // event monitor, the thumbnail provider, the activation and action services, the workspace
    // reads, the permission flow and the scheduler. The session starts closed with nothing
    // selected. `workspaceReaders` fills the two workspace reads from the platform's workspace.
    explicit WindowPreviewSessionModel(Dependencies dependencies, QObject* parent = nullptr);
    ~WindowPreviewSessionModel() override;

    static void workspaceReaders(Dependencies& dependencies, std::shared_ptr<const platform::Workspace> workspace);
    static ReadExecutor threadPoolExecutor();
    // Makes the request the flow's pending one and checks it at once, opening the permissions page
    // when it is blocked.
    static std::function<void(PermissionActionRequest)> permissionFlowSubmitter(QPointer<PermissionFlowCoordinator> flow);

    // Published state.
    QList<WindowPreviewSnapshot> snapshots() const override { return m_snapshots; }
    std::optional<QString> selectedAppID() const override { return m_selectedAppID; }
    QString targetName() const override { return m_targetName; }
    std::optional<QIcon> targetIcon() const override { return m_targetIcon; }
    QHash<quint32, QImage> thumbnails() const override { return m_thumbnails; }
    QHash<quint32, QString> pictureNotes() const override { return m_pictureNotes; }
    std::optional<WindowPreviewActionFailure> actionFailure() const override { return m_actionFailure; }
    // How long a failed action's note stays on its card.
    static constexpr Duration actionFailureShownFor = Duration(4000);
    bool isLoading() const override { return m_isLoading; }
    bool isInventoryStable() const override { return m_isInventoryStable; }
    bool isDrawerVisible() const override { return m_isDrawerVisible; }
    bool isAppMenuOpen() const override { return m_isAppMenuOpen; }
    void setAppMenuOpen(bool open) override;

    bool isPanelOpen() const override { return m_isPanelOpen; }
    void setPanelOpen(bool open) override { m_isPanelOpen = open; }
    bool hasPresentedDrawer() const { return m_hasPresentedDrawer; }
    bool isSpaceTransitioning() const { return m_isSpaceTransitioning; }
    const QSet<quint32>& destroyedWindowIDs() const { return m_destroyedWindowIDs; }
    const QSet<quint32>& observedWindowIDs() const { return m_observedWindowIDs; }
    const QSet<quint32>& visibleThumbnailIDs() const { return m_visibleThumbnailIDs; }
    int runningThumbnailCaptures() const { return static_cast<int>(m_thumbnailTasks.size()); }
    bool isConfirmingRemoval(quint32 windowID) const { return m_removalConfirmationTasks.contains(windowID); }
    bool isDiscovering(quint32 windowID) const { return m_discoveryTasks.contains(windowID); }

    // Selection and inventory.
    void open(const QList<RunningAppInfo>& apps) override;
    void close() override;
    void disable() override;
    void prewarm(const RunningAppInfo& app) override;
    void cancelPrewarm() override;
    void select(const RunningAppInfo& app) override { select(app, true); }
    void select(const RunningAppInfo& app, bool forceRefresh) override;
    void refreshForDrawerReopen() override;
    void loadInventory(const RunningAppInfo& app, bool forceRefresh, bool showsLoading);
    WindowPreviewTarget makeTarget(const RunningAppInfo& app) const;

    // Refresh, events and thumbnails.
    void setDrawerVisible(bool visible) override;
    void recordLifecycleEvent(const WindowPreviewLifecycleEvent& event);
    void requestThumbnail(const WindowPreviewSnapshot& snapshot, bool forceRefresh) override;
    void thumbnailDidAppear(const WindowPreviewSnapshot& snapshot) override;
    void thumbnailDidDisappear(const WindowPreviewSnapshot& snapshot) override;
    void refreshAfterNewWindow(const QString& appID);
    void refreshVisibleThumbnails();

    void activate(const WindowPreviewSnapshot& snapshot) override;
    void perform(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot) override;

    // The reconciling rule, on its own: the list to publish for a scan.
    static QList<WindowPreviewSnapshot> reconcile(const QList<WindowPreviewSnapshot>& published,
                                                  const QList<WindowPreviewSnapshot>& scanned,
                                                  const QSet<quint32>& destroyed);

private:
    struct InventoryCacheEntry {
        QList<WindowPreviewSnapshot> snapshots;
        QDateTime sampledAt;
        bool isStable = false;
    };

    // One task slot per window.
    class WindowTaskSlots {
    public:
        TaskSlot::Token start(quint32 id) { return m_slots[id].start(); }
        void cancel(quint32 id) { m_slots.erase(id); }
        // Drops the entry only when it still belongs to the finishing task.
        void finish(quint32 id, const TaskSlot::Token& token);
        void cancelAll() { m_slots.clear(); }
        bool contains(quint32 id) const { return m_slots.count(id) > 0; }
        std::size_t size() const { return m_slots.size(); }
        QList<quint32> ids() const;

    private:
        std::map<quint32, TaskSlot> m_slots;
    };

    template <typename T>
    class OffMainRead;
    template <typename T>
    OffMainRead<T> readOffMain(const std::function<T()>& read);

    // Publishing.
    void publishLoading(bool value);
    void publishStable(bool value);
    void publishSnapshots(QList<WindowPreviewSnapshot> list);
    void publishThumbnails(QHash<quint32, QImage> map);
    void publishPictureNote(quint32 windowID, const QString& note);
    void showActionFailure(const WindowPreviewActionFailure& failure);
    void reportWindowCount(const QString& appID, std::optional<int> count);

    bool isListed(quint32 windowID) const;
    void applyInventoryResults(const QList<WindowPreviewSnapshot>& list);
    void restoreCachedThumbnails(const QList<WindowPreviewSnapshot>& list);
    void markCurrentWindow(quint32 windowID);
    void persistCurrentInventory();
    void storeDestroyedForSelection();
    void updateObservedWindowIDs(QSet<quint32> ids);
    void cancelThumbnailTasks();
    void cancelLifecycleTasks();
    void refreshSelectedApp();

    void startPeriodicRefresh();
    void scheduleRefresh(FixedSchedule intervals);
    void scheduleEventRefresh();
    void scheduleSpaceTransitionRefresh();
    void scheduleInitialInventoryRefresh(const RunningAppInfo& app);
    void discoverWindow(quint32 windowID);
    void retitleWindow(quint32 windowID, const QString& title);
    void removeWindow(quint32 windowID, bool stopObserving);
    void confirmWindowRemoval(quint32 windowID);
    void runActivation(const WindowPreviewSnapshot& snapshot);
    void runAction(WindowPreviewAction action, const WindowPreviewSnapshot& snapshot);
    void submitGated(const QString& featureName, quint32 windowID, std::function<void()> action);

    // Task bodies: each checks its token after every suspension; a cancelled token also means the
    // session is gone, so nothing of it is touched after that.
    QCoro::Task<void> runInventoryLoad(TaskSlot::Token token, RunningAppInfo app, WindowPreviewTarget target,
                                       quint64 generation);
    QCoro::Task<void> runPrewarm(TaskSlot::Token token, WindowPreviewTarget target, QString appID);
    QCoro::Task<void> runSettle(TaskSlot::Token token, RunningAppInfo app);
    QCoro::Task<void> runPeriodicRefresh(TaskSlot::Token token);
    QCoro::Task<void> runThumbnailRefreshLoop(TaskSlot::Token token);
    QCoro::Task<void> runScheduledRefresh(TaskSlot::Token token, FixedSchedule intervals);
    QCoro::Task<void> runEventRefresh(TaskSlot::Token token);
    QCoro::Task<void> runSpaceRefresh(TaskSlot::Token token);
    QCoro::Task<void> runDiscovery(TaskSlot::Token token, quint32 windowID, WindowPreviewTarget target, quint64 generation);
    QCoro::Task<bool> discoveryStep(TaskSlot::Token token, quint32 windowID, WindowPreviewTarget target,
                                    quint64 generation);
    QCoro::Task<void> runRemovalConfirmation(TaskSlot::Token token, quint32 windowID, WindowPreviewTarget target,
                                             quint64 generation);
    QCoro::Task<void> runThumbnailCapture(TaskSlot::Token token, quint32 windowID, quint64 generation);
    QCoro::Task<void> runActivationTask(TaskSlot::Token token, WindowPreviewSnapshot snapshot, quint64 generation,
                                        std::optional<QString> appID, QSet<quint32> known);
    QCoro::Task<void> runActionTask(QPointer<WindowPreviewSessionModel> self, WindowPreviewAction action,
                                    WindowPreviewSnapshot snapshot);

    Dependencies m_deps;
    Scheduler& m_scheduler;

    // Published.
    QList<WindowPreviewSnapshot> m_snapshots;
    QString m_targetName;
    std::optional<QIcon> m_targetIcon;
    QHash<quint32, QImage> m_thumbnails;
    QHash<quint32, QString> m_pictureNotes;
    std::optional<WindowPreviewActionFailure> m_actionFailure;
    ScheduledTask m_actionFailureClear;
    bool m_isLoading = false;
    bool m_isInventoryStable = false;
    bool m_isDrawerVisible = false;
    std::optional<QString> m_selectedAppID;
    bool m_isAppMenuOpen = false;

    bool m_hasPresentedDrawer = false;
    QHash<QString, InventoryCacheEntry> m_inventoryCache;
    QSet<quint32> m_requestedThumbnailIDs;
    TaskSlot m_inventoryTask;
    TaskSlot m_inventoryPrewarmTask;
    QSet<QString> m_prewarmedInventoryAppIDs;
    TaskSlot m_initialInventorySettleTask;
    int m_initialInventorySettlePassesRemaining = 0;
    TaskSlot m_refreshTask;
    TaskSlot m_actionRefreshTask;
    TaskSlot m_eventRefreshTask;
    TaskSlot m_spaceRefreshTask;
    TaskSlot m_activationTask;
    WindowTaskSlots m_thumbnailTasks;
    QSet<quint32> m_visibleThumbnailIDs;
    TaskSlot m_thumbnailRefreshTask;
    int m_thumbnailCursor = 0;
    WindowTaskSlots m_discoveryTasks;
    WindowTaskSlots m_removalConfirmationTasks;
    QSet<quint32> m_destroyedWindowIDs;
    QHash<QString, QSet<quint32>> m_destroyedWindowIDsByAppID;
    QSet<quint32> m_observedWindowIDs;
    quint64 m_generation = 0;
    quint64 m_activationGeneration = 0;
    std::optional<RunningAppInfo> m_selectedApp;
    bool m_isPanelOpen = false;
    bool m_isSpaceTransitioning = false;
    // Ends the event source's callback once the session is gone.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Awaits one blocking read run through the executor; resumes on the main thread with its answer.
template <typename T>
class WindowPreviewSessionModel::OffMainRead {
public:
    OffMainRead(ReadExecutor executor, std::function<T()> read) : m_executor(std::move(executor)), m_read(std::move(read)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle)
    {
        auto state = m_state;
        auto read = std::move(m_read);
        m_executor([state, read] { state->value.emplace(read()); }, [handle] { handle.resume(); });
    }
    T await_resume() { return std::move(*m_state->value); }

private:
    struct State {
        std::optional<T> value;
    };
    ReadExecutor m_executor;
    std::function<T()> m_read;
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

template <typename T>
WindowPreviewSessionModel::OffMainRead<T> WindowPreviewSessionModel::readOffMain(const std::function<T()>& read)
{
    return OffMainRead<T>(m_deps.executor, read);
}

} // namespace quaymark
