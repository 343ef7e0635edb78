#include "Persistence/QuaymarkConfiguration.hpp"

#include "Persistence/SystemMotionDefaultSettings.hpp"
#include "Persistence/QuaymarkDefaults.hpp"

namespace quaymark {

namespace {
inline QString k(const char* name) { return QString::fromLatin1(name); }
} // namespace

// Each record's members in field order, one key per field.
#define QM_ENCODE(field) e.encode(k(#field), field)
#define QM_DECODE(field) value.field = d.decode<decltype(value.field)>(k(#field))

void QuaymarkAppearanceConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(theme);
    QM_ENCODE(panelFontSize);
    QM_ENCODE(panelAnimationEnabled);
    QM_ENCODE(panelAnimationStyle);
    QM_ENCODE(centeredPanelAnimationEnabled);
    QM_ENCODE(centeredPanelAnimationStyle);
    QM_ENCODE(runningAppIconSize);
    QM_ENCODE(windowPreviewEnabled);
    QM_ENCODE(browserTabPreviewEnabled);
    QM_ENCODE(browserModuleEnabled);
    QM_ENCODE(runningChildListDensity);
    QM_ENCODE(applicationIconSize);
    QM_ENCODE(applicationGridDensity);
    QM_ENCODE(pinnedShortcutShowsTitle);
    QM_ENCODE(applicationShowsTitle);
}

QuaymarkAppearanceConfiguration QuaymarkAppearanceConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkAppearanceConfiguration value;
    QM_DECODE(theme);
    QM_DECODE(panelFontSize);
    QM_DECODE(panelAnimationEnabled);
    QM_DECODE(panelAnimationStyle);
    QM_DECODE(centeredPanelAnimationEnabled);
    QM_DECODE(centeredPanelAnimationStyle);
    QM_DECODE(runningAppIconSize);
    QM_DECODE(windowPreviewEnabled);
    QM_DECODE(browserTabPreviewEnabled);
    QM_DECODE(browserModuleEnabled);
    QM_DECODE(runningChildListDensity);
    QM_DECODE(applicationIconSize);
    QM_DECODE(applicationGridDensity);
    QM_DECODE(pinnedShortcutShowsTitle);
    QM_DECODE(applicationShowsTitle);
    return value;
}

void QuaymarkSettingsDrawerConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(categoryOrder);
    QM_ENCODE(itemOrderByCategory);
    QM_ENCODE(itemCategoryOverrides);
}

QuaymarkSettingsDrawerConfiguration QuaymarkSettingsDrawerConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkSettingsDrawerConfiguration value;
    QM_DECODE(categoryOrder);
    QM_DECODE(itemOrderByCategory);
    QM_DECODE(itemCategoryOverrides);
    return value;
}

void QuaymarkApplicationDrawerConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(categoryOrder);
    QM_ENCODE(appOrderByCategory);
    QM_ENCODE(appCategoryOverrides);
    QM_ENCODE(searchAliases);
    QM_ENCODE(lockedAppBundleIdentifiers);
}

QuaymarkApplicationDrawerConfiguration QuaymarkApplicationDrawerConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkApplicationDrawerConfiguration value;
    QM_DECODE(categoryOrder);
    QM_DECODE(appOrderByCategory);
    QM_DECODE(appCategoryOverrides);
    QM_DECODE(searchAliases);
    QM_DECODE(lockedAppBundleIdentifiers);
    return value;
}

void QuaymarkRunningAppsConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(horizontalOrder);
    QM_ENCODE(verticalOrder);
    QM_ENCODE(windowOrder);
    QM_ENCODE(hiddenAppIDs);
    QM_ENCODE(collapsedWindowIDs);
    QM_ENCODE(collapsedDivedSectionIDs);
    QM_ENCODE(collapsedDivedProjectIDs);
    QM_ENCODE(expandedDivedProjectIDs);
}

QuaymarkRunningAppsConfiguration QuaymarkRunningAppsConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkRunningAppsConfiguration value;
    QM_DECODE(horizontalOrder);
    QM_DECODE(verticalOrder);
    QM_DECODE(windowOrder);
    QM_DECODE(hiddenAppIDs);
    QM_DECODE(collapsedWindowIDs);
    QM_DECODE(collapsedDivedSectionIDs);
    QM_DECODE(collapsedDivedProjectIDs);
    QM_DECODE(expandedDivedProjectIDs);
    return value;
}

void QuaymarkFinderTag::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(name);
    QM_ENCODE(labelNumber);
}

QuaymarkFinderTag QuaymarkFinderTag::decode(JsonObjectDecoder& d)
{
    QuaymarkFinderTag value;
    QM_DECODE(name);
    QM_DECODE(labelNumber);
    return value;
}

void QuaymarkFinderDrawerConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(sidebarOrder);
    QM_ENCODE(hasCustomSidebarOrder);
    QM_ENCODE(addedFolderPaths);
    QM_ENCODE(hiddenFolderPaths);
    QM_ENCODE(sortModesByFolder);
    QM_ENCODE(customTags);
    QM_ENCODE(opensCreatedFileAfterCreation);
}

