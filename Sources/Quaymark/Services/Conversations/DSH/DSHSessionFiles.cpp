#include "Services/Conversations/DSH/DSHSessionFiles.hpp"

#include "Support/GraphemeText.hpp"

#include "Services/Conversations/AIConversationData.hpp"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace quaymark::dsh {

namespace {

constexpr qsizetype kTitleLength = 80; // user-perceived characters

std::optional<QJsonObject> rootObject(QByteArrayView bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    return document.object();
}

bool isAbsent(const QJsonValue& value)
{
    return value.isUndefined() || value.isNull();
}

// Typed reads of optional keys. A present value of another type marks the whole read as failed;
// a missing or null one is absent.
class StrictReader {
public:
    bool failed() const { return m_failed; }
    void fail() { m_failed = true; }

    std::optional<QJsonObject> object(const QJsonValue& value)
    {
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isObject()) {
            m_failed = true;
            return std::nullopt;
        }
        return value.toObject();
    }

    std::optional<QString> string(const QJsonValue& value)
    {
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isString()) {
            m_failed = true;
            return std::nullopt;
        }
        return value.toString();
    }

    std::optional<double> number(const QJsonValue& value)
    {
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isDouble()) {
            m_failed = true;
            return std::nullopt;
        }
        return value.toDouble();
    }

    std::optional<bool> boolean(const QJsonValue& value)
    {
        if (isAbsent(value))
            return std::nullopt;
        if (!value.isBool()) {
            m_failed = true;
            return std::nullopt;
        }
        return value.toBool();
    }

    std::optional<qint64> integer(const QJsonValue& value)
    {
        if (isAbsent(value))
            return std::nullopt;
        const std::optional<qint64> result = aiconversations::jsonInteger(value);
        if (!result)
            m_failed = true;
        return result;
    }

    // The "val" of an optional row object.
    QJsonValue rowValue(const QJsonObject& rows, QLatin1StringView key)
    {
        const std::optional<QJsonObject> row = object(rows.value(key));
        return row ? row->value(QLatin1StringView("val")) : QJsonValue(QJsonValue::Undefined);
    }

    // The "val" of an optional row that holds an object.
    std::optional<QJsonObject> rowObject(const QJsonObject& rows, QLatin1StringView key)
    {
        return object(rowValue(rows, key));
    }

private:
    bool m_failed = false;
};

// A list of strings, or none when the value is not one.
std::optional<QStringList> stringList(const QJsonValue& value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList result;
    const QJsonArray array = value.toArray();
    result.reserve(array.size());
    for (const QJsonValue& element : array) {
        if (!element.isString())
            return std::nullopt;
        result.append(element.toString());
    }
    return result;
}

// The catalogue node: the child ids below it and, for a string, the string itself.
struct SubagentNode {
    QSet<QString> childIDs;
    std::optional<QString> leafString;
};

SubagentNode readNode(const QJsonValue& value)
{
    SubagentNode node;
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            SubagentNode child = readNode(it.value());
            if (it.key() == QLatin1StringView("childId") && child.leafString && !child.leafString->isEmpty())
                node.childIDs.insert(*child.leafString);
            node.childIDs.unite(child.childIDs);
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray())
            node.childIDs.unite(readNode(element).childIDs);
    } else if (value.isString()) {
        node.leafString = value.toString();
    }
    return node;
}

} // namespace

std::optional<WorkspaceDomainFile> WorkspaceDomainFile::decode(QByteArrayView bytes)
{
    const std::optional<QJsonObject> root = rootObject(bytes);
    if (!root)
        return std::nullopt;
    const QJsonValue global = root->value(QLatin1StringView("global"));
    const QJsonValue tables = root->value(QLatin1StringView("tables"));
    if (!global.isObject() || !tables.isObject())
        return std::nullopt;
    const QJsonValue workspaces = tables.toObject().value(QLatin1StringView("workspaces"));
    if (!workspaces.isObject())
        return std::nullopt;

    WorkspaceDomainFile file;
    const QJsonObject globalObject = global.toObject();
    file.workspaceIds = stringList(globalObject.value(QLatin1StringView("workspaceIds"))).value_or(QStringList());
    file.archivedSessionIds =
        stringList(globalObject.value(QLatin1StringView("archivedSessionIds"))).value_or(QStringList());
    file.pinnedSessionIds =
        stringList(globalObject.value(QLatin1StringView("pinnedSessionIds"))).value_or(QStringList());

    const QJsonObject table = workspaces.toObject();
    for (auto it = table.begin(); it != table.end(); ++it) {
        if (!it.value().isObject())
            return std::nullopt;
        const QJsonObject record = it.value().toObject();
        const QJsonValue path = record.value(QLatin1StringView("path"));
        const QJsonValue title = record.value(QLatin1StringView("title"));
        const std::optional<QStringList> sessionIds = stringList(record.value(QLatin1StringView("sessionIds")));
        if (!path.isString() || !title.isString() || !sessionIds)
            return std::nullopt;
        file.workspaces.insert(it.key(), Workspace{path.toString(), title.toString(), *sessionIds});
    }
    return file;
}

