#include "Freedesktop/Applications/XdgAutostartLoginItems.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace quaymark::platform {

namespace {

// One Exec argument: quoted, with the characters the quoting reserves escaped, then the
// backslashes doubled once more for the string value of the entry, and "%" doubled for field codes.
QString execArgument(const QString& path)
{
    QString quoted;
    for (const QChar c : path) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        quoted += c;
    }
    quoted.replace(QLatin1String("\\"), QLatin1String("\\\\"));
    quoted.replace(QLatin1String("%"), QLatin1String("%%"));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

XdgAutostartLoginItems::XdgAutostartLoginItems(QString executablePath, QString autostartFolder)
    : m_executablePath(std::move(executablePath))
    , m_autostartFolder(std::move(autostartFolder))
{
}

QString XdgAutostartLoginItems::entryPath() const
{
    QString folder = m_autostartFolder;
    if (folder.isEmpty())
        folder = QDir(QuaymarkFolders::fromEnvironment().bases().configHome).filePath(QStringLiteral("autostart"));
    return QDir(folder).filePath(QLatin1String(entryFileName));
}

std::optional<QByteArray> XdgAutostartLoginItems::entryText(const QString& executablePath)
{
    if (executablePath.isEmpty() || executablePath.contains(QLatin1Char('\n')) || executablePath.contains(QLatin1Char('\r')))
        return std::nullopt;
    const QString text = QStringLiteral("[Desktop Entry]\n"
                                        "Type=Application\n"
                                        "Name=Quaymark\n"
                                        "Exec=%1\n"
                                        "Terminal=false\n"
                                        "NoDisplay=true\n"
                                        "X-GNOME-Autostart-enabled=true\n")
                             .arg(execArgument(executablePath));
    return text.toUtf8();
}

LoginItemStatus XdgAutostartLoginItems::status() const
{
    return QFileInfo::exists(entryPath()) ? LoginItemStatus::Enabled : LoginItemStatus::NotRegistered;
}

std::expected<void, LoginItemError> XdgAutostartLoginItems::registerItem()
{
    const auto text = entryText(m_executablePath);
    if (!text)
        return std::unexpected(LoginItemError{QStringLiteral("The program's path cannot be written into an autostart entry")});
    const QString path = entryPath();
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return std::unexpected(LoginItemError{QStringLiteral("The autostart folder could not be created: %1").arg(QFileInfo(path).absolutePath())});
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(*text) != text->size() || !file.commit())
        return std::unexpected(LoginItemError{QStringLiteral("The autostart entry could not be written: %1").arg(file.errorString())});
    return {};
}

std::expected<void, LoginItemError> XdgAutostartLoginItems::unregisterItem()
{
    QFile file(entryPath());
    if (!file.exists())
        return {};
    if (!file.remove())
        return std::unexpected(LoginItemError{QStringLiteral("The autostart entry could not be removed: %1").arg(file.errorString())});
    return {};
}

} // namespace quaymark::platform
