#pragma once

#include "Foundation/CoalescedRefresh.hpp"
#include "Models/Browsers/BrowserProgramAccessSnapshot.hpp"
#include "Services/Browsers/BrowserProgramAccessPolicy.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace quaymark {

// Whether a scanned window list replaces the one an application shows: a different sequence of
// (owner, window) pairs, or a changed title at some position. Frames and owner names do not count.
namespace BrowserWindowPresentationPolicy {
bool needsUpdate(const QList<WindowInfo>& current, const QList<WindowInfo>& scanned);
}

namespace BrowserProgramClassification {

// The four AI-assistant applications, by exact bundle identifier.
bool isConversationApp(const std::optional<QString>& bundleIdentifier);

// Running, not Finder, given a child list by `allowsVerticalList` and not a conversation app.
bool isTrackedBrowserApp(const RunningAppInfo& app,
                         const std::function<bool(const std::optional<QString>&, const std::optional<QUrl>&)>& allowsVerticalList);

// The kind of a program from its bundle identifier and whether its bundle is a known Chromium
// browser; none when it is no tracked program.
using ProgramKindLookup = std::function<std::optional<BrowserProgramKind>(const std::optional<QString>& bundleIdentifier,
                                                                         bool isCachedChromiumBrowser)>;
// Whether the bundle at a URL is a Chromium browser, as far as already known (none: not yet).
using ChromiumLookup = std::function<std::optional<bool>(const QUrl& bundleURL)>;

// One descriptor per running application that has a kind, in the input's order.
QList<BrowserProgramDescriptor> browserProgramDescriptors(const QList<RunningAppInfo>& apps, const ProgramKindLookup& kind,
                                                          const ChromiumLookup& chromium);

} // namespace BrowserProgramClassification

// The guards, coalescing flags and generation of the browser-window scan. Main thread.
class BrowserWindowInventoryRefreshGate {
public:
    static constexpr double kScrollQuietSeconds = 1.2;

    struct Inputs {
        bool isDragActive = false;
        double secondsSinceScroll = 1e9; // negative when the scroll date lies ahead
        bool isPanelShown = false;
        bool browserTabPreviewEnabled = true;
        bool browserModuleEnabled = true;
        bool isRefreshingAccessibilityTabs = false;
        bool isAccessibilityTrusted = true;
    };

    enum class Decision {
        heldBack,                       // a drag, a recent scroll, or a hidden panel without both options
        deferredUntilAccessibilityTabs, // the tab scan runs; it asks again when it ends
        deferredUntilCurrentRun,        // a scan runs; one more follows it
        noTargets,
        refreshProgramAccess,           // accessibility not trusted: re-evaluate the access entries
        startScan,                      // generation() is the new scan's
    };

    // hasTargets is asked only once the guards and the running scans let the request through.
    Decision request(const Inputs& inputs, const std::function<bool()>& hasTargets);
    // The scan of `generation` ended; false when its result is stale and must be dropped.
    bool finish(qint64 generation);
    // A scan's result was dropped by the guards; the next request decides again.
    void markNeedsRefreshAfterCurrentRun(bool needs) { m_owedAfterFinish = needs; }

    bool isRefreshing() const { return m_refresh.isRunning(); }
    bool needsRefreshAfterCurrentRun() const { return m_refresh.hasPendingRun() || m_owedAfterFinish; }
    bool needsRefreshAfterAccessibilityTabs() const { return m_needsRefreshAfterAccessibilityTabs; }
    // The accessibility tab scan ended: whether it owes a window refresh (the mark is consumed).
    bool consumeRefreshAfterAccessibilityTabs() { return std::exchange(m_needsRefreshAfterAccessibilityTabs, false); }
    qint64 generation() const { return qint64(m_refresh.generation()); }
    // An Accessibility tab scan was asked for while a window scan ran: it follows the window scan.
    void markAccessibilityTabRefreshAfterCurrentRun() { m_needsAccessibilityTabRefreshAfterCurrentRun = true; }
    bool needsAccessibilityTabRefreshAfterCurrentRun() const { return m_needsAccessibilityTabRefreshAfterCurrentRun; }
    bool consumeAccessibilityTabRefreshAfterCurrentRun()
    {
        return std::exchange(m_needsAccessibilityTabRefreshAfterCurrentRun, false);
    }

    static bool guardsHold(const Inputs& inputs);

private:
    // One scan at a time, one more after a scan that saw a request; no interval between scans,
    // so the clock is never read.
    CoalescedRefresh m_refresh{SystemClock::shared()};
    bool m_owedAfterFinish = false; // the request seen during the last scan, until the next starts
    bool m_needsRefreshAfterAccessibilityTabs = false;
    bool m_needsAccessibilityTabRefreshAfterCurrentRun = false;
};

} // namespace quaymark
