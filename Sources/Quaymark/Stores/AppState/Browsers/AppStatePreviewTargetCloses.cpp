#include "Stores/AppState/AppState.hpp"

#include "Services/Browsers/BrowserTabShortcutPolicies.hpp"

#include <QPointer>

namespace quaymark {

namespace {

constexpr int closedTabChecks = 20;
constexpr Duration closedTabCheckInterval = seconds(0.1);

} // namespace

void AppState::close(const QList<BrowserTabPreviewTarget>& browserTabs)
{
    QList<GenericTabInfo> others;
    for (const BrowserTabPreviewTarget& target : browserTabs) {
        const std::optional<BrowserTabPreviewResolvedTarget> resolved = resolveBrowserTabPreviewTarget(target);
        if (!resolved)
            continue;
        if (const ChromeTabInfo* chrome = resolved->asChrome())
            close(*chrome);
        else if (const GenericTabInfo* generic = resolved->asGeneric())
            others.append(*generic);
    }
    if (!others.isEmpty())
        closeGenericTabsOneByOne(std::move(others));
}

bool AppState::isGenericTabPresent(const GenericTabInfo& tab) const
{
    const auto window = m_tabs.genericTabsByWindowID.constFind(tab.windowID);
    return window != m_tabs.genericTabsByWindowID.constEnd() && window->ownerPID == tab.ownerPID
        && BrowserTabShortcutTargetLivenessPolicy::contains(tab, *window);
}

QCoro::Task<void> AppState::closeGenericTabsOneByOne(QList<GenericTabInfo> tabs)
{
    const QPointer<AppState> self(this);
    Scheduler& scheduler = *m_env.scheduler;
    for (const GenericTabInfo& tab : tabs) {
        if (!self)
            co_return;
        if (!isGenericTabPresent(tab))
            continue;
        close(tab);
        // The next tab waits until this one is gone from the lists, or two seconds at most.
        for (int check = 0; check < closedTabChecks; ++check) {
            if (!self)
                co_return;
            if (!isGenericTabPresent(tab))
                break;
            co_await scheduler.delay(closedTabCheckInterval);
        }
    }
}

} // namespace quaymark
