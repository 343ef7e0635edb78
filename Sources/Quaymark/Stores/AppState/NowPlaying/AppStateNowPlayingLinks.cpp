#include "Stores/AppState/AppState.hpp"

#include "Foundation/CoalescedRefresh.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Browsers/Chromium/ChromeTabsService.hpp"
#include "Services/Conversations/Dived/DivedThreadLocator.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"
#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"
#include "Stores/NowPlaying/NowPlayingTabMatching.hpp"

#include <QThread>

namespace quaymark {

namespace {

QString locatePlayerTabFeature()
{
    return QuaymarkL10n::string(QStringLiteral("feature.locatePlayerTab"), QStringLiteral("Locate Player Tab"));
}

QString locatePlayerWindowFeature()
{
    return QuaymarkL10n::string(QStringLiteral("feature.locatePlayerWindow"), QStringLiteral("Locate Player Window"));
}

void logPlayerTabLocate(const std::shared_ptr<platform::SystemLog>& log, const QString& message)
{
    if (log)
        log->write(platform::SystemLogType::Info, QString(), QStringLiteral("Quaymark 播放器打开 Chrome 标签页：%1").arg(message));
}

// Addresses opened for a player: web pages and local documents only.
bool isOpenablePlayerAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return url.isLocalFile();
}

// The item's address when it may be opened or looked for in a browser.
std::optional<QUrl> openableAddress(const std::optional<QUrl>& url)
{
    return url && isOpenablePlayerAddress(*url) ? url : std::nullopt;
}

void openAddress(const std::shared_ptr<platform::Workspace>& workspace, const QUrl& url)
{
    if (!workspace || !isOpenablePlayerAddress(url))
        return;
    [](QCoro::Task<std::expected<void, platform::WorkspaceError>> task) -> QCoro::Task<void> {
        (void)co_await std::move(task);
    }(workspace->openUrl(url));
}

} // namespace

void AppStatePlayers::activateNowPlayingLink(const NowPlayingInfo& item)
{
    appState().prepareForContentActivation();
    if (item.id == NowPlayingInfo::empty().id || !hasNowPlayingContent(item)) {
        openConfiguredPlayerIfNeeded();
        return;
    }
    if (item.commandTarget.asSystemNowPlaying()) {
        if (const std::optional<QString> bundle = genericTabAudioBundleIdentifier(item)) {
            QList<GenericTabInfo> tabs;
            for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
                tabs.append(window.tabs);
                if (window.singleTab)
                    tabs.append(*window.singleTab);
            }
            if (const auto& player = m_env.seams.player) {
                const QSet<QString> playing = player->audibleGenericTabIDs({item}, tabs);
                for (const GenericTabInfo& tab : std::as_const(tabs)) {
                    if (playing.contains(tab.id)) {
                        appState().select(tab);
                        return;
                    }
                }
            }
            if (m_env.workspace) {
                for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
                    if (app.bundleIdentifier == *bundle) {
                        m_env.workspace->activate(app.pid, platform::ActivationOption::None);
                        return;
                    }
                }
            }
            activateNowPlayingAppSource(item);
            return;
        }
    } else if (const auto* tab = item.commandTarget.asChromeTab()) {
        const std::optional<QString> bundle = BrowserJavaScriptAccessStore::bundleIdentifier(tab->browserName);
        if (tab->browserName != ChromeTabAudioStateResolver::chromeBrowserName && bundle) {
            QPointer<AppState> self(&appState());
            runAfterAutomationPermission(
                locatePlayerTabFeature(), tab->browserName, *bundle, PermissionResumePolicy::automaticOnce,
                [] { return true; }, {}, [self, target = *tab, item] {
                    if (!self)
                        return;
                    const std::shared_ptr<ChromeTabsService> service = self->m_env.chromeTabsService;
                    CoalescedRefresh::runDetached(
                        self.data(),
                        [service, target, url = openableAddress(item.sourceURL)] {
                            return service && service->activateTab(target.windowID, target.tabID, url, target.browserName);
                        },
                        [self, item](bool activated) {
                            if (self && !activated)
                                self->activateNowPlayingAppSource(item);
                        },
                        int(QThread::HighPriority));
                });
            return;
        }
    }
    if (!NowPlayingTabMatching::isFromChrome(item) && !normalizedNowPlayingText(item.source).isEmpty()) {
        activateNowPlayingAppLink(item);
        return;
    }
    // The Chrome route, behind Chrome's automation gate (it beeps while a failure check runs and
    // lets the action through at once once the permission is confirmed).
    QPointer<AppState> self(&appState());
    runAfterChromeAutomationPermission(locatePlayerTabFeature(), false, PermissionResumePolicy::automaticOnce,
                                       [] { return true; }, {}, [self, item] {
                                           if (self)
                                               self->activateNowPlayingChromeLinkAfterPermission(item);
                                       });
}

