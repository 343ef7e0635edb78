#include "Services/Permissions/Automation/StoredAutomationPermissionReader.hpp"

#include "Storage/SqliteDatabase.hpp"

#include <QDir>

namespace quaymark {

const QString& StoredAutomationPermissionReader::query()
{
    static const QString text = QStringLiteral("SELECT indirect_object_identifier, auth_value FROM access\n"
                                               "WHERE service = 'kTCCServiceAppleEvents'\n"
                                               "  AND client = ?\n"
                                               "ORDER BY last_modified DESC");
    return text;
}

QString StoredAutomationPermissionReader::userDatabasePath(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db"));
}

QHash<QString, TCCPermissionStatus> StoredAutomationPermissionReader::statuses(const std::optional<QString>& clientBundleIdentifier,
                                                                              const QString& databasePath)
{
    QHash<QString, TCCPermissionStatus> result;
    if (!clientBundleIdentifier || databasePath.isEmpty())
        return result;
    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(busyTimeoutMilliseconds);
    auto database = SqliteDatabase::openReadOnly(databasePath, options);
    if (!database)
        return result;
    auto statement = database->prepare(query());
    if (!statement || !statement->bind(1, *clientBundleIdentifier))
        return result;
    // Newest first: the first row of a target is its grant; a stepping error keeps what was read.
    QSet<QString> seen;
    while (true) {
        const auto row = statement->step();
        if (!row || !*row)
            break;
        const std::optional<QString> target = statement->text(0);
        if (!target || seen.contains(*target))
            continue;
        if (seen.size() >= maximumTargets)
            break;
        seen.insert(*target);
        if (statement->isNull(1))
            continue;
        const qint64 value = statement->int64(1);
        if (value == allowedValue)
            result.insert(*target, TCCPermissionStatus::allowed);
        else if (value == deniedValue)
            result.insert(*target, TCCPermissionStatus::denied);
    }
    return result;
}

} // namespace quaymark
