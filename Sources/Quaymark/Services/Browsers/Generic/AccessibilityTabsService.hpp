#pragma once

#include "Foundation/Clock.hpp"
#include "Models/Browsers/Generic/AccessibilityTabCloseResult.hpp"
#include "Models/Browsers/Generic/AccessibilityTabsSnapshot.hpp"
#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/TabMoves/BrowserTabMoveResult.hpp"
#include "Models/Browsers/BrowserTabShortcutInventoryObservation.hpp"
#include "Models/Permissions/FullDiskAccessSnapshot.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Platform/Accessibility/AccessibilityElement.hpp"
#include "Services/Browsers/Generic/BrowserTabDragGeometry.hpp"
#include "Services/Browsers/Generic/GenericTabIconLookup.hpp"
#include "Services/Browsers/Generic/GenericTabPageJoin.hpp"
#include "Services/Browsers/Sessions/BrowserSessionTabLookup.hpp"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QSet>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class ScriptableChromiumTabIdentityService;
class Sleeper;
struct AccessibilityWindowMatchCandidate;

namespace platform {
class Accessibility;
class KeyEvents;
class MouseEvents;
class Permissions;
class ScriptRunner;
class WindowServer;
class Workspace;
} // namespace platform

// A tab's place in a Safari window, as the address script reports it.
struct SafariTabURLKey {
    quint32 windowID = 0;
    int index = 0; // from 0
    bool operator==(const SafariTabURLKey&) const = default;
};
inline size_t qHash(const SafariTabURLKey& key, size_t seed = 0) { return qHashMulti(seed, key.windowID, key.index); }

// Seams to the browser-tab subsystem: favicon lookups and Safari's address script. Without them
// the scan still lists every tab, without icons (or with the fallback icon) and addresses from the
// tab buttons and web areas only.
class SafariTabURLReader {
public:
    virtual ~SafariTabURLReader() = default;
    virtual QHash<SafariTabURLKey, QString> urls(qint32 ownerPID, const QList<quint32>& windowIDs) = 0;
    // A value that stays while the addresses asked again would be the same; none where the reader
    // cannot tell. Any thread.
    virtual std::optional<quint64> answerGeneration() const { return std::nullopt; }
};

// What Safari's scripted move did: moved and checked; declined or failed before touching the tab;
// or ran the move but could not confirm it (the tab may stand anywhere now, so nothing else may
// be tried on it: a drag would move whichever tab now sits at the old place).
enum class SafariTabMoveOutcome { moved, declined, unverified };

// Seam to Safari's scripted tab move.
class SafariScriptedTabMover {
public:
    virtual ~SafariScriptedTabMover() = default;
    virtual SafariTabMoveOutcome move(const BrowserAccessibilityTabMoveRequest& request) = 0;
};

// How a tab move through this service ended. actedUnverified: a scripted move ran but was not
// confirmed; the caller must not try another route (reopening or dragging) on the same tab.
enum class BrowserTabMoveAttempt { moved, notMoved, actedUnverified };

// Seam to the tab-move subsystem: Safari closes one tab by its own script. Without it the
// automation close of a Safari tab is left out (false).
class SafariTabCloser {
public:
    virtual ~SafariTabCloser() = default;
    virtual bool close(const GenericTabInfo& tab) = 0;
};

// Reads the tabs of browsers that are not read by script: finds each window-server window's
// accessibility window, walks its tab strip, reads title, address and selection of each tab button,
// decides whether the window is private and attaches favicons. It also acts on those tabs: finds a
// tab again, selects it, brings its window forward with keyboard focus and posts key commands to the
// browser process. Synchronous: call it off the main thread (its waits sleep the calling thread in
// steps of at most 0.02 s). Every element visited gets a 0.15 s messaging time-out; walks are bounded.
class AccessibilityTabsService {
public:
    static constexpr Duration messagingTimeout = Duration(150);
    static constexpr int maxTraversalDepth = 16;
    static constexpr int maxVisitedNodes = 1400;
    static constexpr Duration remoteWindowBudget = Duration(180);
    static constexpr auto safariBundleIdentifier = "com.apple.Safari";

