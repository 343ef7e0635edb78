#include "Views/Finder/FileList/FinderDrawerMimeTypeIcon.hpp"

#include <QMimeDatabase>

namespace quaymark::FinderDrawerMimeTypeIcon {

QMimeType typeForName(const QString& fileName, bool isDirectory)
{
    const QMimeDatabase database;
    if (isDirectory)
        return database.mimeTypeForName(QStringLiteral("inode/directory"));
    return database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
}

QIcon icon(const QMimeType& type)
{
    for (const QString& name : {type.iconName(), type.genericIconName()}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name))
            return QIcon::fromTheme(name);
    }
    return {};
}

QIcon iconForName(const QString& fileName, bool isDirectory)
{
    return icon(typeForName(fileName, isDirectory));
}

} // namespace quaymark::FinderDrawerMimeTypeIcon
