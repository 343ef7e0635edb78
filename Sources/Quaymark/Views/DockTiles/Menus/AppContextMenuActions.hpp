#pragma once

#include "Models/Apps/AppMenuItem.hpp"
#include "Models/Apps/RunningAppInfo.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/DockTiles/Menus/AppContextMenuEnvironment.hpp"

#include <QHash>
#include <QList>
#include <QStringList>
#include <QUrl>
#include <QSet>
#include <QString>

#include <optional>

namespace quaymark {

// Opens a private window of a browser: once Accessibility and Full Disk Access are granted, the
// browser is activated and, 0.18 s later and only while it still runs, gets command-shift-N
// (command-shift-P for Firefox) through the key poster; 0.08 s after, the panel refreshes.
namespace PrivateWindowMenuAction {
inline constexpr Duration keystrokeDelay = Duration(180);
inline constexpr Duration refreshDelay = Duration(80);
void perform(const RunningAppInfo& app, const AppContextMenuEnvironment& environment);
// The key the browser opens a private window with.
quint16 virtualKey(const std::optional<QString>& bundleIdentifier);
// The part after the permissions.
void performAfterPermission(const RunningAppInfo& app, const AppContextMenuEnvironment& environment);
} // namespace PrivateWindowMenuAction

// Makes a browser the default for both web schemes, asking to retry after a failed attempt;
// an error that ends it shows "Default Browser Not Changed".
namespace BrowserDefaultBrowserMenuAction {
void perform(const BrowserDefaultApplication& browser, const AppContextMenuEnvironment& environment);
} // namespace BrowserDefaultBrowserMenuAction

// Presses the Settings command of another application's menu bar (found in its application menu
// first, then anywhere), once Accessibility is granted.
namespace TargetAppSettingsMenu {
const QSet<QString>& settingsTitles();
// Without "…", "..." and ".", trimmed, lower-cased.
QString normalizedTitle(const QString& title);
// Depth first: the first enabled leaf whose normalised title names a Settings command.
std::optional<AppMenuItem> firstSettingsItem(const QList<AppMenuItem>& items);
// The item to press in a menu bar: from the application menu's children, else the whole bar.
std::optional<AppMenuItem> settingsItem(const QList<AppMenuItem>& menuBar);
void open(const RunningAppInfo& app, const AppContextMenuEnvironment& environment);
// The part after the permission.
void openAfterPermission(const RunningAppInfo& app, const AppContextMenuEnvironment& environment);
// Adds "App Settings" for the application when another application's menus can be pressed.
void addItem(ActionMenu& menu, const RunningAppInfo& app, const AppContextMenuEnvironment& environment);
} // namespace TargetAppSettingsMenu

// The settings program's two shortcut panes.
namespace SystemSettingsQuickMenu {
struct SettingsItem {
    QString title;
    QString paneID;
};
QList<SettingsItem> items();
void addItems(ActionMenu& menu, const AppContextMenuEnvironment& environment);
void openSettingsPane(const QString& paneID, const AppContextMenuEnvironment& environment);

// The desktop's settings program and how it opens a pane: by the pane's address, or started
// with the pane's name as its argument.
struct SettingsProgram {
    QString bundleIdentifier;
    bool opensAddresses = false;            // true: "x-apple.systempreferences:" + pane id
    QHash<QString, QString> paneArguments;  // pane id to the program's argument
};
// The simulated desktop's settings application.
SettingsProgram simulatedProgram();
// GNOME Settings: login items to its Apps panel, privacy to its Privacy panel.
SettingsProgram desktopProgram();
// The address of a pane, or the program and its arguments: none when the program has no such pane.
std::optional<QUrl> paneAddress(const SettingsProgram& program, const QString& paneID);
std::optional<QStringList> paneArguments(const SettingsProgram& program, const QString& paneID);
// False when the program or the pane is not there (the caller beeps).
bool open(platform::Workspace& workspace, const SettingsProgram& program, const QString& paneID);
} // namespace SystemSettingsQuickMenu

} // namespace quaymark
