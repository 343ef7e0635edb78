#pragma once

#include <QByteArrayView>
#include <QDateTime>
#include <QHash>
#include <QJsonValue>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace quaymark::dsh {

// One workspace of the DSH app's "storages/workspace.json".
struct Workspace {
    QString path;
    QString title; // "default-workspace" marks the app's default workspace
    QStringList sessionIds;

    bool operator==(const Workspace&) const = default;
};

// The workspace file: the global lists and the workspaces table.
struct WorkspaceDomainFile {
    QStringList workspaceIds;       // display order
    QStringList archivedSessionIds;
    QStringList pinnedSessionIds;   // pin order, duplicates kept
    QHash<QString, Workspace> workspaces;

    // The whole file or nothing: a missing table or one incomplete workspace record fails it,
    // while a global list of the wrong shape only reads as empty.
    static std::optional<WorkspaceDomainFile> decode(QByteArrayView bytes);
};

// What the sessions list needs of one session file.
struct CachedEntry {
    std::optional<QString> title;   // cleaned; none when the file gives no usable title
    double updatedAtMs = 0;         // the latest of creation, last prompt and last message
    bool isBlank = false;
    bool hasOpenTurn = false;
    QSet<QString> childSubagentIDs; // sessions this one started as sub-agents
    QDateTime modifiedAt;           // the file's modification date when it was read

    bool operator==(const CachedEntry&) const = default;
};

// A session file ("storages/session_projcache/sessions/<id>.json") reduced to its summary.
// Nothing when the file is not a valid session file: a row or value of the wrong JSON type fails
// the whole file, a missing or null one is only absent.
std::optional<CachedEntry> decodeProjectionFile(QByteArrayView bytes, const QDateTime& modifiedAt);

// The "childId" strings of a sub-agent catalogue at any depth, through objects and lists. Any
// JSON value is accepted.
QSet<QString> subagentChildIDs(const QJsonValue& catalogue);

// A title as the list shows it: the first non-empty line, white-space runs folded to one space,
// cut to 80 user-perceived characters; none when nothing is left.
std::optional<QString> cleanLine(const std::optional<QString>& text);

} // namespace quaymark::dsh
