#include "Freedesktop/Files/XdgUserDirectories.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace quaymark::platform::XdgUserDirectories {

namespace {

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The text between the quotes, backslash escapes taken literally; none when unterminated or
// followed by anything but blanks and a comment.
std::optional<QByteArray> quotedValue(QByteArrayView rest)
{
    if (!rest.startsWith('"'))
        return std::nullopt;
    QByteArray value;
    qsizetype i = 1;
    for (; i < rest.size(); ++i) {
        const char c = rest[i];
        if (c == '\\') {
            if (++i >= rest.size())
                return std::nullopt;
            value.append(rest[i]);
        } else if (c == '"') {
            break;
        } else {
            value.append(c);
        }
    }
    if (i >= rest.size())
        return std::nullopt;
    const QByteArrayView tail = rest.sliced(i + 1).trimmed();
    if (!tail.isEmpty() && !tail.startsWith('#'))
        return std::nullopt;
    return value;
}

} // namespace

QHash<QString, QString> parse(const QByteArray& contents, const QString& homePath)
{
    QHash<QString, QString> folders;
    const QString home = QDir::cleanPath(homePath);
    if (home.isEmpty() || !QDir::isAbsolutePath(home))
        return folders;
    for (const QByteArray& wholeLine : contents.left(kMaximumFileBytes).split('\n')) {
        QByteArrayView line(wholeLine);
        line = line.trimmed();
        if (!line.startsWith("XDG_"))
            continue;
        const qsizetype equals = line.indexOf('=');
        if (equals < 0)
            continue;
        const QByteArrayView key = line.first(equals);
        if (!key.endsWith("_DIR") || key.size() <= 8 || !std::all_of(key.begin(), key.end(), isNameCharacter))
            continue;
        const std::optional<QByteArray> value = quotedValue(line.sliced(equals + 1));
        if (!value || value->contains('\0'))
            continue;
        QString path;
        if (*value == "$HOME" || *value == "$HOME/")
            continue; // the home folder itself: the folder is not set
        if (value->startsWith("$HOME/"))
            path = home + QLatin1Char('/') + QString::fromUtf8(value->sliced(6));
        else if (value->startsWith('/'))
            path = QString::fromUtf8(*value);
        else
            continue; // relative, or another variable: never expanded
        path = QDir::cleanPath(path);
        if (path == home)
            continue;
        const QString name = QString::fromLatin1(key.sliced(4, key.size() - 8));
        if (!folders.contains(name) && folders.size() >= kMaximumEntries)
            continue;
        folders.insert(name, path);
    }
    return folders;
}

QString configHome(const QString& homePath)
{
    const QString configured = QString::fromLocal8Bit(qgetenv("XDG_CONFIG_HOME"));
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured))
        return QDir::cleanPath(configured);
    return QDir::cleanPath(homePath + QStringLiteral("/.config"));
}

QString configHomeBelow(const QString& homePath)
{
    if (!homePath.isEmpty() && QDir::cleanPath(homePath) == QDir::cleanPath(QDir::homePath()))
        return configHome(homePath);
    return QDir::cleanPath(homePath + QStringLiteral("/.config"));
}

QHash<QString, QString> read(const QString& configHome, const QString& homePath)
{
    const std::optional<QByteArray> contents = readSmallFile(configHome + QStringLiteral("/user-dirs.dirs"), kMaximumFileBytes);
    return contents ? parse(*contents, homePath) : QHash<QString, QString>{};
}

std::optional<QByteArray> readSmallFile(const QString& path, qsizetype maximumBytes)
{
    // A FIFO or device would block or never end: regular files only.
    if (!QFileInfo(path).isFile())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    if (file.isSequential())
        return std::nullopt;
    QByteArray contents = file.read(maximumBytes + 1);
    if (contents.size() > maximumBytes)
        return std::nullopt;
    return contents;
}

} // namespace quaymark::platform::XdgUserDirectories
