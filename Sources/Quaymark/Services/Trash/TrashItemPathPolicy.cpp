#include "Services/Trash/TrashItemPathPolicy.hpp"

#include <QDir>
#include <QFileInfo>

namespace quaymark::TrashItemPathPolicy {

namespace {

QString canonicalText(const QString& path)
{
    return path.normalized(QString::NormalizationForm_C);
}

} // namespace

bool contains(const QUrl& url, const QStringList& directories)
{
    if (!url.isValid() || !url.isLocalFile() || !url.host().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    const QString path = url.toLocalFile();
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || path.contains(QChar(u'\0')))
        return false;
    const QString cleaned = QDir::cleanPath(path);
    if (cleaned != path || cleaned == QLatin1String("/"))
        return false;
    const QString parent = canonicalText(QFileInfo(cleaned).path());
    for (const QString& directory : directories) {
        if (directory.isEmpty() || !QDir::isAbsolutePath(directory))
            continue;
        if (canonicalText(QDir::cleanPath(directory)) == parent)
            return true;
    }
    return false;
}

} // namespace quaymark::TrashItemPathPolicy
