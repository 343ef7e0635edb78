#include "Freedesktop/Settings/GnomeSystemSettings.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Settings/PortalDesktopAppearance.hpp"
#include "Freedesktop/Settings/SystemToolAnswers.hpp"
#include "Processes/PactlAudioActivity.hpp"

#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quaymark::platform {

namespace {

const QString kColorSchemeKey = QStringLiteral("color-scheme");
const QString kNightLightKey = QStringLiteral("night-light-enabled");
const QString kShowHiddenKey = QStringLiteral("show-hidden");
const QString kDefaultSink = QStringLiteral("@DEFAULT_SINK@");
const QString kDefaultSource = QStringLiteral("@DEFAULT_SOURCE@");

std::unexpected<SystemSettingError> failed(const QString& message)
{
    return std::unexpected(SystemSettingError{false, message});
}

std::unexpected<SystemSettingError> unavailable(const QString& message)
{
    return std::unexpected(SystemSettingError{true, message});
}

QString toolText(const QByteArray& bytes)
{
    return QString::fromUtf8(bytes.left(1024)).trimmed();
}

} // namespace

GnomeSystemSettings::ToolAnswer GnomeSystemSettings::runTool(const QString& program, const QStringList& arguments) const
{
    ProcessRequest request;
    request.program = program;
    request.arguments = arguments;
    request.timeout = m_options.timeout;
    request.environment = m_options.environment;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result)
        return {1, result.error().standardOutput, result.error().message.toUtf8(), result.error().kind != ProcessErrorKind::ProgramMissing};
    return {result->exitCode, result->standardOutput, result->standardError, true};
}

std::expected<QByteArray, SystemSettingError> GnomeSystemSettings::gsettingsGet(const QString& schema, const QString& key) const
{
    const ToolAnswer answer = runTool(m_options.gsettings, {QStringLiteral("get"), schema, key});
    if (!answer.started)
        return unavailable(QStringLiteral("gsettings is not installed"));
    if (answer.exitCode != 0) {
        if (GsettingsAnswers::isMissingKey(answer.error))
            return unavailable(QStringLiteral("This desktop has no setting %1 %2").arg(schema, key));
        return failed(toolText(answer.error));
    }
    return answer.output;
}

std::expected<void, SystemSettingError> GnomeSystemSettings::gsettingsSet(const QString& schema, const QString& key, const QString& value) const
{
    const ToolAnswer answer = runTool(m_options.gsettings, {QStringLiteral("set"), schema, key, value});
    if (!answer.started)
        return unavailable(QStringLiteral("gsettings is not installed"));
    if (answer.exitCode != 0) {
        if (GsettingsAnswers::isMissingKey(answer.error))
            return unavailable(QStringLiteral("This desktop has no setting %1 %2").arg(schema, key));
        return failed(toolText(answer.error));
    }
    return {};
}

QByteArray GnomeSystemSettings::toolEnvironmentValue(const QString& name) const
{
    if (!m_options.environment)
        return qgetenv(name.toLocal8Bit().constData());
    const QString prefix = name + u'=';
    for (const QString& entry : *m_options.environment)
        if (entry.startsWith(prefix))
            return entry.mid(prefix.size()).toLocal8Bit();
    return {};
}

std::expected<QByteArray, SystemSettingError> GnomeSystemSettings::pactl(const QStringList& arguments) const
{
    // pactl with no server to talk to would start one or leave its runtime folder behind.
    if (!PactlAudioActivity::serverListens(toolEnvironmentValue(QStringLiteral("PULSE_SERVER")),
                                           toolEnvironmentValue(QStringLiteral("XDG_RUNTIME_DIR"))))
        return std::unexpected(SystemSettingError{true, QStringLiteral("no sound server (PipeWire or PulseAudio) is running"),
                                                  SystemSettingError::Lack::soundServer});
    const ToolAnswer answer = runTool(m_options.pactl, arguments);
    if (!answer.started)
        return std::unexpected(SystemSettingError{true, QStringLiteral("pactl is not installed"), SystemSettingError::Lack::soundClient});
    if (answer.exitCode != 0)
        return failed(toolText(answer.error + answer.output));
    return answer.output;
}

