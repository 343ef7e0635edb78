#pragma once

#include "Foundation/Clock.hpp"
#include "Foundation/Scheduler.hpp"
#include "Platform/Platform.hpp"
#include "Platform/System/InMemoryPreferenceDomains.hpp"
#include "Simulated/DesktopFixture.hpp"
#include "Simulated/SimulatedDesktopState.hpp"

#include <QObject>
#include <QRecursiveMutex>
#include <QSet>

#include <atomic>
#include <expected>
#include <memory>
#include <mutex>

namespace quaymark::platform {

class SimulatedAccessibility;
class SimulatedBrowserBehavior;
class SimulatedEventMonitor;
class SimulatedDisplays;
class SimulatedDesktopProcessRecords;
class SimulatedKeyEvents;
class SimulatedMouseEvents;
class SimulatedTabStripActions;
class SimulatedFinder;
class SimulatedKeyboardCapture;
class SimulatedSessionCommands;
class SimulatedPowerAssertions;
class SimulatedSessionEvents;
class SimulatedNetworkConfigurationTool;
class SimulatedMediaRemote;
class SimulatedOpenCommand;
class SimulatedStatusLabels;
class SimulatedVolumes;
class SimulatedLoginItems;
class SimulatedPermissions;
class SimulatedAutomationConsent;
class SimulatedSettingsPanes;
class SimulatedScriptRunner;
class SimulatedWindowServer;
class SimulatedWorkspace;

// An in-memory desktop: applications, windows, displays and Spaces, accessibility trees, browsers
// with windows and tabs, permissions and the login item. It serves every platform interface and
// sends the notifications the real system sends for each change, synchronously on the caller's
// thread (the main thread). Tests change it through the methods below.
class SimulatedDesktop : public QObject, public std::enable_shared_from_this<SimulatedDesktop> {
    Q_OBJECT
public:
    explicit SimulatedDesktop(SimulatedDesktopState state = {}, const Clock& clock = SystemClock::shared());
    ~SimulatedDesktop() override;

    static std::expected<std::shared_ptr<SimulatedDesktop>, FixtureError>
    fromFile(const QString& path, const Clock& clock = SystemClock::shared());


    // The interface set served by this desktop; it keeps the desktop alive.
    Platform platform();
    // The desktop entries of its applications: the "applications" folder beside the fixture file
    // (set by fromFile), read before the environment's folders. Empty: the environment's only.
    const QString& applicationsFolder() const { return m_applicationsFolder; }

    SimulatedWorkspace& workspace() { return *m_workspace; }
    SimulatedWindowServer& windowServer() { return *m_windowServer; }
    SimulatedDisplays& displays() { return *m_displays; }
    SimulatedAccessibility& accessibility() { return *m_accessibility; }
    SimulatedScriptRunner& scriptRunner() { return *m_scriptRunner; }
    SimulatedLoginItems& loginItems() { return *m_loginItems; }
    SimulatedPermissions& permissions() { return *m_permissions; }
    // Its system settings' pages (the platform's settingsPanes).
    SimulatedSettingsPanes& settingsPanes() { return *m_settingsPanes; }
    SimulatedAutomationConsent& automationConsent() { return *m_automationConsent; }
    // Its preference domains (also the platform's).
    const std::shared_ptr<PreferenceDomains>& preferenceDomains() const { return m_preferenceDomains; }
    SimulatedKeyEvents& keyEvents() { return *m_keyEvents; }
    SimulatedMouseEvents& mouseEvents() { return *m_mouseEvents; }
    // What browsers do with the pointer, their tab context menus and their keyboard commands.
    SimulatedTabStripActions& tabStrip() { return *m_tabStrip; }
    SimulatedStatusLabels& statusLabels() { return *m_statusLabels; }
    SimulatedNetworkConfigurationTool& networkConfiguration() { return *m_networkConfiguration; }
    SimulatedMediaRemote& mediaRemote() { return *m_mediaRemote; }
    SimulatedVolumes& volumes() { return *m_volumes; }
    SimulatedEventMonitor& eventMonitor() { return *m_eventMonitor; }
    SimulatedBrowserBehavior& browserBehavior() { return *m_browserBehavior; }
    // The store of the system's preference domains (in memory unless this is called), for every
    // platform set handed out after the call.
    void usePreferenceDomains(std::shared_ptr<PreferenceDomains> domains) { m_preferenceDomains = std::move(domains); }
    // Alert sounds played through the platform's beep so far.
    int beepCount() const { return m_beeps.load(); }
    SimulatedOpenCommand& openCommand() { return *m_openCommand; }
    // Its processes: the running applications, and the records a test sets.
    SimulatedDesktopProcessRecords& processRecords() { return *m_processRecords; }

