#include "Models/StandardizedPath.hpp"

#include <QDir>

namespace quaymark {

QString standardizedPath(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

QString standardizedPath(const QUrl& url)
{
    return standardizedPath(url.isLocalFile() ? url.toLocalFile() : url.path());
}

QUrl standardizedFileURL(const QUrl& url)
{
    return QUrl::fromLocalFile(standardizedPath(url));
}

} // namespace quaymark
