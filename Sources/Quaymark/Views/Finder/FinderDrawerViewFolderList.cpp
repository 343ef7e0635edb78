#include "Views/Finder/FinderDrawerView.hpp"

#include "Services/Finder/FinderDrawerSettingsText.hpp"
#include "Services/Finder/FinderSidebarService.hpp"

namespace quaymark {

QStringList FinderDrawerView::uniquePathsPreservingOrder(const QStringList& paths)
{
    QStringList unique;
    QSet<QString> seen;
    for (const QString& path : paths)
        if (!seen.contains(path)) {
            seen.insert(path);
            unique.append(path);
        }
    return unique;
}

FinderDrawerFolderLists FinderDrawerView::removingFolder(const QString& path, const FinderDrawerFolderLists& lists,
                                                         const QSet<QString>& defaultSidebarPaths)
{
    FinderDrawerFolderLists result = lists;
    const bool wasAdded = result.addedFolderPaths.contains(path);
    result.addedFolderPaths.removeAll(path);
    if (!wasAdded || defaultSidebarPaths.contains(path)) {
        result.hiddenFolderPaths.removeAll(path);
        result.hiddenFolderPaths.append(path);
    }
    result.addedFolderPaths = uniquePathsPreservingOrder(result.addedFolderPaths);
    result.hiddenFolderPaths = uniquePathsPreservingOrder(result.hiddenFolderPaths);
    return result;
}

QStringList FinderDrawerView::sidebarOrder() const
{
    return decodedTextList(sidebarOrderData.value());
}

FinderDrawerFolderLists FinderDrawerView::folderLists() const
{
    return {decodedTextList(addedFolderPathsData.value()), decodedTextList(hiddenFolderPathsData.value())};
}

void FinderDrawerView::storeFolderLists(const FinderDrawerFolderLists& lists)
{
    addedFolderPathsData.setValue(FinderDrawerSettingsText::encode(uniquePathsPreservingOrder(lists.addedFolderPaths)));
    hiddenFolderPathsData.setValue(FinderDrawerSettingsText::encode(uniquePathsPreservingOrder(lists.hiddenFolderPaths)));
}

void FinderDrawerView::deleteFolder(const FinderDrawerFolder& folder)
{
    const QString path = folder.id;
    // What the drawer shows changes at once; the stored lists follow.
    navigationStacks.remove(path);
    focusedPathStartURLs.remove(path);
    focusedForwardStacks.remove(path);
    folders.removeIf([&path](const FinderDrawerFolder& candidate) { return candidate.id == path; });
    focusedRootFolderID.reset();
    if (setFocusedFolderWidth)
        setFocusedFolderWidth(false);
    if (setFocusedPreviewWidth)
        setFocusedPreviewWidth(false, false);
    selectedItemIDs.clear();
    selection.clear();
    Q_EMIT changed();

    std::function<QSet<QString>()> defaults = defaultSidebarFolderPaths;
    if (!defaults)
        defaults = [] { return FinderSidebarService::defaultSidebarFolderPaths(); };
    QPointer<FinderDrawerView> self(this);
    PoolResult::post<QSet<QString>>(this, poolResults.runner, std::move(defaults), [self, path](QSet<QString> paths) {
        if (!self)
            return;
        self->storeFolderLists(removingFolder(path, self->folderLists(), paths));
        QStringList order = self->sidebarOrder();
        if (order.removeAll(path) > 0)
            self->sidebarOrderData.setValue(FinderDrawerSettingsText::encode(order));
        QStringList remaining;
        for (const FinderDrawerFolder& candidate : self->folders)
            remaining.append(candidate.id);
        self->pruneSavedOrder(remaining);
        self->refresh(false);
    });
}

} // namespace quaymark
