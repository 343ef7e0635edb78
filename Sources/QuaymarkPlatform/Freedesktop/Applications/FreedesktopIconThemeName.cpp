#include "Freedesktop/Applications/FreedesktopIconThemeName.hpp"

#include "Foundation/ProcessRunner.hpp"
#include "Freedesktop/Applications/FreedesktopIconTheme.hpp"
#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark::platform::FreedesktopIconThemeName {

namespace {

std::optional<QString> plainIconThemeName(const QString& name)
{
    if (name.isEmpty() || name.size() > 255 || name == u"." || name == u".." || name.contains(u'/')
        || name.contains(QChar(u'\0')) || name.contains(u'\n'))
        return std::nullopt;
    return name;
}

// A theme is installed where one of the icon folders holds its index.
bool iconThemeInstalled(const QProcessEnvironment& environment, const QString& name)
{
    for (const QString& folder : IconThemeSearchPaths::of(environment).iconFolders)
        if (QFileInfo(folder + u'/' + name + QStringLiteral("/index.theme")).isFile())
            return true;
    return false;
}

} // namespace

std::optional<QByteArray> readWithGsettings()
{
    ProcessRequest request;
    request.program = QStringLiteral("gsettings");
    request.arguments = {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("icon-theme")};
    request.timeout = kToolTimeout;
    const ProcessResult result = ProcessRunner::runBlocking(request);
    if (!result || result->exitCode != 0)
        return std::nullopt;
    return result->standardOutput;
}

std::optional<QString> parseSetting(const QByteArray& output)
{
    const QByteArray trimmed = output.trimmed();
    if (trimmed.size() < 3 || !trimmed.startsWith('\'') || !trimmed.endsWith('\''))
        return std::nullopt;
    const QByteArray inner = trimmed.sliced(1, trimmed.size() - 2);
    if (inner.contains('\'') || inner.contains('\\'))
        return std::nullopt;
    return plainIconThemeName(QString::fromUtf8(inner));
}

std::optional<QString> parseGtkSettings(const QByteArray& contents)
{
    bool inSettings = false;
    for (QByteArrayView line : contents.left(kMaximumSettingsBytes).split('\n')) {
        line = line.trimmed();
        if (line.startsWith('[')) {
            inSettings = line == "[Settings]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inSettings || equals <= 0 || line.first(equals).trimmed() != "gtk-icon-theme-name")
            continue;
        QByteArray value = line.sliced(equals + 1).trimmed().toByteArray();
        if (value.size() >= 2 && value.startsWith('"') && value.endsWith('"'))
            value = value.sliced(1, value.size() - 2);
        return plainIconThemeName(QString::fromUtf8(value));
    }
    return std::nullopt;
}

QString current(const QProcessEnvironment& environment, const SettingReader& reader)
{
    if (reader) {
        if (const std::optional<QByteArray> output = reader())
            if (std::optional<QString> name = parseSetting(*output))
                return *name;
    }
    QString configHome = environment.value(QStringLiteral("XDG_CONFIG_HOME"));
    const QString home = environment.value(QStringLiteral("HOME"));
    if (!QDir::isAbsolutePath(configHome) && QDir::isAbsolutePath(home))
        configHome = home + QStringLiteral("/.config");
    if (QDir::isAbsolutePath(configHome)) {
        for (const char* gtk : {"gtk-4.0", "gtk-3.0"}) {
            const QString file = configHome + u'/' + QLatin1String(gtk) + QStringLiteral("/settings.ini");
            if (const std::optional<QByteArray> contents = XdgUserDirectories::readSmallFile(file, kMaximumSettingsBytes))
                if (std::optional<QString> name = parseGtkSettings(*contents))
                    return *name;
        }
    }
    // Nothing set: GTK's own default theme where it is installed, as GTK programs show it.
    const QString gtkDefault = QString::fromLatin1(kGtkDefaultTheme);
    if (iconThemeInstalled(environment, gtkDefault))
        return gtkDefault;
    return QString::fromLatin1(FreedesktopIconTheme::kFallbackTheme);
}

} // namespace quaymark::platform::FreedesktopIconThemeName
