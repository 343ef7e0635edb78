#include "Stores/AppState/AppState.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Platform/System/SystemLog.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Foundation/CoalescedRefresh.hpp"
#include "Services/Permissions/BrowserJavaScriptAccessStore.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"
#include "Services/NowPlaying/PlayerAppLauncher.hpp"
#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Stores/NowPlaying/ChromeTabAudioStateResolver.hpp"

#include <QDir>
#include <QFileInfo>
#include <QThread>

#include <algorithm>

namespace quaymark {

namespace {

// A moment long enough ago that an empty read is accepted at once.
QDateTime distantPast()
{
    return QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
}

bool isApplicationBundleURL(const QUrl& url)
{
    if (!url.isLocalFile())
        return false;
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QFileInfo(path).suffix().compare(QLatin1String("app"), Qt::CaseInsensitive) == 0;
}

// Only web pages and local documents are opened from a player's address; other schemes could
// start anything.
bool isOpenableSourceURL(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        return !url.host().isEmpty();
    return url.isLocalFile() && !isApplicationBundleURL(url);
}

template <typename Task>
void detach(Task task)
{
    // Opening is asked for without waiting for its answer.
    [](Task t) -> QCoro::Task<void> { (void)co_await std::move(t); }(std::move(task));
}

} // namespace

void AppStatePlayers::setLastBlockedPlayerSource(std::optional<QString> key)
{
    m_players.lastBlockedPlayerSource = std::move(key);
    // Announced even when unchanged: blocking again shows the notice again.
    Q_EMIT lastBlockedPlayerSourceChanged();
}

void AppStatePlayers::clearLastBlockedPlayerSource()
{
    if (m_players.lastBlockedPlayerSource)
        setLastBlockedPlayerSource(std::nullopt);
}

void AppStatePlayers::blockPlayerSource(const NowPlayingInfo& item)
{
    const std::optional<QString> key = playerSourceKey(item);
    if (!key)
        return;
    if (!m_players.blockedPlayerSources.contains(*key))
        setBlockedPlayerSources(m_players.blockedPlayerSources + QStringList{*key});
    setLastBlockedPlayerSource(*key);
    QList<NowPlayingInfo> recent = m_players.recentPlayerItems;
    const qsizetype before = recent.size();
    recent.erase(std::remove_if(recent.begin(), recent.end(),
                                [&](const NowPlayingInfo& i) { return playerSourceKey(i) == key; }),
                 recent.end());
    if (recent.size() != before)
        setRecentPlayerItems(std::move(recent));
    m_players.merge.emptyReadSince = distantPast();
    updateNowPlaying(m_players.merge.allItems, true);
}

void AppStatePlayers::unblockPlayerSource(const QString& sourceKey)
{
    QStringList sources = m_players.blockedPlayerSources;
    sources.removeAll(sourceKey);
    setBlockedPlayerSources(std::move(sources));
    if (m_players.lastBlockedPlayerSource == sourceKey)
        setLastBlockedPlayerSource(std::nullopt);
    refreshNowPlaying();
}

bool AppStatePlayers::canResumeRecentPlayer() const
{
    if (!m_players.recentPlayerItems.isEmpty())
        return true;
    return std::any_of(m_players.drawerPlayerItems.begin(), m_players.drawerPlayerItems.end(),
                       [](const NowPlayingInfo& i) { return !i.isPlaying; });
}

void AppStatePlayers::resumeMostRecentPlayer()
{
    QSet<QString> shown;
    for (const NowPlayingInfo& item : m_players.nowPlayingItems)
        shown.insert(item.id);
    const NowPlayingInfo* chosen = nullptr;
    QDateTime chosenSince;
    for (const NowPlayingInfo& item : m_players.drawerPlayerItems) {
        // Items without content would come straight back here.
        if (shown.contains(item.id) || item.isPlaying || !hasNowPlayingContent(item))
            continue;
        const QDateTime since = m_players.merge.pausedSince.value(item.id, distantPast());
        if (!chosen || since > chosenSince) {
            chosen = &item;
            chosenSince = since;
        }
    }
    if (chosen) {
        const NowPlayingInfo item = *chosen;
        performPlayerAction(MediaCommand::togglePlayPause, item);
        return;
    }
    if (!m_players.recentPlayerItems.isEmpty()) {
        appState().prepareForContentActivation();
        reopenNowPlayingSource(m_players.recentPlayerItems.first());
        return;
    }
    openConfiguredPlayerIfNeeded();
}

void AppStatePlayers::reopenNowPlayingSource(const NowPlayingInfo& item)
{
    std::optional<QString> bundle;
    if (const auto* system = item.commandTarget.asSystemNowPlaying())
        bundle = system->bundleIdentifier;
    else if (const auto* tab = item.commandTarget.asChromeTab())
        bundle = BrowserJavaScriptAccessStore::bundleIdentifier(tab->browserName);
    else
        bundle = appBundleIdentifier(item.id);
    std::optional<QString> applicationPath;
    if (bundle && !bundle->isEmpty() && m_env.workspace)
        applicationPath = m_env.workspace->applicationPath(*bundle);
    platform::OpenConfiguration configuration;
    configuration.activates = true;

    if (!item.sourceURL || isApplicationBundleURL(*item.sourceURL)) {
        if (applicationPath && m_env.workspace) {
            detach(m_env.workspace->openApplication(*applicationPath, configuration));
            return;
        }
        if (!activateNowPlayingAppSource(item))
            openConfiguredPlayerIfNeeded();
        return;
    }
    if (!m_env.workspace || !isOpenableSourceURL(*item.sourceURL))
        return;
    detach(m_env.workspace->openUrl(*item.sourceURL, applicationPath.value_or(QString())));
}

void AppStatePlayers::closeNowPlayingSource(const NowPlayingInfo& item)
{
    std::optional<QString> bundle;
    if (const auto* target = item.commandTarget.asChromeTab()) {
        if (target->browserName == ChromeTabAudioStateResolver::chromeBrowserName) {
            const auto window = m_tabs.chromeTabsByChromeWindowID.constFind(target->windowID);
            if (window != m_tabs.chromeTabsByChromeWindowID.constEnd()) {
                for (const ChromeTabInfo& tab : window->tabs) {
                    if (tab.chromeTabID == target->tabID) {
                        appState().close(tab);
                        return;
                    }
                }
            }
        }
        if (item.sourceURL) {
            const QString address = item.sourceURL->toString();
            for (const GenericWindowTabsInfo& window : std::as_const(m_tabs.genericTabsByWindowID)) {
                for (const GenericTabInfo& tab : window.allTabs()) {
                    if (tab.url && *tab.url == address) {
                        appState().close(tab);
                        return;
                    }
                }
            }
        }
        bundle = BrowserJavaScriptAccessStore::bundleIdentifier(target->browserName);
    } else if (const auto* system = item.commandTarget.asSystemNowPlaying()) {
        bundle = system->bundleIdentifier;
    } else {
        bundle = appBundleIdentifier(item.id);
    }
    if (!bundle) {
        activateNowPlayingLink(item);
        return;
    }
    const auto app = std::find_if(m_apps.runningApps.begin(), m_apps.runningApps.end(), [&](const RunningAppInfo& a) {
        return a.bundleIdentifier && a.bundleIdentifier->compare(*bundle, Qt::CaseInsensitive) == 0;
    });
    if (app == m_apps.runningApps.end() || app->windows.isEmpty()) {
        activateNowPlayingLink(item);
        return;
    }
    // Only a window that shows the track is closed; an unrelated first window never is.
    const QString title = item.title.trimmed();
    if (!title.isEmpty()) {
        for (const WindowInfo& window : app->windows) {
            if (window.title.contains(title, Qt::CaseInsensitive)) {
                if (m_env.accessibilityService)
                    m_env.accessibilityService->close(window);
                return;
            }
        }
    }
    activateNowPlayingLink(item);
}

void AppStatePlayers::clearRecentPlayers()
{
    if (!m_players.recentPlayerItems.isEmpty())
        setRecentPlayerItems({});
}

void AppStatePlayers::playerSourceFavicon(const QString& sourceKey, std::function<void(std::optional<QImage>)> done)
{
    const auto answer = [this, done](std::optional<QImage> image) {
        // Answered in a later turn of the main loop, like a looked-up icon.
        QMetaObject::invokeMethod(this, [done, image] { if (done) done(image); }, Qt::QueuedConnection);
    };
    static const QString prefix = QStringLiteral("web:");
    const std::shared_ptr<GenericTabIconService> service = m_env.genericTabIconService;
    if (!sourceKey.startsWith(prefix) || !service) {
        answer(std::nullopt);
        return;
    }
    QStringList addresses;
    for (const QString& host : {QStringLiteral("www.") + sourceKey.mid(prefix.size()), sourceKey.mid(prefix.size())}) {
        QUrl url;
        url.setScheme(QStringLiteral("https"));
        url.setHost(host, QUrl::StrictMode);
        url.setPath(QStringLiteral("/"));
        if (url.isValid() && !url.host().isEmpty())
            addresses.append(url.toString());
    }
    QList<GenericTabIconContext> contexts;
    for (const RunningAppInfo& app : std::as_const(m_apps.runningApps)) {
        const auto access = m_tabs.browserProgramAccessByID.constFind(app.id);
        if (app.isRunning && access != m_tabs.browserProgramAccessByID.constEnd() && access->processID == app.pid &&
            access->state == BrowserProgramAccessState::unlocked)
            contexts.append(appState().genericTabIconContext(app));
    }
    if (addresses.isEmpty() || contexts.isEmpty()) {
        answer(std::nullopt);
        return;
    }
    CoalescedRefresh::runDetached(
        this,
        [service, addresses, contexts]() -> std::optional<QImage> {
            for (const GenericTabIconContext& context : contexts) {
                const QHash<QString, QByteArray> found = service->iconDataByURL(addresses, context, false);
                for (const QString& address : addresses) {
                    const auto data = found.constFind(address);
                    // The browser's own icon stands for "no site icon".
                    if (data == found.constEnd() || data->isEmpty() || (context.fallbackIconData && *data == *context.fallbackIconData))
                        continue;
                    QImage image = QImage::fromData(*data);
                    if (!image.isNull())
                        return image;
                }
            }
            return std::nullopt;
        },
        [done](std::optional<QImage> image) {
            if (done)
                done(image);
        },
        int(QThread::LowPriority));
}

bool AppStatePlayers::openConfiguredPlayerIfNeeded()
{
    if (!m_env.configuration || !m_env.workspace)
        return false;
    const QString path = m_env.configuration
                             ->withConfiguration([](const QuaymarkConfiguration& c) { return c.playback.defaultPlayerAppPath; })
                             .trimmed();
    if (path.isEmpty())
        return false;
    const QString home = m_env.homeDirectory.isEmpty() ? QDir::homePath() : m_env.homeDirectory;
    const auto logFailure = [log = m_env.systemLog](const PlayerAppLaunchError& error) {
        if (log)
            log->write(platform::SystemLogType::Error, QString(), QStringLiteral("Quaymark 默认播放器打开失败：%1").arg(error.path));
        QuaymarkDiagnostics::info(error.message());
    };
    const auto started = PlayerAppLauncher::launchApp(
        path, home, m_env.workspace, m_env.applicationBundles.get(),
        [logFailure](const std::expected<void, PlayerAppLaunchError>& result) {
            if (!result)
                logFailure(result.error());
        });
    if (!started) {
        logFailure(started.error());
        return false;
    }
    return true;
}

} // namespace quaymark
