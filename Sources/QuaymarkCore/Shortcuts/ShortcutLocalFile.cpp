#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QDir>

namespace quaymark {

QString expandingLeadingTilde(const QString& path, const QString& home)
{
    if (path == QStringLiteral("~"))
        return home;
    if (path.startsWith(QStringLiteral("~/")))
        return QDir(home).filePath(path.mid(2));
    return path;
}

std::optional<QUrl> localFileURL(const ShortcutItem& shortcut, const QString& home)
{
    const QString value = shortcut.value.trimmed();
    if (value.isEmpty())
        return std::nullopt;
    if (value.startsWith(QStringLiteral("file://"))) {
        const QUrl url(value, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile())
            return url;
    }
    const QString path = expandingLeadingTilde(value, home);
    if (path.startsWith(u'/'))
        return QUrl::fromLocalFile(path);
    return std::nullopt;
}

std::optional<QUrl> localFileURL(const ShortcutItem& shortcut)
{
    return localFileURL(shortcut, QDir::homePath());
}

} // namespace quaymark
