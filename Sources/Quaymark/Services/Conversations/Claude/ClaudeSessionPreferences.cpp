// The Claude app's stored arrangement of its code sessions (configuration document) and its unread
// list (Local Storage).

#include "Services/Conversations/Claude/ClaudeSessionService.hpp"

#include "Services/Conversations/AIConversationData.hpp"
#include "Services/Browsers/Chromium/ChromiumLocalStorageReader.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QTimeZone>

#include <algorithm>
#include <limits>

namespace quaymark {

namespace {

// An array whose elements are all strings; none for anything else.
std::optional<QStringList> claudeStringArray(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList strings;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isString())
            return std::nullopt;
        strings.append(element.toString());
    }
    return strings;
}

// An object whose values are all strings; empty for anything else.
QHash<QString, QString> claudeStringObject(const QJsonValue& value)
{
    QHash<QString, QString> result;
    if (!value.isObject())
        return result;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (!it.value().isString())
            return {};
        result.insert(it.key(), it.value().toString());
    }
    return result;
}

// An object whose values are all string arrays; empty for anything else.
QHash<QString, QStringList> claudeStringArrayObject(const QJsonValue& value)
{
    QHash<QString, QStringList> result;
    if (!value.isObject())
        return result;
    const QJsonObject object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        auto strings = claudeStringArray(it.value());
        if (!strings)
            return {};
        result.insert(it.key(), std::move(*strings));
    }
    return result;
}

// An array whose elements are all objects; empty for anything else.
QList<QJsonObject> claudeObjectArray(const QJsonValue& value)
{
    QList<QJsonObject> result;
    if (!value.isArray())
        return result;
    for (const QJsonValue element : value.toArray()) {
        if (!element.isObject())
            return {};
        result.append(element.toObject());
    }
    return result;
}

constexpr QLatin1String claudeCodeItemPrefix("code:");

} // namespace

QJsonObject ClaudeSessionService::readEpitaxyPrefs() const
{
    const auto bytes = readRegularFile(QDir(applicationSupportDirectory()).filePath(QStringLiteral("claude_desktop_config.json")),
                                       maximumConfigurationBytes);
    if (!bytes)
        return {};
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonValue preferences = document.object().value(QStringLiteral("preferences"));
    if (!preferences.isObject())
        return {};
    const QJsonValue prefs = preferences.toObject().value(QStringLiteral("epitaxyPrefs"));
    return prefs.isObject() ? prefs.toObject() : QJsonObject();
}

QSet<QString> ClaudeSessionService::readPinnedSessionIDs() const { return pinnedSessionIDs(readEpitaxyPrefs()); }
QStringList ClaudeSessionService::readProjectOrder() const { return projectOrder(readEpitaxyPrefs()); }
QList<ClaudeSessionService::CustomGroup> ClaudeSessionService::readCustomGroups() const
{
    return customGroups(readEpitaxyPrefs());
}

QSet<QString> ClaudeSessionService::pinnedSessionIDs(const QJsonObject& prefs)
{
    const auto starred = claudeStringArray(prefs.value(QStringLiteral("starred-local-code-sessions")));
    if (!starred)
        return {};
    return QSet<QString>(starred->begin(), starred->end());
}

QStringList ClaudeSessionService::projectOrder(const QJsonObject& prefs)
{
    for (auto it = prefs.begin(); it != prefs.end(); ++it) {
        if (it.key().startsWith(QLatin1String("code-projects-order.")))
            return claudeStringArray(it.value()).value_or(QStringList());
    }
    return {};
}

