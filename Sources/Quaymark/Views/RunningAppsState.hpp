#pragma once

#include "Models/AutoQuit/AutoQuitHistoryEntry.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Models/Browsers/Chromium/ChromeWindowTabsInfo.hpp"
#include "Models/Conversations/DivedNewThreadActions.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/RunningAppsList/RunningStatusLightState.hpp"
#include "Models/Apps/ShadowrocketInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Services/Conversations/ConversationPreview.hpp"
#include "Stores/AutoQuit/AutoQuitMenu.hpp"
#include "Stores/AutoQuit/AutoQuitReopening.hpp"
#include "Views/PanelTimelineMerge.hpp"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QSet>
#include <QUuid>

#include <qcoro/qcorotask.h>

class QWidget;

#include <functional>
#include <optional>

namespace quaymark {

class AutoQuitCountdownClock;
class BrowserTabActions;
class DockHoverMagnifier;
class DockHoverTracker;
class DockOrderState;
class Scheduler;
class UnifiedDockOrder;

// What the running-apps views need of the central state: the published running applications and
// volumes, the activations a row or tile asks for, and which window of the frontmost application
// is in front. The central state implements it; views
// change nothing but through these calls.
class RunningAppsState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~RunningAppsState() override = default;

    virtual QList<RunningAppInfo> runningApps() const = 0;
    virtual QList<MountedVolumeInfo> mountedVolumes() const = 0;
    // Items in the user's Trash as the last summary counted them (the Trash tile's full icon).
    virtual int trashItemCount() const { return 0; }

    // Brings the application forward the way the Dock does.
    virtual void activateLikeDock(const RunningAppInfo& app) = 0;
    virtual void activate(const WindowInfo& window) = 0;
    // Before something is brought forward from the list: a centred panel and its drawers go away.
    virtual void prepareForContentActivation() {}
    // The dock row's one order and the state it reads; none: the tiles keep their own order.
    virtual UnifiedDockOrder* dockOrder() const { return nullptr; }
    virtual DockOrderState* dockOrderState() const { return nullptr; }
    // The dock row's hover tracker and tile magnifier; none: the tiles follow the mouse themselves.
    virtual DockHoverTracker* dockHoverTracker() const { return nullptr; }
    virtual DockHoverMagnifier* dockHoverMagnifier() const { return nullptr; }
    // A click on a pinned shortcut's tile that is no application (the Trash).
    virtual void launchShortcut(const QUuid& id) { Q_UNUSED(id); }
    // A window's row of the list was built: its context menu may be attached to it.
    virtual void windowRowBuilt(QWidget& row, const RunningAppInfo& app, const WindowInfo& window)
    {
        Q_UNUSED(row);
        Q_UNUSED(app);
        Q_UNUSED(window);
    }
    // A group's segment of the toolbar's tray was built: its group's context menu, for the group's
    // window (or none), may be attached to it.
    virtual void barSegmentBuilt(QWidget& segment, const RunningAppInfo& app, const std::optional<WindowInfo>& window)
    {
        Q_UNUSED(segment);
        Q_UNUSED(app);
        Q_UNUSED(window);
    }
    // The VPN state of the Shadowrocket client; disconnected where nobody reads it.
    virtual ShadowrocketInfo shadowrocketInfo() const { return {}; }
    // Bundle identifiers of the applications the user locked; none until the app-lock service
    // answers here.
    virtual QSet<QString> lockedBundleIdentifiers() const { return {}; }
    // Whether the application is one of the tracked browsers; none are where nobody tracks them.
    virtual bool isBrowser(const RunningAppInfo&) const { return false; }
    // Asks every vertical list over this state to look up its active window again after the delay.
    void requestActiveVerticalWindowRefresh(int delayMilliseconds)
    {
        Q_EMIT activeVerticalWindowRefreshRequested(delayMilliseconds);
    }
    // The browser and AI-program access snapshots by application id; none where nobody keeps them.
    virtual QHash<QString, BrowserProgramAccessSnapshot> browserProgramAccessByID() const { return {}; }
    // Starts the permission flow that unlocks the programs' rows, titled featureName.
    virtual void requestBrowserProgramAccess(const QList<RunningAppInfo>& apps, const QString& featureName)
    {
        Q_UNUSED(apps);
        Q_UNUSED(featureName);
    }

    // The quick actions of a tile's hover card. Quit asks every process of the application to
    // end, force quit ends them by force; none do anything where nobody acts on applications.
    virtual void quit(const RunningAppInfo& app) { Q_UNUSED(app); }
    virtual void forceQuit(const RunningAppInfo& app) { Q_UNUSED(app); }
    // The identifiers of the applications whose next quit is a force quit.
    virtual QSet<QString> forceQuitRequestedAppIDs() const { return {}; }
    // Whether the application offers a new window; it opens one and tells `onWindowCreated` once
    // it has appeared.
    virtual bool canShowNewWindowAction(const RunningAppInfo& app) const
    {
        Q_UNUSED(app);
        return false;
    }
    virtual void newWindow(const RunningAppInfo& app, std::function<void()> onWindowCreated)
    {
        Q_UNUSED(app);
        Q_UNUSED(onWindowCreated);
    }
    virtual void toggleShadowrocketVPN() {}

