// The Claude conversation list: pinned sessions, custom sections, then one project per working
// folder and the folder-less task project, with the unread, running and child marks.

#include "Services/Conversations/Claude/ClaudeSessionService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QFileInfo>
#include <QHash>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quaymark {

namespace {

constexpr double claudeRunningWindowMilliseconds = 86'400'000;
// Where the app keeps scratch task folders: "~/.config/Claude/scratch-workspaces/" on Linux.
const QString claudeScratchWorkspaceMarker = QStringLiteral("/Claude/scratch-workspaces/");

void sortByActivityDescending(QList<ClaudeSessionService::Session>& sessions)
{
    std::stable_sort(sessions.begin(), sessions.end(),
                     [](const auto& a, const auto& b) { return a.lastActivityAt > b.lastActivityAt; });
}

QString claudeFolderName(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    const QString name = QFileInfo(trimmed).fileName();
    return name.isEmpty() ? trimmed : name;
}

} // namespace

DivedSidebarThreadInfo ClaudeSessionService::thread(const Session& session, const UnreadResolver& unread, bool isChild) const
{
    DivedSidebarThreadInfo info;
    info.id = session.sessionId;
    info.title = session.title && !session.title->isEmpty()
                     ? *session.title
                     : QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task"));
    info.updatedAt = aiconversations::dateFromSeconds(session.lastActivityAt / 1000.0)
                         .value_or(aiconversations::dateFromMilliseconds(0));

    const double now = static_cast<double>(m_clock->now().toMSecsSinceEpoch());
    info.isRunning = !session.postTurnSummaryFor && session.lastTurnEdgeAt
                     && now - *session.lastTurnEdgeAt <= claudeRunningWindowMilliseconds;
    if (!info.isRunning) {
        const double focusedAt = session.lastFocusedAt.value_or(0);
        if (unread.focusedSessionID && *unread.focusedSessionID == session.sessionId) {
            info.isUnread = session.lastTurnEdgeAt && *session.lastTurnEdgeAt > focusedAt
                            && unread.viewedUntilMilliseconds < *session.lastTurnEdgeAt;
        } else if (unread.unreadList
                   && std::max(session.lastTurnEdgeAt.value_or(0), focusedAt) <= unread.unreadList->storedAt) {
            info.isUnread = unread.unreadList->ids.contains(session.sessionId);
        } else {
            info.isUnread = session.lastTurnEdgeAt && focusedAt < *session.lastTurnEdgeAt;
        }
    }
    info.isChild = isChild;
    info.isMarkedUnreadInApp = false;
    return info;
}

QList<std::pair<ClaudeSessionService::Session, bool>> ClaudeSessionService::orderedWithChildren(const QList<Session>& sessions)
{
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (!byID.contains(sessions[i].sessionId))
            byID.insert(sessions[i].sessionId, i);
    }
    const auto rootID = [&](const Session& session) {
        QSet<QString> visited{session.sessionId};
        const Session* current = &session;
        while (current->parentSessionId && byID.contains(*current->parentSessionId)
               && !visited.contains(*current->parentSessionId)) {
            visited.insert(*current->parentSessionId);
            current = &sessions[byID.value(*current->parentSessionId)];
        }
        return current->sessionId;
    };

    QStringList roots;
    QHash<QString, QList<Session>> families;
    for (const Session& session : sessions) {
        const QString root = rootID(session);
        if (!families.contains(root))
            roots.append(root);
        families[root].append(session);
    }
    const auto newest = [&](const QString& root) {
        double latest = -std::numeric_limits<double>::infinity();
        for (const Session& member : families.value(root))
            latest = std::max(latest, member.lastActivityAt);
        return latest;
    };
    QList<std::pair<double, QString>> ordered;
    for (const QString& root : roots)
        ordered.append({newest(root), root});
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    QList<std::pair<Session, bool>> result;
    for (const auto& [time, root] : ordered) {
        result.append({sessions[byID.value(root)], false});
        QList<Session> children;
        for (const Session& member : families.value(root)) {
            if (member.sessionId != root)
                children.append(member);
        }
        sortByActivityDescending(children);
        for (const Session& child : children)
            result.append({child, true});
    }
    return result;
}

DivedSidebarProjectInfo ClaudeSessionService::project(const std::optional<QString>& path, const QList<Session>& sessions,
                                                      const UnreadResolver& unread) const
{
    DivedSidebarProjectInfo info;
    info.id = QStringLiteral("claude:") + (path ? *path : QStringLiteral("tasks"));
    info.name = path ? claudeFolderName(*path) : QuaymarkL10n::string(QStringLiteral("dived.task"), QStringLiteral("Task"));
    info.path = path;
    for (const auto& [session, isChild] : orderedWithChildren(sessions))
        info.threads.append(thread(session, unread, isChild));
    return info;
}

