#pragma once

#include "Foundation/Clock.hpp"
#include "Platform/System/SystemSettings.hpp"

#include <QByteArray>
#include <QHash>
#include <QStringList>

#include <mutex>
#include <optional>

namespace quaymark::platform {

// The desktop shell's own switches for the desktop's icons, the dock's and the top bar's
// hiding and background sounds: GNOME's desktop-icons extension (`org.gnome.shell.extensions.ding`
// show-home, show-trash, show-volumes), MATE's `org.mate.background show-desktop-icons`, GNOME's
// dock extensions (`org.gnome.shell.extensions.dash-to-dock` dock-fixed and autohide, the schema
// Ubuntu's dock shares), plank's docks (`net.launchpad.plank` enabled-docks, each dock's
// hide-mode), and Xfce's desktop and panels through `xfconf-query`. Which of them this desktop has
// is found once, at the first call (a schema installed, the tool present and its channel there);
// plank is the dock while the user's own plank runs on this display (looked for at each call,
// before the other docks), and an installed plank that does not run leaves the switch unavailable
// with that reason. Showing a plank dock remembers its way of hiding, and hiding it again gives
// that back (plank's own "intelligent" where none was seen). A switch none serves is unavailable
// with the reason.
// No desktop has background sounds. Blocking: call from worker threads; safe from any.
class DesktopShellSettings {
public:
    struct Options {
        QString gsettings = QStringLiteral("gsettings");
        QString xfconfQuery = QStringLiteral("xfconf-query");
        std::optional<QStringList> environment; // "NAME=value"; none: the program's own
        Duration timeout = seconds(3);
        QString processRoot = QStringLiteral("/proc"); // where a running plank is looked for
        // Whose plank counts: none: this process's user.
        std::optional<unsigned> uid;
    };
    // The bytes of a process's environment read at most.
    static constexpr qsizetype maximumEnvironmentBytes = 256 * 1024;

    static inline const QString dingSchema = QStringLiteral("org.gnome.shell.extensions.ding");
    static inline const QString mateBackgroundSchema = QStringLiteral("org.mate.background");
    static inline const QString dashToDockSchema = QStringLiteral("org.gnome.shell.extensions.dash-to-dock");
    static inline const QString plankSchema = QStringLiteral("net.launchpad.plank");
    static inline const QString plankDockSchema = QStringLiteral("net.launchpad.plank.dock.settings");
    // plank's docks read at most.
    static constexpr int maximumPlankDocks = 8;
    static inline const QString xfceDesktopChannel = QStringLiteral("xfce4-desktop");
    static inline const QString xfcePanelChannel = QStringLiteral("xfce4-panel");

    // What serves each switch on this desktop.
    enum class Route { none, ding, mateBackground, dashToDock, plank, xfceDesktop, xfceDockPanel, xfceTopPanel };

    explicit DesktopShellSettings(Options options) : m_options(std::move(options)) {}

    // Whether this object handles the setting (icons, dock, menu bar, sounds).
    static bool handles(SystemSetting setting);
    Route route(SystemSetting setting);

    std::expected<bool, SystemSettingError> flag(SystemSetting setting);
    std::expected<void, SystemSettingError> setFlag(SystemSetting setting, bool on);

    // Whether a process of this name (its kernel name, at most 15 bytes) of user `uid` runs under
    // `processRoot` on this display: its environment's DISPLAY is the
    // same X display as `display` (screens aside), or its WAYLAND_DISPLAY is `waylandDisplay`.
    // Empty names match nothing.
    static bool ownProcessRuns(const QString& processRoot, const QByteArray& name, unsigned uid, const QByteArray& display,
                               const QByteArray& waylandDisplay);


private:
    struct Answer {
        int exitCode = 1;
        QByteArray output;
        QByteArray error;
        bool started = false;
    };
    struct Routes {
        Route icons = Route::none;
        Route dock = Route::none;
        Route menuBar = Route::none;
        QList<int> xfcePanels;
        QStringList plankDocks; // each dock's "schema:path"
    };
    // Whether the user's own plank runs on this display now.
    bool plankRunsHere() const;
    QByteArray environmentValue(const char* name) const;
    Answer run(const QString& program, const QStringList& arguments) const;
    const Routes& routes();
    bool schemaHasKeys(const QString& schema, const QStringList& keys) const;
    std::expected<bool, SystemSettingError> gsettingsFlag(const QString& schema, const QString& key) const;
    std::expected<void, SystemSettingError> gsettings(const QStringList& arguments) const;
    std::expected<int, SystemSettingError> xfconfInteger(const QString& channel, const QString& property, int absent) const;
    std::expected<void, SystemSettingError> setXfconfInteger(const QString& channel, const QString& property, int value) const;
    QString panelProperty(SystemSetting setting);
    QStringList plankDocks() const;
    std::expected<QString, SystemSettingError> plankHideMode(const QString& dock) const;
    std::unexpected<SystemSettingError> unavailable(SystemSetting setting) const;

    Options m_options;
    std::once_flag m_probed;
    Routes m_routes;
    std::mutex m_hideModesLock;
    QHash<QString, QString> m_hideModes; // each plank dock's (Xfce panel's) way of hiding before it was shown
};

} // namespace quaymark::platform