void AppStatePlayers::activateNowPlayingAppLink(const NowPlayingInfo& item)
{
    const MediaCommandTarget::SystemNowPlaying* system = item.commandTarget.asSystemNowPlaying();
    const std::optional<QString> bundle = system ? std::optional<QString>(system->bundleIdentifier.toLower())
                                                 : appBundleIdentifier(item.id);
    if (bundle == QLatin1String("com.openai.dived")) {
        // The Dived thread of that title, looked for in the app's recent logs off the main thread.
        QPointer<AppState> self(&appState());
        CoalescedRefresh::runDetached(
            this,
            [title = item.title, home = m_env.homeDirectory, at = now()] {
                return DivedThreadLocator::threadURL(title, 3, home, at);
            },
            [self, item](std::optional<QUrl> url) {
                if (self)
                    self->openNowPlayingDivedThread(std::move(url), item);
            },
            int(QThread::HighPriority));
        return;
    }
    activateNowPlayingAppRoutes(item);
}

void AppStatePlayers::activateNowPlayingAppRoutes(const NowPlayingInfo& item)
{
    if (activateNowPlayingAppWindow(item))
        return;
    // A file the player plays is the player's own: the running player comes forward. Opened
    // again, the file would start another player.
    if (item.sourceURL && item.sourceURL->isLocalFile() && activateNowPlayingAppSource(item))
        return;
    if (openNowPlayingSourceURL(item))
        return;
    activateNowPlayingAppSource(item);
}

QCoro::Task<void> AppStatePlayers::openNowPlayingDivedThread(std::optional<QUrl> url, NowPlayingInfo item)
{
    QPointer<AppState> self(&appState());
    if (url && m_env.workspace) {
        const std::expected<void, platform::WorkspaceError> opened = co_await m_env.workspace->openUrl(*url);
        if (opened || !self)
            co_return;
    }
    self->activateNowPlayingAppRoutes(item);
}

bool AppStatePlayers::activateNowPlayingAppWindow(const NowPlayingInfo& item)
{
    const auto identity = NowPlayingTabMatching::appWindowIdentity(item.id);
    if (!identity)
        return false;
    const QString wanted = normalizedNowPlayingText(identity->first);
    const auto app = std::find_if(m_apps.runningApps.begin(), m_apps.runningApps.end(), [&](const RunningAppInfo& a) {
        return a.bundleIdentifier && normalizedNowPlayingText(*a.bundleIdentifier) == wanted;
    });
    if (app == m_apps.runningApps.end())
        return false;
    const quint32 number = identity->second;
    const auto window = std::find_if(app->windows.begin(), app->windows.end(), [&](const WindowInfo& w) { return w.id == number; });
    if (window == app->windows.end()) {
        activateRunningApp(*app);
        return true;
    }
    const WindowInfo target = *window;
    QPointer<AppState> self(&appState());
    runAfterAccessibilityPermission(
        locatePlayerWindowFeature(), PermissionResumePolicy::automaticOnce,
        [self, target] {
            if (!self)
                return false;
            for (const RunningAppInfo& a : self->m_apps.runningApps)
                for (const WindowInfo& w : a.windows)
                    if (w.id == target.id && w.ownerPID == target.ownerPID)
                        return true;
            return false;
        },
        {}, [self, target] {
            if (self && self->m_env.accessibilityService)
                self->m_env.accessibilityService->raise(target);
        });
    return true;
}