std::optional<bool> GnomeSystemSettings::portalPrefersDark() const
{
    if (!m_options.portalBus || !m_options.portalBus->isConnected())
        return std::nullopt;
    const QString ns = PortalAppearanceSettings::appearanceNamespace;
    for (const char* method : {"ReadOne", "Read"}) {
        QDBusMessage call = QDBusMessage::createMethodCall(PortalDesktopAppearance::service, PortalDesktopAppearance::objectPath,
                                                           PortalDesktopAppearance::interface, QLatin1String(method));
        call << ns << kColorSchemeKey;
        const QDBusMessage reply = m_options.portalBus->call(call, QDBus::Block, PortalDesktopAppearance::kReadTimeoutMilliseconds);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            continue;
        PortalAppearanceSettings settings;
        settings.take(ns, kColorSchemeKey, reply.arguments().constFirst());
        // 1 prefers dark; 2 prefers light; 0 says nothing, and GNOME's key decides.
        if (settings.colorScheme == 1u)
            return true;
        if (settings.colorScheme == 2u)
            return false;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> GnomeSystemSettings::themeVariant(const QString& theme, bool dark, bool icons,
                                                         const std::function<bool(const QString&)>& installed)
{
    // GTK 3 draws these without any theme folder; its dark Adwaita only as a variant it is asked
    // for, never by this name.
    static const QStringList builtIn{QStringLiteral("Adwaita"), QStringLiteral("HighContrast"), QStringLiteral("HighContrastInverse")};
    const auto present = [&](const QString& name) { return (!icons && builtIn.contains(name)) || (installed && installed(name)); };
    const QString darkSuffix = QStringLiteral("-dark");
    const bool isDark = theme.endsWith(darkSuffix, Qt::CaseInsensitive);
    if (dark) {
        if (isDark)
            return theme;
        for (const QString& suffix : {darkSuffix, QStringLiteral("-Dark")})
            if (present(theme + suffix))
                return theme + suffix;
        const QString adwaitaDark = QStringLiteral("Adwaita-dark");
        return !icons && installed && installed(adwaitaDark) ? std::optional(adwaitaDark) : std::nullopt;
    }
    if (!isDark)
        return theme;
    const QString light = theme.chopped(darkSuffix.size());
    if (!light.isEmpty() && present(light))
        return light;
    return icons ? std::nullopt : std::optional(QStringLiteral("Adwaita"));
}

std::optional<QString> GnomeSystemSettings::xsettingsName(const QString& property) const
{
    const ToolAnswer answer = runTool(m_options.xfconfQuery, {QStringLiteral("-c"), xsettingsChannel, QStringLiteral("-p"), property});
    if (!answer.started || answer.exitCode != 0)
        return std::nullopt;
    return XfconfAnswers::parseThemeName(answer.output);
}

bool GnomeSystemSettings::themeInstalled(const QString& kind, const QString& name) const
{
    const QString home = QString::fromLocal8Bit(toolEnvironmentValue(QStringLiteral("HOME")));
    QStringList folders;
    const QString dataHome = QString::fromLocal8Bit(toolEnvironmentValue(QStringLiteral("XDG_DATA_HOME")));
    if (QDir::isAbsolutePath(dataHome))
        folders << dataHome;
    else if (QDir::isAbsolutePath(home))
        folders << home + QStringLiteral("/.local/share");
    if (QDir::isAbsolutePath(home))
        folders << home; // ~/.themes and ~/.icons, below
    const QString dataDirs = QString::fromLocal8Bit(toolEnvironmentValue(QStringLiteral("XDG_DATA_DIRS")));
    const QStringList system = dataDirs.isEmpty() ? QStringList{QStringLiteral("/usr/local/share"), QStringLiteral("/usr/share")}
                                                  : dataDirs.split(u':', Qt::SkipEmptyParts).mid(0, 32);
    for (const QString& folder : system)
        if (QDir::isAbsolutePath(folder))
            folders << folder;
    for (const QString& folder : folders) {
        const QString base = folder == home && QDir::isAbsolutePath(home) ? folder + u'/' + u'.' + kind : folder + u'/' + kind;
        const QString theme = base + u'/' + name;
        // A widget theme GTK 3 can draw has its gtk-3.0 folder.
        if (kind == QLatin1String("icons") ? QFileInfo(theme + QStringLiteral("/index.theme")).isFile()
                                           : QFileInfo(theme + QStringLiteral("/gtk-3.0")).isDir())
            return true;
    }
    return false;
}

std::optional<std::expected<void, SystemSettingError>> GnomeSystemSettings::setXfceDark(bool dark)
{
    const std::optional<QString> widgets = xsettingsName(xfceThemeProperty);
    if (!widgets)
        return std::nullopt;
    for (const bool icons : {false, true}) {
        const QString property = icons ? xfceIconThemeProperty : xfceThemeProperty;
        const std::optional<QString> current = icons ? xsettingsName(property) : widgets;
        if (!current)
            continue;
        const QString kind = icons ? QStringLiteral("icons") : QStringLiteral("themes");
        std::optional<QString> wanted;
        {
            const std::lock_guard lock(m_lightThemesLock);
            // Light again: the theme dark mode replaced, where it is still the dark one in use.
            if (!dark && m_lightThemes.contains(property))
                wanted = m_lightThemes.take(property);
        }
        if (!wanted)
            wanted = themeVariant(*current, dark, icons, [&](const QString& name) { return themeInstalled(kind, name); });
        // Without a dark widget theme nothing of Xfce darkens: nothing is written, and it is said.
        if (!wanted && !icons) {
            // Adwaita's own dark variant is the fallback: named once.
            const QString variant = *current + QStringLiteral("-dark");
            if (variant == QLatin1String("Adwaita-dark"))
                return failed(QStringLiteral("Xfce has no dark theme installed: \u201cAdwaita-dark\u201d is in no themes folder."));
            return failed(QStringLiteral("Xfce has no dark theme installed: neither \u201c%1\u201d nor \u201cAdwaita-dark\u201d "
                                         "is in a themes folder.")
                              .arg(variant));
        }
        if (!wanted || *wanted == *current)
            continue;
        const ToolAnswer answer =
            runTool(m_options.xfconfQuery, {QStringLiteral("-c"), xsettingsChannel, QStringLiteral("-p"), property, QStringLiteral("-s"), *wanted});
        if (!answer.started || answer.exitCode != 0)
            return failed(QStringLiteral("Xfce's theme could not be changed (xfconf-query: %1)").arg(toolText(answer.error + answer.output)));
        if (dark) {
            const std::lock_guard lock(m_lightThemesLock);
            m_lightThemes.insert(property, *current);
        }
    }
    return std::expected<void, SystemSettingError>{};
}

std::expected<bool, SystemSettingError> GnomeSystemSettings::flag(SystemSetting setting)
{
    if (DesktopShellSettings::handles(setting))
        return m_shell.flag(setting);
    switch (setting) {
    case SystemSetting::darkMode: {
        if (const std::optional<bool> dark = portalPrefersDark())
            return *dark;
        // Xfce's programs draw by its own theme.
        if (const std::optional<QString> theme = xsettingsName(xfceThemeProperty))
            return theme->endsWith(QLatin1String("-dark"), Qt::CaseInsensitive);
        const auto output = gsettingsGet(interfaceSchema, kColorSchemeKey);
        if (!output)
            return std::unexpected(output.error());
        const std::optional<QString> scheme = GsettingsAnswers::parseString(*output);
        if (!scheme)
            return failed(QStringLiteral("gsettings gave no colour scheme"));
        return *scheme == QLatin1String("prefer-dark");
    }
    case SystemSetting::nightLight:
    case SystemSetting::showHiddenFiles: {
        const bool night = setting == SystemSetting::nightLight;
        auto output = night ? gsettingsGet(nightLightSchema, kNightLightKey) : gsettingsGet(gtk3FileChooserSchema, kShowHiddenKey);
        if (!output && !night && output.error().unavailable)
            output = gsettingsGet(gtk4FileChooserSchema, kShowHiddenKey);
        if (!output)
            return std::unexpected(output.error());
        const std::optional<bool> value = GsettingsAnswers::parseBoolean(*output);
        if (!value)
            return failed(QStringLiteral("gsettings gave no true or false"));
        return *value;
    }
    case SystemSetting::outputMuted: {
        const auto output = pactl({QStringLiteral("get-sink-mute"), kDefaultSink});
        if (!output)
            return std::unexpected(output.error());
        const std::optional<bool> muted = PactlAnswers::parseMute(*output);
        if (!muted)
            return failed(QStringLiteral("pactl gave no mute state"));
        return *muted;
    }
    case SystemSetting::inputVolume: {
        const auto volume = inputVolume();
        if (!volume)
            return std::unexpected(volume.error());
        return *volume == 0;
    }
    default:
        break;
    }
    return failed(QString());
}

std::expected<void, SystemSettingError> GnomeSystemSettings::setFlag(SystemSetting setting, bool on)
{
    if (DesktopShellSettings::handles(setting))
        return m_shell.setFlag(setting, on);
    const QString value = on ? QStringLiteral("true") : QStringLiteral("false");
    switch (setting) {
    case SystemSetting::darkMode: {
        // Xfce draws by its own theme, whatever GNOME's key says: where it has none to draw dark
        // by, neither is written.
        const auto xfce = setXfceDark(on);
        if (xfce && !*xfce)
            return *xfce;
        const auto gnome = gsettingsSet(interfaceSchema, kColorSchemeKey, on ? QStringLiteral("prefer-dark") : QStringLiteral("default"));
        if (!xfce)
            return gnome;
        if (!gnome && !gnome.error().unavailable)
            return gnome;
        return {};
    }
    case SystemSetting::nightLight:
        return gsettingsSet(nightLightSchema, kNightLightKey, value);
    case SystemSetting::showHiddenFiles: {
        // Both toolkits' choosers follow; one of them missing is no failure.
        const auto gtk3 = gsettingsSet(gtk3FileChooserSchema, kShowHiddenKey, value);
        const auto gtk4 = gsettingsSet(gtk4FileChooserSchema, kShowHiddenKey, value);
        if (gtk3 || gtk4)
            return {};
        return gtk3.error().unavailable ? gtk4 : gtk3;
    }
    case SystemSetting::outputMuted: {
        const auto done = pactl({QStringLiteral("set-sink-mute"), kDefaultSink, on ? QStringLiteral("1") : QStringLiteral("0")});
        if (!done)
            return std::unexpected(done.error());
        return {};
    }
    case SystemSetting::inputVolume:
        return setInputVolume(on ? 0 : 50);
    default:
        break;
    }
    return failed(QString());
}

std::expected<int, SystemSettingError> GnomeSystemSettings::inputVolume()
{
    const auto output = pactl({QStringLiteral("get-source-volume"), kDefaultSource});
    if (!output)
        return std::unexpected(output.error());
    const std::optional<int> percent = PactlAnswers::parseVolumePercent(*output);
    if (!percent)
        return failed(QStringLiteral("pactl gave no volume"));
    return *percent;
}

std::expected<void, SystemSettingError> GnomeSystemSettings::setInputVolume(int percent)
{
    const auto done = pactl({QStringLiteral("set-source-volume"), kDefaultSource, QString::number(std::clamp(percent, 0, 150)) + u'%'});
    if (!done)
        return std::unexpected(done.error());
    return {};
}

} // namespace quaymark::platform
