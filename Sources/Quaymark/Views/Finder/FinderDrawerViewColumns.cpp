#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/StandardizedPath.hpp"
#include "Views/Finder/FinderDrawerPresentation.hpp"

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

QList<FinderDrawerView::FileSection> FinderDrawerView::fileSections(const FinderDrawerFolder& folder) const
{
    const QString mode = sortMode(folder.url.toLocalFile());
    const QList<FinderDrawerFileItem> items = sortedItems(folder);
    // Titled groups come with the sort modes that have them; until then one untitled section.
    if (mode == QLatin1String("none") || mode == QLatin1String("name") || !groupTitle)
        return {FileSection{QStringLiteral("all"), 0, QString(), items}};
    QList<FileSection> sections;
    FileSection current;
    bool open = false;
    for (const FinderDrawerFileItem& item : items) {
        const QString title = groupTitle(item, mode);
        if (open && title == current.title) {
            current.items.append(item);
            continue;
        }
        if (open)
            sections.append(current);
        const int index = int(sections.size());
        current = FileSection{mode + u'-' + QString::number(index), index, title, {item}};
        open = true;
    }
    if (open)
        sections.append(current);
    return sections;
}

std::optional<double> FinderDrawerView::focusedListBodyHeight(const FinderDrawerFolder& root,
                                                               const FinderDrawerFolder& folder) const
{
    QList<FileSection> sections;
    if (!trimmedSearchText().isEmpty()) {
        FileSection matches{QStringLiteral("search"), 0, QString(), {}};
        for (const FinderDrawerFileItem& item : sortedItems(folder))
            if (matchesSearch(item))
                matches.items.append(item);
        sections.append(matches);
        const QList<FinderDrawerFileItem> extras = focusedSpotlightExtras(root);
        if (!extras.isEmpty())
            sections.append(FileSection{QStringLiteral("spotlight"), 1, QStringLiteral("-"), extras});
    } else {
        sections = fileSections(folder);
    }
    const bool singleUntitled = sections.size() == 1 && sections.first().title.isEmpty();
    qsizetype rows = 0;
    qsizetype titled = 0;
    for (const FileSection& section : sections) {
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