    struct Dependencies {
        std::shared_ptr<platform::Accessibility> accessibility;
        std::shared_ptr<platform::WindowServer> windowServer;
        std::shared_ptr<platform::Permissions> permissions;
        std::shared_ptr<GenericTabIconLookup> iconService;
        std::shared_ptr<SafariTabURLReader> safariTabURLService;
        std::shared_ptr<platform::KeyEvents> keyEvents; // none: no key command can be posted
        const Clock* clock = nullptr;                    // none: the system clock
        Sleeper* sleeper = nullptr;                      // none: the calling thread really sleeps
        std::shared_ptr<platform::Workspace> workspace;  // the running application of a tab's process
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
        std::shared_ptr<SafariTabCloser> safariTabCloser;
        Duration scriptTimeout = seconds(5); // every script run ends by then
        // The tab moves: synthesised mouse input and Safari's scripted move.
        std::shared_ptr<platform::MouseEvents> mouseEvents; // none: no drag can be made
        std::shared_ptr<SafariScriptedTabMover> safariTabMover; // none: Safari's scripted move fails
        // The browsers' session files: addresses of tabs the tree shows without one.
        std::shared_ptr<BrowserSessionTabLookup> sessionTabs;
    };

    // Key commands, ANSI virtual key codes with the system's modifier flags.
    static constexpr quint64 commandFlag = 0x100000;
    static constexpr quint64 commandShiftFlags = 0x120000;
    static constexpr Duration pollInterval = Duration(20);
    static constexpr Duration selectionTimeout = Duration(120);
    static constexpr Duration forcedSelectionTimeout = Duration(180);
    static constexpr Duration keyboardFocusTimeout = Duration(350);
    static constexpr Duration shortcutObservationTimeout = Duration(700);
    static constexpr Duration typingDelay = Duration(50); // after command-L, before the address
    static constexpr Duration tabCountAboveTimeout = Duration(800);
    static constexpr Duration tabCountBelowTimeout = Duration(300);
    static constexpr Duration selectedPageTimeout = Duration(1500); // a selected tab's page to show

    struct IndexedTab {
        int index = 0;
        QString title;
        std::optional<QString> url;
        bool isSelected = false;
        platform::AccessibilityElement element;
        QString identity; // the element's lasting name (GenericTabInfo::element); empty where none
    };

    struct SystemWindowIdentity {
        quint32 id = 0;
        QRectF frame;
        QString title;
    };

    // The lasting names of tabs, carried across the browser's own re-creation of their elements
    // (a moved tab, every tab after a dialog closed): a tab whose element is new takes the name of
    // the one gone from its window's last read that it stands for, by its address where only it
    // and that one show it, else by its title where as many of that title came as went, in their
    // order. Shared by every copy of the service; any thread. At most a bounded number of windows
    // and names are kept.
    class TabNames {
    public:
        static constexpr qsizetype maximumWindows = 512;
        static constexpr qsizetype maximumNames = 8192;
        // Renames the window's tabs (GenericTabInfo::element) to their lasting names, and keeps
        // them as the window's last read.
        void carry(quint32 window, QList<GenericTabInfo>& tabs);
        // The lasting name of an element's name; the name itself where it was never carried.
        QString lasting(const QString& name) const;
        // The address of the page a tab's element showed when it last had this title, as its own
        // page gave it; kept per element (a bounded number).
        std::optional<QString> page(const QString& element, const QString& title) const;
        void keepPage(const QString& element, const QString& title, const QString& url);

    private:
        struct Seen {
            QString name;
            QString title;
            std::optional<QString> url;
        };
        mutable QMutex m_mutex;
        QHash<QString, QString> m_lasting; // an element's name → the lasting one, where they differ
        QHash<quint32, QList<Seen>> m_windows;
        QHash<QString, std::pair<QString, QString>> m_pages; // an element's name → its title and address
    };

    explicit AccessibilityTabsService(Dependencies dependencies);
    // The tab icon service when it is made after the reader (the program's start-up wiring). Main
    // thread: every read works on a copy of the service taken there.
    void setIconService(std::shared_ptr<GenericTabIconLookup> iconService) { m_deps.iconService = std::move(iconService); }
    // The session files' reader, made at start-up as the icon service is; main thread.
    void setSessionTabs(std::shared_ptr<BrowserSessionTabLookup> sessionTabs) { m_deps.sessionTabs = std::move(sessionTabs); }
    const std::shared_ptr<BrowserSessionTabLookup>& sessionTabs() const { return m_deps.sessionTabs; }