    // Runs what applications do later (a quit that takes a while). By default one over the
    // desktop's clock on Qt timers; tests install their manual scheduler. Main thread.
    Scheduler& scheduler();
    void setScheduler(Scheduler* scheduler);

    // Guards the desktop: every interface call and every change holds it, so workers (which make
    // the blocking accessibility calls) and the main thread can share the desktop. Pointers from
    // the lookups below stay valid only while it is held. Notifications go out on the thread that
    // made the change; receivers on other threads get them queued.
    std::unique_lock<QRecursiveMutex> lock() const { return std::unique_lock<QRecursiveMutex>(m_mutex); }

    const SimulatedDesktopState& state() const { return m_state; }
    // Grows with every change of applications, windows, browsers, permissions and the other state
    // the interfaces answer from (not with pointer moves): an answer computed at one value holds
    // while it stays. Any thread.
    quint64 changeGeneration() const { return m_changeGeneration.load(std::memory_order_acquire); }
    const Clock& clock() const { return m_clock; }

    // --- lookups -------------------------------------------------------------------------------
    const SimulatedApplication* runningApplication(qint32 pid) const;
    const SimulatedApplication* installedApplication(const QString& bundleIdentifier) const;
    const SimulatedApplication* installedApplicationAtPath(const QString& bundlePath) const;
    const SimulatedWindow* window(quint32 number) const;
    // Windows of one process, front to back.
    QList<const SimulatedWindow*> windowsOf(qint32 pid) const;
    // On screen now: shown, not minimised, its application not hidden, its Space current.
    bool isWindowOnScreen(const SimulatedWindow& window) const;
    // On a current Space of its display (or on every Space).
    bool isOnCurrentSpace(const SimulatedWindow& window) const;
    // The front-most window of the process that can take focus, or nullptr.
    const SimulatedWindow* focusedWindow(qint32 pid) const;
    std::optional<qint32> frontmostPid() const;
    const SimulatedBrowserWindow* browserWindowFor(quint32 windowNumber) const;
    const SimulatedDisplay* primaryDisplay() const;
    QImage iconImage(const SimulatedApplication& application) const;

    // --- changes -------------------------------------------------------------------------------
    // Adds an installed application (not running unless its pid is set).
    void installApplication(SimulatedApplication application);
    // Starts an installed application; answers its new pid. Opens one window unless withWindow is false.
    std::optional<qint32> launch(const QString& bundleIdentifier, bool activates = true, bool withWindow = true);
    // Ends a process the way the application would on a quit request (unless it refuses) or on force.
    // An application that asks to save first shows a sheet and stays; one that takes a while ends
    // after its delay. Answers whether the process ended now.
    bool quit(qint32 pid, bool force = false);
    bool activate(qint32 pid, ActivationOption options = ActivationOption::AllWindows);
    bool setHidden(qint32 pid, bool hidden);
    // The menu bar a running application shows from now on (after the system menu).
    bool setMenuBar(qint32 pid, QList<SimulatedMenuItem> menuBar);

    // Opens a window for its ownerPid; number 0 picks a free one. Answers the number.
    std::optional<quint32> openWindow(SimulatedWindow window, bool inFront = true);
    bool closeWindow(quint32 number);
    bool moveWindow(quint32 number, const QRectF& bounds);
    bool retitleWindow(quint32 number, const QString& title);
    bool setWindowMinimized(quint32 number, bool minimized);
    // Brings the window to the front of all windows, un-minimising it unless told not to.
    bool raiseWindow(quint32 number, bool unminimizes = true);
    bool moveWindowToSpace(quint32 number, quint64 space);

    // Browser windows and tabs. Window numbers name the window-server window of a browser window.
    std::optional<quint32> openBrowserWindow(qint32 pid, SimulatedBrowserWindow browserWindow, QRectF bounds);
    bool addTab(quint32 windowNumber, SimulatedTab tab, int position = -1, bool select = false); // position: 0-based, -1 last
    bool closeTab(qint32 pid, const QString& tabId);
    bool moveTab(qint32 pid, const QString& tabId, quint32 toWindowNumber, int position = -1);
    bool selectTab(qint32 pid, const QString& tabId);
    bool updateTab(qint32 pid, const QString& tabId, const QString& title, const QString& url);
    bool setTabLoading(qint32 pid, const QString& tabId, bool loading);
    // What the tab's page plays now; none: the page has no media element.
    bool setTabMedia(qint32 pid, const QString& tabId, std::optional<SimulatedTabMedia> media);
    // Loads a page into the tab: the page it showed joins its back history, its forward history
    // is dropped.
    bool navigateTab(qint32 pid, const QString& tabId, const QString& title, const QString& url);
    // The tab shows its previous (next) page again; false when its history has none.
    bool goBackInTab(qint32 pid, const QString& tabId);
    bool goForwardInTab(qint32 pid, const QString& tabId);
    // The browser's last closed tab comes back, selected, at its place in its window (in a new
    // window when that one is gone); false when it has none.
    bool reopenClosedTab(qint32 pid);

