#pragma once

#include "Foundation/Clock.hpp"
#include "Models/AccessibilityTabsSnapshot.hpp"
#include "Models/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/BrowserTabMoveResult.hpp"
#include "Models/FullDiskAccessSnapshot.hpp"
#include "Models/GenericTabInfo.hpp"
#include "Platform/AccessibilityElement.hpp"
#include "Services/BrowserTabDragGeometry.hpp"

#include <QHash>
#include <QList>
#include <QPointF>
#include <QSizeF>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class Sleeper;

namespace platform {
class Accessibility;
class KeyEvents;
class MouseEvents;
class Permissions;
class WindowServer;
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
class GenericTabIconLookup {
public:
    virtual ~GenericTabIconLookup() = default;
    virtual QHash<QString, QByteArray> iconDataByTitle(const QStringList& titles, const GenericTabIconContext& context,
                                                       const QList<GenericTabHistoryRecord>& additionalRecords,
                                                       bool requiresUnambiguousTitle) = 0;
    virtual QHash<QString, QByteArray> iconDataByURL(const QStringList& urls, const GenericTabIconContext& context,
                                                     bool forceRefresh) = 0;
};

class SafariTabURLReader {
public:
    virtual ~SafariTabURLReader() = default;
    virtual QHash<SafariTabURLKey, QString> urls(qint32 ownerPID, const QList<quint32>& windowIDs) = 0;
};

// Seam to Safari's scripted tab move: true when the script moved the tab and the result checked out.
class SafariScriptedTabMover {
public:
    virtual ~SafariScriptedTabMover() = default;
    virtual bool move(const BrowserAccessibilityTabMoveRequest& request) = 0;
};

// Reads the tabs of browsers that are not read by script: finds each window-server window's
// accessibility window, walks its tab strip, reads title, address and selection of each tab button,
// decides whether the window is private and attaches favicons. Synchronous: call it off the main
// thread. Every element visited gets a 0.15 s messaging time-out; walks are bounded.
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
        // The tab moves: synthesised input, Safari's scripted move, and time for their waits
        // (none: the system clock and real sleeps).
        std::shared_ptr<platform::MouseEvents> mouseEvents;
        std::shared_ptr<platform::KeyEvents> keyEvents;
        std::shared_ptr<SafariScriptedTabMover> safariTabMover;
        const Clock* clock = nullptr;
        std::shared_ptr<Sleeper> sleeper;
    };

    struct IndexedTab {
        int index = 0;
        QString title;
        std::optional<QString> url;
        bool isSelected = false;
        platform::AccessibilityElement element;
    };

    struct SystemWindowIdentity {
        quint32 id = 0;
        QRectF frame;
        QString title;
    };

    explicit AccessibilityTabsService(Dependencies dependencies);

    AccessibilityTabsSnapshot snapshot(const QList<AccessibilityTabScanTarget>& targets,
                                       const FullDiskAccessSnapshot& fullDiskAccessSnapshot) const;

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
    std::optional<QList<Element>> tabElements(const Element& window, int minimumCount) const;
    std::optional<QList<IndexedTab>> indexedTabs(const Element& window, int minimumCount) const;
    // Polls until the strip holds expectedCount tabs whose frames stayed the same over two polls.
    std::optional<QList<IndexedTab>> waitForStableIndexedTabs(const Element& window, int expectedCount,
                                                              Duration timeout) const;
    QList<GenericTabHistoryRecord> webpageRecords(const Element& window) const;
    static std::optional<QString> webpageURL(const QString& title, const QList<GenericTabHistoryRecord>& records);
    QList<SystemWindowIdentity> currentSystemWindows(qint32 ownerPID) const;
    std::optional<Element> matchingBrowserWindow(qint32 ownerPID, quint32 windowID, const QList<Element>& windows) const;

    // --- tab moves (AccessibilityTabMoves.cpp, AccessibilityTabReopen.cpp, ------------------------
    // --- AccessibilityChromiumTabMoves.cpp) -------------------------------------------------------
    // Each blocks its thread for up to a few seconds: call them off the main thread.

    // Moves a tab inside its window or into another window of the same process by driving the
    // browser's own interface; true when moved (or, with caller verification, when the events went out).
    bool moveBrowserTab(const BrowserAccessibilityTabMoveRequest& request) const;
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
    // The window's tab buttons grew above the count within 0.8 s / fell below it within 0.3 s.
    bool waitForTabCountAbove(int count, const Element& window) const;
    bool waitForTabCountBelow(int count, const Element& window) const;

    static const QStringList& moveTabMenuTitles();

    // --- focus and keys (stand-ins until the tab-selection toolkit lands) -------------------------
    void focusAndRaise(const Element& window, const Element& appElement) const;
    bool postShortcut(quint16 keyCode, quint64 flags, qint32 pid) const;
    bool postCommand(quint16 keyCode, qint32 pid) const;
    bool postCommandW(qint32 pid) const;
    bool navigate(const QString& address, qint32 ownerPID) const;

private:
    using MoveRequest = BrowserAccessibilityTabMoveRequest;

    const Clock& clock() const;
    Sleeper& sleeper() const;
    void pause(Duration duration) const;
    bool waitFor(Duration timeout, const std::function<bool()>& condition) const;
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
};

} // namespace quaymark
