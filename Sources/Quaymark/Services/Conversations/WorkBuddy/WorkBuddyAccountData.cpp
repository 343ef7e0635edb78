// The signed-in account and its conversations in the sessions database.
#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"

#include "Services/Conversations/AIConversationData.hpp"

#include "Storage/SqliteDatabase.hpp"

#include <QDir>
#include <QJsonObject>

namespace quaymark::workbuddy {

namespace {

// Statement text is constant; the account is the one bound parameter.
constexpr const char* kSessionsQuery = "SELECT id, custom_title, title, cwd,\n"
                                       "       COALESCE(NULLIF(last_activity_at, 0), NULLIF(updated_at, 0), created_at),\n"
                                       "       unread, is_playground, status, transport, deleted_at,\n"
                                       "       is_background_automation, project_id\n"
                                       "FROM sessions\n"
                                       "WHERE user_id = ?\n"
                                       "ORDER BY 5 DESC, id ASC";

enum Column {
    IdColumn = 0,
    CustomTitleColumn,
    TitleColumn,
    CwdColumn,
    TimeColumn,
    UnreadColumn,
    PlaygroundColumn,
    StatusColumn,
    TransportColumn,
    DeletedAtColumn,
    BackgroundAutomationColumn,
    ProjectIDColumn,
};

// An optional string member: absent or null is none; another type fails the document.
bool readOptionalString(const QJsonObject& object, QLatin1StringView key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool isOneNameFragment(const QString& text)
{
    return !text.contains(QLatin1Char('/')) && !text.contains(QChar(u'\0'));
}

} // namespace

} // namespace quaymark::workbuddy

namespace quaymark {

bool WorkBuddySessionService::isRunningStatus(const QString& status)
{
    return status == QLatin1StringView("running") || status == QLatin1StringView("working")
        || status == QLatin1StringView("in_progress");
}

std::optional<WorkBuddySessionService::Account> WorkBuddySessionService::currentAccount() const
{
    const std::optional<QJsonObject> snapshot = aiconversations::readJsonObjectFile(
        QDir(m_directory).filePath(QStringLiteral("storage/skeleton/account-snapshot.json")));
    if (!snapshot)
        return std::nullopt;
    const QJsonValue primary = snapshot->value(QLatin1StringView("primary"));
    if (!primary.isObject())
        return std::nullopt;

    Account account;
    const QJsonObject primaryObject = primary.toObject();
    if (!workbuddy::readOptionalString(primaryObject, QLatin1StringView("uid"), account.uid)
        || !workbuddy::readOptionalString(primaryObject, QLatin1StringView("enterpriseId"), account.enterpriseId))
        return std::nullopt;
    if (!account.uid)
        return std::nullopt;
    const QString trimmed = account.uid->trimmed();
    if (trimmed.isEmpty() || !workbuddy::isOneNameFragment(*account.uid))
        return std::nullopt;
    if (account.enterpriseId && !workbuddy::isOneNameFragment(*account.enterpriseId))
        return std::nullopt;
    return account;
}

QString WorkBuddySessionService::accountStorageURL(const Account& account) const
{
    const QString enterprise =
        account.enterpriseId && !account.enterpriseId->isEmpty() ? *account.enterpriseId : QStringLiteral("personal");
    return QDir(m_directory).filePath(QStringLiteral("storage/user-") + account.uid.value_or(QString())
                                      + QLatin1Char('-') + enterprise);
}

std::optional<WorkBuddySessionService::SessionDatabase> WorkBuddySessionService::readSessions(const QString& userID) const
{
    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(kBusyTimeoutMs);
    auto database = SqliteDatabase::openReadOnly(QDir(m_directory).filePath(QStringLiteral("workbuddy.db")), options);
    if (!database)
        return std::nullopt;
    auto statement = database->prepare(QString::fromLatin1(workbuddy::kSessionsQuery));
    if (!statement || !statement->bind(1, userID))
        return std::nullopt;

    const auto text = [&](int column) { return statement->text(column).value_or(QString()).trimmed(); };
    SessionDatabase result;
    while (true) {
        const std::expected<bool, SqliteError> row = statement->step();
        if (!row)
            return std::nullopt; // busy past the time-out or an error: nothing, not a partial list
        if (!*row)
            break;
        const QString id = text(workbuddy::IdColumn);
        if (id.isEmpty())
            continue;
        const QString status = text(workbuddy::StatusColumn).toLower();
        const QString transport = text(workbuddy::TransportColumn);
        const bool kept = (transport == QLatin1StringView("local") && statement->isNull(workbuddy::DeletedAtColumn))
                       || (transport == QLatin1StringView("cloud") && statement->int64(workbuddy::DeletedAtColumn) == -1);
        const bool visible = kept && status != QLatin1StringView("archived")
                          && statement->int32(workbuddy::BackgroundAutomationColumn) == 0;
        if (!visible) {
            result.excludedIDs.insert(id);
            continue;
        }
        Session session;
        session.id = id;
        session.title = text(workbuddy::CustomTitleColumn);
        if (session.title.isEmpty())
            session.title = text(workbuddy::TitleColumn);
        session.cwd = text(workbuddy::CwdColumn);
        session.updatedAt = static_cast<double>(statement->int64(workbuddy::TimeColumn));
        session.isUnread = statement->int32(workbuddy::UnreadColumn) != 0;
        session.isPlayground = statement->int32(workbuddy::PlaygroundColumn) != 0;
        session.isRunning = WorkBuddySessionService::isRunningStatus(status);
        session.projectID = text(workbuddy::ProjectIDColumn);
        result.sessions.append(std::move(session));
    }
    return result;
}

} // namespace quaymark
