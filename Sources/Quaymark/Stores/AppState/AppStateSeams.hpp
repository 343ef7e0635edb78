#pragma once

#include "Models/Browsers/Favicons/BrowserTabFaviconKey.hpp"
#include "Models/Browsers/Favicons/BrowserTabFaviconSource.hpp"
#include "Models/Browsers/BrowserOpenTab.hpp"
#include "Foundation/Clock.hpp"
#include "Models/TabPreviews/BrowserTabPreviewSnapshot.hpp"
#include "Models/Browsers/BrowserWindowInventorySnapshot.hpp"
#include "Models/Conversations/DivedSidebarProjectInfo.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Volumes/MountedVolumeInfo.hpp"
#include "Models/NowPlaying/NowPlayingInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Trash/TrashInfo.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Stores/Browsers/BrowserTabInteractionFilter.hpp"
#include "Stores/Browsers/BrowserWindowInventoryPolicy.hpp"
#include "Stores/NowPlaying/NowPlayingMerge.hpp"
#include "Settings/AppSettings.hpp"

#include <qcoro/qcorotask.h>

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class TrashDirectoryMonitor;

// What the central state needs of subsystems that are built after it. Each seam is installed by
// its own subsystem; until then the central state leaves the call out (a query answers with the
// neutral value named beside it). All calls are made on the main thread; completions must come
// back on the main thread.

// The main panel (PanelController) and the application drawer. Absent: the panel counts as hidden.
class PanelPresenceSeam {
public:
    virtual ~PanelPresenceSeam() = default;
    // At least one display reason, a panel window, and that window visible.
    virtual bool isShown() const = 0;
    // Shown and not occluded.
    virtual bool isVisibleOnScreen() const = 0;
    virtual bool isApplicationDrawerVisible() const = 0;
    virtual void updateFrame() = 0;
    virtual void synchronizePinnedMode() = 0;
    virtual void keepWarmTick() = 0;
    // How long until keepWarmTick() may render again; zero: it may on every tick.
    virtual Duration keepWarmDueIn() const { return Duration(0); }
    // A native reorder drag or an icon drag is in progress.
    virtual bool isAnyDragActive() const = 0;
};

// The tab history: the recent-tab store (recency keys) and the closed-tab store (open tabs).
class TabHistorySeam {
public:
    virtual ~TabHistorySeam() = default;
    virtual void noteOpenTabs(const QHash<QString, QString>& recentKeysByStableID, const QDateTime& at) = 0;
    // The closed-tab store compares these with the tabs it was given last, for the browsers whose
    // tabs this change read in full (`completeBundles`) only.
    virtual void noteClosedTabTrackingTabs(const QList<BrowserOpenTab>& tabs, const QSet<QString>& completeBundles,
                                           const QDateTime& at) = 0;
    virtual void noteFocusedTabs(const QSet<QString>& keys, const QDateTime& at) = 0;
    virtual void noteAudibleTabs(const QSet<QString>& keys, const QDateTime& at) = 0;
    virtual void markUpdated(const QStringList& keys, const QDateTime& at) = 0;
    // Writes the stores' pending saves now and returns once they are on disk (the program's end).
    virtual void flush() = 0;
};

// The History-menu snapshot cache of the browsers (each browser's History menu read ahead of time).
class BrowserHistoryMenuSeam {
public:
    virtual ~BrowserHistoryMenuSeam() = default;
    // Whether the browser's History menu can be read.
    virtual bool supports(const std::optional<QString>& bundleIdentifier, const std::optional<QUrl>& bundleURL) const = 0;
    // Forgets everything of the apps not in the list.
    virtual void prune(const QSet<QString>& keepingAppIDs) = 0;
    // When the snapshot of this app process was last loaded; none when never.
    virtual std::optional<Duration> lastLoadedAt(const QString& appID, qint32 pid) const = 0;
    // Starts a background load of the snapshot; returns at once.
    virtual void request(const QString& appID, qint32 pid) = 0;
};