    // The running light: the elapsed share of the application's auto-quit countdown (none while
    // none runs), the light shown for a raw state, and the beat that moves the countdowns.
    virtual std::optional<double> autoQuitProgress(const RunningAppInfo& app) const
    {
        Q_UNUSED(app);
        return std::nullopt;
    }
    virtual RunningStatusLightState displayedRunningLightState(RunningStatusLightState state) const
    {
        return state.kind == RunningStatusLightState::Kind::running ? RunningStatusLightState::dot() : state;
    }
    virtual AutoQuitCountdownClock* autoQuitCountdownClock() const { return nullptr; }
    // The auto-quit notice: the applications quit automatically that it shows now, its dismissal,
    // and opening one of them again; none and nothing where nobody quits applications.
    virtual QList<AutoQuitHistoryEntry> autoQuitNoticeEntries() const { return {}; }
    virtual void dismissAutoQuitNotice() {}
    // Opening one again reports how it ended (on the main thread); the notice forgets the entry
    // only once it opened.
    virtual void reopenAutoQuitApplication(const AutoQuitHistoryEntry& entry,
                                           std::function<void(AutoQuitReopenOutcome)> done)
    {
        Q_UNUSED(entry);
        if (done)
            done(AutoQuitReopenOutcome::notFound);
    }
    // Where the entry's application is now; none when nothing locates it.
    virtual std::optional<QUrl> autoQuitApplicationURL(const AutoQuitHistoryEntry& entry) const
    {
        if (entry.bundlePath && !entry.bundlePath->isEmpty())
            return QUrl::fromLocalFile(*entry.bundlePath);
        return std::nullopt;
    }
    // The notice's menu: the history in the settings, and no more notices.
    virtual void manageAutoQuitHistory() {}
    virtual void stopAutoQuitNotice() {}
    // The workspace's icon of an application found by its bundle path, else its identifier.
    virtual QImage applicationIcon(const std::optional<QString>& bundleIdentifier,
                                   const std::optional<QString>& bundlePath) const
    {
        Q_UNUSED(bundleIdentifier);
        Q_UNUSED(bundlePath);
        return {};
    }
    // The application's auto-quit submenu; none where nobody quits applications.
    virtual std::optional<AutoQuitMenu> autoQuitMenu(const RunningAppInfo& app)
    {
        Q_UNUSED(app);
        return std::nullopt;
    }
    // The scripted browser's tabs of a window; none where nobody reads them.
    virtual std::optional<ChromeWindowTabsInfo> chromeTabs(const WindowInfo&) const { return std::nullopt; }
    // Makes the tab the active tab of its browser window and brings it forward.
    virtual void select(const ChromeTabInfo& chromeTab) { Q_UNUSED(chromeTab); }
    // The tabs of a window of a browser read through Accessibility (or Dia); none where nobody reads them.
    virtual std::optional<GenericWindowTabsInfo> genericTabs(const WindowInfo&) const { return std::nullopt; }
    // The same for a tab of a browser read through accessibility; it also becomes the tab keys' target.
    virtual void select(const GenericTabInfo& genericTab) { Q_UNUSED(genericTab); }
    // Everything else the tab rows, their menus and drops do with tabs; none where nobody acts on them.
    virtual BrowserTabActions* browserTabActions() const { return nullptr; }
    // The tabs whose page is loading and the other browsers' tabs that play audio, as the tab rows
    // show them; none where nobody watches.
    virtual QSet<QString> visibleLoadingBrowserTabIDs() const { return {}; }
    virtual QSet<QString> audibleGenericTabIDs() const { return {}; }
    // Why a row's action left its tab as it was, by the tab's lasting id; none where nobody acts.
    virtual QHash<QString, QString> genericTabNotes() const { return {}; }

    // The conversation projects an assistant application shows under its row; none for any other
    // application or where nobody reads them.
    virtual QList<DivedSidebarProjectInfo> conversationProjects(const RunningAppInfo& app) const
    {
        Q_UNUSED(app);
        return {};
    }
    // Opens a conversation in its assistant; starts new ones from a project header.
    virtual void openConversation(const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind)
    {
        Q_UNUSED(thread);
        Q_UNUSED(kind);
    }
    virtual DivedNewThreadActions newConversationActions() const { return {}; }

    // The frontmost application's bundle identifier, as the workspace has it now; none when no
    // application is frontmost or it has no bundle identifier.
    virtual std::optional<QString> frontmostBundleIdentifier() const = 0;
    // Which of the windows is in front on screen. Worked out off the main thread; the answer
    // arrives on the main thread.
    virtual QCoro::Task<std::optional<quint32>> activeWindowID(QSet<quint32> windowIDs) = 0;
    // The timers the views' delays run on.
    virtual Scheduler& scheduler() const = 0;
    // What the time list is merged from, now: the tabs of the windows and the closed stores; the
    // central state adds the browser kinds, the tabs' activity and the conversations.
    virtual PanelTimelineSources timelineSources() const;

Q_SIGNALS:
    void runningAppsChanged();
    void mountedVolumesChanged();
    void trashInfoChanged();
    // The workspace made another application frontmost.
    void applicationActivated();
    // A window appeared, went, or changed its order or visibility: the window in front may differ.
    void windowStackingChanged();
    // Someone raised a window from outside the list (the toolbar's tray): its active window may differ.
    void activeVerticalWindowRefreshRequested(int delayMilliseconds);
    void shadowrocketInfoChanged();
    void lockedBundleIdentifiersChanged();
    void browserProgramAccessChanged();
    // A browser tab map changed.
    void browserTabSnapshotRevisionChanged();
    // The loading or the audible tab set changed.
    void browserTabActivityChanged();
    // The notice's entries may differ.
    void autoQuitNoticeChanged();
    // An assistant's conversation projects changed.
    void conversationProjectsChanged();
    // Something the time list is merged from changed (conversations, notes, tab activity).
    void timelineSourcesChanged();
};

} // namespace quaymark
