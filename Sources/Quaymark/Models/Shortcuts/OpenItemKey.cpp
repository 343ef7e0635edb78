#include "Models/Shortcuts/OpenItemKey.hpp"

#include <QDir>

namespace quaymark {

QString openItemKey(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString key = QDir::cleanPath(path);
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

QString openItemKey(const QUrl& fileURL)
{
    return openItemKey(fileURL.isLocalFile() ? fileURL.toLocalFile() : fileURL.path());
}

} // namespace quaymark
