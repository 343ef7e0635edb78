#include "Persistence/QuaymarkStoreLocation.hpp"

#include <QDir>
#include <QStandardPaths>

namespace quaymark {

QString QuaymarkStoreLocation::dataFolder()
{
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!location.isEmpty())
        return location;
    return QDir::home().filePath(QStringLiteral(".local/share/Quaymark"));
}

} // namespace quaymark
