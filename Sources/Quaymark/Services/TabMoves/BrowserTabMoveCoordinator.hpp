#pragma once

#include "Models/TabMoves/BrowserAccessibilityTabMoveRequest.hpp"
#include "Models/TabMoves/BrowserTabMoveResult.hpp"
#include "Models/Browsers/Generic/GenericTabInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace quaymark {

class AccessibilityTabsService;
class ScriptableChromiumTabIdentityService;

namespace platform {
class Permissions;
class ScriptRunner;
} // namespace platform

// The last resort of the Chrome and Edge routes: the page reopened by script at the requested
// place of the destination window, then the source tab closed. Uses an Automation permission
// already granted, never asks for one. Blocks while its two scripts run.
class ScriptableBrowserTabReopenFallback {
public:
    struct Dependencies {
        std::shared_ptr<platform::Permissions> permissions;
        std::shared_ptr<ScriptableChromiumTabIdentityService> identity;
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
        // The browser's window-server windows now; blocking, called on the move's worker.
        std::function<QList<WindowInfo>(qint32 pid)> windowsOfProcess;
    };

    explicit ScriptableBrowserTabReopenFallback(Dependencies dependencies);

    BrowserTabMoveResult move(const BrowserAccessibilityTabMoveRequest& request, const QString& bundleIdentifier) const;

    // The tab as the move resolver expects it; selected when the window bears its title.
    static GenericTabInfo genericTab(const BrowserAccessibilityTabLocator& locator, const WindowInfo& window,
                                     const QString& bundleIdentifier);

private:
    Dependencies m_deps;
};

// Carries out one tab move of a browser read through accessibility, by the route of its family:
// Chrome and Edge through accessibility with the reopen fallback, Safari by its own move, other
// Chromium browsers by accessibility inside a window and by reopening between windows. Holds no
// state between moves; every failure is a result, nothing is thrown or logged.
class BrowserTabMoveCoordinator {
public:
    enum class Route { chrome, safari, edge, genericSameWindow, genericCrossWindow };

    static inline const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");
    static inline const QString edgeBundleIdentifier = QStringLiteral("com.microsoft.edgemac");

    struct Dependencies {
        std::shared_ptr<AccessibilityTabsService> accessibilityService;
        ScriptableBrowserTabReopenFallback::Dependencies fallback;
        // Safari's own move; empty: the accessibility service's move (which scripts Safari).
        std::function<bool(const BrowserAccessibilityTabMoveRequest&)> safariMove;
    };

    explicit BrowserTabMoveCoordinator(Dependencies dependencies);

    static Route route(const BrowserAccessibilityTabMoveRequest& request);

    // The whole move on the calling thread, which it blocks for seconds: call it on a worker.
    BrowserTabMoveResult moveNow(const BrowserAccessibilityTabMoveRequest& request) const;

private:
    BrowserTabMoveResult nativeMove(const BrowserAccessibilityTabMoveRequest& request) const;

    Dependencies m_deps;
    ScriptableBrowserTabReopenFallback m_fallback;
};

} // namespace quaymark
