#include "Services/Conversations/ConversationLastMessage.hpp"

#include "Diagnostics/QuaymarkDiagnostics.hpp"
#include "Services/Conversations/AIConversationData.hpp"
#include "Storage/SqliteDatabase.hpp"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QStringDecoder>
#include <QTextBoundaryFinder>


namespace quaymark {

namespace {

// The JSON object in a whole document of bounded size; none otherwise.
std::optional<QJsonObject> lastMessageDocument(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > ConversationLastMessage::documentByteLimit)
        return std::nullopt;
    const QByteArray bytes = file.read(ConversationLastMessage::documentByteLimit + 1);
    if (bytes.size() > ConversationLastMessage::documentByteLimit)
        return std::nullopt;
    const std::optional<QJsonValue> value = aiconversations::parseJsonValue(bytes);
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QJsonObject> lastMessageLineObject(const QString& line)
{
    const std::optional<QJsonValue> value = aiconversations::parseJsonValue(line.toUtf8());
    if (!value || !value->isObject())
        return std::nullopt;
    return value->toObject();
}

std::optional<QString> lastMessageString(const QJsonValue& value)
{
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

// The first file below `folder` (hidden entries skipped) whose name passes `matches`.
template <typename Matches>
std::optional<QString> lastMessageFindFile(const QString& folder, Matches matches)
{
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (matches(it.fileName()))
            return it.filePath();
    }
    return std::nullopt;
}

// The folder name of a working folder in the command-line tool's projects folder: every
// character but an ASCII letter or digit becomes one "-".
QString lastMessageProjectFolderName(const QString& cwd)
{
    QString name;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, cwd);
    qsizetype start = 0;
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        const QStringView character = QStringView(cwd).mid(start, end - start);
        const bool isASCIIAlphanumeric = character.size() == 1 && character.at(0).unicode() < 0x80
                                         && character.at(0).isLetterOrNumber();
        name += isASCIIAlphanumeric ? character.at(0) : QChar(u'-');
        start = end;
    }
    return name;
}

bool lastMessageIsBelow(const QString& path, const QString& folder)
{
    const QString cleanPath = QDir::cleanPath(path);
    const QString cleanFolder = QDir::cleanPath(folder);
    return cleanPath.startsWith(cleanFolder + u'/') && cleanPath.size() > cleanFolder.size() + 1;
}

} // namespace

bool ConversationLastMessage::isPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && !name.contains(u'/') && !name.contains(QLatin1String(".."))
           && !name.contains(QChar(u'\0'));
}

QStringList ConversationLastMessage::tailLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const qint64 size = file.size();
    if (size < 0)
        return {};
    (void)file.seek(size > tailByteCount ? size - tailByteCount : 0);
    const QByteArray bytes = file.read(tailByteCount);
    file.close();
    if (bytes.isEmpty())
        return {};
    std::optional<QString> text;
    for (qsizetype skipped = 0; skipped <= 3 && skipped < bytes.size() && !text; ++skipped) {
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        QString decoded = decoder.decode(QByteArrayView(bytes.constData() + skipped, bytes.size() - skipped));
        if (!decoder.hasError())
            text = std::move(decoded);
    }
    if (!text)
        return {};
    QStringList lines = text->split(u'\n', Qt::SkipEmptyParts);
    if (size > tailByteCount && !lines.isEmpty())
        lines.removeFirst();
    return lines;
}

std::optional<QString> ConversationLastMessage::texts(const QJsonValue& value, const QString& type)
{
    if (value.isString())
        return value.toString();
    if (!value.isArray())
        return std::nullopt;
    const QJsonArray items = value.toArray();
    QStringList parts;
    for (const QJsonValue& item : items) {
        if (!item.isObject())
            return std::nullopt;
        const QJsonObject object = item.toObject();
        if (object.value(QLatin1String("type")).isString() && object.value(QLatin1String("type")).toString() == type
            && object.value(QLatin1String("text")).isString())
            parts.append(object.value(QLatin1String("text")).toString());
    }
    QString joined = parts.join(u' ');
    if (joined.isEmpty())
        return std::nullopt;
    return joined;
}

std::optional<QString> ConversationLastMessage::cleaned(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    QString result = *text;
    result.remove(QStringLiteral("```"));
    result.remove(QStringLiteral("**"));
    result.remove(u'`');
    result.remove(u'#');
    result = result.simplified();
    if (result.isEmpty())
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, result);
    int count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == cleanedCharacterLimit) {
            result.truncate(finder.position());
            break;
        }
    }
    return result;
}