std::optional<CachedEntry> decodeProjectionFile(QByteArrayView bytes, const QDateTime& modifiedAt)
{
    const std::optional<QJsonObject> root = rootObject(bytes);
    if (!root)
        return std::nullopt;
    const QJsonValue recordValue = root->value(QLatin1StringView("record"));
    if (!recordValue.isObject())
        return std::nullopt;
    const QJsonObject record = recordValue.toObject();
    const QJsonValue rowsValue = record.value(QLatin1StringView("rows"));
    if (!rowsValue.isObject())
        return std::nullopt;
    const QJsonObject rows = rowsValue.toObject();

    StrictReader read;
    std::optional<double> createdAt;
    if (const std::optional<QJsonObject> identity = read.object(record.value(QLatin1StringView("identity"))))
        createdAt = read.number(identity->value(QLatin1StringView("createdAt")));

    const std::optional<QString> title = read.string(read.rowValue(rows, QLatin1StringView("title")));

    std::optional<QString> firstText;
    if (const std::optional<QJsonObject> input = read.rowObject(rows, QLatin1StringView("titleInput"))) {
        if (const std::optional<QJsonObject> first = read.object(input->value(QLatin1StringView("first"))))
            firstText = read.string(first->value(QLatin1StringView("text")));
    }

    std::optional<bool> blank;
    std::optional<double> lastPromptAt;
    if (const std::optional<QJsonObject> meta = read.rowObject(rows, QLatin1StringView("sessionListMetadata"))) {
        blank = read.boolean(meta->value(QLatin1StringView("blank")));
        lastPromptAt = read.number(meta->value(QLatin1StringView("lastPromptAt")));
    }

    std::optional<double> lastMessageTime;
    if (const std::optional<QJsonObject> time = read.rowObject(rows, QLatin1StringView("timeContext")))
        lastMessageTime = read.number(time->value(QLatin1StringView("lastMessageTime")));

    std::optional<qint64> openTurnStartSeq;
    if (const std::optional<QJsonObject> boundary = read.rowObject(rows, QLatin1StringView("turnBoundary")))
        openTurnStartSeq = read.integer(boundary->value(QLatin1StringView("openTurnStartSeq")));

    if (read.failed())
        return std::nullopt;

    CachedEntry entry;
    entry.title = cleanLine(title);
    if (!entry.title)
        entry.title = cleanLine(firstText);
    entry.updatedAtMs = std::max({createdAt.value_or(0), lastPromptAt.value_or(0), lastMessageTime.value_or(0)});
    entry.isBlank = blank.value_or(false);
    entry.hasOpenTurn = openTurnStartSeq.has_value();
    entry.childSubagentIDs = subagentChildIDs(rows.value(QLatin1StringView("subagentCatalog")));
    entry.modifiedAt = modifiedAt;
    return entry;
}

QSet<QString> subagentChildIDs(const QJsonValue& catalogue)
{
    return readNode(catalogue).childIDs;
}

std::optional<QString> cleanLine(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // The first non-empty line.
    QStringView line;
    qsizetype start = 0;
    const qsizetype size = text->size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && !aiconversations::isLineBreak(text->at(end)))
            ++end;
        if (end > start) {
            line = QStringView(*text).sliced(start, end - start);
            break;
        }
        if (end >= size)
            break;
        start = end + 1;
    }
    if (line.isEmpty())
        return std::nullopt;

    QString folded;
    folded.reserve(line.size());
    bool pendingSpace = false;
    for (const QChar c : line) {
        if (c.isSpace()) {
            pendingSpace = !folded.isEmpty();
            continue;
        }
        if (pendingSpace)
            folded.append(QLatin1Char(' '));
        pendingSpace = false;
        folded.append(c);
    }
    if (folded.isEmpty())
        return std::nullopt;
    return firstGraphemes(folded, kTitleLength);
}

} // namespace quaymark::dsh
