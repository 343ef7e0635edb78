#include "Freedesktop/Settings/DesktopToolSettingsPanes.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Foundation/SerialQueue.hpp"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <QRegularExpression>
#include <QStandardPaths>

#include <qcoro/qcorofuture.h>

namespace quaymark::platform {

namespace {

enum class ToolFamily { kde, xfce, lxqt, mate, cinnamon, neutral };

struct ToolRow {
    const char* settingsID;
    ToolFamily family;
    const char* command; // a KDE row names its systemsettings module; others the program and its arguments
};

// What opens each tile's page, by desktop. Pages a desktop does not have are not listed.
constexpr ToolRow kToolRows[] = {
    {"com.apple.wifi-settings-extension", ToolFamily::kde, "kcm_networkmanagement"},
    {"com.apple.wifi-settings-extension", ToolFamily::cinnamon, "cinnamon-settings network"},
    {"com.apple.wifi-settings-extension", ToolFamily::neutral, "nm-connection-editor"},
    {"com.apple.BluetoothSettings", ToolFamily::kde, "kcm_bluetooth"},
    {"com.apple.BluetoothSettings", ToolFamily::cinnamon, "cinnamon-settings bluetooth"},
    {"com.apple.BluetoothSettings", ToolFamily::neutral, "blueman-manager"},
    {"com.apple.Network-Settings.extension", ToolFamily::kde, "kcm_networkmanagement"},
    {"com.apple.Network-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings network"},
    {"com.apple.Network-Settings.extension", ToolFamily::neutral, "nm-connection-editor"},
    {"com.apple.NetworkExtensionSettingsUI.NESettingsUIExtension", ToolFamily::kde, "kcm_networkmanagement"},
    {"com.apple.NetworkExtensionSettingsUI.NESettingsUIExtension", ToolFamily::neutral, "nm-connection-editor"},
    {"com.apple.Notifications-Settings.extension", ToolFamily::kde, "kcm_notifications"},
    {"com.apple.Notifications-Settings.extension", ToolFamily::xfce, "xfce4-notifyd-config"},
    {"com.apple.Notifications-Settings.extension", ToolFamily::lxqt, "lxqt-config-notificationd"},
    {"com.apple.Notifications-Settings.extension", ToolFamily::mate, "mate-notification-properties"},
    {"com.apple.Notifications-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings notifications"},
    {"com.apple.Sound-Settings.extension", ToolFamily::kde, "kcm_pulseaudio"},
    {"com.apple.Sound-Settings.extension", ToolFamily::mate, "mate-volume-control"},
    {"com.apple.Sound-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings sound"},
    {"com.apple.Sound-Settings.extension", ToolFamily::neutral, "pavucontrol"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::kde, "kcm_workspace"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::xfce, "xfce4-settings-manager"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::lxqt, "lxqt-config"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::mate, "mate-control-center"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::cinnamon, "cinnamon-settings general"},
    {"com.apple.systempreferences.GeneralSettings", ToolFamily::neutral, "obconf"},
    {"com.apple.SystemProfiler.AboutExtension", ToolFamily::kde, "kcm_about-distro"},
    {"com.apple.SystemProfiler.AboutExtension", ToolFamily::cinnamon, "cinnamon-settings info"},
    {"com.apple.Localization-Settings.extension", ToolFamily::kde, "kcm_regionandlang"},
    {"com.apple.Localization-Settings.extension", ToolFamily::lxqt, "lxqt-config-locale"},
    {"com.apple.Date-Time-Settings.extension", ToolFamily::kde, "kcm_clock"},
    {"com.apple.Date-Time-Settings.extension", ToolFamily::lxqt, "lxqt-admin-time"},
    {"com.apple.Date-Time-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings calendar"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::kde, "kcm_lookandfeel"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::xfce, "xfce4-appearance-settings"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::lxqt, "lxqt-config-appearance"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::mate, "mate-appearance-properties"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings themes"},
    {"com.apple.Appearance-Settings.extension", ToolFamily::neutral, "lxappearance"},
    {"com.apple.Accessibility-Settings.extension", ToolFamily::kde, "kcm_access"},
    {"com.apple.Accessibility-Settings.extension", ToolFamily::xfce, "xfce4-accessibility-settings"},
    {"com.apple.Accessibility-Settings.extension", ToolFamily::mate, "mate-at-properties"},
    {"com.apple.Accessibility-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings accessibility"},
    {"com.apple.Spotlight-Settings.extension", ToolFamily::kde, "kcm_plasmasearch"},
    {"com.apple.settings.PrivacySecurity.extension", ToolFamily::cinnamon, "cinnamon-settings privacy"},
    {"com.apple.Desktop-Settings.extension", ToolFamily::xfce, "xfce4-panel --preferences"},
    {"com.apple.Desktop-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings panel"},
    {"com.apple.Wallpaper-Settings.extension", ToolFamily::xfce, "xfdesktop-settings"},
    {"com.apple.Wallpaper-Settings.extension", ToolFamily::lxqt, "pcmanfm-qt --desktop-pref"},
    {"com.apple.Wallpaper-Settings.extension", ToolFamily::mate, "mate-appearance-properties --show-page=background"},
    {"com.apple.Wallpaper-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings backgrounds"},
    {"com.apple.Wallpaper-Settings.extension", ToolFamily::neutral, "nitrogen"},
    {"com.apple.Displays-Settings.extension", ToolFamily::kde, "kcm_kscreen"},
    {"com.apple.Displays-Settings.extension", ToolFamily::xfce, "xfce4-display-settings"},
    {"com.apple.Displays-Settings.extension", ToolFamily::lxqt, "lxqt-config-monitor"},
    {"com.apple.Displays-Settings.extension", ToolFamily::mate, "mate-display-properties"},
    {"com.apple.Displays-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings display"},
    {"com.apple.Displays-Settings.extension", ToolFamily::neutral, "arandr"},
    {"com.apple.Battery-Settings.extension", ToolFamily::kde, "kcm_powerdevilprofilesconfig"},
    {"com.apple.Battery-Settings.extension", ToolFamily::xfce, "xfce4-power-manager-settings"},
    {"com.apple.Battery-Settings.extension", ToolFamily::lxqt, "lxqt-config-powermanagement"},
    {"com.apple.Battery-Settings.extension", ToolFamily::mate, "mate-power-preferences"},
    {"com.apple.Battery-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings power"},
    {"com.apple.Users-Groups-Settings.extension", ToolFamily::kde, "kcm_users"},
    {"com.apple.Users-Groups-Settings.extension", ToolFamily::lxqt, "lxqt-admin-user"},
    {"com.apple.Users-Groups-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings user"},
    {"com.apple.Internet-Accounts-Settings.extension", ToolFamily::kde, "kcm_kaccounts"},
    {"com.apple.Internet-Accounts-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings online-accounts"},
    {"com.apple.Keyboard-Settings.extension", ToolFamily::kde, "kcm_keyboard"},
    {"com.apple.Keyboard-Settings.extension", ToolFamily::xfce, "xfce4-keyboard-settings"},
    {"com.apple.Keyboard-Settings.extension", ToolFamily::lxqt, "lxqt-config-input"},
    {"com.apple.Keyboard-Settings.extension", ToolFamily::mate, "mate-keyboard-properties"},
    {"com.apple.Keyboard-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings keyboard"},
    {"com.apple.preference.mouse", ToolFamily::kde, "kcm_mouse"},
    {"com.apple.preference.mouse", ToolFamily::xfce, "xfce4-mouse-settings"},
    {"com.apple.preference.mouse", ToolFamily::lxqt, "lxqt-config-input"},
    {"com.apple.preference.mouse", ToolFamily::mate, "mate-mouse-properties"},
    {"com.apple.preference.mouse", ToolFamily::cinnamon, "cinnamon-settings mouse"},
    {"com.apple.Trackpad-Settings.extension", ToolFamily::kde, "kcm_touchpad"},
    {"com.apple.Trackpad-Settings.extension", ToolFamily::xfce, "xfce4-mouse-settings"},
    {"com.apple.Trackpad-Settings.extension", ToolFamily::lxqt, "lxqt-config-input"},
    {"com.apple.Trackpad-Settings.extension", ToolFamily::mate, "mate-mouse-properties"},
    {"com.apple.Trackpad-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings mouse"},
    {"com.apple.Game-Controller-Settings.extension", ToolFamily::kde, "kcm_gamecontroller"},
    {"com.apple.preference.printfax", ToolFamily::kde, "kcm_printer_manager"},
    {"com.apple.preference.printfax", ToolFamily::cinnamon, "cinnamon-settings printers"},
    {"com.apple.preference.printfax", ToolFamily::neutral, "system-config-printer"},
    {"com.apple.LoginItems-Settings.extension", ToolFamily::kde, "kcm_autostart"},
    {"com.apple.LoginItems-Settings.extension", ToolFamily::xfce, "xfce4-session-settings"},
    {"com.apple.LoginItems-Settings.extension", ToolFamily::lxqt, "lxqt-config-session"},
    {"com.apple.LoginItems-Settings.extension", ToolFamily::mate, "mate-session-properties"},
    {"com.apple.LoginItems-Settings.extension", ToolFamily::cinnamon, "cinnamon-settings startup"},
};

struct HomeRow {
    ToolFamily family;
    const char* program;
};

constexpr HomeRow kHomeRows[] = {
    {ToolFamily::kde, "systemsettings"},      {ToolFamily::kde, "systemsettings5"},   {ToolFamily::xfce, "xfce4-settings-manager"},
    {ToolFamily::lxqt, "lxqt-config"},        {ToolFamily::mate, "mate-control-center"}, {ToolFamily::cinnamon, "cinnamon-settings"},
};

// KDE's modules open in systemsettings (Plasma 6, then 5), else alone in kcmshell.
constexpr const char* kKdeHosts[] = {"systemsettings", "systemsettings5", "kcmshell6", "kcmshell5"};

QList<ToolFamily> familiesFor(const QStringList& currentDesktops, QString* name)
{
    QList<ToolFamily> families;
    for (const QString& raw : currentDesktops) {
        const QString desktop = raw.trimmed().toUpper();
        const auto add = [&](ToolFamily family, const char* label) {
            if (families.contains(family))
                return;
            families << family;
            if (name->isEmpty())
                *name = QLatin1String(label);
        };
        if (desktop == QLatin1String("KDE"))
            add(ToolFamily::kde, "KDE Plasma");
        else if (desktop == QLatin1String("XFCE"))
            add(ToolFamily::xfce, "Xfce");
        else if (desktop == QLatin1String("LXQT"))
            add(ToolFamily::lxqt, "LXQt");
        else if (desktop == QLatin1String("MATE"))
            add(ToolFamily::mate, "MATE");
        else if (desktop == QLatin1String("X-CINNAMON") || desktop == QLatin1String("CINNAMON"))
            add(ToolFamily::cinnamon, "Cinnamon");
    }
    if (families.isEmpty()) {
        // A window manager alone: the settings dialogs that run on any X11 desktop.
        families = {ToolFamily::xfce, ToolFamily::lxqt, ToolFamily::mate};
        for (const QString& raw : currentDesktops)
            if (!raw.trimmed().isEmpty() && name->isEmpty())
                *name = raw.trimmed();
    }
    families << ToolFamily::neutral;
    return families;
}

QList<QStringList> commandsOf(const ToolRow& row)
{
    const QStringList words = QString::fromLatin1(row.command).split(u' ', Qt::SkipEmptyParts);
    if (row.family != ToolFamily::kde)
        return {words};
    QList<QStringList> commands;
    for (const char* host : kKdeHosts)
        commands << (QStringList{QLatin1String(host)} + words);
    return commands;
}

QString baseOf(const QString& settingsID)
{
    const qsizetype cut = settingsID.indexOf(QRegularExpression(QStringLiteral("[?:]")));
    return cut < 0 ? settingsID : settingsID.left(cut);
}

SerialQueue& toolQueue()
{
    static SerialQueue shared(QStringLiteral("com.quaymark.desktopSettingsTools"));
    return shared;
}

} // namespace

QStringList DesktopToolSettingsPanes::searchPathFromEnvironment()
{
    return qEnvironmentVariable("PATH").split(u':', Qt::SkipEmptyParts);
}

bool DesktopToolSettingsPanes::servesDesktop(const QStringList& currentDesktops)
{
    for (const QString& desktop : currentDesktops)
        if (desktop.trimmed().compare(QLatin1String("GNOME"), Qt::CaseInsensitive) == 0)
            return false;
    return true;
}

QStringList DesktopToolSettingsPanes::knownSettingsIDs()
{
    QStringList ids;
    for (const ToolRow& row : kToolRows)
        if (!ids.contains(QLatin1String(row.settingsID)))
            ids << QLatin1String(row.settingsID);
    return ids;
}

DesktopToolSettingsPanes::Index DesktopToolSettingsPanes::readIndex(const QStringList& currentDesktops, const QStringList& searchPath)
{
    Index index;
    const QList<ToolFamily> families = familiesFor(currentDesktops, &index.desktopName);
    QHash<QString, QString> found; // program -> path (or empty: absent)
    const auto locate = [&](const QString& program) {
        const auto known = found.constFind(program);
        if (known != found.constEnd())
            return *known;
        const QString path = searchPath.isEmpty() ? QString() : QStandardPaths::findExecutable(program, searchPath);
        found.insert(program, path);
        return path;
    };
    for (const ToolFamily family : families) {
        for (const ToolRow& row : kToolRows) {
            if (row.family != family)
                continue;
            const QString id = QLatin1String(row.settingsID);
            if (index.commands.contains(id))
                continue;
            for (QStringList command : commandsOf(row)) {
                const QString path = locate(command.first());
                if (path.isEmpty()) {
                    QStringList& looked = index.missing[id];
                    if (!looked.contains(command.first()))
                        looked << command.first();
                    continue;
                }
                command.first() = path;
                index.commands.insert(id, command);
                index.missing.remove(id);
                break;
            }
        }
        for (const HomeRow& row : kHomeRows) {
            if (row.family != family || !index.homeCommand.isEmpty())
                continue;
            const QString path = locate(QLatin1String(row.program));
            if (path.isEmpty())
                index.homeLookedFor << QLatin1String(row.program);
            else
                index.homeCommand = {path};
        }
    }
    if (!index.homeCommand.isEmpty())
        index.homeLookedFor.clear();
    return index;
}

DesktopToolSettingsPanes::DesktopToolSettingsPanes(QStringList currentDesktops, QStringList searchPath)
    : m_desktops(std::move(currentDesktops)), m_searchPath(std::move(searchPath))
{
    std::weak_ptr<Shared> weak = m_shared;
    toolQueue().async([weak, desktops = m_desktops, path = m_searchPath] {
        Index index = readIndex(desktops, path);
        if (const std::shared_ptr<Shared> shared = weak.lock()) {
            QMutexLocker locker(&shared->mutex);
            if (!shared->index)
                shared->index = std::move(index);
        }
    });
}

DesktopToolSettingsPanes::DesktopToolSettingsPanes(Index index)
{
    m_shared->index = std::move(index);
}

bool DesktopToolSettingsPanes::isLoaded() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->index.has_value();
}

DesktopToolSettingsPanes::Index DesktopToolSettingsPanes::index() const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->index.value_or(Index{});
}

