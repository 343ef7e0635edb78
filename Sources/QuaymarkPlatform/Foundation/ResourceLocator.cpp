#include "Foundation/ResourceLocator.hpp"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace quaymark {

QString ResourceLocator::resourceDirectory()
{
    const QString fromEnvironment = qEnvironmentVariable("QUAYMARK_RESOURCES");
    if (!fromEnvironment.isEmpty() && QFileInfo(fromEnvironment).isDir())
        return QDir(fromEnvironment).absolutePath();
    if (QCoreApplication::instance()) {
        // Beside the program in a build folder (bin/../Resources), or installed under a prefix
        // (bin/../share/quaymark).
        const QDir programFolder(QCoreApplication::applicationDirPath());
        for (const char* relative : {"../Resources", "../share/quaymark"}) {
            const QString candidate = programFolder.absoluteFilePath(QLatin1String(relative));
            if (QFileInfo(candidate).isDir())
                return QDir(candidate).canonicalPath();
        }
    }
    return sourceResourceDirectory();
}

QString ResourceLocator::sourceResourceDirectory()
{
#ifdef QUAYMARK_SOURCE_RESOURCES
    return QStringLiteral(QUAYMARK_SOURCE_RESOURCES);
#else
    return {};
#endif
}

QString ResourceLocator::resourcePath(const QString& relativePath)
{
    const QString dir = resourceDirectory();
    if (dir.isEmpty())
        return {};
    const QString path = QDir(dir).absoluteFilePath(relativePath);
    return QFileInfo::exists(path) ? path : QString();
}

} // namespace quaymark