std::optional<QString> ConversationLastMessage::userText(const QJsonValue& value)
{
    std::optional<QString> text = texts(value, QStringLiteral("text"));
    if (!text)
        return std::nullopt;
    const QString request = QStringLiteral("My request for Dived:");
    if (const qsizetype at = text->indexOf(request); at >= 0)
        text = text->mid(at + request.size());
    else if (text->contains(QLatin1String("Files mentioned by the user")))
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.startsWith(u'<'))
        return std::nullopt;
    return cleaned(trimmed);
}

std::optional<QString> ConversationLastMessage::claudeLastMessage(const QString& home, const QString& sessionID)
{
    if (!isPlainFileName(sessionID))
        return std::nullopt;
    const QString sessions =
        QDir(aiconversations::applicationSupportFolder(home, QStringLiteral("Claude"))).filePath(QStringLiteral("claude-code-sessions"));
    const QString wanted = sessionID + QStringLiteral(".json");
    const std::optional<QString> sessionFile = lastMessageFindFile(sessions, [&](const QString& name) { return name == wanted; });
    if (!sessionFile)
        return std::nullopt;
    const std::optional<QJsonObject> session = lastMessageDocument(*sessionFile);
    if (!session)
        return std::nullopt;

    std::optional<QString> userFound;
    const QJsonValue cwd = session->value(QLatin1String("cwd"));
    const QJsonValue cliSessionID = session->value(QLatin1String("cliSessionId"));
    // The transcript's name comes from the app's file: one plain name, inside the projects folder.
    if (cwd.isString() && cliSessionID.isString() && isPlainFileName(cliSessionID.toString())) {
        const QString projects = QDir(home).filePath(QStringLiteral(".claude/projects"));
        const QString transcript =
            projects + u'/' + lastMessageProjectFolderName(cwd.toString()) + u'/' + cliSessionID.toString() + QStringLiteral(".jsonl");
        const QStringList lines = lastMessageIsBelow(transcript, projects) ? tailLines(transcript) : QStringList();
        for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
            const std::optional<QJsonObject> object = lastMessageLineObject(*line);
            if (!object)
                continue;
            const QJsonValue message = object->value(QLatin1String("message"));
            const QJsonValue type = object->value(QLatin1String("type"));
            if (!message.isObject() || !type.isString())
                continue;
            const QJsonValue content = message.toObject().value(QLatin1String("content"));
            if (type.toString() == QLatin1String("assistant")) {
                if (std::optional<QString> text = cleaned(texts(content, QStringLiteral("text"))))
                    return text;
            } else if (type.toString() == QLatin1String("user")) {
                const QJsonValue isMeta = object->value(QLatin1String("isMeta"));
                if (isMeta.isBool() && isMeta.toBool())
                    continue;
                if (!userFound)
                    userFound = userText(content);
            }
        }
    }
    if (std::optional<QString> text = cleaned(lastMessageString(
            session->value(QLatin1String("turnWrapUp")).toObject().value(QLatin1String("description")))))
        return text;
    if (std::optional<QString> text = cleaned(lastMessageString(
            session->value(QLatin1String("postTurnSummary")).toObject().value(QLatin1String("status_detail")))))
        return text;
    return userFound;
}

std::optional<QString> ConversationLastMessage::divedHistoryLastAgentMessage(const QString& home, const QString& threadID)
{
    SqliteDatabase::Options options;
    options.busyTimeout = std::chrono::milliseconds(500);
    std::expected<SqliteDatabase, SqliteError> database =
        SqliteDatabase::openReadOnly(QDir(home).filePath(QStringLiteral(".dived/thread_history_1.sqlite")), options);
    if (!database) {
        QuaymarkDiagnostics::error(QStringLiteral("dived history open failed: %1").arg(database.error().code));
        return std::nullopt;
    }
    std::expected<SqliteStatement, SqliteError> statement = database->prepare(QStringLiteral(
        "SELECT item_json FROM thread_items\n"
        "WHERE thread_id = ? AND item_type = 'agentMessage'\n"
        "ORDER BY rollout_ordinal DESC LIMIT 1"));
    if (!statement)
        return std::nullopt;
    if (const auto bound = statement->bind(1, threadID); !bound) {
        QuaymarkDiagnostics::error(QStringLiteral("dived history query failed: %1").arg(bound.error().code));
        return std::nullopt;
    }
    const std::expected<bool, SqliteError> row = statement->step();
    if (!row) {
        QuaymarkDiagnostics::error(QStringLiteral("dived history query failed: %1").arg(row.error().code));
        return std::nullopt;
    }
    if (!*row)
        return std::nullopt;
    const std::optional<QString> json = statement->text(0);
    if (!json)
        return std::nullopt;
    const std::optional<QJsonObject> item = lastMessageLineObject(*json);
    if (!item)
        return std::nullopt;
    return lastMessageString(item->value(QLatin1String("text")));
}

