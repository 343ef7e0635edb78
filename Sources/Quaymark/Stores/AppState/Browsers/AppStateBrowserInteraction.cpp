#include "Stores/AppState/AppState.hpp"

#include "Platform/Workspace/Workspace.hpp"
#include "Services/RunningAppsList/VerticalRunningAppPolicy.hpp"
#include "Stores/AppState/AppStateTasks.hpp"

#include <QPointer>

namespace quaymark {

namespace browser_interaction_detail {

const QString interactionChromeBundleIdentifier = QStringLiteral("com.google.Chrome");
const QString interactionDiaBundleIdentifier = QStringLiteral("company.thebrowser.dia");
// The part of a window below its top edge where a click counts as one in its tab strip or title bar.
constexpr double titleBarBandHeight = 84;
constexpr quint16 commandWKeyCode = 13;
constexpr quint16 commandNKeyCode = 45;
constexpr quint16 commandRKeyCode = 15;
constexpr int windowInventoryWaitRounds = 20;
constexpr Duration interactionPollInterval = Duration(20);

bool isInTitleBarBand(const QPointF& point, const QList<WindowInfo>& windows)
{
    for (const WindowInfo& window : windows) {
        const QRectF frame = window.frame.normalized();
        if (!frame.contains(point))
            continue;
        const double bandBottom = frame.top() + std::min(titleBarBandHeight, frame.height());
        if (point.y() <= bandBottom)
            return true;
    }
    return false;
}

} // namespace browser_interaction_detail

using namespace browser_interaction_detail;

void AppState::handleBrowserInteraction(const BrowserTabInteractionFilter::Interaction& interaction)
{
    using platform::GlobalEventType;
    if (isBrowserTabMoveInProgress())
        return;
    const bool panelShown = isPanelShown();
    if (panelShown) {
        if (isDragActive() || since(m_panel.lastPanelScrollActivityAt) < panelScrollRefreshPauseDuration)
            return;
    } else if (!isTabPreviewFeatureOn()) {
        return;
    }

    const auto frontmost = m_env.workspace ? m_env.workspace->frontmostApplication() : std::nullopt;
    if (!frontmost || !frontmost->hasBundleIdentifier())
        return;
    const QString bundleIdentifier = frontmost->bundleIdentifier;
    const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                                  [&](const RunningAppInfo& a) { return a.bundleIdentifier == bundleIdentifier; });
    if (app == m_apps.runningApps.cend() || !app->isRunning
        || !VerticalRunningAppPolicy::allows(app->bundleIdentifier, app->bundleURL) || isConversationApp(*app))
        return;
    const auto access = browserProgramAccessSnapshot(*app);
    if (!access || access->state != BrowserProgramAccessState::unlocked)
        return;

    const auto type = static_cast<GlobalEventType>(interaction.eventTypeRaw);
    const bool hasWindows = !app->windows.isEmpty();
    bool refreshes = false;
    bool refreshesWindowInventory = false;
    bool missingWindow = false;
    if (type == GlobalEventType::KeyDown) {
        const bool commandKey = (interaction.modifierFlags & platform::ModifierFlag::Command)
            && BrowserTabInteractionFilter::isCommandKeyCode(interaction.keyCode);
        const bool controlTab = (interaction.modifierFlags & platform::ModifierFlag::Control)
            && interaction.keyCode == BrowserTabInteractionFilter::tabKeyCode;
        if (!commandKey && !controlTab)
            return;
        // A reload asks for the shown tab's favicon again, whatever the throttle below decides.
        if (commandKey && interaction.keyCode == commandRKeyCode)
            requestActiveBrowserFaviconRefresh(*app);
        if (panelShown || hasWindows) {
            refreshes = true;
            refreshesWindowInventory = commandKey
                && (interaction.keyCode == commandWKeyCode || interaction.keyCode == commandNKeyCode);
        } else {
            missingWindow = true;
        }
    } else if (type == GlobalEventType::LeftMouseDown || type == GlobalEventType::OtherMouseDown) {
        if (interaction.mouseLocation && isInTitleBarBand(*interaction.mouseLocation, app->windows))
            refreshes = true;
        else if (!panelShown && !hasWindows)
            missingWindow = true;
    }
    if (missingWindow) {
        const Duration at = m_env.scheduler->clock().monotonic();
        auto& last = m_genericTabs.lastMissingWindowBrowserInteractionAt;
        if (last && at - *last < missingWindowBrowserInteractionMinimumInterval)
            return;
        last = at;
        refreshes = true;
        refreshesWindowInventory = true;
    }
    if (!refreshes)
        return;
    scheduleBrowserTabInteractionRefresh(bundleIdentifier,
                                         BrowserProgramScanToken{access->programID, access->processID, access->accessGeneration},
                                         refreshesWindowInventory, true);
}