QList<DivedSidebarProjectInfo> ClaudeSessionService::snapshot(const QDateTime& viewedUntil) const
{
    QList<Session> sessions;
    for (Session& session : readSessions()) {
        if (!session.isArchived)
            sessions.append(std::move(session));
    }

    UnreadResolver resolver;
    resolver.unreadList = readUnreadList();
    if (!sessions.isEmpty()) {
        const Session* focused = &sessions.first();
        for (const Session& session : sessions) {
            if (session.lastFocusedAt.value_or(0) > focused->lastFocusedAt.value_or(0))
                focused = &session;
        }
        resolver.focusedSessionID = focused->sessionId;
    }
    resolver.viewedUntilMilliseconds = viewedUntil.isValid() ? static_cast<double>(viewedUntil.toMSecsSinceEpoch())
                                                             : -std::numeric_limits<double>::infinity();

    // One read of the preferences serves the stars, the groups and the order.
    const QJsonObject prefs = readEpitaxyPrefs();
    const QSet<QString> starred = pinnedSessionIDs(prefs);
    QList<Session> pinned;
    for (const Session& session : sessions) {
        if (starred.contains(session.sessionId))
            pinned.append(session);
    }
    sortByActivityDescending(pinned);

    const QList<CustomGroup> groups = customGroups(prefs);
    QSet<QString> groupedOnly;
    for (const CustomGroup& group : groups) {
        for (const QString& id : group.sessionIDs) {
            if (!starred.contains(id))
                groupedOnly.insert(id);
        }
    }
    QHash<QString, qsizetype> byID;
    for (qsizetype i = 0; i < sessions.size(); ++i) {
        if (!byID.contains(sessions[i].sessionId))
            byID.insert(sessions[i].sessionId, i);
    }

    QList<DivedSidebarProjectInfo> sections;
    for (const CustomGroup& group : groups) {
        DivedSidebarProjectInfo section;
        section.id = QStringLiteral("claude:section:") + group.id;
        section.name = group.name;
        section.showsEmptyState = true;
        section.isCustomSection = true;
        for (const QString& id : group.sessionIDs) {
            if (!groupedOnly.contains(id) || !byID.contains(id))
                continue;
            section.threads.append(thread(sessions[byID.value(id)], resolver, false));
            section.sectionItemOrder.append(id);
        }
        sections.append(std::move(section));
    }

    QStringList folderKeys;
    QHash<QString, QList<Session>> buckets;
    QList<Session> taskSessions;
    for (const Session& session : sessions) {
        if (starred.contains(session.sessionId) || groupedOnly.contains(session.sessionId))
            continue;
        if (session.cwd.isEmpty() || session.cwd.contains(claudeScratchWorkspaceMarker)) {
            taskSessions.append(session);
            continue;
        }
        if (!buckets.contains(session.cwd))
            folderKeys.append(session.cwd);
        buckets[session.cwd].append(session);
    }
    QList<DivedSidebarProjectInfo> projects;
    for (const QString& key : folderKeys)
        projects.append(project(key, buckets.value(key), resolver));
    if (!taskSessions.isEmpty())
        projects.append(project(std::nullopt, taskSessions, resolver));

    // Each project's place in the app's own order: its path, else its repository slug; the task
    // project's entry is "kind::local". Computed per project, so two projects with one id (a
    // folder literally named "tasks") each keep their own.
    const QStringList order = projectOrder(prefs);
    struct Placed {
        std::optional<qsizetype> index;
        bool isTask = false;
        QDateTime firstThreadAt;
        DivedSidebarProjectInfo project;
    };
    static const QDateTime farPast(QDate(1, 1, 1), QTime(0, 0), QTimeZone::utc());
    QList<Placed> placed;
    for (DivedSidebarProjectInfo& info : projects) {
        Placed entry;
        entry.isTask = !info.path.has_value();
        qsizetype index = -1;
        if (entry.isTask) {
            index = order.indexOf(localKindOrderEntry);
        } else {
            index = order.indexOf(*info.path);
            if (index < 0) {
                if (const auto slug = gitHubRepoSlug(*info.path))
                    index = order.indexOf(*slug);
            }
        }
        if (index >= 0)
            entry.index = index;
        entry.firstThreadAt = info.threads.isEmpty() ? farPast : info.threads.first().updatedAt;
        entry.project = std::move(info);
        placed.append(std::move(entry));
    }
    std::stable_sort(placed.begin(), placed.end(), [](const Placed& a, const Placed& b) {
        if (a.index && b.index)
            return *a.index < *b.index;
        if (a.index.has_value() != b.index.has_value())
            return a.index.has_value();
        if (a.isTask != b.isTask)
            return !a.isTask;
        return a.firstThreadAt > b.firstThreadAt;
    });

    QList<DivedSidebarProjectInfo> result;
    if (!pinned.isEmpty()) {
        QList<DivedSidebarThreadInfo> threads;
        for (const Session& session : pinned)
            threads.append(thread(session, resolver, false));
        result.append(DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("claude:pinned"), std::move(threads)));
    }
    result.append(sections);
    for (Placed& entry : placed)
        result.append(std::move(entry.project));
    return result;
}

} // namespace quaymark
