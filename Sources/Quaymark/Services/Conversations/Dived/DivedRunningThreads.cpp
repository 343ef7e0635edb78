#include "Services/Conversations/Dived/DivedSidebarService.hpp"

#include "Foundation/Clock.hpp"
#include "Persistence/QuaymarkAtomicFile.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <limits>

namespace quaymark {

namespace dived {

ProcessLiveness probeProcess(pid_t pid)
{
    if (pid < 1)
        return ProcessLiveness::gone;
    if (::kill(pid, 0) == 0)
        return ProcessLiveness::alive;
    return errno == EPERM ? ProcessLiveness::aliveOtherUser : ProcessLiveness::gone;
}

} // namespace dived

namespace {

constexpr qint64 maximumChatProcessBytes = 16LL * 1024 * 1024;
constexpr qint64 recentProcessMilliseconds = 86400000;
constexpr qint64 recentUpdateMilliseconds = 600000;
constexpr qint64 startedTaskWindowMilliseconds = 86400000;

// A member that may be absent or null, else must hold the expected type.
template <typename T>
bool decodeMember(const QJsonObject& object, const char* key, std::optional<T>& member)
{
    const QJsonValue value = object.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull())
        return true;
    if constexpr (std::is_same_v<T, QString>) {
        if (!value.isString())
            return false;
        member = value.toString();
    } else {
        const auto integer = aiconversations::jsonInteger(value);
        if (!integer)
            return false;
        member = *integer;
    }
    return true;
}

// A whole decimal number: an optional sign, then digits only, within 64 bits.
std::optional<qint64> decimalInteger(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral("^[+-]?[0-9]+$"));
    if (!pattern.match(text).hasMatch())
        return std::nullopt;
    bool ok = false;
    const qint64 value = text.toLongLong(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

std::optional<QDateTime> eventDate(const QJsonObject& object, const QJsonObject& payload, const char* key)
{
    if (auto date = DivedSidebarService::unixDate(payload.value(QLatin1String(key))))
        return date;
    const QJsonValue stamp = object.value(QStringLiteral("timestamp"));
    if (stamp.isString())
        return aiconversations::parseInternetDateTime(stamp.toString());
    return std::nullopt;
}

} // namespace

std::optional<QList<DivedSidebarService::ChatProcessRecord>> DivedSidebarService::decodeChatProcesses(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<ChatProcessRecord> records;
    for (const QJsonValue& element : document.array()) {
        if (!element.isObject())
            return std::nullopt;
        const QJsonObject object = element.toObject();
        ChatProcessRecord record;
        if (!decodeMember(object, "conversationId", record.conversationId) || !decodeMember(object, "osPid", record.osPid)
            || !decodeMember(object, "processId", record.processId) || !decodeMember(object, "updatedAtMs", record.updatedAtMs)
            || !decodeMember(object, "startedAtMs", record.startedAtMs))
            return std::nullopt;
        records.append(std::move(record));
    }
    return records;
}

bool DivedSidebarService::processIsAlive(qint64 pid) const
{
    // Only a real process id reaches kill(): 0 and negative values address process groups.
    if (pid < 1 || pid > std::numeric_limits<qint32>::max())
        return false;
    return m_processProbe(static_cast<pid_t>(pid)) != dived::ProcessLiveness::gone;
}

QSet<QString> DivedSidebarService::readRunningProcessThreadIDs() const
{
    QSet<QString> running;
    const auto data = QuaymarkAtomicFile::read(QDir(m_divedDirectory).filePath(QStringLiteral("process_manager/chat_processes.json")),
                                               maximumChatProcessBytes);
    if (!data)
        return running;
    const auto records = decodeChatProcesses(*data);
    if (!records)
        return running;
    const qint64 nowMs = now().toMSecsSinceEpoch();
    for (const ChatProcessRecord& record : *records) {
        if (!record.conversationId || record.conversationId->isEmpty())
            continue;
        const qint64 reference = record.updatedAtMs.value_or(record.startedAtMs.value_or(0));
        if (static_cast<double>(nowMs) - static_cast<double>(reference) > static_cast<double>(recentProcessMilliseconds))
            continue;
        bool active = record.osPid && processIsAlive(*record.osPid);
        if (!active && record.processId && !record.processId->isEmpty()) {
            const auto pid = decimalInteger(*record.processId);
            active = pid && processIsAlive(*pid);
        }
        if (!active && record.updatedAtMs && *record.updatedAtMs >= 1)
            active = static_cast<double>(nowMs) - static_cast<double>(*record.updatedAtMs) <= static_cast<double>(recentUpdateMilliseconds);
        if (active)
            running.insert(*record.conversationId);
    }
    return running;
}

QSet<QString> DivedSidebarService::readRunningThreadIDs(const QList<ThreadRow>& threads, bool includeRolloutFallback) const
{
    QSet<QString> running = readRunningProcessThreadIDs();
    if (!includeRolloutFallback)
        return running;
    const QDateTime current = now();
    int examined = 0;
    for (const ThreadRow& row : threads) {
        if (examined >= maximumRunningCandidates)
            break;
        if (row.rolloutPath.isEmpty() || row.updatedAt.msecsTo(current) > qint64(runningCandidateWindowSeconds) * 1000)
            continue;
        ++examined;
        if (isRolloutRunning(row))
            running.insert(row.id);
    }
    return running;
}

bool DivedSidebarService::isRolloutRunning(const ThreadRow& row) const
{
    const QString path = row.rolloutPath.trimmed();
    if (path.isEmpty())
        return false;
    const auto event = m_rolloutTaskStateCache->lastTaskEvent(path, &DivedSidebarService::rolloutTaskEvent);
    if (!event || event->kind == dived::RolloutTaskEventKind::completed)
        return false;
    if (!event->date)
        return true;
    return event->date->msecsTo(now()) <= startedTaskWindowMilliseconds;
}

std::optional<dived::RolloutTaskEvent> DivedSidebarService::rolloutTaskEvent(QByteArrayView line)
{
    if (!line.contains(QByteArrayView("\"type\":\"event_msg\""))
        || !(line.contains(QByteArrayView("task_")) || line.contains(QByteArrayView("turn_aborted"))))
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    if (object.value(QStringLiteral("type")) != QJsonValue(QStringLiteral("event_msg")))
        return std::nullopt;
    const QJsonValue payloadValue = object.value(QStringLiteral("payload"));
    if (!payloadValue.isObject())
        return std::nullopt;
    const QJsonObject payload = payloadValue.toObject();
    const QJsonValue type = payload.value(QStringLiteral("type"));
    if (!type.isString())
        return std::nullopt;
    const QString kind = type.toString();
    if (kind == QStringLiteral("task_started"))
        return dived::RolloutTaskEvent{dived::RolloutTaskEventKind::started, eventDate(object, payload, "started_at")};
    if (kind == QStringLiteral("task_complete") || kind == QStringLiteral("turn_aborted"))
        return dived::RolloutTaskEvent{dived::RolloutTaskEventKind::completed, eventDate(object, payload, "completed_at")};
    return std::nullopt;
}

std::optional<QDateTime> DivedSidebarService::unixDate(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    if (const auto integer = aiconversations::jsonInteger(value)) {
        if (*integer < 1)
            return std::nullopt;
        return aiconversations::dateFromSeconds(static_cast<double>(*integer));
    }
    const double seconds = value.toDouble();
    if (!(seconds > 0))
        return std::nullopt;
    return aiconversations::dateFromSeconds(seconds);
}

} // namespace quaymark