QuaymarkFinderDrawerConfiguration QuaymarkFinderDrawerConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkFinderDrawerConfiguration value;
    QM_DECODE(sidebarOrder);
    QM_DECODE(hasCustomSidebarOrder);
    QM_DECODE(addedFolderPaths);
    QM_DECODE(hiddenFolderPaths);
    QM_DECODE(sortModesByFolder);
    QM_DECODE(customTags);
    QM_DECODE(opensCreatedFileAfterCreation);
    return value;
}

void QuaymarkPlaybackConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(defaultPlayerAppPath);
    QM_ENCODE(defaultAutoQuitChoice);
    QM_ENCODE(autoQuitRules);
}

QuaymarkPlaybackConfiguration QuaymarkPlaybackConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkPlaybackConfiguration value;
    QM_DECODE(defaultPlayerAppPath);
    QM_DECODE(defaultAutoQuitChoice);
    QM_DECODE(autoQuitRules);
    return value;
}

QuaymarkConfiguration::QuaymarkConfiguration()
    : appSettings(/*panelWidth*/ 240, /*centeredPanelWidth*/ std::nullopt, /*triggerWidth*/ 3,
                  PanelDisplayPosition::side, /*pinnedScreenID*/ std::nullopt, /*showPlayer*/ true,
                  /*showShortcuts*/ true, /*showTrash*/ true, /*showRunningApps*/ true, /*showVolumes*/ true,
                  /*shortcutIconSize*/ 36, {QuaymarkDefaults::googleShortcut(), QuaymarkDefaults::gmailShortcut()})
    , motionOptionIDs(SystemMotionDefaultSettings::allOptionIDs())
    , uncommonShortcutIDs(QuaymarkDefaults::uncommonShortcutIDs())
{
}

void QuaymarkConfiguration::encode(JsonObjectEncoder& e) const
{
    QM_ENCODE(appSettings);
    QM_ENCODE(appearance);
    QM_ENCODE(settingsDrawer);
    QM_ENCODE(applicationDrawer);
    QM_ENCODE(runningApps);
    QM_ENCODE(finderDrawer);
    QM_ENCODE(playback);
    QM_ENCODE(menuBarBadgesEnabled);
    QM_ENCODE(networkAccessEnabled);
    QM_ENCODE(settingsDrawerShortcutEnabled);
    QM_ENCODE(finderDrawerShortcutEnabled);
    QM_ENCODE(applicationDrawerShortcutEnabled);
    QM_ENCODE(launchpadGestureOpensApplicationDrawer);
    QM_ENCODE(trackpadTopCenterOpensMainPanel);
    QM_ENCODE(notchHoverOpensMainPanel);
    QM_ENCODE(windowLayoutEnabled);
    QM_ENCODE(windowLayoutRemembersPositions);
    QM_ENCODE(windowLayoutShowsQuarters);
    QM_ENCODE(windowLayoutKeepsSize);
    QM_ENCODE(systemDockDisabled);
    QM_ENCODE(launchAtLoginEnabled);
    QM_ENCODE(mainPanelShortcutData); // left out when none
    QM_ENCODE(windowLayoutShortcutData);
    QM_ENCODE(motionOptionIDs);
    QM_ENCODE(keptApps);
    QM_ENCODE(uncommonShortcutIDs);
    QM_ENCODE(shortcutAssets);
    QM_ENCODE(preferences);
}

QuaymarkConfiguration QuaymarkConfiguration::decode(JsonObjectDecoder& d)
{
    QuaymarkConfiguration value;
    QM_DECODE(appSettings);
    QM_DECODE(appearance);
    QM_DECODE(settingsDrawer);
    QM_DECODE(applicationDrawer);
    QM_DECODE(runningApps);
    QM_DECODE(finderDrawer);
    QM_DECODE(playback);
    QM_DECODE(menuBarBadgesEnabled);
    QM_DECODE(networkAccessEnabled);
    QM_DECODE(settingsDrawerShortcutEnabled);
    QM_DECODE(finderDrawerShortcutEnabled);
    QM_DECODE(applicationDrawerShortcutEnabled);
    QM_DECODE(launchpadGestureOpensApplicationDrawer);
    QM_DECODE(trackpadTopCenterOpensMainPanel);
    QM_DECODE(notchHoverOpensMainPanel);
    QM_DECODE(windowLayoutEnabled);
    QM_DECODE(windowLayoutRemembersPositions);
    QM_DECODE(windowLayoutShowsQuarters);
    QM_DECODE(windowLayoutKeepsSize);
    QM_DECODE(systemDockDisabled);
    QM_DECODE(launchAtLoginEnabled);
    // Absent or null: none.
    value.mainPanelShortcutData = d.decodeIfPresent<QByteArray>(k("mainPanelShortcutData"));
    value.windowLayoutShortcutData = d.decodeIfPresent<QByteArray>(k("windowLayoutShortcutData"));
    QM_DECODE(motionOptionIDs);
    QM_DECODE(keptApps);
    QM_DECODE(uncommonShortcutIDs);
    QM_DECODE(shortcutAssets);
    QM_DECODE(preferences);
    return value;
}

#undef QM_ENCODE
#undef QM_DECODE

} // namespace quaymark
