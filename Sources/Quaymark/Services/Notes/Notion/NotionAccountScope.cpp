#include "Services/Notes/Notion/NotionAccountScope.hpp"

#include "Foundation/JsonInputBounds.hpp"
#include "Services/Notes/Notion/NotionBlockRecords.hpp"
#include "Services/Permissions/PermissionErrorClassifier.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quaymark {

namespace {

using ScopeKind = NotionSidebarReadResult::Kind;

NotionCacheFailure scopeUnavailable()
{
    return NotionCacheFailure{ScopeKind::AccountUnavailable};
}

// Nesting far beyond what the saved state uses is refused before parsing.
constexpr int notionStateMaximumDepth = 64;

QJsonObject notionActiveTab(const QJsonObject& window, const QJsonArray& tabs)
{
    const QJsonValue sectionValue = window.value(QStringLiteral("activeTabSectionId"));
    const QString section = sectionValue.isString() ? sectionValue.toString() : QStringLiteral("ungrouped");
    std::optional<QString> activeID;
    const QJsonValue map = window.value(QStringLiteral("activeTabIdMap"));
    if (map.isObject()) {
        const QJsonValue id = map.toObject().value(section);
        if (id.isString())
            activeID = id.toString();
    }
    for (const QJsonValue& tab : tabs) {
        const QJsonValue tabID = tab.toObject().value(QStringLiteral("tabId"));
        if (activeID ? (tabID.isString() && tabID.toString() == *activeID) : !tabID.isString())
            return tab.toObject();
    }
    return tabs.first().toObject();
}

} // namespace

NotionAccountScope::StateAnswer NotionAccountScope::fromState(const QByteArray& stateJson)
{
    QJsonObject root;
    if (JsonInputBounds{maximumStateBytes, notionStateMaximumDepth}.admit(stateJson))
        root = QJsonDocument::fromJson(stateJson).object();
    const QJsonValue history = root.value(QStringLiteral("history"));
    if (!history.isObject())
        return scopeUnavailable();
    const QJsonValue restoration = history.toObject().value(QStringLiteral("appRestorationState"));
    if (!restoration.isObject())
        return scopeUnavailable();
    const QJsonValue windowsValue = restoration.toObject().value(QStringLiteral("windows"));
    if (!windowsValue.isArray())
        return scopeUnavailable();
    QList<QJsonObject> windows;
    for (const QJsonValue& window : windowsValue.toArray()) {
        if (!window.isObject())
            return scopeUnavailable();
        windows.append(window.toObject());
    }
    NotionBlockRecords::sortWindowsByFocus(windows);
    for (const QJsonObject& window : windows) {
        const QJsonValue tabsValue = window.value(QStringLiteral("tabs"));
        if (!tabsValue.isArray() || tabsValue.toArray().isEmpty())
            continue;
        const QJsonObject tab = notionActiveTab(window, tabsValue.toArray());
        const QJsonValue store = tab.value(QStringLiteral("appStoreState"));
        if (!store.isObject())
            continue;
        const QJsonValue user = store.toObject().value(QStringLiteral("currentUserId"));
        const QJsonValue space = store.toObject().value(QStringLiteral("currentSpaceId"));
        if (!user.isString() || !space.isString() || !NotionBlockRecords::isHyphenatedUuid(user.toString())
            || !NotionBlockRecords::isHyphenatedUuid(space.toString()))
            return scopeUnavailable();
        return NotionAccountScope{user.toString(), space.toString()};
    }
    return UseCache{};
}

NotionCacheResult<NotionAccountScope> NotionAccountScope::fromCache(NotionCacheDatabase& database)
{
    const auto roots = database.query(QStringLiteral("SELECT id,space_views FROM user_root LIMIT 2"));
    if (!roots)
        return std::unexpected(roots.error());
    if (roots->size() != 1 || roots->first().size() < 2 || !roots->first().at(0))
        return std::unexpected(scopeUnavailable());
    const QString userID = *roots->first().at(0);
    const QStringList views = NotionBlockRecords::ids(roots->first().at(1));
    if (views.isEmpty())
        return std::unexpected(scopeUnavailable());
    const auto spaces = database.query(
        QStringLiteral("SELECT space_id FROM space_view WHERE id=? AND meta_user_id=? AND alive=1 LIMIT 1"),
        {views.first(), userID});
    if (!spaces)
        return std::unexpected(spaces.error());
    if (spaces->isEmpty() || spaces->first().isEmpty() || !spaces->first().at(0))
        return std::unexpected(scopeUnavailable());
    return NotionAccountScope{userID, *spaces->first().at(0)};
}

NotionCacheResult<NotionAccountScope> NotionAccountScope::read(const QString& directory, NotionCacheDatabase& database)
{
    const QString path = QDir(directory).filePath(QStringLiteral("state.json"));
    const QByteArray encoded = NativePath::toNative(path);
    struct stat status {};
    const auto readFailure = [&](int code) -> NotionCacheResult<NotionAccountScope> {
        if (code == ENOENT || code == ENOTDIR)
            return fromCache(database);
        if (PermissionErrorClassifier::isPOSIXAccessDenied(code))
            return std::unexpected(NotionCacheFailure{ScopeKind::PermissionRequired});
        return std::unexpected(scopeUnavailable());
    };
    if (::stat(encoded.constData(), &status) != 0)
        return readFailure(errno);
    if (!S_ISREG(status.st_mode) || status.st_size > maximumStateBytes)
        return std::unexpected(scopeUnavailable());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // QFile keeps no errno: ask the system again for the reason.
        const int code = ::access(encoded.constData(), R_OK) == 0 ? EIO : errno;
        return readFailure(code);
    }
    const QByteArray text = file.read(maximumStateBytes + 1);
    const StateAnswer answer = fromState(text);
    if (const auto* scope = std::get_if<NotionAccountScope>(&answer))
        return *scope;
    if (const auto* failure = std::get_if<NotionCacheFailure>(&answer))
        return std::unexpected(*failure);
    return fromCache(database);
}

} // namespace quaymark
