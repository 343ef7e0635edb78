#pragma once

#include "Models/AppLibrary/LaunchpadAppInfo.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include "Shortcuts/ShortcutItem.hpp"

#include <QList>
#include <QSet>

#include <functional>
#include <optional>

namespace quaymark {

// An application's auto-quit submenu as the drawer's menu shows it.
struct ApplicationDrawerAutoQuitContent {
    ActionMenu submenu;         // titled, one checkable item per choice
    std::optional<QString> note; // a grey line under it when there is no countdown status
};

// The open browser tabs a web link matches.
struct ApplicationDrawerWebLinkTabs {
    bool isWebAddress = false;     // false: the link is no web address
    int matchingTabCount = 0;
    std::function<void()> closeAll; // closes the tabs matched when asked
};

// What the drawer's actions, menus and hover bar read and change of the central state, each a
// seam the program fills from its state; an empty one does nothing or finds nothing.
struct ApplicationDrawerCentralState {
    // The running and kept applications, in list order.
    std::function<QList<RunningAppInfo>()> runningApps;
    // Ids of running applications whose normal quit was asked and that still run.
    std::function<QSet<QString>()> forceQuitRequestedAppIDs;
    std::function<void(const RunningAppInfo&)> quit;
    std::function<void(const RunningAppInfo&)> forceQuit;
    std::function<void(const ShortcutItem&)> launch;
    std::function<void(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL)> watchAutoQuitForDrawerApp;
    std::function<std::optional<ApplicationDrawerAutoQuitContent>(const std::optional<QString>& bundleIdentifier, const QUrl& bundleURL)>
        autoQuitMenu;
    // The countdown line of a running application; none without a countdown rule.
    std::function<std::optional<QString>(const RunningAppInfo&)> autoQuitStatusText;
    std::function<bool(const RunningAppInfo&)> canKeepInDock;
    std::function<void(bool kept, const RunningAppInfo&)> setKeptInDock;
    // The application's own settings item, added to a menu (none: no item).
    std::function<void(ActionMenu&, const RunningAppInfo&)> addAppSettingsItem;

    // Shortcut placement. A pure query: false, the shortcut sits in the main panel; true, it is a
    // pinned link; none, no shortcut opens the path. It never changes a setting.
    std::function<std::optional<bool>(const QString& appPath)> shortcutSelection;
    // Adds, moves or removes the shortcut of the path (isUncommon: as a pinned link).
    std::function<void(const QString& title, const QString& appPath, bool isUncommon)> toggleShortcut;

    // Pinned links: the shortcut a drawer entry stands for, the application path it opens, its menu.
    std::function<std::optional<ShortcutItem>(const LaunchpadAppInfo&)> uncommonLink;
    std::function<std::optional<QString>(const ShortcutItem&)> linkAppPath;
    std::function<ActionMenu(const ShortcutItem&, const std::optional<LaunchpadAppInfo>& matched,
                             std::function<void()> onSetSearchAlias, std::function<void()> onUninstall)>
        linkMenu;
    // The browser tabs a link matches.
    std::function<ApplicationDrawerWebLinkTabs(const ShortcutItem&)> webLinkTabs;
};

} // namespace quaymark
