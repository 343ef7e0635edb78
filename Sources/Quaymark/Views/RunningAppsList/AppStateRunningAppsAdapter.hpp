#pragma once

#include "Services/DockTiles/DockOrderState.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Services/DockTiles/DockHoverMagnifier.hpp"
#include "Support/DockTiles/DockHoverTracker.hpp"
#include "Views/RunningAppsState.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

class ActiveWindowService;
class AppState;
class AppStateBrowserTabActions;
class SerialQueue;

namespace platform {
class WindowServer;
class Workspace;
} // namespace platform

// The running-apps views' window on the central state: its published applications and volumes,
// its activations, and the workspace's and window server's answers about the window in front.
class AppStateRunningAppsAdapter final : public RunningAppsState {
    Q_OBJECT
public:
    AppStateRunningAppsAdapter(AppState& state, std::shared_ptr<platform::Workspace> workspace,
                               std::shared_ptr<const platform::WindowServer> windowServer, Scheduler& scheduler,
                               QObject* parent = nullptr);
    ~AppStateRunningAppsAdapter() override;

    QList<RunningAppInfo> runningApps() const override;
    // Attaches a window row's or a tray segment's context menu (none: they keep the panel's own menu).
    std::function<void(QWidget& row, const RunningAppInfo& app, const std::optional<WindowInfo>& window)> windowRowMenu;
    void windowRowBuilt(QWidget& row, const RunningAppInfo& app, const WindowInfo& window) override
    {
        if (windowRowMenu)
            windowRowMenu(row, app, window);
    }
    void barSegmentBuilt(QWidget& segment, const RunningAppInfo& app, const std::optional<WindowInfo>& window) override
    {
        if (windowRowMenu)
            windowRowMenu(segment, app, window);
    }
    QList<MountedVolumeInfo> mountedVolumes() const override;
    int trashItemCount() const override;
    void activateLikeDock(const RunningAppInfo& app) override;
    void activate(const WindowInfo& window) override;
    void prepareForContentActivation() override;
    std::optional<QString> frontmostBundleIdentifier() const override;
    QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32> windowIDs) override;
    Scheduler& scheduler() const override { return m_scheduler; }
    ShadowrocketInfo shadowrocketInfo() const override;
    bool isBrowser(const RunningAppInfo& app) const override;
    QHash<QString, BrowserProgramAccessSnapshot> browserProgramAccessByID() const override;
    void requestBrowserProgramAccess(const QList<RunningAppInfo>& apps, const QString& featureName) override;
    void quit(const RunningAppInfo& app) override;
    void forceQuit(const RunningAppInfo& app) override;
    QSet<QString> forceQuitRequestedAppIDs() const override;
    bool canShowNewWindowAction(const RunningAppInfo& app) const override;
    void newWindow(const RunningAppInfo& app, std::function<void()> onWindowCreated) override;
    void toggleShadowrocketVPN() override;
    std::optional<double> autoQuitProgress(const RunningAppInfo& app) const override;
    RunningStatusLightState displayedRunningLightState(RunningStatusLightState state) const override;
    AutoQuitCountdownClock* autoQuitCountdownClock() const override;
    QList<AutoQuitHistoryEntry> autoQuitNoticeEntries() const override;
    void dismissAutoQuitNotice() override;
    void reopenAutoQuitApplication(const AutoQuitHistoryEntry& entry, std::function<void(AutoQuitReopenOutcome)> done) override;
    std::optional<QUrl> autoQuitApplicationURL(const AutoQuitHistoryEntry& entry) const override;
    void manageAutoQuitHistory() override;
    void stopAutoQuitNotice() override;
    QImage applicationIcon(const std::optional<QString>& bundleIdentifier,
                           const std::optional<QString>& bundlePath) const override;
    std::optional<AutoQuitMenu> autoQuitMenu(const RunningAppInfo& app) override;
    std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo& window) const override;
    void select(const ChromeTabInfo& chromeTab) override;
    std::optional<GenericWindowTabsInfo> genericTabs(const WindowInfo& window) const override;
    void select(const GenericTabInfo& genericTab) override;
    BrowserTabActions* browserTabActions() const override;
    QSet<QString> visibleLoadingBrowserTabIDs() const override;
    QSet<QString> audibleGenericTabIDs() const override;
    QHash<QString, QString> genericTabNotes() const override;
    QList<DivedSidebarProjectInfo> conversationProjects(const RunningAppInfo& app) const override;
    void openConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) override;
    DivedNewThreadActions newConversationActions() const override { return m_newConversationActions; }
    // What a project header's new-conversation button starts (the program's wiring sets it).
    void setNewConversationActions(DivedNewThreadActions actions) { m_newConversationActions = std::move(actions); }
    void setDockOrder(UnifiedDockOrder* order, DockOrderState* state)
    {
        m_dockOrder = order;
        m_dockOrderState = state;
    }
    UnifiedDockOrder* dockOrder() const override { return m_dockOrder; }
    DockOrderState* dockOrderState() const override { return m_dockOrderState; }
    void setDockHover(DockHoverTracker* tracker, DockHoverMagnifier* magnifier)
    {
        m_dockHoverTracker = tracker;
        m_dockHoverMagnifier = magnifier;
    }
    DockHoverTracker* dockHoverTracker() const override { return m_dockHoverTracker; }
    DockHoverMagnifier* dockHoverMagnifier() const override { return m_dockHoverMagnifier; }
    void launchShortcut(const QUuid& id) override;
    PanelTimelineSources timelineSources() const override;

private:
    DivedNewThreadActions m_newConversationActions;
    QPointer<UnifiedDockOrder> m_dockOrder;
    QPointer<DockOrderState> m_dockOrderState;
    QPointer<DockHoverTracker> m_dockHoverTracker;
    QPointer<DockHoverMagnifier> m_dockHoverMagnifier;
    AppState& m_state;
    std::unique_ptr<AppStateBrowserTabActions> m_tabActions;
    std::shared_ptr<platform::Workspace> m_workspace;
    std::shared_ptr<const ActiveWindowService> m_activeWindows;
    Scheduler& m_scheduler;
    // The window-list queries, one at a time, off the main thread.
    std::unique_ptr<SerialQueue> m_queries;
};

} // namespace quaymark
