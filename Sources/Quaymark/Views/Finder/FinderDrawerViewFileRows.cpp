#include "Views/Finder/FinderDrawerView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"

#include <algorithm>

namespace quaymark {

FinderDrawerView::FolderItemsContent FinderDrawerView::folderItemsContent(const FinderDrawerFolder& root,
                                                                          const FinderDrawerFolder& current) const
{
    const bool loading = loadingFolderPaths.contains(current.id) || isLoading;
    if (loading && current.items.isEmpty())
        return FolderItemsContent::skeleton;
    if (!loading && current.items.isEmpty() && root.id != FinderDrawerFolder::spotlightID)
        return FolderItemsContent::emptyFolder;
    if (!trimmedSearchText().isEmpty()) {
        const bool matches = std::ranges::any_of(current.items, [this](const FinderDrawerFileItem& item) {
            return matchesSearch(item);
        });
        if (!matches && focusedSpotlightExtras(root).isEmpty())
            return FolderItemsContent::noSearchMatch;
    }
    return FolderItemsContent::fileList;
}

QString FinderDrawerView::emptyFolderPlaceholder()
{
    return QuaymarkL10n::string(QStringLiteral("common.empty"), QStringLiteral("Empty"));
}

QString FinderDrawerView::noSearchMatchPlaceholder()
{
    return QuaymarkL10n::string(QStringLiteral("finder.search.empty"), QStringLiteral("No Matching Files"));
}

double FinderDrawerView::fileListFontSize() const
{
    return std::max(panelFontSize.value(), kMinimumFileListFontSize);
}

void FinderDrawerView::setSelection(const QList<FinderDrawerFileItem>& items, const FinderDrawerFolder& root)
{
    QList<QUrl> urls;
    QSet<QString> ids;
    for (const FinderDrawerFileItem& item : items) {
        urls.append(item.url);
        ids.insert(item.id);
    }
    selection = urls;
    selectedItemIDs = ids;
    if (!items.isEmpty() && root.id != FinderDrawerFolder::spotlightID)
        rememberRecentAccess(visibleFolder(root).url, !root.id.startsWith(recentPrefix));
    Q_EMIT changed();
}

bool FinderDrawerView::previewsHoveredRows(const FinderDrawerFolder& root) const
{
    return showsPreviewPane() && focusedRootFolderID == root.id;
}

void FinderDrawerView::hoverItem(const FinderDrawerFileItem& item, const FinderDrawerFolder& root,
                                 const FinderDrawerFolder& current)
{
    if (!focusedRootFolderID || !showsPreview.value())
        return;
    if (visibleFolder(root).id != current.id)
        return;
    if (selectedItemIDs.size() >= 2 || pendingRenameItemID)
        return;
    if (selection.size() == 1 && selection.constFirst() == item.url)
        return;
    setSelection({item}, root);
}

void FinderDrawerView::clickFile(const FinderDrawerFileItem& item, const FinderDrawerFolder& root)
{
    if (focusedRootFolderID)
        return;
    focusedRootFolderID = root.id;
    if (showsPreviewPane()) {
        if (setFocusedPreviewWidth)
            setFocusedPreviewWidth(true, false);
    } else if (setFocusedFolderWidth) {
        setFocusedFolderWidth(true);
    }
    setSelection({item}, root);
}

bool FinderDrawerView::acceptsDrop(const QList<QUrl>& urls, const QUrl& target, const FinderDrawerFolder& root,
                                   const FinderDrawerFolder& current)
{
    // The search results are no folder: only a folder row among them takes a drop.
    if (root.id == FinderDrawerFolder::spotlightID && standardizedPath(target) == standardizedPath(current.url))
        return false;
    return !urls.isEmpty();
}

} // namespace quaymark
