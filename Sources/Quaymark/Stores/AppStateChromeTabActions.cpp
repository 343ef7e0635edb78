#include "Stores/AppState.hpp"

#include "Services/ChromeTabsService.hpp"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

#include <algorithm>

namespace quaymark {

void AppState::select(const ChromeTabInfo& chromeTab)
{
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    if (!service)
        return;
    const QPointer<AppState> self(this);
    // The script waits on the browser: off the main thread.
    QThreadPool::globalInstance()->start([self, service, chromeTab] {
        if (!service->activate(chromeTab))
            return;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, chromeTab] {
                if (self)
                    self->activateChromeTabInCache(chromeTab);
            },
            Qt::QueuedConnection);
    });
}

void AppState::activateChromeTabInCache(const ChromeTabInfo& tab)
{
    QHash<QString, ChromeWindowTabsInfo> tabs = m_tabs.chromeTabsByChromeWindowID;
    for (ChromeWindowTabsInfo& window : tabs) {
        if (window.chromeWindowID != tab.chromeWindowID)
            continue;
        const auto found = std::find_if(window.tabs.cbegin(), window.tabs.cend(),
                                        [&](const ChromeTabInfo& candidate) { return candidate.id == tab.id; });
        if (found == window.tabs.cend())
            return;
        window.activeTabIndex = int(found - window.tabs.cbegin()) + 1;
        for (ChromeTabInfo& candidate : window.tabs)
            candidate.isActive = candidate.id == tab.id;
    }
    // A read of the browser still on its way began before the switch: it must not undo it.
    ++m_tabActions.chromeTabsRefreshGeneration;
    setChromeTabsByChromeWindowID(std::move(tabs));
}

} // namespace quaymark