    AccessibilityTabsSnapshot snapshot(const QList<AccessibilityTabScanTarget>& targets,
                                       const FullDiskAccessSnapshot& fullDiskAccessSnapshot) const;
    // What a snapshot of the targets reads besides the targets themselves, where the service can
    // tell: Accessibility's answer generation with, for Safari, the address reader's, and the
    // icon lookup's input stamps per target. While it stays, a snapshot of the same targets under
    // the same Full Disk Access reads the same tabs, except for what it took from the session
    // files (see AccessibilityTabsSnapshot::readSessionFiles).
    struct ReadInputs {
        quint64 answerGeneration = 0;
        QList<QList<std::optional<FileStamp>>> iconFiles; // per target with an icon context
        bool operator==(const ReadInputs&) const = default;
    };
    std::optional<ReadInputs> readInputs(const QList<AccessibilityTabScanTarget>& targets) const;

    // A cheap sign that a browser process is as its last read left it: it still runs, and its
    // first window's tree answers one call in time (the count of its windows; -1 where none are
    // listed).
    struct LifeSign {
        bool running = false;
        std::optional<qsizetype> windows;  // none: no answer in time
        std::optional<quint64> silences;   // the calls it let run out of time; none: held as not answering
        bool answers() const { return running && windows && silences; }
        bool operator==(const LifeSign&) const = default;
    };
    QHash<qint32, LifeSign> signsOfLife(const QList<qint32>& pids) const;

    // --- readers shared with the tab actions ------------------------------------------------------
    using Element = platform::AccessibilityElement;
    QList<Element> elementsAttribute(const QString& name, const Element& element) const;
    std::optional<QPointF> pointAttribute(const QString& name, const Element& element) const;
    std::optional<QSizeF> sizeAttribute(const QString& name, const Element& element) const;
    std::optional<QString> stringAttribute(const QString& name, const Element& element) const;
    std::optional<double> numberAttribute(const QString& name, const Element& element) const;
    std::optional<QString> urlStringAttribute(const QString& name, const Element& element) const;
    std::optional<QString> tabTitle(const Element& tab) const;
    bool isSelected(const Element& tab) const;
    // The web page a tab stands for in the tree (a browser tab's page where the tree links it).
    std::optional<Element> tabPage(const Element& tab) const;
    // The address of a tab's own page: kept from the last read while the tab keeps its title and
    // is not selected, else read from the page the tree links it to (isLoading: that page is
    // still loading; such a page's address is not kept).
    std::optional<QString> tabPageURL(const Element& tab, const QString& identity, const QString& title, bool selected,
                                      bool* isLoading = nullptr) const;
    // Where more than one tab of a strip reads selected (a state left behind around a switch),
    // only the one whose page shows stays selected, where exactly one's does.
    void keepShownSelection(QList<bool>& selected, const QList<Element>& tabs) const;
    // The window's tab buttons, and its tabs; none where the browser did not answer the read whole
    // (a read it cut short by a stall lists too few tabs, some without their titles or selection).
    std::optional<QList<Element>> tabElements(const Element& window, int minimumCount) const;
    std::optional<QList<IndexedTab>> indexedTabs(const Element& window, int minimumCount) const;
    // Polls until the strip holds expectedCount tabs whose frames stayed the same over two polls.
    std::optional<QList<IndexedTab>> waitForStableIndexedTabs(const Element& window, int expectedCount,
                                                              Duration timeout) const;
    QList<GenericTabHistoryRecord> webpageRecords(const Element& window) const;
    // The window's web pages with their titles, addresses and whether each is the one shown.
    QList<GenericTabPageJoin::Page> webpages(const Element& window) const;
    // The address of the page the window shows, its selected tab being of this title.
    std::optional<QString> shownPageURL(const QString& selectedTitle, const Element& window) const;
    QList<SystemWindowIdentity> currentSystemWindows(qint32 ownerPID) const;
    std::optional<Element> matchingBrowserWindow(qint32 ownerPID, quint32 windowID, const QList<Element>& windows) const;
    // An accessibility window as the window matching reads it (number, frame, title).
    AccessibilityWindowMatchCandidate matchCandidate(const Element& window, int index) const;

