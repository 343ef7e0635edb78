// The account's cloud project cache and its pinned conversations.
#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"

#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>

#include <algorithm>

namespace quaymark::workbuddy {

namespace {

const QLatin1StringView kCloudCacheFile("scoped/c7389fe09fa872c0/conversation-list.json");
const QLatin1StringView kPinnedFile("global/conversations.json");
const QLatin1StringView kProjectListKey("projectlist:v1");
const QLatin1StringView kProjectPagePrefix("project:v1:all:active:");

struct CloudProject {
    QString projectId;
    QString name;
};

struct CloudItem {
    QString id;
    std::optional<QString> title;
    std::optional<QString> state;
    std::optional<QString> lifecycle;
    std::optional<double> lastActivityAt;
    std::optional<double> updatedAt;
    std::optional<double> createdAt;
    std::optional<bool> unread;
    std::optional<bool> isBackgroundAutomation;
};


bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// Optional typed members: absent or null is none; another type fails the element.
bool optionalString(const QJsonObject& object, QLatin1StringView key, std::optional<QString>& out)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

bool optionalNumber(const QJsonObject& object, QLatin1StringView key, std::optional<double>& out)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isDouble())
        return false;
    out = value.toDouble();
    return true;
}

bool optionalBool(const QJsonObject& object, QLatin1StringView key, std::optional<bool>& out)
{
    const QJsonValue value = object.value(key);
    if (isAbsent(value))
        return true;
    if (!value.isBool())
        return false;
    out = value.toBool();
    return true;
}

bool requiredString(const QJsonObject& object, QLatin1StringView key, QString& out)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return false;
    out = value.toString();
    return true;
}

// The whole project list, or none when one element is malformed.
std::optional<QList<CloudProject>> decodeProjects(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QList<CloudProject> projects;
    for (const QJsonValue& element : value.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        CloudProject project;
        const QJsonObject object = element.toObject();
        if (!requiredString(object, QLatin1StringView("projectId"), project.projectId)
            || !requiredString(object, QLatin1StringView("name"), project.name))
            return std::nullopt;
        projects.append(std::move(project));
    }
    return projects;
}

// A page's items, or none when the page or one item is malformed.
std::optional<QList<CloudItem>> decodePage(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonValue items = value.toObject().value(QLatin1StringView("items"));
    if (!items.isArray())
        return std::nullopt;
    QList<CloudItem> result;
    for (const QJsonValue& element : items.toArray()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        CloudItem item;
        const bool ok = requiredString(object, QLatin1StringView("id"), item.id)
                     && optionalString(object, QLatin1StringView("title"), item.title)
                     && optionalString(object, QLatin1StringView("state"), item.state)
                     && optionalString(object, QLatin1StringView("lifecycle"), item.lifecycle)
                     && optionalNumber(object, QLatin1StringView("lastActivityAt"), item.lastActivityAt)
                     && optionalNumber(object, QLatin1StringView("updatedAt"), item.updatedAt)
                     && optionalNumber(object, QLatin1StringView("createdAt"), item.createdAt)
                     && optionalBool(object, QLatin1StringView("unread"), item.unread)
                     && optionalBool(object, QLatin1StringView("isBackgroundAutomation"), item.isBackgroundAutomation);
        if (!ok)
            return std::nullopt;
        result.append(std::move(item));
    }
    return result;
}

} // namespace

} // namespace quaymark::workbuddy

namespace quaymark {

QList<DivedSidebarProjectInfo> WorkBuddySessionService::readCloudProjects(const Account& account,
                                                                          const SessionDatabase& database) const
{
    const std::optional<QJsonObject> cache =
        aiconversations::readJsonObjectFile(QDir(accountStorageURL(account)).filePath(workbuddy::kCloudCacheFile));
    if (!cache)
        return {};
    const std::optional<QList<workbuddy::CloudProject>> projects =
        workbuddy::decodeProjects(cache->value(workbuddy::kProjectListKey));
    if (!projects)
        return {};
    // A later project of the same id reads the same page again.
    QHash<QString, QList<workbuddy::CloudItem>> itemsByProjectID;
    for (const workbuddy::CloudProject& project : *projects) {
        const QJsonValue page = cache->value(workbuddy::kProjectPagePrefix + project.projectId);
        itemsByProjectID.insert(project.projectId, workbuddy::decodePage(page).value_or(QList<workbuddy::CloudItem>()));
    }

    QHash<QString, const Session*> databaseByID;
    for (const Session& session : database.sessions) {
        if (!databaseByID.contains(session.id))
            databaseByID.insert(session.id, &session);
    }

    QSet<QString> claimed;
    QList<DivedSidebarProjectInfo> result;
    for (const workbuddy::CloudProject& project : *projects) {
        QList<Session> collected;
        for (const workbuddy::CloudItem& item : itemsByProjectID.value(project.projectId)) {
            if (item.id.isEmpty() || (item.lifecycle && item.lifecycle->toLower() == QLatin1StringView("archived"))
                || item.isBackgroundAutomation.value_or(false) || database.excludedIDs.contains(item.id)
                || claimed.contains(item.id))
                continue;
            claimed.insert(item.id);
            if (const Session* known = databaseByID.value(item.id)) {
                collected.append(*known);
                continue;
            }
            Session session;
            session.id = item.id;
            session.title = item.title.value_or(QString()).trimmed();
            session.updatedAt = item.lastActivityAt.value_or(item.updatedAt.value_or(item.createdAt.value_or(0)));
            session.isUnread = item.unread.value_or(false);
            session.isRunning = WorkBuddySessionService::isRunningStatus(item.state.value_or(QString()).toLower());
            session.projectID = project.projectId;
            collected.append(std::move(session));
        }
        for (const Session& session : database.sessions) {
            if (session.projectID == project.projectId && !claimed.contains(session.id)) {
                claimed.insert(session.id);
                collected.append(session);
            }
        }
        if (collected.isEmpty())
            continue;
        std::stable_sort(collected.begin(), collected.end(), [](const Session& a, const Session& b) {
            if (a.updatedAt != b.updatedAt)
                return a.updatedAt > b.updatedAt;
            return a.id < b.id;
        });

        DivedSidebarProjectInfo info;
        info.id = QStringLiteral("workbuddy:project:") + project.projectId;
        info.name = project.name;
        info.path = QStringLiteral("workbuddy-project:") + project.projectId;
        for (const Session& session : collected)
            info.threads.append(threadRecord(session));
        result.append(std::move(info));
    }
    return result;
}

QStringList WorkBuddySessionService::readPinnedIDs(const Account& account) const
{
    const std::optional<QJsonObject> document =
        aiconversations::readJsonObjectFile(QDir(accountStorageURL(account)).filePath(workbuddy::kPinnedFile));
    if (!document)
        return {};
    const QJsonValue pinned = document->value(QLatin1StringView("pinned"));
    if (!pinned.isArray())
        return {};
    QStringList ids;
    for (const QJsonValue& element : pinned.toArray()) {
        QString id;
        if (!element.isObject() || !workbuddy::requiredString(element.toObject(), QLatin1StringView("id"), id))
            return {};
        ids.append(id);
    }
    return ids;
}

} // namespace quaymark
