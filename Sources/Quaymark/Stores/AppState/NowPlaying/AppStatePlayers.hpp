#pragma once

#include "Stores/AppState/Apps/AppStateWindows.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The players of the central state: the media reads and their merge, the drawer's and the recent
// lists, the player commands and their reconciliation, and the routes to a player's source.
// A layer of AppState: only AppState derives from it.
class AppStatePlayers : public AppStateWindows {
public:
    void updateNowPlaying(const QList<NowPlayingInfo>& reported, bool refreshesBlockedAudio);
    void refreshNowPlaying();
    void refreshNowPlayingAfterPanelShows();
    void restartCurrentTrackForLocalSingleLoopIfNeeded();
    void setNowPlayingItems(QList<NowPlayingInfo> items);
    void setHasDisplayedPlayer(bool value);
    void setRecentPlayerItems(QList<NowPlayingInfo> items);
    void setBlockedPlayerSources(QStringList sources);
    void setDismissedNowPlayingIDs(QSet<QString> ids);
    void setLocalSingleLoopEnabled(bool enabled);
    // A player command or a change that makes media reads under way stale.
    void advanceNowPlayingCommandGeneration();
    // Rules on media items. The comparison form of a text, never shown.
    static QString normalizedNowPlayingText(const QString& text);
    static bool hasNowPlayingContent(const NowPlayingInfo& item);
    static bool hasRealNowPlayingTitle(const NowPlayingInfo& item);
    // The item's id and, with a title, "title:" and its comparison form.
    static QStringList dismissedNowPlayingKeys(const NowPlayingInfo& item);
    // Both are NowPlayingInfo::displayedElapsed.
    static double currentNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at);
    static double displayedNowPlayingElapsed(const NowPlayingInfo& item, const QDateTime& at);
    // Source identity: the blocked-source list, the source icon and the browser that plays a tab's
    // audio (the player bar and the now-playing link actions use these).
    static std::optional<QString> appBundleIdentifier(const QString& nowPlayingID);
    static std::optional<QString> playerSourceKey(const NowPlayingInfo& item);
    static std::optional<QString> genericTabAudioBundleIdentifier(const NowPlayingInfo& item);
    std::optional<QIcon> nowPlayingSourceIcon(const NowPlayingInfo& item) const;
    // Player commands (the player widget's and drawer's buttons and progress bar). A command on
    // the placeholder or an item without content resumes the most recent player instead.
    void performPlayerAction(MediaCommand command, const NowPlayingInfo& item);
    void seekPlayer(double seconds, const NowPlayingInfo& item);
    PlayerPlaybackMode playerPlaybackMode(const NowPlayingInfo& item) const;
    QList<PlayerPlaybackMode> playerSupportedPlaybackModes(const NowPlayingInfo& item) const;
    std::optional<PlayerPlaybackMode> nextPlayerPlaybackMode(const NowPlayingInfo& item) const;
    bool supportsLocalSingleLoop(const NowPlayingInfo& item) const;
    bool supportsLocalSingleLoop() const { return supportsLocalSingleLoop(m_players.nowPlaying); }
    // Replaces the item with its id in the current list (or appends it) and republishes.
    void updateNowPlayingItem(const NowPlayingInfo& item);
    // The reconciliation after a command: two refreshes, 160 ms and a further 650 ms later,
    // each waiting out a running refresh (at most 8 × 120 ms); ends when the generation moves on.
    void refreshNowPlayingSoon(qint64 generation);
    // The drawer's current players and the recently played list; true when either changed.
    bool updateDrawerPlayers(const QList<NowPlayingInfo>& previous, const QList<NowPlayingInfo>& current);
    void refreshChromeTabAudioStatesFromNowPlaying();
    // Browser-tab players: a command through the page's script (false: not a tab item, or the
    // mode cycle), and a read of the tabs' play states merged into the list.
    bool sendChromePlayerCommand(MediaCommand command, const NowPlayingInfo& item);
    void applyChromePlayerStates(const PlayerSeam::ChromePlayerStates& states);
    // Player sources.
    void blockPlayerSource(const NowPlayingInfo& item);
    void unblockPlayerSource(const QString& sourceKey);
    void clearLastBlockedPlayerSource();
    bool canResumeRecentPlayer() const;
    void resumeMostRecentPlayer();
    void reopenNowPlayingSource(const NowPlayingInfo& item);
    void closeNowPlayingSource(const NowPlayingInfo& item);
    void clearRecentPlayers();
    void setRevealsBlockedPlayerSources(bool reveals);
    // The name to show for a player source key: an "app:" key's installed application without
    // ".app", else the key without its four-character prefix (the host of a "web:" key).
    QString playerSourceDisplayName(const QString& sourceKey) const;
    // The site icon of a blocked web source ("web:<host>"), looked up in the unlocked running
    // browsers off the main thread; none for other keys or when no browser has one.
    void playerSourceFavicon(const QString& sourceKey, std::function<void(std::optional<QImage>)> done);
    // The click on an item's source: brings forward the tab, window or application that plays it.
    void activateNowPlayingLink(const NowPlayingInfo& item);
    // For a system player that is a Chromium browser whose automation or page scripting is
    // blocked: shows how to allow both (nothing resumes). Otherwise nothing.
    void presentBrowserJavaScriptGuideIfBlocked(const NowPlayingInfo& item);

