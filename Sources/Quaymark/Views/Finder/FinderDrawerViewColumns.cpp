#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/StandardizedPath.hpp"
#include "Views/Finder/FinderDrawerPresentation.hpp"
#include "Views/Finder/FinderDrawerShowHandling.hpp"

#include <QFileInfo>

#include <algorithm>

namespace quaymark {

QList<QList<FinderDrawerFolder>> FinderDrawerView::tiledRows(const QList<FinderDrawerFolder>& roots)
{
    return FinderDrawerPresentation::tiledRows(roots);
}

double FinderDrawerView::tiledRowHeight(double availableHeight, qsizetype rowCount)
{
    double height = availableHeight;
    if (rowCount == 2)
        height = (availableHeight - kTiledSpacing) * 0.5;
    else if (rowCount >= 3)
        height = (availableHeight - 2 * kTiledSpacing) / 2.3;
    return std::max(height, 1.0);
}

bool FinderDrawerView::isFileListDimmed(const FinderDrawerFolder& root, const FinderDrawerFolder& current) const
{
    if (!trimmedSearchText().isEmpty())
        return false;
    if (hoveredColumnID == root.id)
        return false;
    if (selection.isEmpty())
        return true;
    return !selectionBelongs(current.url);
}

bool FinderDrawerView::selectionBelongs(const QUrl& folderURL) const
{
    const QString folder = standardizedPath(folderURL);
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QUrl& selected : selection) {
        const QString path = standardizedPath(selected);
        if (path != folder && !path.startsWith(prefix))
            return false;
    }
    return true;
}

std::optional<double> FinderDrawerView::focusedListBodyHeight(const FinderDrawerFolder& root,
                                                               const FinderDrawerFolder& folder) const
{
    const QList<FinderDrawerFileSection> sections = listedSections(root, folder);
    const bool singleUntitled = sections.size() == 1 && sections.first().title.isEmpty();
    qsizetype rows = 0;
    qsizetype titled = 0;
    for (const FinderDrawerFileSection& section : sections) {
        if (section.items.isEmpty())
            continue;
        rows += section.items.size();
        if (!section.title.isEmpty())
            ++titled;
    }
    if (rows == 0)
        return std::nullopt;
    if (singleUntitled)
        return kFocusedRowHeight * double(rows);
    return kFocusedRowHeight * double(rows) + kFocusedSectionHeaderHeight * double(titled);
}

std::optional<double> FinderDrawerView::focusedLayoutHeight() const
{
    FinderDrawerShowHandling::FocusedHeightInput input;
    input.foldersAreTiled = foldersAreTiled.value();
    input.isInLinkMode = isLinkMode();
    input.isUnfolding = isUnfolding;
    input.isLoading = isLoading;
    input.searchFieldHeight = searchFieldHeight;
    if (const std::optional<FinderDrawerFolder> root = focusedRootFolder()) {
        const FinderDrawerFolder shown = visibleFolder(*root);
        input.hasFocusedRootFolder = true;
        input.shownFolderHasItems = !shown.items.isEmpty();
        input.shownFolderIsLoading = loadingFolderPaths.contains(shown.id);
        input.listBodyHeight = focusedListBodyHeight(*root, shown);
    }
    return FinderDrawerShowHandling::focusedContentHeight(input);
}

void FinderDrawerView::focusFolder(const QUrl& url, const FinderDrawerFolder& root)
{
    const QString target = standardizedPath(url);
    const FinderDrawerFolder visible = visibleFolder(root);
    if (target == standardizedPath(visible.displayURL.value_or(visible.url)))
        return;
    rememberRecentAccess(QUrl::fromLocalFile(target), !root.id.startsWith(recentPrefix));
    focusedRootFolderID = root.id;
    focusedForwardStacks.insert(root.id, {});
    if (!focusedPathStartURLs.contains(root.id))
        focusedPathStartURLs.insert(root.id, QUrl::fromLocalFile(standardizedPath(root.url)));
    selectedItemIDs.clear();
    selection.clear();
    if (setFocusedPreviewWidth && showsPreviewPane())
        setFocusedPreviewWidth(true, false);
    else if (setFocusedFolderWidth && !showsPreviewPane())
        setFocusedFolderWidth(true);
    if (target == standardizedPath(root.url)) {
        navigationStacks.remove(root.id);
        loadingFolderPaths.remove(root.id);
        applySizeForFolder(root.items.size());
        Q_EMIT changed();
        return;
    }
    auto stack = navigationStacks.find(root.id);
    if (stack != navigationStacks.end()) {
        for (qsizetype i = 0; i < stack->size(); ++i) {
            const FinderDrawerFolder& folder = stack->at(i);
            if (standardizedPath(folder.url) != target && standardizedPath(folder.displayURL.value_or(folder.url)) != target)
                continue;
            stack->resize(i + 1);
            loadingFolderPaths.remove(target);
            const FinderDrawerFolder kept = stack->last();
            if (kept.items.isEmpty() && !loadingFolderPaths.contains(kept.id))
                refreshFolder(kept, root.id);
            else
                applySizeForFolder(kept.items.size());
            Q_EMIT changed();
            return;
        }
    }
    const FinderDrawerFolder opened = placeholderFolder(QUrl::fromLocalFile(target));
    appendFocusedNavigation(opened, root);
    listInBackground(opened, root.id);
    Q_EMIT changed();
}

void FinderDrawerView::saveColumnWidth(double width)
{
    QMap<QString, double> widths = columnWidths.value();
    widths.insert(QStringLiteral("*"), width);
    columnWidths = widths;
    Q_EMIT changed();
}

} // namespace quaymark