std::optional<QString> ConversationLastMessage::divedLastMessage(const QString& home, const QString& threadID)
{
    if (std::optional<QString> text = cleaned(divedHistoryLastAgentMessage(home, threadID)))
        return text;
    // An empty id would be found in every file name.
    if (threadID.isEmpty())
        return std::nullopt;
    const std::optional<QString> log =
        lastMessageFindFile(QDir(home).filePath(QStringLiteral(".dived/sessions")), [&](const QString& name) {
            return name.contains(threadID) && name.endsWith(QLatin1String(".jsonl"));
        });
    if (!log)
        return std::nullopt;
    const QStringList lines = tailLines(*log);
    std::optional<QString> userFound;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        const std::optional<QJsonObject> object = lastMessageLineObject(*line);
        if (!object || !object->value(QLatin1String("payload")).isObject())
            continue;
        const QJsonObject payload = object->value(QLatin1String("payload")).toObject();
        const QJsonValue typeValue = payload.value(QLatin1String("type"));
        if (!typeValue.isString())
            continue;
        const QString type = typeValue.toString();
        const QJsonValue role = payload.value(QLatin1String("role"));
        if (type == QLatin1String("agent_message")) {
            if (std::optional<QString> text = cleaned(lastMessageString(payload.value(QLatin1String("message")))))
                return text;
        } else if (type == QLatin1String("task_complete")) {
            if (std::optional<QString> text = cleaned(lastMessageString(payload.value(QLatin1String("last_agent_message")))))
                return text;
        } else if (type == QLatin1String("message") && role.isString() && role.toString() == QLatin1String("assistant")) {
            if (std::optional<QString> text =
                    cleaned(texts(payload.value(QLatin1String("content")), QStringLiteral("output_text"))))
                return text;
        } else if (type == QLatin1String("user_message")) {
            if (!userFound)
                userFound = userText(payload.value(QLatin1String("message")));
        } else if (type == QLatin1String("message") && role.isString() && role.toString() == QLatin1String("user")) {
            if (!userFound) {
                if (const std::optional<QString> input = texts(payload.value(QLatin1String("content")), QStringLiteral("input_text")))
                    userFound = userText(QJsonValue(*input));
            }
        }
    }
    return userFound;
}

std::optional<QString> ConversationLastMessage::dshLastMessage(const QString& sessionID, const QString& directory)
{
    if (!isPlainFileName(sessionID))
        return std::nullopt;
    const std::optional<QJsonObject> document =
        lastMessageDocument(QDir(directory).filePath(QStringLiteral("storages/session_projcache/sessions/") + sessionID + QStringLiteral(".json")));
    if (!document)
        return std::nullopt;
    QJsonObject outline = *document;
    for (const char* key : {"record", "rows", "turnOutline", "val"}) {
        const QJsonValue next = outline.value(QLatin1String(key));
        if (!next.isObject())
            return std::nullopt;
        outline = next.toObject();
    }
    if (std::optional<QString> draft = cleaned(lastMessageString(outline.value(QLatin1String("draft")))))
        return draft;
    QList<QJsonObject> turns;
    if (const QJsonValue value = outline.value(QLatin1String("turns")); value.isArray()) {
        for (const QJsonValue& turn : value.toArray()) {
            if (!turn.isObject()) {
                turns.clear();
                break;
            }
            turns.append(turn.toObject());
        }
    }
    for (const char* key : {"response", "prompt"}) {
        for (auto turn = turns.crbegin(); turn != turns.crend(); ++turn) {
            if (std::optional<QString> text = cleaned(lastMessageString(turn->value(QLatin1String(key)))))
                return text;
        }
    }
    return std::nullopt;
}

} // namespace quaymark