bool DesktopToolSettingsPanes::supports(const QString& settingsID) const
{
    QMutexLocker locker(&m_shared->mutex);
    return m_shared->index && (m_shared->index->commands.contains(settingsID) || m_shared->index->commands.contains(baseOf(settingsID)));
}

bool DesktopToolSettingsPanes::hasLegacyPane(const QString&) const
{
    return false;
}

QString DesktopToolSettingsPanes::unavailableReason(const Index& index, const QString& settingsID)
{
    const QString base = baseOf(settingsID);
    if (index.commands.contains(settingsID) || index.commands.contains(base))
        return {};
    const QString desktop = index.desktopName.isEmpty() ? QStringLiteral("This desktop") : index.desktopName;
    const QStringList looked = index.missing.value(base);
    if (looked.isEmpty())
        return QStringLiteral("%1 has no settings page for this.").arg(desktop);
    return QStringLiteral("%1 has no settings program for this installed (looked for %2).").arg(desktop, looked.join(QStringLiteral(", ")));
}

QCoro::Task<std::optional<QString>> DesktopToolSettingsPanes::start(std::shared_ptr<Shared> shared, QStringList desktops, QStringList searchPath,
                                                                     std::optional<QString> settingsID)
{
    auto job = [shared, desktops, searchPath, settingsID]() -> std::optional<QString> {
        Index index;
        {
            QMutexLocker locker(&shared->mutex);
            if (shared->index)
                index = *shared->index;
            else {
                locker.unlock();
                index = readIndex(desktops, searchPath);
                locker.relock();
                if (!shared->index)
                    shared->index = index;
            }
        }
        QStringList command;
        if (settingsID) {
            command = index.commands.value(*settingsID, index.commands.value(baseOf(*settingsID)));
            if (command.isEmpty())
                return unavailableReason(index, *settingsID);
        } else {
            command = index.homeCommand;
            if (command.isEmpty()) {
                const QString desktop = index.desktopName.isEmpty() ? QStringLiteral("This desktop") : index.desktopName;
                return index.homeLookedFor.isEmpty()
                           ? QStringLiteral("%1 has no settings program.").arg(desktop)
                           : QStringLiteral("%1 has no settings program installed (looked for %2).")
                                 .arg(desktop, index.homeLookedFor.join(QStringLiteral(", ")));
            }
        }
        ProcessRequest request;
        request.program = command.first();
        request.arguments = command.mid(1);
        const auto started = ProcessRunner::startDetached(request);
        if (!started)
            return QStringLiteral("%1 did not start.").arg(QFileInfo(command.first()).fileName());
        return std::nullopt;
    };
    co_return co_await toolQueue().submit(std::move(job));
}

QCoro::Task<std::optional<QString>> DesktopToolSettingsPanes::open(const QString& settingsID)
{
    return start(m_shared, m_desktops, m_searchPath, settingsID);
}

QCoro::Task<std::optional<QString>> DesktopToolSettingsPanes::openHome()
{
    return start(m_shared, m_desktops, m_searchPath, std::nullopt);
}

} // namespace quaymark::platform
