#include "Services/Conversations/DSH/DSHSessionService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QSet>
#include <QTimeZone>

#include <algorithm>

namespace quaymark::dsh {

namespace {

// An open turn written before this much ahead of the process launch belongs to an earlier run...
constexpr qint64 kLaunchSlackMs = 5'000;
// ...unless the file changed this recently.
constexpr qint64 kRecentOpenTurnMs = 300'000;

const QLatin1StringView kSessionSuffix(".json");

QDateTime dateFromMs(double milliseconds)
{
    return aiconversations::dateFromSeconds(milliseconds / 1000.0)
        .value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
}

} // namespace

} // namespace quaymark::dsh

namespace quaymark {

DSHSessionService::DSHSessionService(QString directory, const Clock& clock, dsh::SessionFileCache* cache)
    : m_directory(std::move(directory)), m_clock(&clock), m_cache(cache ? cache : &sharedFileCache())
{
}

DSHSessionService DSHSessionService::forHome(const QString& home, const Clock& clock)
{
    return DSHSessionService(QDir(home).filePath(QStringLiteral(".dsh")), clock);
}

dsh::SessionFileCache& DSHSessionService::sharedFileCache()
{
    static dsh::SessionFileCache* cache = new dsh::SessionFileCache(); // lives until the process ends
    return *cache;
}

QString DSHSessionService::sessionsFolder() const
{
    return QDir(m_directory).filePath(QStringLiteral("storages/session_projcache/sessions"));
}

std::optional<QString> DSHSessionService::sessionFilePath(const QString& sessionID) const
{
    if (sessionID.isEmpty() || sessionID == QLatin1StringView(".") || sessionID == QLatin1StringView("..")
        || sessionID.contains(QLatin1Char('/')) || sessionID.contains(QChar(u'\0')))
        return std::nullopt;
    const QString folder = QDir::cleanPath(sessionsFolder());
    const QString path = QDir::cleanPath(folder + QLatin1Char('/') + sessionID + dsh::kSessionSuffix);
    if (!path.startsWith(folder + QLatin1Char('/')))
        return std::nullopt;
    return path;
}

bool DSHSessionService::openTurnIsCurrent(const QDateTime& modifiedAt,
                                          const std::optional<QDateTime>& processLaunchDate) const
{
    if (!processLaunchDate)
        return true;
    if (modifiedAt >= processLaunchDate->addMSecs(-dsh::kLaunchSlackMs))
        return true;
    return modifiedAt.msecsTo(m_clock->now()) <= dsh::kRecentOpenTurnMs;
}

QHash<QString, DSHSessionService::ParsedSession>
DSHSessionService::readSessions(const std::optional<QDateTime>& processLaunchDate) const
{
    QHash<QString, ParsedSession> sessions;
    const QDir folder(sessionsFolder());
    if (!folder.exists())
        return sessions;
    const QStringList names =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

    QHash<QString, dsh::CachedEntry> entries;
    QSet<QString> childIDs;
    for (const QString& name : names) {
        if (!name.endsWith(dsh::kSessionSuffix) || name.startsWith(QLatin1Char('.')))
            continue;
        const QString id = name.chopped(dsh::kSessionSuffix.size());
        if (id.isEmpty())
            continue;
        const std::optional<QString> path = sessionFilePath(id);
        if (!path)
            continue;
        std::optional<dsh::CachedEntry> entry = m_cache->read(*path);
        if (!entry)
            continue;
        childIDs.unite(entry->childSubagentIDs);
        entries.insert(id, std::move(*entry));
    }

    const QString untitled = QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task"));
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        const dsh::CachedEntry& entry = it.value();
        ParsedSession session;
        session.id = it.key();
        session.title = entry.title.value_or(untitled);
        session.updatedAtMs = entry.updatedAtMs;
        session.isBlank = entry.isBlank;
        session.isSubagent = childIDs.contains(it.key());
        session.isRunning = entry.hasOpenTurn && openTurnIsCurrent(entry.modifiedAt, processLaunchDate);
        sessions.insert(session.id, session);
    }
    return sessions;
}

void DSHSessionService::sortByRecency(QList<ParsedSession>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(), [](const ParsedSession& a, const ParsedSession& b) {
        if (a.updatedAtMs != b.updatedAtMs)
            return a.updatedAtMs > b.updatedAtMs;
        return a.id < b.id;
    });
}

