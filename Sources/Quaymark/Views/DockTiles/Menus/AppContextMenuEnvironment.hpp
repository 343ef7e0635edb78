#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Services/Browsers/BrowserDefaultAppService.hpp"

#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quaymark {

class AppMenuService;
class AppState;
class Scheduler;
struct BrowserHistoryMenuEnvironment;

namespace platform {
class KeyEvents;
class Workspace;
} // namespace platform

// What the application context menu and its actions work with besides the central state. The
// program fills it once; an empty member leaves its item out (or its action does nothing).
struct AppContextMenuEnvironment {
    QPointer<AppState> state;
    Scheduler* scheduler = nullptr; // the countdown line and the private window's waits
    // Arms the edge-hover panel protection at the pointer; runs before every chosen item.
    std::function<void()> armPanelProtection;
    std::shared_ptr<platform::Workspace> workspace; // activation, new-window policy, still running
    std::shared_ptr<platform::KeyEvents> keyEvents; // the private window's keystroke
    std::function<bool()> isAccessibilityTrusted;
    std::shared_ptr<const BrowserHistoryMenuEnvironment> history; // none: the configured one

    // Placement: the shortcut of an application path (none, false: dock row, true: pinned) and
    // its toggle; the frame of the application drawer's tile, the pin flight's target.
    std::function<std::optional<bool>(const QString& appPath)> shortcutSelection;
    std::function<void(const QString& title, const QString& appPath, bool isUncommon)> toggleShortcut;
    std::function<std::optional<QRectF>()> drawerTileFrame;
    // Holds the application's slot in the dock row open while its icon flies off (the dock
    // order's held gap); none: no row to hold.
    std::function<void(const RunningAppInfo& app)> holdDockGap;

    // Options.
    std::function<bool(const QUrl&)> reveal; // shows the file in the file manager
    std::optional<QString> ownBundleIdentifier;
    std::function<bool(const QString& bundleIdentifier)> isLocked;
    std::function<void(const QString& bundleIdentifier, const QString& name)> toggleLock;
    // Whether the lock is offered for this application (empty: wherever it can be toggled).
    std::function<bool(const QString& bundleIdentifier)> offersLock;
    std::shared_ptr<BrowserDefaultAppService> defaultBrowser;
    std::function<BrowserDefaultAppFailureChoice(const BrowserDefaultAppFailurePrompt&)> askDefaultBrowserRetry;
    std::function<QSet<QString>()> hiddenListAppIDs;
    std::function<void(bool hidden, const QString& appID)> setListHidden;
    // Another application's menu bar, read and pressed; none where the desktop has no such
    // thing (there is then no "App Settings" item).
    std::shared_ptr<AppMenuService> appMenus;
    // "App Settings" only for an application whose menu bar was read (off the main thread) and
    // found to hold a Settings command; false: offered for every running application.
    bool appSettingsNeedsMenuItem = false;
    // The desktop's settings program (its bundle identifier) and how a pane of it opens.
    QString settingsProgramBundleIdentifier = QStringLiteral("com.apple.systempreferences");
    std::function<bool(const QString& paneID)> openSettingsPane;
    std::function<void()> beep;
    // An information alert with one "Got It" button.
    std::function<void(const QString& title, const QString& message)> showAlert;
    // A new window appeared: the window-preview drawer showing the application reloads.
    std::function<void(const RunningAppInfo& app)> refreshPreviewsAfterNewWindow;
};

} // namespace quaymark
