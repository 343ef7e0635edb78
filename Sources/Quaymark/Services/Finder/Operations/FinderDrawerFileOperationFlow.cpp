#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/System/FileRecycler.hpp"
#include "Support/Style/QuaymarkWindowStyle.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <sys/stat.h>

namespace quaymark {

namespace {

QString flowPath(const QUrl& url)
{
    const QString local = url.isLocalFile() ? url.toLocalFile() : url.path();
    return QDir::cleanPath(QFileInfo(local).absoluteFilePath());
}

QUrl flowURL(const QUrl& url)
{
    return QUrl::fromLocalFile(flowPath(url));
}

QString flowParentPath(const QUrl& url)
{
    return QDir::cleanPath(QFileInfo(flowPath(url)).path());
}

bool flowPathsExist(const QList<QUrl>& urls)
{
    return std::all_of(urls.cbegin(), urls.cend(), [](const QUrl& url) {
        struct stat info {};
        return ::lstat(NativePath::toNative(flowPath(url)).constData(), &info) == 0;
    });
}

} // namespace

FinderDrawerFileOperationFlow::FinderDrawerFileOperationFlow(FinderDrawerUndoHistory& history, Host host, QObject* parent)
    : QObject(parent)
    , m_history(history)
    , m_host(std::move(host))
{
}

QString FinderDrawerFileOperationFlow::operationFeatureName(int operation)
{
    if (operation == FinderDrawerFileOperator::kMoveOperation)
        return QuaymarkL10n::string(QStringLiteral("permission.feature.moveApp"), QStringLiteral("Move App"));
    return QuaymarkL10n::string(QStringLiteral("permission.feature.copyApp"), QStringLiteral("Copy App"));
}

QString FinderDrawerFileOperationFlow::replayFeatureName(FinderDrawerUndoDirection direction)
{
    if (direction == FinderDrawerUndoDirection::redo)
        return QuaymarkL10n::string(QStringLiteral("permission.feature.redoFileOperation"), QStringLiteral("Redo File Operation"));
    return QuaymarkL10n::string(QStringLiteral("permission.feature.undoFileOperation"), QStringLiteral("Undo File Operation"));
}

bool FinderDrawerFileOperationFlow::canUndo() const
{
    return !m_history.isApplyingUndoRedo && !m_history.undoStack().isEmpty();
}

bool FinderDrawerFileOperationFlow::canRedo() const
{
    return !m_history.isApplyingUndoRedo && !m_history.redoStack().isEmpty();
}

void FinderDrawerFileOperationFlow::requestPermission(const Context& context, const QString& featureName,
                                                      std::function<bool()> isStillValid, std::function<void()> action)
{
    PermissionActionRequest request;
    request.context = context;
    request.featureName = featureName;
    request.permissions = {QuaymarkPermission::fullDiskAccess()};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = QuaymarkWindowPresentationContext::of(QuaymarkWindowStyle::interactionScreen());
    request.isStillValid = std::move(isStillValid);
    request.action = std::move(action);
    if (m_host.requestPermission)
        m_host.requestPermission(std::move(request));
}

void FinderDrawerFileOperationFlow::refresh(const QList<QUrl>& folders, const SelectionMap& selecting, const QList<QUrl>& clearSelection)
{
    const bool reloaded = m_host.refreshChangedFolders && m_host.refreshChangedFolders(folders, selecting, clearSelection);
    if (!reloaded && m_host.refreshAll)
        m_host.refreshAll();
}

// ---- Copy or move into a folder -------------------------------------------------------------------

void FinderDrawerFileOperationFlow::performFileOperation(const QList<QUrl>& urls, const QUrl& targetFolder, int operation,
                                                         bool selectsDestinations, Context context, bool passed)
{
    if (urls.isEmpty())
        return;
    if (!context)
        context = PermissionActionContext::make();
    if (!passed && FinderDrawerFileOperationRules::requiresFullDiskAccessPermission(urls, targetFolder, operation)) {
        QPointer<FinderDrawerFileOperationFlow> self(this);
        requestPermission(context, operationFeatureName(operation), [urls] { return flowPathsExist(urls); },
                          [self, urls, targetFolder, operation, selectsDestinations, context] {
                              if (self)
                                  self->performFileOperation(urls, targetFolder, operation, selectsDestinations, context, true);
                          });
        return;
    }
    PoolResult::post<FinderDrawerFileOperator::Result>(
        this, runner, [urls, targetFolder, operation] { return FinderDrawerFileOperator::perform(urls, targetFolder, operation); },
        [this, targetFolder, operation, selectsDestinations, context](FinderDrawerFileOperator::Result result) {
            finishPerform(targetFolder, operation, selectsDestinations, context, result);
        });
}

void FinderDrawerFileOperationFlow::finishPerform(const QUrl& targetFolder, int operation, bool selectsDestinations,
                                                  const Context& context, const FinderDrawerFileOperator::Result& result)
{
    if (result.didFail && m_host.handleFailure)
        m_host.handleFailure(result.encounteredPOSIXPermissionError, context, operationFeatureName(operation));
    if (!result.changes.isEmpty()) {
        m_history.push(result.changes, operation == FinderDrawerFileOperator::kMoveOperation ? FinderDrawerUndoOperation::move
                                                                                            : FinderDrawerUndoOperation::copy);
        Q_EMIT historyChanged();
        if (m_host.rememberRecentAccess)
            m_host.rememberRecentAccess(targetFolder, true);
    }
    const SelectionMap selecting = selectsDestinations ? selectedURLsByFolder(selectDestinationURLs(result.changes)) : SelectionMap{};
    refresh(result.changedFolders, selecting, movedSourceURLs(result.changes));
}

// ---- Undo and redo --------------------------------------------------------------------------------

void FinderDrawerFileOperationFlow::undoLastFileOperation(Context context, bool passed)
{
    replay(FinderDrawerUndoDirection::undo, std::move(context), passed, std::nullopt);
}

void FinderDrawerFileOperationFlow::redoLastFileOperation(Context context, bool passed)
{
    replay(FinderDrawerUndoDirection::redo, std::move(context), passed, std::nullopt);
}

void FinderDrawerFileOperationFlow::replay(FinderDrawerUndoDirection direction, Context context, bool passed,
                                           std::optional<QUuid> resumedEntry)
{
    const FinderDrawerUndoEntry* top = m_history.top(direction);
    if (!top || m_history.isApplyingUndoRedo)
        return;
    // A resumed replay is for the entry the user asked about; another one on top drops it.
    if (resumedEntry && top->id != *resumedEntry)
        return;
    if (!context)
        context = PermissionActionContext::make();
    QList<QUrl> touched;
    for (const FinderDrawerFileChange& change : top->changes)
        touched << change.source << change.destination;
    if (!passed && FinderDrawerFileOperationRules::requiresFullDiskAccessPermission(touched)) {
        QPointer<FinderDrawerFileOperationFlow> self(this);
        const QUuid id = top->id;
        requestPermission(
            context, replayFeatureName(direction),
            [self, direction, id] {
                const FinderDrawerUndoEntry* current = self ? self->m_history.top(direction) : nullptr;
                return current && current->id == id;
            },
            [self, direction, context, id] {
                if (self)
                    self->replay(direction, context, true, id);
            });
        return;
    }
    const std::optional<FinderDrawerUndoEntry> entry = m_history.take(direction);
    if (entry)
        applyUndoEntry(*entry, direction, context);
}

void FinderDrawerFileOperationFlow::applyUndoEntry(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction,
                                                   const Context& context)
{
    m_history.isApplyingUndoRedo = true;
    Q_EMIT historyChanged();
    const QList<FinderDrawerFileChange> ordered = FinderDrawerUndoHistory::replayOrder(entry, direction);
    std::shared_ptr<platform::FileRecycler> recycler = trash;
    PoolResult::post<FinderDrawerFileOperator::Result>(
        this, runner, [ordered, direction, recycler] { return FinderDrawerFileOperator::apply(ordered, direction, recycler.get()); },
        [this, entry, direction, context](FinderDrawerFileOperator::Result result) { finishReplay(entry, direction, context, result); });
}

void FinderDrawerFileOperationFlow::finishReplay(const FinderDrawerUndoEntry& entry, FinderDrawerUndoDirection direction,
                                                 const Context& context, const FinderDrawerFileOperator::Result& result)
{
    m_history.isApplyingUndoRedo = false;
    if (result.didFail && m_host.handleFailure)
        m_host.handleFailure(result.encounteredPOSIXPermissionError, context, replayFeatureName(direction));
    m_history.finish(entry, direction, result);
    Q_EMIT historyChanged();
    if (entry.operation == FinderDrawerUndoOperation::moveToTrash && !result.changes.isEmpty() && m_host.refreshTrashInfoSoon)
        m_host.refreshTrashInfoSoon();
    refresh(result.changedFolders, {}, removedURLs(entry.changes, direction));
}

// ---- What a result selects, clears and reloads ------------------------------------------------------

QList<QUrl> FinderDrawerFileOperationFlow::selectDestinationURLs(const QList<FinderDrawerFileChange>& changes)
{
    QList<QUrl> urls;
    for (const FinderDrawerFileChange& change : changes)
        if (change.kind != FinderDrawerFileChange::Kind::createDirectory)
            urls.append(change.destination);
    return urls;
}

QList<QUrl> FinderDrawerFileOperationFlow::movedSourceURLs(const QList<FinderDrawerFileChange>& changes)
{
    QList<QUrl> urls;
    for (const FinderDrawerFileChange& change : changes)
        if (change.kind == FinderDrawerFileChange::Kind::move)
            urls.append(change.source);
    return urls;
}

FinderDrawerFileOperationFlow::SelectionMap FinderDrawerFileOperationFlow::selectedURLsByFolder(const QList<QUrl>& urls)
{
    SelectionMap map;
    for (const QUrl& url : urls)
        map[flowParentPath(url)].append(flowURL(url));
    return map;
}

QList<QUrl> FinderDrawerFileOperationFlow::removedURLs(const QList<FinderDrawerFileChange>& changes, FinderDrawerUndoDirection direction)
{
    QList<QUrl> urls;
    for (const FinderDrawerFileChange& change : changes) {
        if (direction == FinderDrawerUndoDirection::undo)
            urls.append(change.destination);
        else if (change.kind == FinderDrawerFileChange::Kind::move)
            urls.append(change.source);
    }
    return urls;
}

QList<FinderDrawerFileOperationFlow::FolderReload> FinderDrawerFileOperationFlow::foldersToReload(
    const QList<QUrl>& changedFolders, const QList<FinderDrawerFolder>& displayedRoots,
    const QHash<QString, QList<FinderDrawerFolder>>& navigationStacks)
{
    QSet<QString> changed;
    for (const QUrl& folder : changedFolders)
        changed.insert(flowPath(folder));
    QList<FolderReload> reloads;
    if (changed.isEmpty())
        return reloads;
    QSet<QString> done;
    const auto consider = [&](const FinderDrawerFolder& folder, const QString& rootID) {
        const QString path = flowPath(folder.url);
        const QString key = rootID + QLatin1Char('|') + folder.id + QLatin1Char('|') + path;
        if (changed.contains(path) && !done.contains(key)) {
            done.insert(key);
            reloads.append({folder, rootID});
        }
    };
    for (const FinderDrawerFolder& root : displayedRoots) {
        consider(root, root.id);
        for (const FinderDrawerFolder& folder : navigationStacks.value(root.id))
            consider(folder, root.id);
    }
    return reloads;
}

} // namespace quaymark
