#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Files/DirectoryListing.hpp"

#include <QDir>

namespace quaymark {

namespace {

QStringList finderStackComponents(const QString& path)
{
    return path.split(u'/', Qt::SkipEmptyParts);
}

// A directory URL one component below `base`.
QUrl finderStackChild(const QUrl& base, const QString& component)
{
    const QString path = base.toLocalFile();
    return QUrl::fromLocalFile(path.endsWith(u'/') ? path + component : path + u'/' + component);
}

} // namespace

QList<QUrl> FinderDrawerView::pathURLs(const QUrl& start, const QUrl& target)
{
    const QUrl s = standardizedFileURL(start);
    const QUrl t = standardizedFileURL(target);
    const QString startPath = standardizedPath(s);
    const QString targetPath = standardizedPath(t);
    if (startPath == targetPath)
        return {t};
    const QStringList startParts = finderStackComponents(startPath);
    const QStringList targetParts = finderStackComponents(targetPath);
    if (targetParts.size() >= startParts.size() && targetParts.mid(0, startParts.size()) == startParts) {
        QList<QUrl> urls{s};
        QUrl current = s;
        for (qsizetype i = startParts.size(); i < targetParts.size(); ++i) {
            current = finderStackChild(current, targetParts.at(i));
            urls.append(current);
        }
        return urls;
    }
    return {standardizedFileURL(t.adjusted(QUrl::RemoveFilename | QUrl::StripTrailingSlash)), t};
}

QList<FinderDrawerFolder> FinderDrawerView::navigationStack(const FinderDrawerFolder& root, const FinderDrawerFolder& target)
{
    const QUrl t = standardizedFileURL(target.url);
    const QList<QUrl> urls = pathURLs(root.url, t);
    if (urls.size() < 2)
        return {root};
    QList<FinderDrawerFolder> stack{root};
    for (qsizetype i = 1; i + 1 < urls.size(); ++i)
        stack.append(placeholderFolder(urls.at(i)));
    FinderDrawerFolder last = target;
    last.id = standardizedPath(t);
    last.url = t;
    stack.append(std::move(last));
    return stack;
}

FinderDrawerFolder FinderDrawerView::placeholderFolder(const QUrl& url)
{
    const QUrl u = standardizedFileURL(url);
    const QString path = standardizedPath(u);
    FinderDrawerFolder folder;
    folder.id = path;
    folder.name = FinderSidebarService::displayName(path);
    if (folder.name.isEmpty())
        folder.name = u.fileName();
    folder.url = u;
    folder.displayURL = u;
    folder.iconURL = u;
    return folder;
}

QUrl FinderDrawerView::displayURL(const FinderDrawerFileItem& item, const FinderDrawerFolder& folder)
{
    // Opening keeps the path the user followed: the folder model's rule.
    return FinderDrawerFolder::openedFrom(item, folder).displayURL.value_or(item.url);
}

void FinderDrawerView::goBack(const FinderDrawerFolder& root)
{
    auto stack = navigationStacks.find(root.id);
    if (stack == navigationStacks.end() || stack->size() <= 1)
        return;
    stack->removeLast();
    if (stack->size() < 2) {
        navigationStacks.erase(stack);
        focusedRootFolderID.reset();
        if (setFocusedFolderWidth)
            setFocusedFolderWidth(false);
        if (setFocusedPreviewWidth)
            setFocusedPreviewWidth(false, false);
    }
    rememberRecentAccess(visibleFolder(root).url, !root.id.startsWith(recentPrefix));
    selectedItemIDs.clear();
    selection.clear();
    Q_EMIT changed();
}

bool FinderDrawerView::canGoForward(const FinderDrawerFolder& root) const
{
    return !focusedForwardStacks.value(root.id).isEmpty();
}

void FinderDrawerView::goForwardInFocusedFolder(const FinderDrawerFolder& root)
{
    auto forward = focusedForwardStacks.find(root.id);
    if (forward == focusedForwardStacks.end() || forward->isEmpty())
        return;
    const FinderDrawerFolder folder = forward->takeLast();
    appendFocusedNavigation(folder, root);
    focusedRootFolderID = root.id;
    selectedItemIDs.clear();
    selection.clear();
    rememberRecentAccess(folder.url, !root.id.startsWith(recentPrefix));
    if (folder.items.isEmpty() && !loadingFolderPaths.contains(folder.id)) {
        updateEstimatedFocusedHeight(folder.url, !isLinkMode());
        listInBackground(folder, root.id);
    } else {
        applySizeForFolder(folder.items.size());
    }
    Q_EMIT changed();
}

qsizetype FinderDrawerView::focusedEntryCount(const QString& folderPath, bool showsHidden)
{
    // The folder read by its path's bytes, as the listing reads it.
    std::optional<platform::OpenFolder> folder = platform::OpenFolder::open(folderPath);
    if (!folder)
        return 0;
    const platform::FolderNames names = folder->names(platform::DirectoryListing::kMaximumEntries);
    qsizetype count = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QByteArrayView name(names.name(i));
        if (name == "Icon\r" || name == ".DS_Store")
            continue;
        if (!showsHidden && name.startsWith('.'))
            continue;
        ++count;
    }
    return count;
}

double FinderDrawerView::estimatedFocusedHeight(const QUrl& folder, double fieldHeight, bool hasFolderBar,
                                                bool showsHidden)
{
    return estimatedFocusedHeight(focusedEntryCount(folder.toLocalFile(), showsHidden), fieldHeight, hasFolderBar);
}

void FinderDrawerView::updateEstimatedFocusedHeight(const QUrl& folder, bool hasFolderBar)
{
    if (!updateFocusedContentHeight)
        return;
    const bool hidden = showsHiddenFiles ? showsHiddenFiles() : false;
    const double field = searchFieldHeight;
    const QString path = folder.toLocalFile();
    poolResults.start<double>(
        QStringLiteral("focusedHeight"),
        [path, field, hasFolderBar, hidden] {
            return estimatedFocusedHeight(focusedEntryCount(path, hidden), field, hasFolderBar);
        },
        [this](double height) {
            if (updateFocusedContentHeight)
                updateFocusedContentHeight(height);
        });
}

} // namespace quaymark
