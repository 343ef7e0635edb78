#pragma once

#include "Foundation/Clock.hpp"
#include "Freedesktop/Settings/DesktopShellSettings.hpp"
#include "Platform/System/SystemSettings.hpp"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

#include <mutex>
#include <optional>

namespace quaymark::platform {

// The switches of a freedesktop desktop: the settings portal's colour scheme (read) and GNOME's
// interface key (written) for dark mode, with Xfce's own theme (xsettings /Net/ThemeName, and
// /Net/IconThemeName where the icon theme has a dark variant) where xfconf has that channel, GNOME's night light, GTK's file choosers' hidden files,
// and the sound server's default sink and source through `pactl`. Every tool runs with an
// argument list and a time-out. A key this desktop lacks, or a missing tool, makes that setting
// unavailable. The shell's switches (desktop icons, dock and top bar hiding, background sounds)
// go to DesktopShellSettings. Blocking: call from worker threads.
class GnomeSystemSettings final : public SystemSettings {
public:
    struct Options {
        QString gsettings = QStringLiteral("gsettings");
        QString pactl = QStringLiteral("pactl");
        QString xfconfQuery = QStringLiteral("xfconf-query");
        // The tools' environment ("NAME=value"); none: the program's own.
        std::optional<QStringList> environment;
        // The bus whose settings portal tells the colour scheme; none: only GNOME's key.
        std::optional<QDBusConnection> portalBus;
        Duration timeout = seconds(3);
    };

    static inline const QString interfaceSchema = QStringLiteral("org.gnome.desktop.interface");
    static inline const QString nightLightSchema = QStringLiteral("org.gnome.settings-daemon.plugins.color");
    static inline const QString gtk3FileChooserSchema = QStringLiteral("org.gtk.Settings.FileChooser");
    static inline const QString gtk4FileChooserSchema = QStringLiteral("org.gtk.gtk4.Settings.FileChooser");
    static inline const QString xsettingsChannel = QStringLiteral("xsettings");
    static inline const QString xfceThemeProperty = QStringLiteral("/Net/ThemeName");
    static inline const QString xfceIconThemeProperty = QStringLiteral("/Net/IconThemeName");

    // The theme that stands for `theme` in dark (or light) mode: itself when it is already so;
    // its "-dark"/"-Dark" variant (or the name without it) where `installed` has it; else for the
    // widget theme "Adwaita-dark" where installed (GTK's built-in "Adwaita" for light), for icons
    // none; none for a dark widget theme where neither is installed.
    static std::optional<QString> themeVariant(const QString& theme, bool dark, bool icons,
                                               const std::function<bool(const QString&)>& installed);

    explicit GnomeSystemSettings(Options options)
        : m_options(std::move(options)), m_shell({m_options.gsettings, m_options.xfconfQuery, m_options.environment, m_options.timeout})
    {
    }

    std::expected<bool, SystemSettingError> flag(SystemSetting setting) override;
    std::expected<void, SystemSettingError> setFlag(SystemSetting setting, bool on) override;
    std::expected<int, SystemSettingError> inputVolume() override;
    std::expected<void, SystemSettingError> setInputVolume(int percent) override;

private:
    struct ToolAnswer {
        int exitCode = 1;
        QByteArray output;
        QByteArray error;
        bool started = false;
    };
    ToolAnswer runTool(const QString& program, const QStringList& arguments) const;
    std::expected<QByteArray, SystemSettingError> gsettingsGet(const QString& schema, const QString& key) const;
    std::expected<void, SystemSettingError> gsettingsSet(const QString& schema, const QString& key, const QString& value) const;
    // A variable of the tools' environment.
    QByteArray toolEnvironmentValue(const QString& name) const;
    std::expected<QByteArray, SystemSettingError> pactl(const QStringList& arguments) const;
    std::optional<bool> portalPrefersDark() const;
    // Xfce's themes made dark or light; none where xfconf has no xsettings theme (not Xfce).
    std::optional<std::expected<void, SystemSettingError>> setXfceDark(bool dark);
    std::optional<QString> xsettingsName(const QString& property) const;
    // Whether a theme of this name is installed in a folder of `kind` ("themes" with GTK 3's
    // folder, "icons" with its index).
    bool themeInstalled(const QString& kind, const QString& name) const;

    Options m_options;
    DesktopShellSettings m_shell;
    std::mutex m_lightThemesLock;
    // The light themes dark mode replaced, by property: put back when it ends.
    QHash<QString, QString> m_lightThemes;
};

} // namespace quaymark::platform
