#include "Services/Conversations/Dived/DivedSidebarService.hpp"

#include "Foundation/QuaymarkFolders.hpp"

#include "Foundation/Clock.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Conversations/AIConversationData.hpp"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace quaymark {

namespace {

const QString threadCacheFileName = QStringLiteral("DivedSidebarThreads-v2.json");

QString standardised(const QString& path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString ourCachesFolder()
{
    return QuaymarkFolders::fromEnvironment().cache();
}

QString lastPathComponent(const QString& path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return {};
    return trimmed.section(QLatin1Char('/'), -1);
}

QDateTime activityDate(const dived::ThreadRow& row)
{
    return row.lastAssistantResponseAt.value_or(row.updatedAt);
}

// The texts of one snapshot, looked up once.
struct SnapshotTexts {
    QString project = QuaymarkL10n::string(QStringLiteral("dived.project"), QStringLiteral("Project"));
    QString projectless = [this] {
        const QString task = QuaymarkL10n::string(QStringLiteral("dived.task"), QStringLiteral("Task"));
        return task.isEmpty() ? project : task;
    }();
};

} // namespace

DivedSidebarService::DivedSidebarService(QString divedDirectory, std::optional<QString> cacheURL,
                                         int sqliteBusyTimeoutMilliseconds, Environment environment)
    : m_divedDirectory(std::move(divedDirectory)), m_busyTimeout(sqliteBusyTimeoutMilliseconds),
      m_clock(environment.clock ? environment.clock : &SystemClock::shared())
{
    const QString home = environment.homeFolder.isEmpty() ? QDir::homePath() : environment.homeFolder;
    const QString cacheFolder = environment.cacheFolder.isEmpty() ? ourCachesFolder() : environment.cacheFolder;
    m_threadCache = std::make_shared<dived::DivedSidebarThreadCache>(
        threadCacheLocation(m_divedDirectory, cacheURL, home, cacheFolder));
    m_rolloutActivityCache = std::make_shared<dived::DivedRolloutActivityCache>();
    m_rolloutTaskStateCache = std::make_shared<dived::DivedRolloutTaskStateCache>();
    m_processProbe = environment.processProbe ? std::move(environment.processProbe) : ProcessProbe(&dived::probeProcess);
}

QString DivedSidebarService::defaultThreadCacheURL(const QString& cacheFolder)
{
    return (cacheFolder.isEmpty() ? ourCachesFolder() : cacheFolder) + QLatin1Char('/') + threadCacheFileName;
}

QString DivedSidebarService::threadCacheLocation(const QString& divedDirectory, const std::optional<QString>& cacheURL,
                                                 const QString& homeFolder, const QString& cacheFolder)
{
    if (cacheURL)
        return *cacheURL;
    const QString folder = standardised(divedDirectory);
    if (folder == standardised(homeFolder + QStringLiteral("/.dived")))
        return defaultThreadCacheURL(cacheFolder);
    // Another Dived folder gets a file of its own beside the default one, named by its path.
    const QByteArray digest = QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return (cacheFolder.isEmpty() ? ourCachesFolder() : cacheFolder) + QStringLiteral("/DivedSidebarThreads-v2-")
           + QString::fromLatin1(digest) + QStringLiteral(".json");
}

QDateTime DivedSidebarService::now() const
{
    return m_clock->now();
}

std::optional<QString> DivedSidebarService::firstContentLine(const QString& text)
{
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start <= size) {
        qsizetype end = start;
        while (end < size && !aiconversations::isLineBreak(text.at(end)))
            ++end;
        const QString line = text.sliced(start, end - start).trimmed();
        if (!line.isEmpty())
            return line;
        if (end >= size)
            break;
        start = end + ((text.at(end) == u'\r' && end + 1 < size && text.at(end + 1) == u'\n') ? 2 : 1);
    }
    return std::nullopt;
}

QString DivedSidebarService::displayTitle(const ThreadRow& row)
{
    for (const QString* text : {&row.title, &row.preview, &row.firstUserMessage}) {
        if (auto line = firstContentLine(*text))
            return *line;
    }
    return QuaymarkL10n::string(QStringLiteral("dived.untitledTask"), QStringLiteral("Untitled Task"));
}