void AppStatePlayers::activateRunningApp(const RunningAppInfo& app)
{
    appState().prepareForContentActivation();
    if (m_env.runningAppsService)
        m_env.runningAppsService->activate(app);
    appState().refreshRunningApps(false, true);
}

bool AppStatePlayers::activateNowPlayingAppSource(const NowPlayingInfo& item)
{
    const QString source = normalizedNowPlayingText(item.source);
    const QString title = normalizedNowPlayingText(item.title);
    const std::optional<QString> bundle = appBundleIdentifier(item.id);
    const auto normalizedBundle = [](const RunningAppInfo& app) {
        return app.bundleIdentifier ? normalizedNowPlayingText(*app.bundleIdentifier) : QString();
    };
    if (bundle) {
        const QString wanted = normalizedNowPlayingText(*bundle);
        for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
            if (normalizedBundle(app) == wanted) {
                const RunningAppInfo copy = app;
                activateRunningApp(copy);
                return true;
            }
        }
    }
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        const QString name = normalizedNowPlayingText(app.name);
        if ((!source.isEmpty() && (source == normalizedBundle(app) || source == name)) || (!title.isEmpty() && title == name)) {
            const RunningAppInfo copy = app;
            activateRunningApp(copy);
            return true;
        }
    }
    if (bundle && m_env.workspace) {
        const QString wanted = normalizedNowPlayingText(*bundle);
        for (const platform::RunningApplication& app : m_env.workspace->runningApplications()) {
            if (normalizedNowPlayingText(app.bundleIdentifier) == wanted) {
                m_env.workspace->activate(app.pid, platform::ActivationOption::AllWindows);
                return true;
            }
        }
    }
    return false;
}

bool AppStatePlayers::openNowPlayingSourceURL(const NowPlayingInfo& item)
{
    if (!item.sourceURL)
        return false;
    // An address of another scheme is never opened; the application route takes over.
    if (!openableAddress(item.sourceURL))
        return false;
    const QUrl url = *item.sourceURL;
    const auto identity = NowPlayingTabMatching::chromeTabIdentity(item.id);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::shared_ptr<platform::SystemLog> log = m_env.systemLog;
    const std::shared_ptr<platform::Workspace> workspace = m_env.workspace;
    const QString title = item.title;
    CoalescedRefresh::runDetached(
        this,
        [service, identity, url, log, title] {
            if (!service)
                return false;
            if (identity && service->activateTab(identity->first, identity->second, url, ChromeTabAudioStateResolver::chromeBrowserName)) {
                logPlayerTabLocate(log, QStringLiteral("按标签 ID 命中：") + title);
                return true;
            }
            return service->activateFirstTab(url);
        },
        [workspace, url](bool activated) {
            if (!activated)
                openAddress(workspace, url);
        },
        int(QThread::HighPriority));
    return true;
}

// ---- Locating the Chrome tab ---------------------------------------------------------------------

void AppStatePlayers::activateNowPlayingChromeLinkAfterPermission(const NowPlayingInfo& item)
{
    const auto identity = NowPlayingTabMatching::chromeTabIdentity(item.id);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const std::optional<QUrl> url = openableAddress(item.sourceURL);
    CoalescedRefresh::runDetached(
        this,
        [service, identity, url] {
            if (!service)
                return false;
            if (identity)
                return service->activateTab(identity->first, identity->second, url, ChromeTabAudioStateResolver::chromeBrowserName);
            if (url)
                return service->activateTab(QString(), QString(), url, ChromeTabAudioStateResolver::chromeBrowserName);
            return false;
        },
        [this, item, identity, url](bool activated) {
            if (activated)
                return;
            // A tab named by its ids that could not be shown is looked for; its address is not opened.
            if (identity || !url) {
                activateNowPlayingChromeTabAfterPermission(item);
                return;
            }
            openAddress(m_env.workspace, *url);
        },
        int(QThread::HighPriority));
}

