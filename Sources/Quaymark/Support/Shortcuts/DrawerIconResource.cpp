#include "Support/Shortcuts/DrawerIconResource.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark {

std::optional<QString> drawerIconResourcePath(const QString& name, const QString& resourceDirectory)
{
    if (resourceDirectory.isEmpty() || name.isEmpty() || name.contains(u'/') || name.contains(u'\\'))
        return std::nullopt;
    for (const char* extension : {".icns", ".svg", ".png"}) {
        const QString path = QDir(resourceDirectory).filePath(name + QLatin1String(extension));
        if (QFileInfo(path).isFile())
            return path;
    }
    return std::nullopt;
}

} // namespace quaymark
