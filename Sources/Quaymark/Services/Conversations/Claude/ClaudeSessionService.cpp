#include "Services/Conversations/Claude/ClaudeSessionService.hpp"

#include "Files/BoundedFiles.hpp"

#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>

#include <functional>

namespace quaymark {

namespace {

// A key read with its type checked: absent (missing or null), the value, or of the wrong type.
template <typename T>
struct ClaudeKey {
    std::optional<T> value;
    bool wrongType = false;
};

ClaudeKey<QString> claudeStringKey(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isString())
        return {std::nullopt, true};
    return {value.toString(), false};
}

ClaudeKey<double> claudeNumberKey(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isDouble())
        return {std::nullopt, true};
    return {value.toDouble(), false};
}

ClaudeKey<bool> claudeBoolKey(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isBool())
        return {std::nullopt, true};
    return {value.toBool(), false};
}

void collectClaudeSessions(const QString& folder, int depth, QList<ClaudeSessionService::Session>& sessions,
                           const std::function<std::optional<QByteArray>(const QString&)>& read)
{
    if (depth > ClaudeSessionService::maximumWalkDepth)
        return;
    // Without QDir::Hidden the listing leaves out dot-entries, files and folders alike.
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (!entry.isSymLink())
                collectClaudeSessions(entry.filePath(), depth + 1, sessions, read);
            continue;
        }
        if (!entry.fileName().startsWith(QLatin1String("local_")) || entry.suffix() != QLatin1String("json"))
            continue;
        const auto bytes = read(entry.filePath());
        if (!bytes)
            continue;
        if (auto session = ClaudeSessionService::Session::decode(*bytes))
            sessions.append(std::move(*session));
    }
}

QStringView trimmedSpacesAndTabs(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text[start] == u' ' || text[start] == u'\t'))
        ++start;
    while (end > start && (text[end - 1] == u' ' || text[end - 1] == u'\t'))
        --end;
    return text.sliced(start, end - start);
}

// The folder is a path we may append to: absolute, without NUL and without ".." components.
bool isPlainAbsoluteFolder(const QString& path)
{
    if (path.isEmpty() || !path.startsWith(u'/') || path.contains(QChar(u'\0')))
        return false;
    for (const QStringView component : QStringView(path).split(u'/')) {
        if (component == u"..")
            return false;
    }
    return true;
}

} // namespace

ClaudeSessionService::ClaudeSessionService(QString sessionsDirectory, const Clock* clock)
    : m_sessionsDirectory(std::move(sessionsDirectory)), m_clock(clock ? clock : &SystemClock::shared())
{
}

ClaudeSessionService ClaudeSessionService::forHome(const QString& home, const Clock* clock)
{
    return ClaudeSessionService(
        QDir(aiconversations::applicationSupportFolder(home, QStringLiteral("Claude"))).filePath(QStringLiteral("claude-code-sessions")),
        clock);
}

QString ClaudeSessionService::applicationSupportDirectory() const
{
    return QFileInfo(QDir::cleanPath(m_sessionsDirectory)).path();
}

std::optional<QByteArray> ClaudeSessionService::readRegularFile(const QString& path, qint64 limit)
{
    return platform::regularFileBytes(path, limit);
}

