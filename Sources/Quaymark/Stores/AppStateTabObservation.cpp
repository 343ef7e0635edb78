#include "Stores/AppState.hpp"

#include "Models/StandardizedPath.hpp"
#include "Platform/Workspace.hpp"
#include "Stores/AppStateTasks.hpp"
#include "Stores/RefreshTickSchedule.hpp"

#include <QPointer>

namespace quaymark {

namespace {

RefreshTickSchedule::BrowserRoute routeFor(const std::optional<QString>& bundleIdentifier)
{
    if (bundleIdentifier == QStringLiteral("com.google.Chrome"))
        return RefreshTickSchedule::BrowserRoute::Chrome;
    if (bundleIdentifier && bundleIdentifier->compare(QStringLiteral("company.thebrowser.dia"), Qt::CaseInsensitive) == 0)
        return RefreshTickSchedule::BrowserRoute::Dia;
    return RefreshTickSchedule::BrowserRoute::Accessibility;
}

} // namespace

void AppState::scheduleBrowserTabPreviewStartupObservation()
{
    runStartupObservation(m_tasks->browserTabPreviewStartupObservation.start());
}

QCoro::Task<void> AppState::runStartupObservation(TaskSlot::Token token)
{
    QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    const Duration gaps[] = {Duration(0), Duration(450), Duration(1200)};
    for (const Duration gap : gaps) {
        if (gap.count() > 0) {
            co_await scheduler.delay(gap);
        }
        if (token.isCancelled() || !self || !isTabPreviewFeatureOn())
            co_return;
        const auto tabs = m_env.seams.browserTabs;
        if (!tabs)
            break;
        co_await tabs->runObservationPass();
        if (token.isCancelled() || !self)
            co_return;
    }
    m_tasks->browserTabPreviewStartupObservation.clear(token);
}

void AppState::scheduleBrowserTabObservationRefresh(const std::optional<QString>& bundleIdentifier)
{
    const auto& tabs = m_env.seams.browserTabs;
    if (!bundleIdentifier || !tabs || !isTabPreviewFeatureOn())
        return;
    const RunningAppInfo* target = nullptr;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        if (app.bundleIdentifier == bundleIdentifier && app.isRunning) {
            target = &app;
            break;
        }
    }
    // A browser or an AI-assistant program, as far as already known.
    if (!target || !browserProgramKind(*target))
        return;
    const TaskSlot::Token token = m_tasks->browserTabObservationRefresh.start();
    const QString bundleID = *bundleIdentifier;
    QPointer<AppState> self(this);
    m_env.scheduler->after(Duration(120), this, [self, token, bundleID] {
        if (!self || token.isCancelled() || !self->isTabPreviewFeatureOn())
            return;
        if (self->m_apps.activeBundleIdentifier != bundleID)
            return;
        if (const auto& t = self->m_env.seams.browserTabs)
            t->refreshObservedBrowser(bundleID);
    });
}

void AppState::refreshBrowserTabPreviewsInBackgroundIfNeeded()
{
    const auto& tabs = m_env.seams.browserTabs;
    if (!tabs || !m_env.workspace || !isTabPreviewFeatureOn() || isBrowserTabMoveInProgress()
        || tabs->isTabMoveInProgress())
        return;
    const auto frontmost = m_env.workspace->frontmostApplication();
    if (!frontmost)
        return;
    const qint32 pid = frontmost->pid;
    const auto findTarget = [&]() -> std::optional<RunningAppInfo> {
        for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
            if (app.pid == pid && app.isRunning && isTrackedBrowserApp(app))
                return app;
        }
        return std::nullopt;
    };
    std::optional<RunningAppInfo> target = findTarget();
    if (!target && runningAppProcessListChanged()) {
        refreshRunningApps(false, false);
        target = findTarget();
    }
    if (!target)
        return;
    const auto plan = RefreshTickSchedule::planBackgroundTabs(m_loop.refreshTick, routeFor(target->bundleIdentifier));
    const QList<RunningAppInfo> only{*target};
    if (plan.refreshBrowserWindows)
        refreshBrowserWindowInventory(false, target->id);
    if (plan.refreshChromeTabs)
        refreshChromeTabs(only, true, false, true);
    if (plan.refreshDiaTabs)
        refreshDiaTabs(only, true, true);
    if (plan.refreshAccessibilityTabs)
        refreshAccessibilityTabs(only, true, true);
    tabs->reportPreviewTargets(pid, now());
}

} // namespace quaymark
