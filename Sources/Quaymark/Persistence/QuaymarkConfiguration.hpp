#pragma once

#include "Settings/AppSettings.hpp"
#include "Json/JsonCoding.hpp"
#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"
#include "Models/AutoQuit/AutoQuitChoice.hpp"
#include "Models/Apps/KeptDockApp.hpp"
#include "Models/Panel/PanelAnimationStyle.hpp"
#include "Models/RunningAppsList/RunningChildListDensity.hpp"
#include "Models/RunningAppsList/VerticalWindowOrderKey.hpp"
#include "Persistence/QuaymarkThemeCoding.hpp"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <optional>

// The whole user configuration as one plain value. Each record is JSON-coded as an object with one
// key per field, named as the field; decoding is strict (every key required except the two
// optional shortcut fields). Missing keys of a stored file are filled by the codec beforehand.

namespace quaymark {

struct QuaymarkAppearanceConfiguration {
    QuaymarkTheme theme = QuaymarkTheme::system;
    double panelFontSize = 14;
    bool panelAnimationEnabled = true;
    PanelAnimationStyle panelAnimationStyle = PanelAnimationStyle::hinge;
    bool centeredPanelAnimationEnabled = true;
    CenteredPanelAnimationStyle centeredPanelAnimationStyle = CenteredPanelAnimationStyle::curtain;
    double runningAppIconSize = 34;
    bool windowPreviewEnabled = true;
    bool browserTabPreviewEnabled = true;
    bool browserModuleEnabled = true;
    RunningChildListDensity runningChildListDensity = RunningChildListDensity::comfortable;
    double applicationIconSize = 60;
    ApplicationDrawerGridDensity applicationGridDensity = ApplicationDrawerGridDensity::comfortable;
    bool pinnedShortcutShowsTitle = false;
    bool applicationShowsTitle = true;

    bool operator==(const QuaymarkAppearanceConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkAppearanceConfiguration decode(JsonObjectDecoder& d);
};

struct QuaymarkSettingsDrawerConfiguration {
    QStringList categoryOrder;
    QMap<QString, QStringList> itemOrderByCategory;
    QMap<QString, QString> itemCategoryOverrides;

    bool operator==(const QuaymarkSettingsDrawerConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkSettingsDrawerConfiguration decode(JsonObjectDecoder& d);
};

struct QuaymarkApplicationDrawerConfiguration {
    QStringList categoryOrder;
    QMap<QString, QStringList> appOrderByCategory;
    QMap<QString, QString> appCategoryOverrides;
    QMap<QString, QString> searchAliases;
    QSet<QString> lockedAppBundleIdentifiers;

    bool operator==(const QuaymarkApplicationDrawerConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkApplicationDrawerConfiguration decode(JsonObjectDecoder& d);
};

struct QuaymarkRunningAppsConfiguration {
    QStringList horizontalOrder;
    QStringList verticalOrder;
    QList<VerticalWindowOrderKey> windowOrder;
    QSet<QString> hiddenAppIDs;
    QSet<QString> collapsedWindowIDs;
    QSet<QString> collapsedDivedSectionIDs;
    QSet<QString> collapsedDivedProjectIDs;
    QSet<QString> expandedDivedProjectIDs;

    bool operator==(const QuaymarkRunningAppsConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkRunningAppsConfiguration decode(JsonObjectDecoder& d);
};

// A tag the user defined in the Finder drawer; labelNumber is the Finder's colour label number.
struct QuaymarkFinderTag {
    QString name;
    qint64 labelNumber = 0;

    bool operator==(const QuaymarkFinderTag&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkFinderTag decode(JsonObjectDecoder& d);
};

struct QuaymarkFinderDrawerConfiguration {
    QStringList sidebarOrder;
    bool hasCustomSidebarOrder = false;
    QStringList addedFolderPaths;
    QStringList hiddenFolderPaths;
    QMap<QString, QString> sortModesByFolder;
    QList<QuaymarkFinderTag> customTags;
    bool opensCreatedFileAfterCreation = false;

    bool operator==(const QuaymarkFinderDrawerConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkFinderDrawerConfiguration decode(JsonObjectDecoder& d);
};

struct QuaymarkPlaybackConfiguration {
    QString defaultPlayerAppPath;
    AutoQuitChoice defaultAutoQuitChoice = AutoQuitChoice::off;
    // Keyed by "bundle:<identifier>" or "path:<standardised bundle path>".
    QMap<QString, AutoQuitChoice> autoQuitRules;

    bool operator==(const QuaymarkPlaybackConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkPlaybackConfiguration decode(JsonObjectDecoder& d);
};

struct QuaymarkConfiguration {
    // The built-in defaults: panel width 240, trigger width 3, side position, every widget shown,
    // shortcut icons of 36 points and the two default web shortcuts.
    QuaymarkConfiguration();

    AppSettings appSettings;
    QuaymarkAppearanceConfiguration appearance;
    QuaymarkSettingsDrawerConfiguration settingsDrawer;
    QuaymarkApplicationDrawerConfiguration applicationDrawer;
    QuaymarkRunningAppsConfiguration runningApps;
    QuaymarkFinderDrawerConfiguration finderDrawer;
    QuaymarkPlaybackConfiguration playback;
    bool menuBarBadgesEnabled = true;
    bool networkAccessEnabled = true;
    bool settingsDrawerShortcutEnabled = true;
    bool finderDrawerShortcutEnabled = true;
    bool applicationDrawerShortcutEnabled = true;
    bool launchpadGestureOpensApplicationDrawer = false;
    bool trackpadTopCenterOpensMainPanel = false;
    bool notchHoverOpensMainPanel = false;
    bool windowLayoutEnabled = false;
    bool windowLayoutRemembersPositions = true;
    bool windowLayoutShowsQuarters = false;
    bool windowLayoutKeepsSize = false;
    bool systemDockDisabled = false;
    bool launchAtLoginEnabled = false;
    // UTF-8 JSON {"carbonKeyCode", "carbonModifiers"} of a recorded global shortcut.
    std::optional<QByteArray> mainPanelShortcutData;
    std::optional<QByteArray> windowLayoutShortcutData;
    QSet<QString> motionOptionIDs;
    QList<KeptDockApp> keptApps;
    QSet<QUuid> uncommonShortcutIDs;
    // Embedded images of custom shortcut icons, by the name an icon path refers to.
    QMap<QString, QByteArray> shortcutAssets;
    // Every other setting by its full key; each value is the compact JSON of the setting.
    QMap<QString, QByteArray> preferences;

    bool operator==(const QuaymarkConfiguration&) const = default;
    void encode(JsonObjectEncoder& e) const;
    static QuaymarkConfiguration decode(JsonObjectDecoder& d);
};

} // namespace quaymark
