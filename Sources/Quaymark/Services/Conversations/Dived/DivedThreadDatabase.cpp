#include "Services/Conversations/Dived/DivedSidebarService.hpp"

#include "Foundation/Clock.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Conversations/AIConversationData.hpp"
#include "Storage/SqliteDatabase.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>

namespace quaymark {

namespace {

// The index is another app's file; one much larger than any real index is not read.
constexpr qint64 maximumThreadIndexBytes = 256LL * 1024 * 1024;

// The query's text is fixed; the window and the sidebar's paths and ids are bound parameters
// (?1 the cutoff in milliseconds, ?2 in seconds, ?3 and ?4 JSON arrays of paths and ids).
QString threadQuery(bool hasThreadSource, bool hasAttachedParent)
{
    QString sql = QStringLiteral(
        "SELECT id, title, cwd, updated_at, updated_at_ms, preview, first_user_message, rollout_path,\n"
        "       source IN ('cli', 'vscode', '{\"custom\":\"atlas\"}', '{\"custom\":\"chatgpt\"}')\n"
        "           ");
    if (hasThreadSource)
        sql += QStringLiteral("AND COALESCE(thread_source, '') IN ('', 'user')");
    sql += QLatin1Char(' ');
    if (hasAttachedParent)
        sql += QStringLiteral("AND attached_thread_parent_id IS NULL");
    sql += QStringLiteral(" AS is_standalone_conversation\nFROM threads\nWHERE archived = 0\n  ");
    if (hasThreadSource)
        sql += QStringLiteral("AND COALESCE(thread_source, '') <> 'subagent'");
    sql += QStringLiteral(
        "\n  AND (CASE WHEN json_valid(source) THEN json_extract(source, '$.subagent.other') END) IS NOT 'guardian'\n"
        "  AND (\n"
        "      COALESCE(updated_at_ms, 0) >= ?1\n"
        "      OR (COALESCE(updated_at_ms, 0) <= 0 AND updated_at >= ?2)\n"
        "      OR (COALESCE(updated_at_ms, 0) <= 0 AND updated_at <= 0)\n"
        "      OR cwd IN (SELECT value FROM json_each(?3))\n"
        "      OR id IN (SELECT value FROM json_each(?4))\n"
        "  )\n"
        "ORDER BY updated_at_ms DESC, updated_at DESC");
    return sql;
}

QString jsonTextArray(const QSet<QString>& values)
{
    QJsonArray array;
    for (const QString& value : values)
        array.append(value);
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

std::optional<QSet<QString>> threadTableColumns(const SqliteDatabase& database)
{
    auto statement = database.prepare(QStringLiteral("PRAGMA table_info(threads)"));
    if (!statement)
        return std::nullopt;
    QSet<QString> columns;
    while (true) {
        const auto step = statement->step();
        if (!step)
            return std::nullopt;
        if (!*step)
            return columns;
        columns.insert(statement->text(1).value_or(QString()));
    }
}

} // namespace

DivedSidebarService::ThreadIndex DivedSidebarService::readThreadIndex() const
{
    ThreadIndex index;
    const auto data = QuaymarkAtomicFile::read(QDir(m_divedDirectory).filePath(QStringLiteral("session_index.jsonl")),
                                               maximumThreadIndexBytes);
    if (!data || !QUtf8StringView(*data).isValidUtf8())
        return index;
    for (const QJsonObject& object : aiconversations::jsonObjectLines(*data)) {
        const QJsonValue id = object.value(QStringLiteral("id"));
        const QJsonValue name = object.value(QStringLiteral("thread_name"));
        const QJsonValue updatedAt = object.value(QStringLiteral("updated_at"));
        if (!id.isString() || !name.isString() || !updatedAt.isString())
            continue;
        index.insert(id.toString(), ThreadIndexEntry{id.toString(), name.toString(), updatedAt.toString()});
    }
    return index;
}

QStringList DivedSidebarService::threadDatabaseURLs() const
{
    QStringList databases;
    for (const QString& relative : {QStringLiteral("state_5.sqlite"), QStringLiteral("sqlite/state_5.sqlite")}) {
        const QString path = QDir(m_divedDirectory).filePath(relative);
        if (QFileInfo(path).exists())
            databases.append(path);
    }
    return databases;
}

DivedSidebarService::ThreadDatabaseReadResult DivedSidebarService::readThreads(const QString& databasePath,
                                                                               const ThreadIndex& threadIndex,
                                                                               const QStringList& sidebarProjectPaths,
                                                                               const QSet<QString>& sidebarThreadIDs) const
{
    ThreadDatabaseReadResult result;
    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(std::max(0, m_busyTimeout));
    auto database = SqliteDatabase::openReadOnly(databasePath, options);
    if (!database)
        return result;

    const QDateTime cutoff = now().addSecs(-threadWindowSeconds);
    const qint64 cutoffSeconds = cutoff.toMSecsSinceEpoch() / 1000; // truncated toward zero
    const auto columns = threadTableColumns(*database);
    if (!columns)
        return result;
    auto statement = database->prepare(threadQuery(columns->contains(QStringLiteral("thread_source")),
                                                   columns->contains(QStringLiteral("attached_thread_parent_id"))));
    if (!statement)
        return result;
    const QSet<QString> projectPaths(sidebarProjectPaths.cbegin(), sidebarProjectPaths.cend());
    if (!statement->bind(1, cutoffSeconds * 1000) || !statement->bind(2, cutoffSeconds)
        || !statement->bind(3, jsonTextArray(projectPaths)) || !statement->bind(4, jsonTextArray(sidebarThreadIDs)))
        return result;

    while (true) {
        const auto step = statement->step();
        if (!step)
            return result; // busy past the time-out, or an error: what was read so far, not complete
        if (!*step)
            break;
        ThreadRow row;
        row.id = statement->text(0).value_or(QString());
        row.cwd = statement->text(2).value_or(QString());
        const auto indexEntry = threadIndex.constFind(row.id);
        const bool hasIndexEntry = indexEntry != threadIndex.cend();

        const qint64 seconds = statement->int64(3);
        const qint64 milliseconds = statement->int64(4);
        std::optional<QDateTime> updatedAt;
        if (milliseconds > 0)
            updatedAt = aiconversations::dateFromMilliseconds(milliseconds);
        else if (seconds > 0)
            updatedAt = aiconversations::dateFromSeconds(static_cast<double>(seconds));
        if (!updatedAt && hasIndexEntry)
            updatedAt = aiconversations::parseInternetDateTime(indexEntry->updatedAt);
        const QDateTime updateTime = updatedAt.value_or(dived::distantPast());

        if (updateTime < cutoff && !projectPaths.contains(row.cwd) && !sidebarThreadIDs.contains(row.id))
            continue;

        row.title = statement->text(1).value_or(QString());
        if (hasIndexEntry && firstContentLine(indexEntry->threadName))
            row.title = indexEntry->threadName;
        row.rolloutPath = statement->text(7).value_or(QString());
        row.preview = statement->text(5).value_or(QString());
        row.firstUserMessage = statement->text(6).value_or(QString());
        row.isStandaloneConversation = statement->int64(8) != 0;
        row.lastAssistantResponseAt = lastAssistantResponseDate(updateTime, row.rolloutPath);
        row.updatedAt = updateTime;
        result.rows.append(std::move(row));
    }
    result.isComplete = true;
    return result;
}

QList<dived::ThreadRow> DivedSidebarService::readThreads(const ThreadIndex& threadIndex, const QStringList& sidebarProjectPaths,
                                                         const QSet<QString>& sidebarThreadIDs) const
{
    const QStringList databases = threadDatabaseURLs();
    if (databases.isEmpty())
        return m_threadCache->load();
    QHash<QString, ThreadRow> rowsByID;
    bool allComplete = true;
    for (const QString& database : databases) {
        ThreadDatabaseReadResult read = readThreads(database, threadIndex, sidebarProjectPaths, sidebarThreadIDs);
        allComplete = allComplete && read.isComplete;
        for (ThreadRow& row : read.rows) {
            const auto existing = rowsByID.constFind(row.id);
            if (existing != rowsByID.cend() && existing->updatedAt >= row.updatedAt)
                continue;
            rowsByID.insert(row.id, std::move(row));
        }
    }
    if (allComplete) {
        const QList<ThreadRow> sorted = sortedThreads(rowsByID);
        m_threadCache->save(sorted);
        return sorted;
    }
    for (ThreadRow& cached : m_threadCache->load()) {
        const auto existing = rowsByID.constFind(cached.id);
        if (existing != rowsByID.cend() && existing->updatedAt >= cached.updatedAt)
            continue;
        rowsByID.insert(cached.id, std::move(cached));
    }
    return sortedThreads(rowsByID);
}

} // namespace quaymark