DivedSidebarThreadInfo DSHSessionService::thread(const ParsedSession& session)
{
    DivedSidebarThreadInfo info;
    info.id = session.id;
    info.title = session.title;
    info.updatedAt = dsh::dateFromMs(session.updatedAtMs);
    info.isRunning = session.isRunning;
    return info;
}

QList<DivedSidebarProjectInfo> DSHSessionService::snapshot(const std::optional<QDateTime>& processLaunchDate) const
{
    const std::optional<QByteArray> bytes =
        aiconversations::readWholeFile(QDir(m_directory).filePath(QStringLiteral("storages/workspace.json")));
    if (!bytes)
        return {};
    const std::optional<dsh::WorkspaceDomainFile> workspaceFile = dsh::WorkspaceDomainFile::decode(*bytes);
    if (!workspaceFile)
        return {};

    const QHash<QString, ParsedSession> sessions = readSessions(processLaunchDate);
    const QSet<QString> archived(workspaceFile->archivedSessionIds.cbegin(), workspaceFile->archivedSessionIds.cend());
    QStringList pinnedIDs;
    for (const QString& id : workspaceFile->pinnedSessionIds) {
        if (!archived.contains(id))
            pinnedIDs.append(id);
    }
    const auto isShown = [&](const ParsedSession& session) {
        return !session.isBlank && !session.isSubagent && !archived.contains(session.id);
    };

    struct Group {
        QString id;
        QString name;
        std::optional<QString> path;
        bool showsEmpty = false;
        QList<ParsedSession> sessions;
    };
    QList<Group> groups;
    QSet<QString> seen;
    for (const QString& workspaceID : workspaceFile->workspaceIds) {
        const auto workspace = workspaceFile->workspaces.constFind(workspaceID);
        if (workspace == workspaceFile->workspaces.cend())
            continue;
        Group group;
        for (const QString& sessionID : workspace->sessionIds) {
            const auto session = sessions.constFind(sessionID);
            if (session == sessions.cend())
                continue;
            seen.insert(sessionID);
            if (isShown(*session))
                group.sessions.append(*session);
        }
        group.id = QStringLiteral("dsh:") + workspace->path;
        group.name = workspace->title == QLatin1StringView("default-workspace")
                         ? QuaymarkL10n::string(QStringLiteral("dsh.defaultWorkspace"), QStringLiteral("Default workspace"))
                         : workspace->title;
        group.path = workspace->path;
        group.showsEmpty = true;
        sortByRecency(group.sessions);
        groups.append(std::move(group));
    }

    QList<ParsedSession> ungrouped;
    for (const ParsedSession& session : sessions) {
        if (!seen.contains(session.id) && isShown(session))
            ungrouped.append(session);
    }
    if (!ungrouped.isEmpty()) {
        // The hash gives no order; the sort's id tie-break makes it total.
        sortByRecency(ungrouped);
        groups.append(Group{QStringLiteral("dsh:ungrouped"),
                            QuaymarkL10n::string(QStringLiteral("dsh.ungrouped"), QStringLiteral("Ungrouped")),
                            std::nullopt, false, std::move(ungrouped)});
    }

    QHash<QString, const ParsedSession*> indexed;
    for (const Group& group : groups) {
        for (const ParsedSession& session : group.sessions) {
            if (!indexed.contains(session.id))
                indexed.insert(session.id, &session);
        }
    }
    QList<DivedSidebarThreadInfo> pinnedThreads;
    QSet<QString> pinnedThreadIDs;
    for (const QString& id : pinnedIDs) {
        const auto found = indexed.constFind(id);
        if (found == indexed.cend())
            continue;
        pinnedThreads.append(thread(**found));
        pinnedThreadIDs.insert(id);
    }

    QList<DivedSidebarProjectInfo> projects;
    if (!pinnedThreads.isEmpty())
        projects.append(DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("dsh:pinned"), std::move(pinnedThreads)));
    for (const Group& group : groups) {
        QList<DivedSidebarThreadInfo> threads;
        for (const ParsedSession& session : group.sessions) {
            if (!pinnedThreadIDs.contains(session.id))
                threads.append(thread(session));
        }
        if (threads.isEmpty() && !group.showsEmpty)
            continue;
        DivedSidebarProjectInfo project;
        project.id = group.id;
        project.name = group.name;
        project.path = group.path;
        project.showsEmptyState = group.showsEmpty;
        project.threads = std::move(threads);
        projects.append(std::move(project));
    }
    return projects;
}

} // namespace quaymark