// The tab-preview recorder and its cache.
class TabPreviewSeam {
public:
    virtual ~TabPreviewSeam() = default;
    virtual void startRecorder() = 0; // cheap when already started
    virtual QCoro::Task<void> ensureCacheIndexLoaded() = 0;
    // One report of tab targets; returns at once, and does nothing while the recorder is stopped.
    virtual void ingest(const BrowserTabPreviewSnapshot& snapshot) = 0;
    // The favicons the cache holds for the keys; keys without one are absent.
    virtual QCoro::Task<QHash<BrowserTabFaviconKey, QByteArray>> favicons(QList<BrowserTabFaviconKey> keys) = 0;
    // Stores the favicon of a key in memory and on disk, replacing an earlier one. The central
    // state never hands it a private tab's key, icon or title.
    virtual QCoro::Task<void> storeFavicon(QByteArray data, BrowserTabFaviconKey key, BrowserTabFaviconSource source,
                                           QString title) = 0;
};

// Auto-quit's views: the countdown beat.
class AutoQuitActionsSeam {
public:
    virtual ~AutoQuitActionsSeam() = default;
    virtual void tickCountdownClock() = 0;
};

// The readers of the AI assistants' local conversation data and the watch on their data folders.
class ConversationsSeam {
public:
    virtual ~ConversationsSeam() = default;
    enum class Assistant { Dived, Claude, WorkBuddy, DSH };
    struct ReadInputs {
        std::optional<QDateTime> viewedUntil;       // Claude: sessions viewed up to then count as read
        std::optional<QDateTime> processLaunchDate; // DSH: the launch of the process read
    };
    using Done = std::function<void(QList<DivedSidebarProjectInfo>)>;
    // Reads the assistant's projects in display order off the main thread; `done` comes on the
    // main thread, once.
    virtual void read(Assistant assistant, const ReadInputs& inputs, Done done) = 0;
    // The data of the assistant changed since its last refresh started.
    virtual bool hasChanged(const QString& bundleIdentifier) const = 0;
    virtual void clearChanged(const QString& bundleIdentifier) = 0;
    // The assistant's data folders are watched.
    virtual bool isWatched(const QString& bundleIdentifier) const = 0;
    // Makes the watched assistants equal to this set of bundle identifiers.
    virtual void watch(const QSet<QString>& bundleIdentifiers) = 0;
};

// Media sessions: the now-playing service. The transport commands, seeks and mode changes serve
// system now-playing players only (other targets: false, or the stored list unchanged); their
// completions are called once.
class PlayerSeam {
public:
    virtual ~PlayerSeam() = default;
    using Report = std::function<void(const QList<NowPlayingInfo>&)>;
    // Intermediate reports may come before the final one, which comes once per refresh.
    virtual void refresh(Report system, Report artwork, Report final) = 0;
    virtual void refreshSystemPlayers(Report completion) = 0;
    virtual void setSystemChangeHandler(std::function<void()> handler) = 0;
    // Whether the system change handler hears every change of the system players (a player
    // coming or going, a new track, play and pause): then nothing need look for them.
    virtual bool announcesSystemChanges() const { return false; }
    virtual void forgetClosedChromeTabs(const QSet<QString>& tabIDs) = 0;
    // Play states read from the browsers, keyed by browser name, ":" and "<window id>:<tab id>".
    using ChromePlayerStates = QHash<QString, ChromeTabsService::MediaPlaybackState>;
    virtual void startAudioOutputMonitor(std::function<void()> onChange) = 0;

    // True only when the player confirmed the command.
    virtual void sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion) = 0;
    // The service's item list after the step.
    virtual void seek(double seconds, const MediaCommandTarget& target, Report completion) = 0;
    virtual void setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion) = 0;

    // The generic tabs that play the given sessions.
    virtual QSet<QString> audibleGenericTabIDs(const QList<NowPlayingInfo>& playing, const QList<GenericTabInfo>& tabs) const = 0;
    virtual bool isAudibleGenericBrowserSession(const NowPlayingInfo& item) const = 0;
    // The player shown in front after the list changed.
    virtual std::optional<QString> frontID(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& items,
                                           const std::optional<QString>& currentFront) const = 0;
};

