#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/StandardizedPath.hpp"

#include <QPointer>

#include <algorithm>
#include <cmath>

namespace quaymark {

namespace {

QString finderNavigationPath(const QUrl& url)
{
    return standardizedPath(url);
}

QString finderShownPath(const FinderDrawerFolder& folder)
{
    return standardizedPath(folder.displayURL.value_or(folder.url));
}

} // namespace

void FinderDrawerView::enter(const FinderDrawerFileItem& item, const FinderDrawerFolder& root)
{
    if (!item.isDirectory)
        return;
    const QUrl location = item.targetURL.value_or(item.url);
    if (root.id.startsWith(recentPrefix) && enterRecentAccessItem(item, root))
        return;
    if (root.id == FinderDrawerFolder::spotlightID) {
        // A result from elsewhere opens under the root folder that holds it, else as a recent location;
        // the drawer stays open meanwhile and shows its root folders until the location is found.
        if (holdDrawerOpen)
            holdDrawerOpen();
        searchText.clear();
        runSpotlightSearch(QString());
        exitFocusedMode();
        openRecentAccess(FinderDrawerRecentAccessEntry{finderNavigationPath(location), 0});
        Q_EMIT changed();
        return;
    }
    rememberRecentAccess(location, !root.id.startsWith(recentPrefix));
    const FinderDrawerFolder current = visibleFolder(root);
    const QUrl currentURL = QUrl::fromLocalFile(finderShownPath(current));
    if (focusedRootFolderID != root.id || !focusedPathStartURLs.contains(root.id))
        focusedPathStartURLs.insert(root.id, currentURL);
    const FinderDrawerFolder entered = FinderDrawerFolder::openedFrom(item, current);
    appendFocusedNavigation(entered, root);
    focusedForwardStacks.insert(root.id, {});
    focusedRootFolderID = root.id;
    selectedItemIDs.clear();
    selection.clear();
    if (setFocusedFolderWidth && !showsPreviewPane())
        setFocusedFolderWidth(true);
    else if (setFocusedPreviewWidth && showsPreviewPane())
        setFocusedPreviewWidth(true, false);
    updateEstimatedFocusedHeight(location, !isLinkMode());
    listInBackground(entered, root.id);
    Q_EMIT changed();
}

void FinderDrawerView::open(const QList<QUrl>& urls)
{
    if (urls.isEmpty())
        return;
    if (closeDrawer)
        closeDrawer();
    if (openURLs)
        openURLs(urls);
}

bool FinderDrawerView::canGoBack(const FinderDrawerFolder& root) const
{
    const auto stack = navigationStacks.constFind(root.id);
    return stack != navigationStacks.constEnd() && stack->size() > 1;
}

void FinderDrawerView::goBackInFocusedFolder(const FinderDrawerFolder& root)
{
    auto stack = navigationStacks.find(root.id);
    if (stack == navigationStacks.end() || stack->size() < 2)
        return;
    focusedForwardStacks[root.id].append(stack->takeLast());
    if (stack->size() > 1) {
        const FinderDrawerFolder shown = stack->last();
        if (shown.items.isEmpty() && !loadingFolderPaths.contains(shown.id))
            refreshFolder(shown, root.id);
    } else {
        navigationStacks.erase(stack);
    }
    rememberRecentAccess(visibleFolder(root).url, !root.id.startsWith(recentPrefix));
    selectedItemIDs.clear();
    selection.clear();
    Q_EMIT changed();
}

void FinderDrawerView::exitFocusedMode()
{
    focusedRootFolderID.reset();
    navigationStacks.clear();
    focusedForwardStacks.clear();
    focusedPathStartURLs.clear();
    selectedItemIDs.clear();
    selection.clear();
    if (setFocusedFolderWidth)
        setFocusedFolderWidth(false);
    if (setFocusedPreviewWidth)
        setFocusedPreviewWidth(false, false);
    Q_EMIT changed();
}

void FinderDrawerView::appendFocusedNavigation(const FinderDrawerFolder& folder, const FinderDrawerFolder& root)
{
    QList<FinderDrawerFolder>& stack = navigationStacks[root.id];
    if (stack.isEmpty() || stack.first().id != root.id)
        stack = {root};
    stack.append(folder);
}

void FinderDrawerView::finishLoading(const FinderDrawerFolder& folder, const QList<FinderDrawerFileItem>& items,
                                     const QString& rootID)
{
    loadingFolderPaths.remove(folder.id);
    // A listing that lands after the folder left its stack is dropped.
    auto stack = navigationStacks.find(rootID);
    for (qsizetype i = stack == navigationStacks.end() ? -1 : stack->size() - 1; i >= 0; --i) {
        if (stack->at(i).id != folder.id)
            continue;
        FinderDrawerFolder listed = folder;
        listed.items = items;
        (*stack)[i] = std::move(listed);
        if (focusedRootFolderID == rootID && visibleFolder(FinderDrawerFolder{rootID}).id == folder.id)
            applySizeForFolder(items.size());
        break;
    }
    Q_EMIT changed();
}

void FinderDrawerView::refreshFolder(const FinderDrawerFolder& folder, const QString& rootID)
{
    refreshFolder(folder, rootID, {}, std::nullopt, {}, false);
}

void FinderDrawerView::listInBackground(const FinderDrawerFolder& folder, const QString& rootID)
{
    loadingFolderPaths.insert(folder.id);
    const QString path = folder.url.toLocalFile();
    QPointer<FinderDrawerView> self(this);
    executor(
        this, [lister = lister, path] { return lister(path); },
        [self, folder, rootID](QList<FinderDrawerFileItem> items) {
            if (self)
                self->finishLoading(folder, items, rootID);
        });
}

bool FinderDrawerView::showsPreviewPane() const
{
    return focusedRootFolderID.has_value() && showsPreview.value();
}

FinderDrawerView::FocusedWidths FinderDrawerView::focusedWidths(double listWidth, bool previewShown)
{
    double clamped = kDefaultFocusedListWidth;
    if (std::isfinite(listWidth))
        clamped = std::clamp(listWidth, kMinimumFocusedListWidth, kMaximumFocusedListWidth);
    const double content = clamped + (previewShown ? kPreviewPaneWidth + 1 : 0);
    FocusedWidths widths;
    if (previewShown) {
        const double room = content - 1;
        if (room < 0)
            return {};
        widths.list = std::max(std::min(room / 2, kMinimumFocusedListWidth), room - kPreviewPaneWidth);
        widths.preview = room - widths.list;
    } else {
        widths.list = content;
    }
    widths.list = std::min(widths.list, clamped);
    return widths;
}

double FinderDrawerView::estimatedFocusedHeight(qsizetype entryCount, double fieldHeight, bool hasFolderBar)
{
    const double rows = entryCount == 0 ? 96 : kFocusedRowHeight * double(entryCount) + 80;
    return fieldHeight + kColumnHeaderHeight + (hasFolderBar ? 53 : 0) + rows + 12;
}

void FinderDrawerView::applySizeForFolder(qsizetype entryCount)
{
    // The listing is known: an estimate still counting is no longer wanted.
    poolResults.cancel(QStringLiteral("focusedHeight"));
    if (updateFocusedContentHeight)
        updateFocusedContentHeight(estimatedFocusedHeight(entryCount, searchFieldHeight, !isLinkMode()));
}

} // namespace quaymark
