#include "Views/Finder/FinderDrawerRefresh.hpp"

#include "Foundation/SerialQueue.hpp"

#include <QMetaObject>
#include <QPointer>

namespace quaymark {

QUuid FinderDrawerRefresh::begin()
{
    m_isLoading = true;
    m_requestID = QUuid::createUuid();
    return *m_requestID;
}

QUuid FinderDrawerRefresh::start(QObject* context, const FinderDrawerRefreshInputs& inputs, Readers readers,
                                 Apply apply)
{
    const QUuid id = begin();
    QPointer<QObject> guard(context);
    auto work = [this, guard, id, inputs, readers = std::move(readers), apply = std::move(apply)] {
        FinderDrawerRefreshResult result = compute(inputs, readers);
        if (!guard)
            return;
        QMetaObject::invokeMethod(
            guard.data(),
            [this, guard, id, result = std::move(result), apply] {
                if (guard)
                    deliver(id, result, apply);
            },
            Qt::QueuedConnection);
    };
    if (runInBackground)
        runInBackground(std::move(work));
    else
        SerialQueue::runConcurrently(std::move(work));
    return id;
}

bool FinderDrawerRefresh::deliver(const QUuid& id, const FinderDrawerRefreshResult& result, const Apply& apply)
{
    if (!m_requestID || *m_requestID != id)
        return false;
    if (apply)
        apply(result);
    m_isLoading = false;
    return true;
}

FinderDrawerRefreshResult FinderDrawerRefresh::compute(const FinderDrawerRefreshInputs& inputs, const Readers& readers)
{
    FinderDrawerRefreshResult result;
    if (readers.roots)
        result.folders = readers.roots(inputs.foldersAreTiled, inputs.addedFolderPaths, inputs.hiddenFolderPaths);
    result.validEntries = readers.validEntries ? readers.validEntries(inputs.storedEntries) : inputs.storedEntries;
    const QList<FinderDrawerRecentVisit> displayable =
        recentAccessDisplayEntries(result.validEntries, homepageFolderPaths(result.folders));
    if (!displayable.isEmpty())
        result.firstDisplayableEntry = displayable.constFirst();
    const bool buildsRecentFolder = inputs.foldersAreTiled && !inputs.isUnfolding;
    if (buildsRecentFolder && result.firstDisplayableEntry && readers.folder)
        result.recentLocationFolder =
            readers.folder(result.firstDisplayableEntry->path, kRecentPrefix + result.firstDisplayableEntry->path);
    result.restoresRecentAccess = inputs.foldersAreTiled && inputs.autoRestoresRecentAccess
        && FinderDrawerShowHandling::shouldAutoRestore(result.validEntries, inputs.suppression, inputs.now);
    return result;
}

QSet<QString> FinderDrawerRefresh::homepageFolderPaths(const QList<FinderDrawerFolder>& folders)
{
    QSet<QString> paths;
    for (const FinderDrawerFolder& folder : folders)
        paths.insert(folder.id);
    return paths;
}

QList<FinderDrawerRecentVisit> FinderDrawerRefresh::recentAccessDisplayEntries(
    const QList<FinderDrawerRecentVisit>& entries, const QSet<QString>& homepagePaths)
{
    QList<FinderDrawerRecentVisit> shown;
    for (const FinderDrawerRecentVisit& entry : entries)
        if (!homepagePaths.contains(entry.path))
            shown.append(entry);
    return shown;
}

QSet<QString> FinderDrawerRefresh::loadingMarksToClear(const QList<std::optional<QString>>& paths)
{
    QSet<QString> marks;
    for (const std::optional<QString>& path : paths) {
        if (!path)
            continue;
        marks.insert(*path);
        marks.insert(kRecentPrefix + *path);
    }
    return marks;
}

QStringList FinderDrawerRefresh::prunedSavedOrder(const QStringList& saved, const QSet<QString>& visibleIDs)
{
    QStringList pruned;
    QSet<QString> seen;
    for (const QString& id : saved) {
        if (!visibleIDs.contains(id) || seen.contains(id))
            continue;
        seen.insert(id);
        pruned.append(id);
    }
    return pruned;
}

std::optional<QString> FinderDrawerRefresh::remainingFocusedRootID(const std::optional<QString>& focused,
                                                                   const QSet<QString>& displayedIDs)
{
    if (focused && displayedIDs.contains(*focused))
        return focused;
    return std::nullopt;
}

} // namespace quaymark