    // --- finding a tab again -----------------------------------------------------------------------
    // The first tab with both the index and the exact title, else the only tab with that title.
    static std::optional<IndexedTab> matchingTab(int index, const QString& title, const QList<IndexedTab>& tabs);
    // Plain selection: whatever tab sits at the index now, else matchingTab.
    static std::optional<IndexedTab> matchingSelectionTab(int index, const QString& title, const QList<IndexedTab>& tabs);
    // A remembered shortcut target, by the shortcut identity rule.
    static std::optional<IndexedTab> matchingShortcutTab(const GenericTabInfo& tab, const QList<IndexedTab>& tabs);
    // A command's target (close, duplicate, new tab, private window, address): the only tab with
    // the tab's address, else matchingTab. Never a tab by index alone: after a tab closed or moved,
    // another tab sits there.
    static std::optional<IndexedTab> matchingCommandTab(const GenericTabInfo& tab, const QList<IndexedTab>& tabs);
    // The tab by its element where both it and the strip have lasting names: the tab, or none when
    // it is no longer there (another tab may have its place and title). Unknown (nothing decided)
    // where either lacks such names.
    enum class ElementMatch { found, gone, unknown };
    static std::pair<ElementMatch, std::optional<IndexedTab>> matchingElementTab(const GenericTabInfo& tab,
                                                                               const QList<IndexedTab>& tabs);
    // Where the element is no longer listed (the tab closed, or the browser rebuilt its strip): the
    // one tab with the tab's address; never one by place or title, which may be another tab's.
    static std::optional<IndexedTab> matchingUniqueTab(const GenericTabInfo& tab, const QList<IndexedTab>& tabs);

    // --- selection and focus -----------------------------------------------------------------------
    // Selects the tab (stable identity: the shortcut rule; else index first), confirms the
    // selection and, when asked, the keyboard focus of its window.
    bool activate(const GenericTabInfo& tab, bool requiresStableIdentity, bool requiresKeyboardFocus) const;

    // A tab selected for a command, found with matchingCommandTab.
    struct SelectedTab {
        Element application;
        Element window;
        IndexedTab tab;
    };
    std::optional<SelectedTab> selectForCommand(const GenericTabInfo& tab) const;
    // Selects the tab found by index and title (matchingTab), pressing it and, when the press is
    // ignored, setting its value; false when it is not selected within 0.12 + 0.18 s.
    bool selectMatchingTab(const GenericTabInfo& tab) const;

    bool focusWindowForBrowserInteraction(const GenericWindowTabsInfo& window) const;
    bool waitForBrowserKeyboardFocus(std::optional<int> selectedTabIndex, const Element& window, const Element& appElement,
                                     Duration timeout) const;
    bool waitForSelectedTab(int index, const Element& window, Duration timeout) const;
    // Application frontmost, window main and focused, raised, and the application's focused window;
    // failures are ignored.
    void focusAndRaise(const Element& window, const Element& appElement) const;
    // Right after a keyboard command: polls the tab's window for 0.7 s until its tab count meets
    // the expectation and an active tab can be told.
    BrowserTabShortcutInventoryObservation observeShortcutInventory(const GenericTabInfo& tab,
                                                                    BrowserTabShortcutTabCountExpectation expectation) const;

    // --- key commands, posted to the browser process only -------------------------------------------
    bool postShortcut(quint16 keyCode, quint64 flags, qint32 pid) const;
    bool postCommand(quint16 keyCode, qint32 pid) const;
    bool postCommandW(qint32 pid) const;
    // Command-L, a pause, the whole address as one typed event, Return.
    bool navigate(const QString& address, qint32 ownerPID) const;

    // The window's tab strip (tab buttons, untitled ones counted) grows above the count within
    // 0.8 s, or falls below it within 0.3 s (a strip that cannot be read is not fewer), of the time
    // the browser answers (waitUntilAnswered).
    bool waitForTabCountAbove(int count, const Element& window) const;
    bool waitForTabCountBelow(int count, const Element& window) const;

    // --- tab and window commands ---------------------------------------------------------------------
    // Every command that starts from a tab selects it first (found by matchingCommandTab) and then
    // tries a menu item, a key command and, for closing and duplicating, a script; each confirms
    // its effect on the tab or window count. The close and the scripts do not select first.
    static constexpr Duration windowCountTimeout = Duration(500);
    static constexpr int closeButtonSearchLimit = 80;
    static constexpr int windowCloseButtonSearchLimit = 40;
    static constexpr int windowCloseButtonSearchDepth = 2; // children of this depth are still searched
    static constexpr int menuSearchLimit = 300;
    static const QSet<QString>& newTabToRightMenuTitles();
    static const QSet<QString>& duplicateMenuTitles();