    void setDisplays(QList<SimulatedDisplay> displays);
    bool switchSpace(quint32 displayId, quint64 space);
    void movePointer(const QPointF& appKitLocation);
    void setPressedMouseButtons(unsigned buttons);
    // Input and keyboard focus of the program's own windows.
    void setLastWindowEvent(std::optional<WindowEvent> event);
    void setKeyWindowDisplay(std::optional<quint32> displayID);

    // afterRestart: the change reaches only newly started processes (the running program keeps
    // its launch-time value, as the system does with some grants); now: both, at once.
    enum class PermissionTakesEffect { now, afterRestart };
    void setPermission(PrivacyPermission permission, PermissionStatus status,
                       PermissionTakesEffect takesEffect = PermissionTakesEffect::now);
    void setAutomationPermission(const QString& targetBundleIdentifier, PermissionStatus status);
    void setLoginItemStatus(LoginItemStatus status);
    void setAccessibilityResponds(qint32 pid, bool responds);
    void setAllowsJavaScriptFromAppleEvents(qint32 pid, bool allows);
    // Each accessibility call of the application takes this long to answer (none: at once).
    void setAccessibilityAnswerDelay(qint32 pid, std::optional<Duration> delay);
    void setWindowNumberLookupAvailable(bool available);
    // The Dock badge text of a running application; none removes it.
    bool setStatusLabel(qint32 pid, std::optional<QString> label);
    // Mounts a volume (false when its path is empty or already mounted) or unmounts the one at a
    // path (false when none is mounted there), with the disk events and the workspace notification.
    bool mountVolume(MountedVolume volume);
    bool unmountVolume(const QString& path);

    // A system process started again: "cfprefsd" writes the preference domains out, "Dock" and
    // "Finder" end and come back with new pids (the Finder with its windows). False for a process
    // that is not running or not known.
    bool restartSystemProcess(const QString& processName);
    int systemProcessRestarts(const QString& processName) const;

    // The connection state of a VPN configuration, as the network-configuration tool sees it now.
    std::optional<bool> isNetworkServiceConnected(const QString& name) const;

    // --- what applications do with their own elements (SimulatedElementActions.cpp) -------------
    // The first element with the identifier in the application's windows, front to back, or nullptr.
    const SimulatedElement* elementWithIdentifier(qint32 pid, const QString& identifier) const;
    // Shows or hides that element (a sidebar the user closes); false when there is none.
    bool setElementHidden(qint32 pid, const QString& identifier, bool hidden);
    // A press on a window's element, by its child path: a row with "AXSelected" becomes the one
    // selected row of its window, a row with "AXDisclosing" folds or unfolds the rest of its group,
    // and the element's press effect runs.
    void pressElement(quint32 windowNumber, const QList<int>& path);
    // A key-down posted to a process runs the enabled menu item whose key equivalent it is (its
    // press effect and its menu command); answers whether one ran.
    bool pressKeyEquivalent(qint32 pid, const KeyEvent& event);
    void performPressEffect(qint32 pid, const SimulatedPressEffect& effect);
    // What an application does for one of its menu commands (a menu item's identifier, such as
    // "newWindow"); false for a command it has no behaviour for.
    bool performMenuCommand(qint32 pid, const QString& command);
    // The file manager's Put Back command ("putBack") is on, with Command-Delete, while an item of
    // its Trash is selected, and "Move to Trash" ("moveToTrash") is off then.
    void setFileManagerPutBackAvailable(bool available);
    // Its Put Back command: the selected Trash item goes back; false when none could.
    bool performFileManagerPutBack();
    // Whether a sheet is attached to the window (an application asking to save, say).
    bool hasSheet(quint32 windowNumber) const;

Q_SIGNALS:
    // Things a user would see happen that no platform notification reports.
    void menuItemPressed(qint32 pid, const QStringList& titlePath);
    void elementActionPerformed(qint32 pid, const QString& elementIdentifier, const QString& action);
    void urlOpened(const QUrl& url, const QString& applicationBundleIdentifier);

private:
    friend class SimulatedAccessibility;
    friend class SimulatedWorkspace;

