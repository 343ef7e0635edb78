#include "Stores/AppState/AppState.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"

#include "Services/Browsers/Generic/AccessibilityTabsService.hpp"
#include "Services/Browsers/BrowserInteractionCoordinator.hpp"
#include "Services/Browsers/Dia/DiaTabsService.hpp"
#include "Stores/AppFeatureName.hpp"

#include <QCoreApplication>
#include <QPointer>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

namespace quaymark {

namespace {

bool liveWebIsDiaTab(const GenericTabInfo& tab)
{
    return tab.bundleIdentifier
        && tab.bundleIdentifier->compare(DiaTabsService::bundleIdentifier, Qt::CaseInsensitive) == 0;
}

QStringList liveWebBundleIdentifiers(const QList<GenericTabInfo>& tabs)
{
    QStringList identifiers;
    for (const GenericTabInfo& tab : tabs) {
        if (tab.bundleIdentifier && !identifiers.contains(*tab.bundleIdentifier))
            identifiers.append(*tab.bundleIdentifier);
    }
    return identifiers;
}

// The browser's current address of the tab, read off the main thread.
std::optional<QUrl> liveWebRead(const GenericTabInfo& tab, const std::shared_ptr<DiaTabsService>& dia,
                                const std::shared_ptr<AccessibilityTabsService>& accessibility)
{
    std::optional<QString> answer;
    if (liveWebIsDiaTab(tab)) {
        if (dia)
            answer = dia->webURL(tab);
    } else if (accessibility) {
        answer = accessibility->webURL(tab);
    }
    return AppState::webURL(answer);
}

// Cached where usable, else read; tabs without a usable address are left out.
QList<GenericTabWebLocation> liveWebLocations(const QList<GenericTabInfo>& tabs, const std::shared_ptr<DiaTabsService>& dia,
                                              const std::shared_ptr<AccessibilityTabsService>& accessibility)
{
    QList<GenericTabWebLocation> locations;
    for (const GenericTabInfo& tab : tabs) {
        std::optional<QUrl> url = AppState::webURL(tab.url);
        if (!url)
            url = liveWebRead(tab, dia, accessibility);
        if (url)
            locations.append(GenericTabWebLocation{tab, *url});
    }
    return locations;
}

} // namespace

std::optional<QUrl> AppState::webURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return std::nullopt;
    return url;
}

void AppState::withLiveWebURLs(const QList<GenericTabInfo>& tabs,
                               std::function<void(const QList<GenericTabWebLocation>&)> action)
{
    if (tabs.isEmpty()) {
        if (action)
            action({});
        return;
    }
    QList<GenericTabInfo> unresolved;
    for (const GenericTabInfo& tab : tabs) {
        if (!webURL(tab.url))
            unresolved.append(tab);
    }
    if (unresolved.isEmpty()) {
        withLiveWebURLsAfterPermission(tabs, {}, std::move(action));
        return;
    }
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        AppFeatureName::readBrowserTabs(), PermissionResumePolicy::automaticOnce, liveWebBundleIdentifiers(unresolved),
        [self, unresolved] {
            return self && std::all_of(unresolved.cbegin(), unresolved.cend(), [&](const GenericTabInfo& tab) {
                       return self->isCurrentGenericTab(tab);
                   });
        },
        {},
        [self, tabs, unresolved, action = std::move(action)] {
            if (self)
                self->withLiveWebURLsAfterPermission(tabs, unresolved, action);
        });
}