QList<dived::ThreadRow> DivedSidebarService::sortedThreads(const QHash<QString, ThreadRow>& rows)
{
    QList<ThreadRow> sorted = rows.values();
    std::sort(sorted.begin(), sorted.end(), [](const ThreadRow& a, const ThreadRow& b) {
        if (a.updatedAt != b.updatedAt)
            return a.updatedAt > b.updatedAt;
        return a.id < b.id;
    });
    return sorted;
}

std::optional<QDateTime> DivedSidebarService::lastAssistantResponseDate(const QDateTime& databaseUpdatedAt,
                                                                        const QString& rolloutPath) const
{
    if (rolloutPath.trimmed().isEmpty())
        return std::nullopt;
    if (databaseUpdatedAt.msecsTo(now()) > qint64(replyDateWindowSeconds) * 1000)
        return std::nullopt;
    return m_rolloutActivityCache->lastAssistantResponseDate(rolloutPath, replyTailBytes);
}

QList<DivedSidebarProjectInfo> DivedSidebarService::snapshot(bool includeRolloutFallback) const
{
    const GlobalState state = readGlobalState();
    const ThreadIndex threadIndex = readThreadIndex();
    const SnapshotTexts texts;

    QStringList sidebarProjectPaths = state.pinnedProjectPaths + state.projectOrder;
    for (const CustomSection& section : state.customSections)
        sidebarProjectPaths += section.projectPaths;
    QSet<QString> knownProjectPaths = state.localProjectPaths;
    for (const QString& path : sidebarProjectPaths)
        knownProjectPaths.insert(path);

    const QList<ThreadRow> rows = readThreads(threadIndex, sidebarProjectPaths, state.sidebarThreadIDs());

    QHash<QString, const ThreadRow*> rowsByID;
    for (const ThreadRow& row : rows) {
        if (!rowsByID.contains(row.id))
            rowsByID.insert(row.id, &row);
    }
    const QSet<QString> pinnedIDs(state.pinnedThreadIDs.cbegin(), state.pinnedThreadIDs.cend());
    QList<ThreadRow> pinnedRows;
    for (const QString& id : state.pinnedThreadIDs) {
        if (const ThreadRow* row = rowsByID.value(id))
            pinnedRows.append(*row);
    }
    QSet<QString> customThreadIDs;
    for (const CustomSection& section : state.customSections) {
        for (const QString& id : section.threadIDs) {
            if (!pinnedIDs.contains(id))
                customThreadIDs.insert(id);
        }
    }
    QList<ThreadRow> customRows;
    for (const ThreadRow& row : rows) {
        if (customThreadIDs.contains(row.id))
            customRows.append(row);
    }

    QStringList orderedProjectPaths;
    const auto appendProjectPath = [&orderedProjectPaths](const QString& path) {
        const QString trimmed = path.trimmed();
        if (!trimmed.isEmpty() && !orderedProjectPaths.contains(trimmed))
            orderedProjectPaths.append(trimmed);
    };
    for (const QString& path : state.pinnedProjectPaths + state.projectOrder)
        appendProjectPath(path);

    const QString projectlessKey = QStringLiteral("projectless");
    QHash<QString, QList<ThreadRow>> rowsByKey;
    QList<ThreadRow> classifiedRows;
    const auto place = [&](const QString& key, const ThreadRow& row) {
        rowsByKey[key].append(row);
        classifiedRows.append(row);
    };
    const auto placeInProject = [&](const QString& path, const ThreadRow& row) {
        const QString key = QStringLiteral("path:") + path;
        if (!rowsByKey.contains(key))
            appendProjectPath(path);
        place(key, row);
    };
    for (const ThreadRow& row : rows) {
        if (pinnedIDs.contains(row.id) || customThreadIDs.contains(row.id))
            continue;
        if (state.projectlessThreadIDs.contains(row.id)) {
            place(projectlessKey, row);
            continue;
        }
        if (const auto assigned = state.projectPathsByThreadID.constFind(row.id); assigned != state.projectPathsByThreadID.cend()) {
            placeInProject(*assigned, row);
            continue;
        }
        if (!state.usesThreadProjectAssignments) {
            const QString cwd = row.cwd.trimmed();
            if (knownProjectPaths.contains(cwd)) {
                placeInProject(cwd, row);
                continue;
            }
        }
        if (row.isStandaloneConversation.value_or(false) && !state.unresolvedProjectThreadIDs.contains(row.id))
            place(projectlessKey, row);
    }

    const QSet<QString> running = readRunningThreadIDs(pinnedRows + customRows + classifiedRows, includeRolloutFallback);

    const auto threadInfo = [&](const ThreadRow& row) {
        const bool unread = state.unreadThreadIDs.contains(row.id);
        return DivedSidebarThreadInfo{row.id, displayTitle(row), activityDate(row), unread, running.contains(row.id), false, unread};
    };
    const auto project = [&](const QString& id, const QString& name, const std::optional<QString>& path,
                             bool isCollapsedByDefault, bool showsEmptyState, QList<ThreadRow> threads) {
        std::stable_sort(threads.begin(), threads.end(),
                         [](const ThreadRow& a, const ThreadRow& b) { return activityDate(a) > activityDate(b); });
        DivedSidebarProjectInfo info;
        info.id = id;
        info.name = name;
        info.path = path;
        info.isCollapsedByDefault = isCollapsedByDefault;
        info.showsEmptyState = showsEmptyState;
        for (const ThreadRow& row : threads)
            info.threads.append(threadInfo(row));
        return info;
    };
    const auto projectName = [&](const QString& path) {
        if (const auto name = state.projectNamesByPath.constFind(path); name != state.projectNamesByPath.cend())
            return *name;
        const QString component = lastPathComponent(path);
        return component.isEmpty() ? texts.project : component;
    };

    QHash<QString, QList<DivedSidebarProjectInfo>> blocks;
    const QString pinnedBlock = QStringLiteral("pinned");
    if (!pinnedRows.isEmpty()) {
        QList<DivedSidebarThreadInfo> threads;
        for (const ThreadRow& row : pinnedRows)
            threads.append(threadInfo(row));
        blocks[pinnedBlock].append(DivedSidebarProjectInfo::pinnedThreads(QStringLiteral("pinned-threads"), threads));
    }

    QSet<QString> sectionProjectPaths;
    for (const CustomSection& section : state.customSections) {
        const QString headerID = QStringLiteral("custom-section:") + section.id;
        const QString blockKey = QStringLiteral("custom:") + section.id;
        DivedSidebarProjectInfo header;
        header.id = headerID;
        header.name = section.name;
        header.showsEmptyState = true;
        header.isCustomSection = true;
        header.sectionItemOrder = section.orderedItemIDs;
        for (const QString& id : section.threadIDs) {
            if (!customThreadIDs.contains(id))
                continue;
            if (const ThreadRow* row = rowsByID.value(id))
                header.threads.append(threadInfo(*row));
        }
        blocks[blockKey].append(std::move(header));
        for (const QString& path : section.projectPaths) {
            sectionProjectPaths.insert(path);
            DivedSidebarProjectInfo entry = project(QStringLiteral("path:") + path, projectName(path), path,
                                                    state.collapsedProjectPaths.contains(path), true,
                                                    rowsByKey.value(QStringLiteral("path:") + path));
            entry.sectionID = headerID;
            blocks[blockKey].append(std::move(entry));
        }
    }

    const QSet<QString> pinnedPaths(state.pinnedProjectPaths.cbegin(), state.pinnedProjectPaths.cend());
    for (const QString& path : orderedProjectPaths) {
        if (sectionProjectPaths.contains(path))
            continue;
        const bool pinned = pinnedPaths.contains(path);
        const QString id = (pinned ? QStringLiteral("pinned-path:") : QStringLiteral("path:")) + path;
        blocks[pinned ? pinnedBlock : QStringLiteral("threads")].append(
            project(id, projectName(path), path, state.collapsedProjectPaths.contains(path), true,
                    rowsByKey.value(QStringLiteral("path:") + path)));
    }

    if (const auto projectless = rowsByKey.constFind(projectlessKey); projectless != rowsByKey.cend()) {
        blocks[QStringLiteral("chats")].append(
            project(projectlessKey, texts.projectless, std::nullopt, false, false, *projectless));
    }

    QStringList blockOrder = state.sidebarBlockOrder;
    blockOrder.append(pinnedBlock);
    for (const CustomSection& section : state.customSections)
        blockOrder.append(QStringLiteral("custom:") + section.id);
    blockOrder.append(QStringLiteral("threads"));
    blockOrder.append(QStringLiteral("chats"));

    QList<DivedSidebarProjectInfo> result;
    for (const QString& key : blockOrder) {
        const auto block = blocks.find(key);
        if (block == blocks.end())
            continue;
        result.append(*block);
        blocks.erase(block);
    }
    return result;
}

} // namespace quaymark