    AccessibilityTabCloseResult closeUsingAccessibility(const GenericTabInfo& tab) const;
    bool closeUsingAutomation(const GenericTabInfo& tab) const;
    bool duplicate(const GenericTabInfo& tab) const;
    bool duplicateUsingAutomation(const GenericTabInfo& tab) const;
    bool newTab(const GenericTabInfo& after) const;
    bool openInPrivateWindow(const GenericTabInfo& tab) const;
    std::optional<QString> webURL(const GenericTabInfo& tab) const;
    AccessibilityWindowRestoreResult restore(const WindowInfo& window) const;
    bool close(const WindowInfo& window) const;

    struct CloseTarget {
        Element window;
        QList<IndexedTab> tabs;
    };
    std::optional<CloseTarget> matchingCloseTarget(const GenericTabInfo& tab, const QList<Element>& windows) const;
    // The command rule (a unique address, else index and title).
    static std::optional<IndexedTab> matchingCloseTab(const GenericTabInfo& tab, const QList<IndexedTab>& tabs);
    AccessibilityTabCloseResult closeResult(const GenericTabInfo& tab, int previousCount, const Element& window) const;
    // Selects the tab by setting its value, where a press did not; a set the browser did not
    // answer in time may still come, and is waited for.
    bool selectByValue(const IndexedTab& tab, const Element& window) const;
    // Selects again the tab that was selected before another was selected to be closed (and closed,
    // from closedIndex, where it was).
    void giveSelectionBack(const IndexedTab& before, std::optional<int> closedIndex, const Element& window) const;
    // The tab, found as `found` among `before` (the strip before it was selected), is the one the
    // window has selected now.
    bool isOnlySelected(const GenericTabInfo& tab, const IndexedTab& found, const QList<IndexedTab>& before, const Element& window) const;
    std::optional<Element> closeButton(const Element& tab) const;
    std::optional<Element> windowCloseButton(const Element& window) const;
    static bool isCloseButtonLabel(const QString& label);
    // The window shows a sheet (a save or confirm dialog attached to it).
    bool hasAttachedSheet(const Element& window) const;
    // Presses the first menu item with one of the titles, last menu first, depth first.
    bool performBrowserMenuAction(qint32 ownerPID, const QSet<QString>& titles) const;
    bool waitForWindowCountBelow(int count, const Element& appElement) const;
    bool waitForWindowCountAbove(int count, const Element& appElement) const;

    const Clock& clock() const;
    Sleeper& sleeper() const;
    // Polls with the service's clock and sleeper.
    bool waitUntil(Duration timeout, const std::function<bool()>& condition) const;
    // The most a command waits beyond its own time-outs for a browser that stalls (busy or
    // swapping: its calls run out of time, and it is held as not answering) to answer again.
    static constexpr Duration stalledAnswerTimeout = Duration(4000);
    // Polls as waitUntil does, a poll counting only where the browser let none of its calls run
    // out of time: the time it does not answer is left out of the timeout, up to
    // stalledAnswerTimeout more, and a poll it did not answer whole never holds.
    bool waitUntilAnswered(qint32 pid, Duration timeout, const std::function<bool()>& condition) const;
    // Runs the read until the browser answers one run whole, waiting for it as waitUntilAnswered
    // does; false where it answered none.
    bool readAnswered(qint32 pid, const std::function<void()>& read) const;

    // --- tab moves (AccessibilityTabMoves.cpp, AccessibilityTabReopen.cpp, ------------------------
    // --- AccessibilityChromiumTabMoves.cpp) -------------------------------------------------------
    // Each blocks its thread for up to a few seconds: call them off the main thread.

    // Moves a tab inside its window or into another window of the same process by driving the
    // browser's own interface; true when moved (or, with caller verification, when the events went out).
    bool moveBrowserTab(const BrowserAccessibilityTabMoveRequest& request) const;
    // The same, telling a move that failed untouched from a scripted move that ran unconfirmed.
    BrowserTabMoveAttempt attemptBrowserTabMove(const BrowserAccessibilityTabMoveRequest& request) const;
    // Moves a tab to another window by opening its address there and closing the source tab.
    BrowserTabMoveResult reopenBrowserTab(const BrowserAccessibilityTabMoveRequest& request) const;

