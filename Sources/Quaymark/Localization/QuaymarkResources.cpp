#include "Localization/QuaymarkResources.hpp"

#include "Foundation/ResourceLocator.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark::QuaymarkResources {

QString directory()
{
    static const QString resolved = ResourceLocator::resourceDirectory();
    return resolved;
}

QString path(const QString& relativePath)
{
    const QString dir = directory();
    if (dir.isEmpty() || relativePath.isEmpty())
        return {};
    const QString candidate = QDir(dir).absoluteFilePath(relativePath);
    return QFileInfo(candidate).isFile() ? candidate : QString();
}

QString path(const QString& name, const QString& extension)
{
    return path(extension.isEmpty() ? name : name + u'.' + extension);
}

QString localizationTable(QuaymarkLanguage language, const QString& directory)
{
    if (directory.isEmpty())
        return {};
    const QString identifier = QuaymarkLanguages::identifier(language);
    for (const QString& name : {identifier, identifier.toLower()}) {
        const QString candidate = QDir(directory).absoluteFilePath(QStringLiteral("Localization/%1.json").arg(name));
        if (QFileInfo(candidate).isFile())
            return candidate;
    }
    return {};
}

} // namespace quaymark::QuaymarkResources