void AppState::scheduleBrowserTabInteractionRefresh(const QString& bundleIdentifier,
                                                    std::optional<BrowserProgramScanToken> accessToken,
                                                    bool refreshesWindowInventory, bool refreshesTabList)
{
    if (!accessToken) {
        const auto app = std::find_if(m_apps.runningApps.cbegin(), m_apps.runningApps.cend(),
                                      [&](const RunningAppInfo& a) { return a.bundleIdentifier == bundleIdentifier; });
        if (app == m_apps.runningApps.cend())
            return;
        const auto access = browserProgramAccessSnapshot(*app);
        if (!access || access->state != BrowserProgramAccessState::unlocked)
            return;
        accessToken = BrowserProgramScanToken{access->programID, access->processID, access->accessGeneration};
    }
    // A request that replaces one still waiting keeps what that one asked for: a window closed
    // by Command-W and a tab opened right after still refresh the window list.
    auto& pending = m_genericTabs.pendingBrowserTabInteraction;
    if (pending) {
        refreshesWindowInventory = refreshesWindowInventory || pending->refreshesWindowInventory;
        if (pending->bundleIdentifier == bundleIdentifier)
            refreshesTabList = refreshesTabList || pending->refreshesTabList;
    }
    pending = GenericTabInventoryValues::PendingInteraction{bundleIdentifier, refreshesWindowInventory, refreshesTabList};
    runBrowserTabInteractionRefresh(m_tasks->browserTabInteractionRefresh.start(), *accessToken, bundleIdentifier,
                                    refreshesWindowInventory, refreshesTabList);
}

bool AppState::isBrowserTabInteractionRefreshValid(const TaskSlot::Token& token, const BrowserProgramScanToken& accessToken,
                                                   const QString& bundleIdentifier) const
{
    if (token.isCancelled() || isBrowserTabMoveInProgress())
        return false;
    if (isPanelShown()) {
        if (isDragActive() || since(m_panel.lastPanelScrollActivityAt) < panelScrollRefreshPauseDuration)
            return false;
    } else if (!isTabPreviewFeatureOn()) {
        return false;
    }
    if (!isBrowserProgramScanTokenCurrent(accessToken))
        return false;
    const auto frontmost = m_env.workspace ? m_env.workspace->frontmostApplication() : std::nullopt;
    return frontmost && frontmost->hasBundleIdentifier() && frontmost->bundleIdentifier == bundleIdentifier;
}

QCoro::Task<void> AppState::runBrowserTabInteractionRefresh(TaskSlot::Token token, BrowserProgramScanToken accessToken,
                                                            QString bundleIdentifier, bool refreshesWindowInventory,
                                                            bool refreshesTabList)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    co_await scheduler.delay(browserTabInteractionRefreshDelay);
    if (!self)
        co_return;
    // From here on this request is carried out (or dropped); a later one starts with its own wishes.
    if (!token.isCancelled())
        m_genericTabs.pendingBrowserTabInteraction.reset();
    const auto stillValid = [&] { return self && isBrowserTabInteractionRefreshValid(token, accessToken, bundleIdentifier); };
    if (!stillValid())
        co_return;

    if (refreshesWindowInventory) {
        refreshBrowserWindowInventory(false, std::nullopt);
        for (int round = 0; round < windowInventoryWaitRounds && m_tasks->browserWindows.isRefreshing(); ++round) {
            co_await scheduler.delay(interactionPollInterval);
            if (!stillValid())
                co_return;
        }
    }

    if (bundleIdentifier == interactionChromeBundleIdentifier) {
        if (refreshesTabList)
            refreshChromeTabs(m_apps.runningApps, true, false, false);
    } else if (bundleIdentifier.compare(interactionDiaBundleIdentifier, Qt::CaseInsensitive) == 0) {
        refreshDiaTabs(m_apps.runningApps, true, false);
    } else {
        while (isRefreshingAccessibilityTabs()) {
            co_await scheduler.delay(interactionPollInterval);
            if (!stillValid())
                co_return;
        }
        refreshAccessibilityTabs(m_apps.runningApps, true, false);
    }
    m_tasks->browserTabInteractionRefresh.clear(token);
}

} // namespace quaymark
