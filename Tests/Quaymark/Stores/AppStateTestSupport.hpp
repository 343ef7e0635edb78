#pragma once

#include "Foundation/NotificationCenter.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Workspace/EventMonitor.hpp"
#include "Simulated/SimulatedDesktop.hpp"
#include "Services/Browsers/BrowserWindowInventoryService.hpp"
#include "Services/Browsers/BrowserWindowRegistry.hpp"
#include "Stores/AppState/AppState.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Support/LogSince.hpp"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <memory>

namespace appstatetest {

using namespace quaymark;

// Records what the central state asks of the panel; the test decides what the panel looks like.
class FakePanel final : public PanelPresenceSeam {
public:
    bool shown = false;
    bool onScreen = false;
    bool drawer = false;
    bool dragging = false;
    int frameUpdates = 0;
    int pinnedSyncs = 0;
    int keepWarmTicks = 0;
    bool isShown() const override { return shown; }
    bool isVisibleOnScreen() const override { return onScreen; }
    bool isApplicationDrawerVisible() const override { return drawer; }
    void updateFrame() override { ++frameUpdates; }
    void synchronizePinnedMode() override { ++pinnedSyncs; }
    // With a clock: the keep-warm render at most once a minute, at these clock times.
    const Clock* warmClock = nullptr;
    QList<Duration> warmRenders;
    void keepWarmTick() override
    {
        ++keepWarmTicks;
        if (warmClock && (warmRenders.isEmpty() || warmClock->monotonic() - warmRenders.last() >= Duration(60'000)))
            warmRenders.append(warmClock->monotonic());
    }
    Duration keepWarmDueIn() const override
    {
        if (!warmClock || warmRenders.isEmpty())
            return Duration(0);
        return std::max(Duration(0), warmRenders.last() + Duration(60'000) - warmClock->monotonic());
    }
    bool isAnyDragActive() const override { return dragging; }
};

// Slow reads whose completions the test releases by hand.
class FakeReads final : public BackgroundReadsSeam {
public:
    std::vector<std::function<void(QList<MountedVolumeInfo>)>> volumeReads;
    std::vector<std::function<void(TrashRead)>> trashReads;
    std::vector<std::function<void(bool)>> vpnReads;
    std::vector<std::pair<bool, std::function<void()>>> vpnToggles;
    std::vector<std::function<void(FullDiskAccessSnapshot)>> fullDiskAccessReads;
    QList<FullDiskAccessSnapshot> appliedToStore;
    bool vpnReadable = true;

    void readMountedVolumes(bool, std::function<void(QList<MountedVolumeInfo>)> done) override { volumeReads.push_back(std::move(done)); }
    void readTrash(const FullDiskAccessSnapshot&, std::function<void(TrashRead)> done) override { trashReads.push_back(std::move(done)); }
    void readVpnConnected(std::function<void(bool)> done) override { vpnReads.push_back(std::move(done)); }
    bool readsVpn() const override { return vpnReadable; }
    void toggleVpn(bool isConnected, std::function<void()> done) override { vpnToggles.emplace_back(isConnected, std::move(done)); }
    void sampleFullDiskAccess(std::function<void(FullDiskAccessSnapshot)> done) override { fullDiskAccessReads.push_back(std::move(done)); }
    void applyToSnapshotStore(const FullDiskAccessSnapshot& s) override { appliedToStore.append(s); }
};

class FakePlayer final : public PlayerSeam {
public:
    int refreshes = 0;
    Report lastFinal;
    std::function<void()> systemChange;
    std::function<void()> audioChange;
    // The commands, seeks and mode changes asked for; each completion waits for the test.
    struct Command {
        MediaCommand command;
        MediaCommandTarget target;
        std::function<void(bool)> completion;
    };
    std::vector<Command> commands;
    struct Seek {
        double seconds;
        MediaCommandTarget target;
        Report completion;
    };
    std::vector<Seek> seeks;
    struct ModeChange {
        PlayerPlaybackMode mode;
        MediaCommandTarget target;
        Report completion;
    };
    std::vector<ModeChange> modeChanges;

    void refresh(Report, Report, Report final) override { ++refreshes; lastFinal = std::move(final); }
    void refreshSystemPlayers(Report completion) override { completion({}); }
    void setSystemChangeHandler(std::function<void()> handler) override { systemChange = std::move(handler); }
    void forgetClosedChromeTabs(const QSet<QString>&) override {}
    void startAudioOutputMonitor(std::function<void()> onChange) override { audioChange = std::move(onChange); }
    void sendOnly(MediaCommand command, const MediaCommandTarget& target, std::function<void(bool)> completion) override
    {
        commands.push_back({command, target, std::move(completion)});
    }
    void seek(double seconds, const MediaCommandTarget& target, Report completion) override
    {
        seeks.push_back({seconds, target, std::move(completion)});
    }
    void setPlaybackMode(PlayerPlaybackMode mode, const MediaCommandTarget& target, Report completion) override
    {
        modeChanges.push_back({mode, target, std::move(completion)});
    }
    // The generic tabs said to play the items.
    QSet<QString> audibleTabIDs;
    QSet<QString> audibleGenericTabIDs(const QList<NowPlayingInfo>&, const QList<GenericTabInfo>&) const override
    {
        return audibleTabIDs;
    }
    bool isAudibleGenericBrowserSession(const NowPlayingInfo&) const override { return false; }
    std::optional<QString> frontID(const QList<NowPlayingInfo>&, const QList<NowPlayingInfo>& items,
                                   const std::optional<QString>&) const override
    {
        return items.isEmpty() ? std::nullopt : std::optional(items.first().id);
    }
};

// Windows a test scan finds, and the gate its scans wait at until the test lets them through.
struct WindowScans {
    std::mutex lock;
    std::condition_variable released;
    int allowed = 0; // scans that may finish
    int started = 0;
    int finished = 0;
    QSet<qint32> lastProcessIDs; // the processes the last scan read
    QHash<qint32, QList<WindowInfo>> windowsByPID; // what the scan finds, per process

    // Lets n more scans finish (they block until then).
    void release(int n);
    int finishedCount();
    void setWindows(qint32 pid, QList<WindowInfo> windows);
    // A scanning service over these windows (each verified and on screen), blocking at the gate.
    std::shared_ptr<const BrowserWindowInventoryService> service(std::shared_ptr<WindowScans> self);
};

// Records what the tab history stores are told.
class RecordingTabHistory final : public TabHistorySeam {
public:
    void noteOpenTabs(const QHash<QString, QString>&, const QDateTime&) override
    {
        ++storeCalls;
        calls.append(QStringLiteral("open"));
    }
    void noteClosedTabTrackingTabs(const QList<BrowserOpenTab>& tabs, const QSet<QString>& completeBundles,
                                   const QDateTime& at) override
    {
        ++storeCalls;
        calls.append(QStringLiteral("closed"));
        lastOpenTabs = tabs;
        lastCompleteBundles = completeBundles;
        if (closedTabsSink)
            closedTabsSink(tabs, completeBundles, at);
    }
    void noteFocusedTabs(const QSet<QString>& keys, const QDateTime&) override
    {
        ++storeCalls;
        calls.append(QStringLiteral("focused"));
        lastFocused = keys;
    }
    void noteAudibleTabs(const QSet<QString>& keys, const QDateTime&) override
    {
        ++storeCalls;
        calls.append(QStringLiteral("audible"));
        lastAudible = keys;
    }
    void markUpdated(const QStringList& keys, const QDateTime&) override { updated.append(keys); }
    void flush() override {}
    int storeCalls = 0;
    QStringList calls; // which store was told, in order
    QList<BrowserOpenTab> lastOpenTabs;
    QSet<QString> lastCompleteBundles;
    // Also handed what the closed-tab store is told (e.g. a real store), when set.
    std::function<void(const QList<BrowserOpenTab>&, const QSet<QString>&, const QDateTime&)> closedTabsSink;
    QSet<QString> lastFocused;
    QSet<QString> lastAudible;
    QStringList updated;
};

// The desktop's status labels, counting the badge reads that consult them (one availability
// check per read). Any thread.
class CountingStatusLabels final : public platform::StatusLabels {
public:
    explicit CountingStatusLabels(std::shared_ptr<platform::StatusLabels> labels) : m_labels(std::move(labels)) {}
    bool isAvailable() const override
    {
        ++m_reads;
        return m_labels->isAvailable();
    }
    std::expected<std::optional<QString>, platform::StatusLabelError> statusLabel(qint32 pid) const override
    {
        return m_labels->statusLabel(pid);
    }
    std::expected<std::optional<QString>, platform::StatusLabelError> applicationStatusLabel(qint32 pid,
                                                                                           const QString& identifier) const override
    {
        return m_labels->applicationStatusLabel(pid, identifier);
    }
    bool announcesChanges() const override { return m_labels->announcesChanges(); }
    void setChangeHandler(std::function<void()> handler) override { m_labels->setChangeHandler(std::move(handler)); }
    int reads() const { return m_reads.load(); }

private:
    std::shared_ptr<platform::StatusLabels> m_labels;
    mutable std::atomic<int> m_reads{0};
};

// The diagnostic lines the program logged since it was made.
class CapturedDiagnostics {
public:
    // The DEBUG lines that contain `text`.
    QStringList debugLines(const QString& text)
    {
        return m_store.snapshot().ephemeralEntries.filter(text);
    }

private:
    quaymark::testing::LogSince m_store;
};

// Counts emissions of one signal (Qt Test is not linked into these tests).
class SignalCounter {
public:
    template <class Object, class Signal>
    SignalCounter(Object* object, Signal signal)
    {
        m_connection = QObject::connect(object, signal, object, [this] { ++m_count; });
    }
    ~SignalCounter() { QObject::disconnect(m_connection); }
    int count() const { return m_count; }

private:
    QMetaObject::Connection m_connection;
    int m_count = 0;
};

// A central state on a simulated desktop, a manual clock and stores in a temporary folder.
struct Harness {
    QTemporaryDir folder;
    ManualScheduler scheduler;
    NotificationCenter notifications;
    std::shared_ptr<platform::SimulatedDesktop> desktop;
    std::shared_ptr<platform::SimulatedEventMonitor> events = std::make_shared<platform::SimulatedEventMonitor>();
    std::unique_ptr<QuaymarkConfigurationStore> configuration;
    std::unique_ptr<QuaymarkRuntimeStore> runtime;
    std::shared_ptr<FakePanel> panel = std::make_shared<FakePanel>();
    std::shared_ptr<FakeReads> reads = std::make_shared<FakeReads>();
    std::shared_ptr<FakePlayer> player = std::make_shared<FakePlayer>();
    std::shared_ptr<RecordingTabHistory> history = std::make_shared<RecordingTabHistory>();
    std::shared_ptr<WindowScans> scans = std::make_shared<WindowScans>();
    // With window scans: the scanning service over `scans` and an in-memory window registry.
    bool withWindowScans = false;
    std::unique_ptr<AppState> state;
    std::shared_ptr<NotificationBadgeService> badges; // the state's, once created
    std::shared_ptr<CountingStatusLabels> statusLabels;  // what the badge service reads, once created
    std::function<void(AppState::Environment&)> beforeCreate; // last changes to the environment

    explicit Harness(std::shared_ptr<platform::SimulatedDesktop> d = nullptr);
    // A new store pair on the same files, as after a restart.
    void reopenStores();
    // Builds the central state; the seams given are installed before creation.
    AppState& create(bool withSeams = true);
    // Runs the queued events, then waits (a bounded real time) until the work the state handed to
    // other threads has come back: what a test checks next then never depends on how fast those
    // threads happened to run.
    void deliver();
    // Waits (a bounded real time) until no browser access probe runs; false when one still does.
    bool settleAccessProbes();
    // A badge read or an Accessibility tab read still out, or a window scan the fake let through whose result has not reached
    // the main thread yet. A scan held at the fake's gate is not waited for: the test releases it.
    bool isBackgroundWorkOut() const;
    static constexpr int backgroundWorkLimitMilliseconds = 10000;
    void advance(Duration by) { deliver(); scheduler.advance(by); deliver(); }
    void startState(FullDiskAccessSnapshot snapshot = FullDiskAccessSnapshot::unavailable());
};

std::shared_ptr<platform::SimulatedDesktop> smallDesktop();

// Starts an Accessibility tab read of a made-up browser window (its access unlocked, Full Disk
// Access in force); the read counts as running until the events that bring its result back to
// the main thread are processed.
void beginAccessibilityTabRead(AppState& state);
// Records one scanned window list of a process in the registry, as a scan would.
void rememberWindows(BrowserWindowRegistry& registry, const QString& appID, qint32 pid, const QList<WindowInfo>& windows);

// Starts one more process of a regular application in "/Applications/<name>.app".
void startProcess(platform::SimulatedDesktop& desktop, const QString& bundleIdentifier, const QString& name);


} // namespace appstatetest
