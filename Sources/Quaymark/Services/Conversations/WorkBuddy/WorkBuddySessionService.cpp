#include "Services/Conversations/WorkBuddy/WorkBuddySessionService.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QDir>
#include <QHash>
#include <QTimeZone>

#include <algorithm>

namespace quaymark::workbuddy {

namespace {

const QLatin1StringView kTaskProjectID("workbuddy:tasks");

QString taskProjectName()
{
    return QuaymarkL10n::string(QStringLiteral("dived.task"), QStringLiteral("Task"));
}

// The last component of a folder path; a trailing slash is ignored.
QString folderName(const QString& path)
{
    qsizetype end = path.size();
    while (end > 1 && path.at(end - 1) == QLatin1Char('/'))
        --end;
    const QStringView trimmed = QStringView(path).left(end);
    if (trimmed == u"/")
        return QStringLiteral("/");
    const qsizetype slash = trimmed.lastIndexOf(QLatin1Char('/'));
    return trimmed.mid(slash + 1).toString();
}

// Later newest conversation first; a project without conversations counts as the distant past.
bool hasNewerConversation(const DivedSidebarProjectInfo& a, const DivedSidebarProjectInfo& b)
{
    if (a.threads.isEmpty())
        return false;
    if (b.threads.isEmpty())
        return true;
    return a.threads.first().updatedAt > b.threads.first().updatedAt;
}

} // namespace

} // namespace quaymark::workbuddy

namespace quaymark {

WorkBuddySessionService::WorkBuddySessionService(QString directory) : m_directory(std::move(directory)) {}

WorkBuddySessionService WorkBuddySessionService::forHome(const QString& home)
{
    return WorkBuddySessionService(QDir(home).filePath(QStringLiteral(".workbuddy")));
}

DivedSidebarThreadInfo WorkBuddySessionService::threadRecord(const Session& session)
{
    DivedSidebarThreadInfo thread;
    thread.id = session.id;
    thread.title = session.title.isEmpty()
                       ? QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task"))
                       : session.title;
    thread.updatedAt = aiconversations::dateFromSeconds(session.updatedAt / 1000.0)
                           .value_or(QDateTime::fromMSecsSinceEpoch(0, QTimeZone::utc()));
    thread.isUnread = session.isUnread;
    thread.isRunning = session.isRunning;
    return thread;
}

DivedSidebarProjectInfo WorkBuddySessionService::project(const std::optional<QString>& path,
                                                         const QList<Session>& sessions)
{
    DivedSidebarProjectInfo info;
    info.id = path ? QStringLiteral("workbuddy:") + *path : QString(workbuddy::kTaskProjectID);
    info.name = path ? workbuddy::folderName(*path) : workbuddy::taskProjectName();
    info.path = path;
    for (const Session& session : sessions)
        info.threads.append(threadRecord(session));
    return info;
}

QList<DivedSidebarProjectInfo> WorkBuddySessionService::withPinnedGroup(QList<DivedSidebarProjectInfo> projects,
                                                                        const QStringList& pinnedIDs)
{
    QHash<QString, DivedSidebarThreadInfo> threadsByID;
    for (const DivedSidebarProjectInfo& project : projects) {
        for (const DivedSidebarThreadInfo& thread : project.threads) {
            if (!threadsByID.contains(thread.id))
                threadsByID.insert(thread.id, thread);
        }
    }
    QList<DivedSidebarThreadInfo> pinned;
    QSet<QString> pinnedSet;
    for (const QString& id : pinnedIDs) {
        const auto found = threadsByID.constFind(id);
        if (found == threadsByID.cend())
            continue;
        pinned.append(*found);
        pinnedSet.insert(id);
    }
    if (pinned.isEmpty())
        return projects;

    QList<DivedSidebarProjectInfo> result;
    result.append(DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("workbuddy:pinned"), std::move(pinned)));
    for (DivedSidebarProjectInfo& project : projects) {
        project.threads.removeIf([&](const DivedSidebarThreadInfo& thread) { return pinnedSet.contains(thread.id); });
        if (!project.threads.isEmpty())
            result.append(std::move(project));
    }
    return result;
}

QList<DivedSidebarProjectInfo> WorkBuddySessionService::includingTaskGroup(QList<DivedSidebarProjectInfo> projects)
{
    const bool hasTasks = std::any_of(projects.cbegin(), projects.cend(), [](const DivedSidebarProjectInfo& project) {
        return project.id == workbuddy::kTaskProjectID;
    });
    if (hasTasks)
        return projects;
    DivedSidebarProjectInfo tasks;
    tasks.id = workbuddy::kTaskProjectID;
    tasks.name = workbuddy::taskProjectName();
    projects.prepend(std::move(tasks));
    return projects;
}

QList<DivedSidebarProjectInfo> WorkBuddySessionService::snapshot() const
{
    const std::optional<Account> account = currentAccount();
    if (!account)
        return {};
    const std::optional<SessionDatabase> database = readSessions(account->uid.value_or(QString()));
    if (!database)
        return {};
    const QList<DivedSidebarProjectInfo> cloudProjects = readCloudProjects(*account, *database);
    // The user may have switched accounts while the data was read.
    if (currentAccount() != account)
        return {};

    QSet<QString> cloudThreadIDs;
    for (const DivedSidebarProjectInfo& project : cloudProjects) {
        for (const DivedSidebarThreadInfo& thread : project.threads)
            cloudThreadIDs.insert(thread.id);
    }

    QList<Session> withoutFolder;
    QStringList folders; // first-seen order
    QHash<QString, QList<Session>> byFolder;
    for (const Session& session : database->sessions) {
        if (cloudThreadIDs.contains(session.id))
            continue;
        if (session.isPlayground || session.cwd.isEmpty()) {
            withoutFolder.append(session);
            continue;
        }
        auto it = byFolder.find(session.cwd);
        if (it == byFolder.end()) {
            folders.append(session.cwd);
            it = byFolder.insert(session.cwd, {});
        }
        it->append(session);
    }

    QList<DivedSidebarProjectInfo> projects;
    for (const QString& folder : folders)
        projects.append(project(folder, byFolder.value(folder)));
    projects.append(cloudProjects);
    std::stable_sort(projects.begin(), projects.end(), workbuddy::hasNewerConversation);
    if (!withoutFolder.isEmpty())
        projects.prepend(project(std::nullopt, withoutFolder));

    return withPinnedGroup(std::move(projects), readPinnedIDs(*account));
}

} // namespace quaymark