    void noteChange() { m_changeGeneration.fetch_add(1, std::memory_order_acq_rel); }
    // Held through a change: the generation moves before it and again once it is done.
    struct ChangeNote {
        explicit ChangeNote(SimulatedDesktop& desktop) : desktop(desktop) { desktop.noteChange(); }
        ~ChangeNote() { desktop.noteChange(); }
        ChangeNote(const ChangeNote&) = delete;
        ChangeNote& operator=(const ChangeNote&) = delete;
        SimulatedDesktop& desktop;
    };
    SimulatedApplication* mutableRunning(qint32 pid);
    SimulatedWindow* mutableWindow(quint32 number);
    SimulatedBrowserWindow* mutableBrowserWindow(quint32 windowNumber, SimulatedApplication** owner = nullptr);
    std::pair<SimulatedBrowserWindow*, int> findTab(qint32 pid, const QString& tabId);
    quint32 freeWindowNumber() const;
    qint32 freePid() const;
    quint64 spaceForNewWindow(const QRectF& bounds) const;
    QRectF defaultWindowBounds() const;

    // Notification helpers: remember focus before a change, announce what moved after it.
    struct FocusSnapshot {
        std::optional<qint32> frontmost;
        QHash<qint32, quint32> focused;
        // For the window server's events: windows on screen front to back, and the key window (the
        // frontmost application's focused one; 0 for none).
        QList<quint32> onScreen;
        quint32 keyWindow = 0;
    };
    FocusSnapshot focusSnapshot() const;
    void announceFocusChanges(const FocusSnapshot& before);
    void windowListChanged();
    void postWindowServerEvent(WindowServerEventKind kind, quint32 windowNumber = 0);
    void postAccessibility(const AccessibilityElement& element, const QString& notification);
    void postWindowNotification(quint32 number, const QString& notification);
    void browserWindowChanged(quint32 windowNumber, const QString& previousTitle);
    // A polite quit the application does not carry out at once: true when it asks to save or ends later.
    bool defersQuit(SimulatedApplication& app);

    mutable QRecursiveMutex m_mutex;
    std::atomic<int> m_beeps{0};
    std::atomic<quint64> m_changeGeneration{0};
    // The file manager's scripting, made with the first platform.
    std::shared_ptr<SimulatedFinder> m_fileManager;
    // Keeping awake, sleep and lock, and the keyboard: made with the first platform set.
    std::shared_ptr<SimulatedPowerAssertions> m_powerAssertions;
    std::shared_ptr<SimulatedSessionEvents> m_sessionEvents;
    std::shared_ptr<SimulatedKeyboardCapture> m_keyboardCapture;
    std::shared_ptr<SimulatedSessionCommands> m_sessionCommands;
    // The simulated system's preference domains, one store for every platform set handed out.
    std::shared_ptr<PreferenceDomains> m_preferenceDomains = std::make_shared<InMemoryPreferenceDomains>();
    SimulatedDesktopState m_state;
    const Clock& m_clock;
    mutable QHash<QString, QImage> m_iconCache; // by bundle path and name
    QString m_applicationsFolder;
    std::unique_ptr<SimulatedWorkspace> m_workspace;
    std::unique_ptr<SimulatedWindowServer> m_windowServer;
    std::unique_ptr<SimulatedDisplays> m_displays;
    std::unique_ptr<SimulatedAccessibility> m_accessibility;
    std::unique_ptr<SimulatedScriptRunner> m_scriptRunner;
    std::unique_ptr<SimulatedLoginItems> m_loginItems;
    std::unique_ptr<SimulatedPermissions> m_permissions;
    std::unique_ptr<SimulatedSettingsPanes> m_settingsPanes;
    std::unique_ptr<SimulatedAutomationConsent> m_automationConsent;
    std::unique_ptr<SimulatedKeyEvents> m_keyEvents;
    std::unique_ptr<SimulatedMouseEvents> m_mouseEvents;
    std::unique_ptr<SimulatedTabStripActions> m_tabStrip;
    // Served to other threads: they keep their own copies under a lock.
    std::unique_ptr<SimulatedStatusLabels> m_statusLabels;
    std::unique_ptr<SimulatedNetworkConfigurationTool> m_networkConfiguration;
    std::unique_ptr<SimulatedMediaRemote> m_mediaRemote;
    std::unique_ptr<SimulatedVolumes> m_volumes;
    std::unique_ptr<SimulatedEventMonitor> m_eventMonitor;
    std::unique_ptr<SimulatedBrowserBehavior> m_browserBehavior;
    std::unique_ptr<SimulatedOpenCommand> m_openCommand;
    std::unique_ptr<SimulatedDesktopProcessRecords> m_processRecords;
    std::unique_ptr<Scheduler> m_ownScheduler;
    Scheduler* m_scheduler = nullptr;
    QHash<QString, int> m_systemProcessRestarts;
    QSet<qint32> m_pendingQuits; // processes that end when their quit delay has passed
};

} // namespace quaymark::platform
