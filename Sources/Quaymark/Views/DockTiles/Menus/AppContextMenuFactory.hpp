#pragma once

#include "Models/Apps/RunningAppInfo.hpp"
#include "Models/Apps/WindowInfo.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/DockTiles/Menus/AppContextMenuEnvironment.hpp"

#include <QHash>
#include <QList>
#include <QSet>

#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace quaymark {

// The menu that opens on an application: on a dock-row tile, a group header, a window row or an
// app menu button. Built fresh for every showing from the central state as it is then; every item
// runs a closure the menu owns, after the edge-hover panel protection was armed. Main thread.
class AppContextMenuFactory {
public:
    enum class Placement { none, mainPanel, pinned };

    explicit AppContextMenuFactory(AppContextMenuEnvironment environment);

    const AppContextMenuEnvironment& environment() const { return *m_env; }

    // New Window, New Private Window, Close Window, the VPN item, History, then for a running
    // application Auto Quit with its status line, Options, Quit and Reopen and Quit; for one not
    // running only Options. `window`: the menu opens on that window's row; `copyPath`: the row
    // can copy a folder path.
    ActionMenu menu(const RunningAppInfo& app, const std::optional<WindowInfo>& window = std::nullopt,
                    std::function<void()> copyPath = {}, bool includesBrowserHistory = true) const;
    // The same as a Qt menu; the caller owns it.
    QMenu* make(const RunningAppInfo& app, const std::optional<WindowInfo>& window = std::nullopt,
                std::function<void()> copyPath = {}, bool includesBrowserHistory = true, QWidget* parent = nullptr) const;

    // The parts, each appended to `menu`.
    void addOptionsSubmenu(ActionMenu& menu, const RunningAppInfo& app, const std::function<void()>& copyPath) const;
    void addPlacementItems(ActionMenu& menu, const RunningAppInfo& app) const;
    void addAutoQuitSubmenu(ActionMenu& menu, const RunningAppInfo& app) const;
    // "App Settings" for a running application whose Settings command can be pressed (the
    // application drawer's menu offers it too); nothing otherwise.
    void addAppSettingsItem(ActionMenu& menu, const RunningAppInfo& app) const;
    // A disabled grey note line.
    static void addStatusItem(ActionMenu& menu, const QString& text);

    // Where the application is placed: its shortcut decides (false: main panel, true: pinned),
    // else being kept in the Dock.
    static Placement currentPlacement(const RunningAppInfo& app, const std::optional<bool>& shortcutSelection);
    // What choosing the placement item `chosen` does, for the placement `current` the menu showed.
    void choosePlacement(Placement chosen, Placement current, const RunningAppInfo& app) const;

    // What the "Set as Default Browser" item knows, read off the main thread: the desktop's
    // current handlers (read again each time a menu is built) and which application entries are
    // browsers (read once per bundle path; a menu built before shows no item).
    struct DefaultBrowserKnowledge {
        static constexpr int maximumEntries = 256;
        std::optional<BrowserDefaultStatus> status;
        bool isReadingStatus = false;
        QHash<QString, std::optional<BrowserDefaultApplication>> browserByPath;
        QSet<QString> resolving;
    };
    const DefaultBrowserKnowledge& defaultBrowserKnowledge() const { return *m_defaultBrowser; }
    // Which running applications' menu bars hold a Settings command, by process (read once per
    // process; a menu built before shows no "App Settings"). A menu bar not readable (its
    // application still starting, or one with no accessibility tree) is read again at later
    // chances, each wait twice the last (from half a second up to a minute), never counted as none.
    struct AppSettingsKnowledge {
        static constexpr int maximumEntries = 256;
        static constexpr Duration firstRetryAfterEmptyRead = Duration(500);
        static constexpr Duration longestRetryAfterEmptyRead = Duration(60000);
        struct EmptyRead {
            int count = 0;
            Duration retryAt{0}; // on the clock's monotonic time
        };
        QHash<qint32, bool> hasSettingsByPid;
        QHash<qint32, EmptyRead> emptyReads;
        QSet<qint32> reading;
    };
    const AppSettingsKnowledge& appSettingsKnowledge() const { return *m_appSettings; }
    // Reads, off the main thread, which of the applications are browsers and which menu bars
    // hold a Settings command.
    void prepare(const QList<RunningAppInfo>& apps) const;

private:
    void refreshDefaultBrowserStatus() const;
    void prepareAppSettings(const QList<RunningAppInfo>& apps) const;
    bool offersAppSettings(const RunningAppInfo& app) const;

    std::shared_ptr<const AppContextMenuEnvironment> m_env;
    std::shared_ptr<DefaultBrowserKnowledge> m_defaultBrowser = std::make_shared<DefaultBrowserKnowledge>();
    std::shared_ptr<AppSettingsKnowledge> m_appSettings = std::make_shared<AppSettingsKnowledge>();
};

} // namespace quaymark