std::optional<ChromeTabInfo> AppStatePlayers::nowPlayingChromeTabMatch(const NowPlayingInfo& item) const
{
    if (!NowPlayingTabMatching::isFromChrome(item) && !normalizedNowPlayingText(item.source).isEmpty())
        return std::nullopt;
    QList<ChromeTabInfo> tabs;
    for (const ChromeWindowTabsInfo& window : m_tabs.chromeTabsByChromeWindowID)
        tabs.append(window.tabs);
    return NowPlayingTabMatching::bestTab(tabs, item);
}

void AppStatePlayers::activateNowPlayingChromeTabAfterPermission(const NowPlayingInfo& item)
{
    const std::shared_ptr<platform::SystemLog> log = m_env.systemLog;
    if (!NowPlayingTabMatching::isFromChrome(item) && !normalizedNowPlayingText(item.source).isEmpty()) {
        logPlayerTabLocate(log, QStringLiteral("忽略：当前播放源不是 Chrome，source=") + item.source);
        return;
    }
    if (const std::optional<ChromeTabInfo> cached = nowPlayingChromeTabMatch(item)) {
        logPlayerTabLocate(log, QStringLiteral("命中缓存标签：") + cached->title);
        activateNowPlayingChromeTabDirectly(*cached);
        return;
    }
    logPlayerTabLocate(log, QStringLiteral("缓存没命中，开始现查 Chrome 标签：") + item.title);
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    const auto priority = int(QThread::HighPriority);
    // Three reads, each broader than the one before, strictly one after another; each read runs in
    // the background, each match on the main thread.
    CoalescedRefresh::runDetached(
        this, [service] { return service ? service->activeTabMediaSnapshots() : QList<ChromeTabMediaInfo>(); },
        [this, service, item, log, priority](const QList<ChromeTabMediaInfo>& active) {
            if (const auto hit = NowPlayingTabMatching::bestTab(active, item)) {
                logPlayerTabLocate(log, QStringLiteral("当前窗口媒体命中：") + hit->title);
                activateNowPlayingChromeTabDirectly(*hit);
                return;
            }
            CoalescedRefresh::runDetached(
                this, [service] { return service ? service->tabMediaSnapshots() : QList<ChromeTabMediaInfo>(); },
                [this, service, item, log, priority](const QList<ChromeTabMediaInfo>& all) {
                    if (const auto hit = NowPlayingTabMatching::bestTab(all, item)) {
                        logPlayerTabLocate(log, QStringLiteral("网页媒体信息命中：") + hit->title);
                        activateNowPlayingChromeTabDirectly(*hit);
                        return;
                    }
                    CoalescedRefresh::runDetached(
                        this, [service] { return service ? service->allTabsSnapshot() : QList<ChromeTabInfo>(); },
                        [this, item, log](const QList<ChromeTabInfo>& tabs) {
                            if (const auto hit = NowPlayingTabMatching::bestTab(tabs, item)) {
                                logPlayerTabLocate(log, QStringLiteral("标签标题兜底命中：") + hit->title);
                                activateNowPlayingChromeTabDirectly(*hit);
                                return;
                            }
                            logPlayerTabLocate(log, QStringLiteral("没找到匹配标签：") + item.title);
                            refreshChromeTabsAfterPlayerLocate();
                        },
                        priority);
                },
                priority);
        },
        priority);
}

void AppStatePlayers::activateNowPlayingChromeTabDirectly(const ChromeTabInfo& tab)
{
    const std::shared_ptr<ChromeTabsService> service = m_env.chromeTabsService;
    CoalescedRefresh::runDetached(
        this, [service, tab] { return service && service->activate(tab); },
        [this](bool activated) {
            if (!activated)
                beep();
            refreshChromeTabsAfterPlayerLocate();
        },
        int(QThread::HighPriority));
}

void AppStatePlayers::refreshChromeTabsAfterPlayerLocate()
{
    appState().refreshChromeTabs(m_apps.runningApps, true, false, false);
}

} // namespace quaymark