// Slow reads that run off the main thread: volumes, the Trash, the VPN client, Full Disk Access.
class BackgroundReadsSeam {
public:
    virtual ~BackgroundReadsSeam() = default;
    virtual void readMountedVolumes(bool canReadVolumeFiles, std::function<void(QList<MountedVolumeInfo>)> done) = 0;
    struct TrashRead {
        std::optional<TrashInfo> info; // none: the Trash may not be read (its permission is missing)
        bool failed = false;           // the read failed otherwise: what is shown stays
    };
    virtual void readTrash(const FullDiskAccessSnapshot& snapshot, std::function<void(TrashRead)> done) = 0;
    // The watches on the Trash folders: while they report no change, a read may give its last
    // answer again. Main thread; the monitor outlives the reads.
    virtual void useTrashWatches(const TrashDirectoryMonitor* /*monitor*/) {}
    // A watched Trash folder or the set of volumes changed. Main thread.
    virtual void noteTrashChanged() {}
    virtual void readVpnConnected(std::function<void(bool)> done) = 0;
    // Whether a VPN client's state can be read at all; where it cannot, it is never connected and
    // is not asked.
    virtual bool readsVpn() const { return true; }
    // Connects the VPN when it is disconnected and disconnects it otherwise; done when the switch
    // has been asked for.
    virtual void toggleVpn(bool isConnected, std::function<void()> done) = 0;
    virtual void sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)> done) = 0;
    virtual void applyToSnapshotStore(const FullDiskAccessSnapshot& snapshot) = 0;
    // Whether a look now would find only what the events told: the Trash's summary kept under
    // watches that report no change since, Full Disk Access answered in place, no VPN client to
    // ask. Main thread.
    virtual bool answersWithoutLooking() const { return false; }
};

// Repairs of stored panel settings: the built-in Trash shortcut and shortcut icons kept outside
// the program's icon folder.
class SettingsRepairSeam {
public:
    virtual ~SettingsRepairSeam() = default;
    virtual bool hasBuiltInTrashShortcut(const AppSettings& settings) const = 0;
    virtual AppSettings migrateTrashShortcut(AppSettings settings) const = 0;
    virtual AppSettings migrateExternalIconPaths(AppSettings settings) const = 0;
};

// The Trash drawer beside the panel. Absent: it counts as hidden and is never shown.
class TrashDrawerSeam {
public:
    virtual ~TrashDrawerSeam() = default;
    virtual bool isVisible() const = 0;
    virtual void show() = 0;
    // Stops the drawer's model and hides the drawer, animated, posting its close notification.
    virtual void pauseAndHide() = 0;
    // Reads the drawer's list again (a new summary was published while it is shown).
    virtual void refreshContent() {}
};

// The system Dock switch.
class SystemDockSeam {
public:
    virtual ~SystemDockSeam() = default;
    virtual bool disableSystemDock() = 0;
    virtual bool restoreSystemDock() = 0;
};

struct AppStateSeams {
    std::shared_ptr<PanelPresenceSeam> panel;
    std::shared_ptr<TabHistorySeam> tabHistory;
    std::shared_ptr<TabPreviewSeam> tabPreviews;
    std::shared_ptr<BrowserHistoryMenuSeam> historyMenus;
    std::shared_ptr<AutoQuitActionsSeam> autoQuit;
    std::shared_ptr<ConversationsSeam> conversations;
    std::shared_ptr<PlayerSeam> player;
    std::shared_ptr<BackgroundReadsSeam> backgroundReads;
    std::shared_ptr<SystemDockSeam> systemDock;
    std::shared_ptr<SettingsRepairSeam> settingsRepair;
    std::shared_ptr<TrashDrawerSeam> trashDrawer;
};

} // namespace quaymark
