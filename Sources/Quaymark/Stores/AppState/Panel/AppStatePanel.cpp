#include "Stores/AppState/AppState.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Apps/RunningAppsService.hpp"

namespace quaymark {

void AppState::activateLikeDock(const RunningAppInfo& app)
{
    if (m_env.runningAppsService)
        m_env.runningAppsService->activateLikeDock(app);
    refreshRunningAppsSoon(true, true);
}

void AppState::setPinnedScreenID(std::optional<quint32> displayID)
{
    if (m_panel.settings.pinnedScreenID == displayID)
        return;
    AppSettings settings = m_panel.settings;
    settings.pinnedScreenID = displayID;
    setSettings(std::move(settings));
}

void AppState::setUncommonShortcutIDs(QSet<QUuid> ids)
{
    const bool differs = ids != m_panel.uncommonShortcutIDs;
    m_panel.uncommonShortcutIDs = std::move(ids);
    if (differs)
        Q_EMIT uncommonShortcutIDsChanged();
    if (QuaymarkConfigurationStore* configuration = m_env.configuration) {
        const QSet<QUuid>& stored = m_panel.uncommonShortcutIDs;
        configuration->updateConfiguration([&](QuaymarkConfiguration& c) { c.uncommonShortcutIDs = stored; });
    }
}

void AppState::setSystemDockDisabled(bool disabled)
{
    if (disabled != m_panel.isSystemDockDisabled) {
        m_panel.isSystemDockDisabled = disabled;
        Q_EMIT systemDockDisabledChanged();
    }
    if (QuaymarkConfigurationStore* configuration = m_env.configuration)
        configuration->updateConfiguration([disabled](QuaymarkConfiguration& c) { c.systemDockDisabled = disabled; });
}

void AppState::setShortcutUncommon(bool isUncommon, const QUuid& id)
{
    QSet<QUuid> ids = m_panel.uncommonShortcutIDs;
    if (isUncommon)
        ids.insert(id);
    else
        ids.remove(id);
    setUncommonShortcutIDs(std::move(ids));
}

void AppState::refreshBrowserProgramAccess()
{
    refreshBrowserProgramAccess(m_apps.runningApps, false);
}

void AppState::refreshPanelContent(bool refreshBadges)
{
    refreshFullDiskAccessInBackgroundIfNeeded();
    refreshRunningApps(refreshBadges, false);
    refreshMountedVolumes();
    refreshTrashInfo();
    refreshShadowrocketInfo(true);
    refreshBrowserWindowInventory(false, std::nullopt);
    if (m_panel.settings.showPlayer) {
        if (!m_players.merge.allItems.isEmpty())
            updateNowPlaying(m_players.merge.allItems, false);
        refreshNowPlaying();
    }
    refreshRunningAppsAfterPanelSettles();
    refreshPanelDetailsSoon();
}

void AppState::clearBrowserTabShortcutTarget()
{
    clearBrowserTabShortcutTargetNow();
}

} // namespace quaymark