void AppState::withLiveWebURLsAfterPermission(const QList<GenericTabInfo>& tabs, const QList<GenericTabInfo>& unresolvedTabs,
                                              std::function<void(const QList<GenericTabWebLocation>&)> action)
{
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    const std::shared_ptr<AccessibilityTabsService> accessibility = m_env.accessibilityTabsService;
    const QPointer<AppState> self(this);
    const QStringList unresolvedIdentifiers = liveWebBundleIdentifiers(unresolvedTabs);
    auto finish = [self, tabs, unresolvedIdentifiers, action](const std::optional<QList<GenericTabWebLocation>>& locations) {
        // Superseded by a newer tab interaction: silent.
        if (!self || !locations)
            return;
        if (locations->size() < tabs.size()) {
            if (self->isProcessTrusted())
                self->beep();
            else
                self->presentGenericBrowserPermissions(AppFeatureName::readBrowserTabs(), unresolvedIdentifiers);
        }
        if (action)
            action(*locations);
    };

    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (unresolvedTabs.isEmpty() || !coordinator) {
        // Nothing to read from a browser (or no executor to read on): no generation to compare.
        std::optional<quint64> generation;
        if (!unresolvedTabs.isEmpty())
            generation = clearBrowserTabShortcutTargetNow();
        const auto gate = m_tabActions.browserTabInteractionGenerationGate;
        SerialQueue::runConcurrently([tabs, dia, accessibility, gate, generation, finish] {
            std::optional<QList<GenericTabWebLocation>> locations;
            if (!generation || gate->isCurrent(*generation))
                locations = liveWebLocations(tabs, dia, accessibility);
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [finish, locations] { finish(locations); }, Qt::QueuedConnection);
        });
        return;
    }
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    // Every tab is read on the executor of the first unresolved tab's process.
    [](std::shared_ptr<BrowserInteractionCoordinator> coordinator, qint32 ownerPID, QList<GenericTabInfo> tabs,
       std::shared_ptr<DiaTabsService> dia, std::shared_ptr<AccessibilityTabsService> accessibility,
       std::shared_ptr<BrowserTabInteractionGenerationGate> gate, quint64 generation,
       decltype(finish) finish) -> QCoro::Task<void> {
        auto future = coordinator->serializedFuture(ownerPID, [tabs, dia, accessibility, gate, generation] {
            if (!gate->isCurrent(generation))
                return std::optional<QList<GenericTabWebLocation>>();
            return std::optional<QList<GenericTabWebLocation>>(liveWebLocations(tabs, dia, accessibility));
        });
        const std::optional<QList<GenericTabWebLocation>> locations = co_await future;
        finish(locations);
    }(coordinator, unresolvedTabs.first().ownerPID, tabs, dia, accessibility, gate, generation, std::move(finish));
}

void AppState::withLiveWebURL(const GenericTabInfo& tab, std::function<void(const QUrl&)> action)
{
    const QPointer<AppState> self(this);
    runAfterGenericBrowserPermissions(
        AppFeatureName::readBrowserTabs(), PermissionResumePolicy::automaticOnce, liveWebBundleIdentifiers({tab}),
        [self, tab] { return self && self->isCurrentGenericTab(tab); }, {},
        [self, tab, action = std::move(action)] {
            if (self)
                self->withLiveWebURLAfterPermission(tab, action);
        });
}

void AppState::withLiveWebURLAfterPermission(const GenericTabInfo& tab, std::function<void(const QUrl&)> action)
{
    const quint64 generation = clearBrowserTabShortcutTargetNow();
    const auto gate = m_tabActions.browserTabInteractionGenerationGate;
    const std::shared_ptr<DiaTabsService> dia = m_env.diaTabsService;
    const std::shared_ptr<AccessibilityTabsService> accessibility = m_env.accessibilityTabsService;
    const QPointer<AppState> self(this);
    struct Read {
        bool superseded = false;
        std::optional<QUrl> url;
    };
    auto finish = [self, tab, action](const Read& read) {
        if (!self)
            return;
        if (read.url) {
            if (action)
                action(*read.url);
        } else if (!read.superseded) {
            // A newer tab interaction took over: that is no failure, so nothing is said.
            if (self->isProcessTrusted())
                self->beep();
            else
                self->presentGenericBrowserPermissions(AppFeatureName::readBrowserTabs(), liveWebBundleIdentifiers({tab}));
        }
        const QList<RunningAppInfo> apps = self->runningApps();
        self->refreshDiaTabs(apps, true, false);
        self->refreshAccessibilityTabs(apps, true, false);
    };
    auto read = [tab, dia, accessibility, gate, generation] {
        if (!gate->isCurrent(generation))
            return Read{true, std::nullopt};
        return Read{false, liveWebRead(tab, dia, accessibility)};
    };
    const std::shared_ptr<BrowserInteractionCoordinator> coordinator = m_env.browserInteractionCoordinator;
    if (!coordinator) {
        SerialQueue::runConcurrently([read, finish] {
            const Read answer = read();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [finish, answer] { finish(answer); }, Qt::QueuedConnection);
        });
        return;
    }
    [](std::shared_ptr<BrowserInteractionCoordinator> coordinator, qint32 ownerPID, decltype(read) read,
       decltype(finish) finish) -> QCoro::Task<void> {
        auto future = coordinator->serializedFuture(ownerPID, std::move(read));
        const Read answer = co_await future;
        finish(answer);
    }(coordinator, tab.ownerPID, std::move(read), std::move(finish));
}

} // namespace quaymark