QList<ClaudeSessionService::CustomGroup> ClaudeSessionService::customGroups(const QJsonObject& prefs)
{
    QList<CustomGroup> result;
    const QJsonValue scopesValue = prefs.value(QStringLiteral("dframe-group-scopes"));
    const QJsonObject scopes = scopesValue.isObject() ? scopesValue.toObject() : QJsonObject();
    const QJsonValue sectionsValue = prefs.value(QStringLiteral("dframe-code-sections"));
    const QJsonObject sectionsByScope = sectionsValue.isObject() ? sectionsValue.toObject() : QJsonObject();

    for (auto scope = scopes.begin(); scope != scopes.end(); ++scope) {
        if (!scope.value().isObject())
            continue;
        const QJsonObject scopeObject = scope.value().toObject();
        const QHash<QString, QString> assignments = claudeStringObject(scopeObject.value(QStringLiteral("assignments")));
        const QHash<QString, QStringList> order = claudeStringArrayObject(scopeObject.value(QStringLiteral("order")));
        // The keys assigned to each group, sorted: one pass over the assignments for all groups.
        QHash<QString, QStringList> assignedKeys;
        for (auto it = assignments.begin(); it != assignments.end(); ++it)
            assignedKeys[it.value()].append(it.key());
        for (QStringList& keys : assignedKeys)
            std::sort(keys.begin(), keys.end());
        // The sessions of each group id, worked out once however often the id is listed.
        QHash<QString, QStringList> membersOf;

        QList<QJsonObject> groups;
        for (const QJsonObject& group : claudeObjectArray(scopeObject.value(QStringLiteral("groups")))) {
            const QJsonValue mode = group.value(QStringLiteral("mode"));
            if (!mode.isString() || mode.toString() == QLatin1String("code"))
                groups.append(group);
        }

        QHash<QString, qint64> sectionOrder;
        const QJsonValue scopeSections = sectionsByScope.value(scope.key());
        if (scopeSections.isObject()) {
            const QJsonValue sections = scopeSections.toObject().value(QStringLiteral("sections"));
            for (const QJsonObject& section : claudeObjectArray(sections)) {
                const QJsonValue id = section.value(QStringLiteral("id"));
                const auto position = aiconversations::jsonInteger(section.value(QStringLiteral("order")));
                if (id.isString() && position && !sectionOrder.contains(id.toString()))
                    sectionOrder.insert(id.toString(), *position);
            }
        }

        // (section position, place in "groups"); groups without a section position come last.
        QList<std::pair<qint64, qsizetype>> keys;
        for (qsizetype i = 0; i < groups.size(); ++i) {
            const QJsonValue id = groups[i].value(QStringLiteral("id"));
            qint64 position = std::numeric_limits<qint64>::max();
            if (id.isString())
                position = sectionOrder.value(id.toString(), position);
            keys.append({position, i});
        }
        std::sort(keys.begin(), keys.end());

        for (const auto& [position, index] : keys) {
            const QJsonObject& group = groups[index];
            const QJsonValue id = group.value(QStringLiteral("id"));
            const QJsonValue name = group.value(QStringLiteral("name"));
            if (!id.isString() || !name.isString())
                continue;
            if (result.size() == maximumCustomGroups)
                return result;
            const QString groupID = id.toString();
            auto members = membersOf.constFind(groupID);
            if (members == membersOf.cend()) {
                const QStringList listed = order.value(groupID);
                const QSet<QString> listedKeys(listed.begin(), listed.end());
                QStringList sessionIDs;
                const auto take = [&sessionIDs](const QString& key) {
                    if (key.startsWith(claudeCodeItemPrefix) && sessionIDs.size() < maximumGroupSessions)
                        sessionIDs.append(key.mid(claudeCodeItemPrefix.size()));
                };
                for (const QString& key : listed)
                    take(key);
                for (const QString& key : assignedKeys.value(groupID)) {
                    if (!listedKeys.contains(key))
                        take(key);
                }
                members = membersOf.insert(groupID, sessionIDs);
            }
            result.append(CustomGroup{groupID, name.toString(), *members});
        }
    }
    return result;
}

std::optional<ClaudeSessionService::StoredUnreadState> ClaudeSessionService::StoredUnreadState::decode(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonValue state = document.object().value(QStringLiteral("state"));
    if (!state.isObject())
        return std::nullopt;
    auto unreadIds = claudeStringArray(state.toObject().value(QStringLiteral("unreadIds")));
    if (!unreadIds)
        return std::nullopt;
    return StoredUnreadState{State{std::move(*unreadIds)}};
}

std::optional<ClaudeSessionService::UnreadList> ClaudeSessionService::readUnreadList() const
{
    const QString folder = QDir(applicationSupportDirectory()).filePath(QStringLiteral("Local Storage/leveldb"));
    const auto text = ChromiumLocalStorageReader::latestValue(folder, webOrigin, unreadStorageKey);
    if (!text)
        return std::nullopt;
    const auto stored = StoredUnreadState::decode(text->toUtf8());
    if (!stored)
        return std::nullopt;

    static const qint64 farPast = QDateTime(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    std::optional<qint64> newest;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (!name.endsWith(QLatin1String(".log")))
            continue;
        const QDateTime modified = QFileInfo(dir.filePath(name)).fileTime(QFileDevice::FileModificationTime);
        if (!modified.isValid())
            continue;
        newest = std::max(newest.value_or(std::numeric_limits<qint64>::min()), modified.toMSecsSinceEpoch());
    }
    const QStringList& ids = stored->state.unreadIds;
    return UnreadList{QSet<QString>(ids.begin(), ids.end()), static_cast<double>(newest.value_or(farPast))};
}

} // namespace quaymark