protected:
    AppStatePlayers(Environment environment, QObject* parent) : AppStateWindows(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    // Players
    QList<RecentPlayerRecord> recentPlayerRecords() const;
    bool isPrivateNowPlayingItem(const NowPlayingInfo& item) const;
    void applyOptimisticPlayerCommand(MediaCommand command, const NowPlayingInfo& item);
    PendingPlayerCommand beginPendingPlayerCommand(MediaCommand command, const NowPlayingInfo& item, qint64 generation);
    void sendPlayerCommand(MediaCommand command, const NowPlayingInfo& item, const NowPlayingInfo& before,
                           const PendingPlayerCommand& pending);
    void endPendingPlayerCommand(const PendingPlayerCommand& pending);
    void setVisiblePendingPlayerCommand(std::optional<PendingPlayerCommand> command);
    void cyclePlayerPlaybackMode(const NowPlayingInfo& item);
    void sendPlayerPlaybackMode(PlayerPlaybackMode mode);
    void seekChromePlayer(double seconds, const NowPlayingInfo& item, qint64 generation);
    void setDrawerPlayerItems(QList<NowPlayingInfo> items);
    void setLastBlockedPlayerSource(std::optional<QString> key);
    bool isPlayerSourceBlocked(const NowPlayingInfo& item) const;
    // Now-playing sources: the application, window and Chrome tab routes.
    bool activateNowPlayingAppSource(const NowPlayingInfo& item);
    void activateNowPlayingAppLink(const NowPlayingInfo& item);
    // The window, page and application routes of an application's item, first that succeeds.
    void activateNowPlayingAppRoutes(const NowPlayingInfo& item);
    // Opens the Dived thread found for an item; without one, or when it does not open, the
    // application routes.
    QCoro::Task<void> openNowPlayingDivedThread(std::optional<QUrl> url, NowPlayingInfo item);
    bool activateNowPlayingAppWindow(const NowPlayingInfo& item);
    void activateRunningApp(const RunningAppInfo& app);
    bool openNowPlayingSourceURL(const NowPlayingInfo& item);
    bool openConfiguredPlayerIfNeeded();
    void activateNowPlayingChromeLinkAfterPermission(const NowPlayingInfo& item);
    void activateNowPlayingChromeTabAfterPermission(const NowPlayingInfo& item);
    std::optional<ChromeTabInfo> nowPlayingChromeTabMatch(const NowPlayingInfo& item) const;
    void activateNowPlayingChromeTabDirectly(const ChromeTabInfo& tab);
    void refreshChromeTabsAfterPlayerLocate();
    void finishNowPlayingRead(qint64 generation, const QList<NowPlayingInfo>& report);
};

} // namespace quaymark
