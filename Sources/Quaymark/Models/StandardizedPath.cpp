#include "Models/StandardizedPath.hpp"

#include <QDir>

namespace quaymark {

QString standardizedPath(const QString& path)
{
    // Absolute paths need no current folder (reading it is a system call).
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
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