std::optional<ClaudeSessionService::Session> ClaudeSessionService::Session::decode(QByteArrayView json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    Session session;

    const auto sessionId = claudeStringKey(object, QStringLiteral("sessionId"));
    if (!sessionId.value)
        return std::nullopt;
    session.sessionId = *sessionId.value;

    const auto title = claudeStringKey(object, QStringLiteral("title"));
    if (title.wrongType)
        return std::nullopt;
    session.title = title.value;

    const auto originCwd = claudeStringKey(object, QStringLiteral("originCwd"));
    if (originCwd.wrongType)
        return std::nullopt;
    if (originCwd.value) {
        session.cwd = *originCwd.value;
    } else {
        const auto cwd = claudeStringKey(object, QStringLiteral("cwd"));
        if (cwd.wrongType)
            return std::nullopt;
        session.cwd = cwd.value.value_or(QString());
    }

    const auto lastActivityAt = claudeNumberKey(object, QStringLiteral("lastActivityAt"));
    if (lastActivityAt.wrongType)
        return std::nullopt;
    if (lastActivityAt.value) {
        session.lastActivityAt = *lastActivityAt.value;
    } else {
        const auto createdAt = claudeNumberKey(object, QStringLiteral("createdAt"));
        if (createdAt.wrongType)
            return std::nullopt;
        session.lastActivityAt = createdAt.value.value_or(0);
    }

    const auto isArchived = claudeBoolKey(object, QStringLiteral("isArchived"));
    if (isArchived.wrongType)
        return std::nullopt;
    session.isArchived = isArchived.value.value_or(false);

    // Tolerant keys: a wrong type only leaves the field empty.
    const QJsonValue spawnedFrom = object.value(QStringLiteral("spawnedFrom"));
    if (spawnedFrom.isObject()) {
        const auto parent = claudeStringKey(spawnedFrom.toObject(), QStringLiteral("sessionId"));
        if (!parent.wrongType)
            session.parentSessionId = parent.value;
    }
    if (!session.parentSessionId)
        session.parentSessionId = claudeStringKey(object, QStringLiteral("forkedFromSessionId")).value;
    session.lastTurnEdgeAt = claudeNumberKey(object, QStringLiteral("lastTurnEdgeAt")).value;
    session.lastFocusedAt = claudeNumberKey(object, QStringLiteral("lastFocusedAt")).value;
    session.postTurnSummaryFor = claudeStringKey(object, QStringLiteral("postTurnSummaryFor")).value;
    return session;
}

QList<ClaudeSessionService::Session> ClaudeSessionService::readSessions() const
{
    QList<Session> sessions;
    if (!QFileInfo(m_sessionsDirectory).isDir())
        return sessions;
    collectClaudeSessions(m_sessionsDirectory, 0, sessions,
                          [](const QString& path) { return readRegularFile(path, maximumSessionFileBytes); });
    return sessions;
}

std::optional<QString> ClaudeSessionService::gitHubRepoSlug(const QString& folderPath)
{
    // The folder comes from the app's data: it must be a plain absolute path before anything is
    // appended to it.
    if (!isPlainAbsoluteFolder(folderPath))
        return std::nullopt;
    const auto bytes = readRegularFile(folderPath + QStringLiteral("/.git/config"), maximumGitConfigBytes);
    if (!bytes)
        return std::nullopt;
    bool inOrigin = false;
    for (const QByteArrayView rawLine : aiconversations::splitLines(*bytes)) {
        if (rawLine.isEmpty())
            continue;
        const QString decoded = QString::fromUtf8(rawLine);
        const QStringView line = trimmedSpacesAndTabs(decoded);
        if (line.startsWith(u'[')) {
            inOrigin = line == u"[remote \"origin\"]";
            continue;
        }
        if (!inOrigin || !line.startsWith(u"url"))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        QStringView value = line;
        if (equals >= 0) {
            const QStringView after = line.sliced(equals + 1);
            value = after.isEmpty() ? line.first(equals) : after;
        }
        QString url = trimmedSpacesAndTabs(value).toString();
        if (!url.contains(codeHostingHost))
            continue;
        if (url.endsWith(QLatin1String(".git")))
            url.chop(4);
        QStringList pieces;
        for (const QString& slashPiece : url.split(u'/', Qt::SkipEmptyParts))
            pieces.append(slashPiece.split(u':', Qt::SkipEmptyParts));
        if (pieces.size() < 2)
            return std::nullopt;
        return (pieces.at(pieces.size() - 2) + u'/' + pieces.last()).toLower();
    }
    return std::nullopt;
}

} // namespace quaymark