    // The lookups the moves share.
    std::optional<Element> matchingWindow(const WindowInfo& window, const QList<Element>& windows) const;
    static std::optional<IndexedTab> matchingMoveTab(const BrowserAccessibilityTabLocator& locator,
                                                     const QList<IndexedTab>& tabs);
    static std::optional<IndexedTab> moveTarget(const std::optional<BrowserAccessibilityTabLocator>& locator,
                                                BrowserTabDropPosition position, const QList<IndexedTab>& tabs);
    BrowserTabStripOrientation tabStripOrientation(const QList<IndexedTab>& tabs, const Element& window) const;
    // A "move tab to another window" submenu entry against a window title.
    static bool menuTitle(const QString& menuTitle, const QString& matchesWindowTitle);
    static std::optional<IndexedTab> matchingTabIdentity(const IndexedTab& tab, const QList<IndexedTab>& tabs);
    static const QStringList& moveTabMenuTitles();

private:
    Element applicationElement(qint32 pid) const;
    bool confirmKeyboardFocus(const SelectedTab& selected) const;
    // The tab count of the selected tab's window, once the keyboard is confirmed there.
    std::optional<int> tabCountWithKeyboardFocus(const SelectedTab& selected) const;
    std::optional<QString> chromiumStableTabID(const GenericTabInfo& tab,
                                               const ScriptableChromiumTabIdentityService& scripts) const;
    bool runChromiumTabScript(const GenericTabInfo& tab, bool duplicates) const;
    std::optional<SelectedTab> select(const GenericTabInfo& tab,
                                      const std::function<std::optional<IndexedTab>(const QList<IndexedTab>&)>& rule,
                                      bool requiresKeyboardFocus) const;

    using MoveRequest = BrowserAccessibilityTabMoveRequest;

    void pause(Duration duration) const;
    // "AXPosition" and "AXSize" of an element; none unless both read.
    std::optional<QRectF> elementFrame(const Element& element) const;
    bool isTrueAttribute(const QString& name, const Element& element) const;

    bool performBrowserTabDrag(const QRectF& sourceFrame, const QPointF& dropPoint, const Element& appElement,
                               const Element& sourceWindow, const Element& destinationWindow, bool crossesWindows,
                               BrowserTabStripOrientation sourceOrientation,
                               const std::optional<QString>& bundleIdentifier) const;
    bool waitForDragFocus(const Element& appElement, const Element& window) const;

    bool moveChromiumTabBetweenWindows(const MoveRequest& request, const Element& appElement, const Element& sourceWindow,
                                       const Element& destinationWindow, const IndexedTab& sourceTab,
                                       const QList<IndexedTab>& sourceTabs, const QList<IndexedTab>& destinationTabs) const;
    bool openContextMenu(const Element& tab, const QRectF& frame) const;
    QList<std::pair<QString, Element>> contextMenuItems(const Element& element) const;
    std::optional<Element> uniqueTargetWindowMenuItem(const Element& appElement, const WindowInfo& destinationWindow,
                                                      const QList<IndexedTab>& destinationTabs) const;
    // The destination's tabs once it has one more and the source one fewer (or is gone, when it had one).
    std::optional<QList<IndexedTab>> tabsAfterCrossWindowMove(const MoveRequest& request, const Element& appElement,
                                                              int oldSourceCount, int oldDestinationCount) const;
    std::optional<QList<IndexedTab>> waitForCrossWindowMove(const MoveRequest& request, const Element& appElement,
                                                            int oldSourceCount, int oldDestinationCount) const;
    bool tearOffAndWait(const MoveRequest& request, const Element& appElement, const Element& sourceWindow,
                        const Element& destinationWindow, const IndexedTab& sourceTab, const QList<IndexedTab>& sourceTabs,
                        const QList<IndexedTab>& destinationTabs) const;
    bool correctMovedTabPosition(const MoveRequest& request, const Element& appElement, const Element& destinationWindow,
                                 const QList<IndexedTab>& settled, const QList<IndexedTab>& destinationTabsBefore) const;

    std::optional<QString> waitForReopenURL(const QString& title, const Element& window, Duration timeout) const;
    bool closeReopenedSource(const MoveRequest& request, const Element& appElement) const;

    Dependencies m_deps;
    std::shared_ptr<TabNames> m_names = std::make_shared<TabNames>();
};

} // namespace quaymark
