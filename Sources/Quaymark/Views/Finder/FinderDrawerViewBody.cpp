#include "Views/Finder/FinderDrawerView.hpp"

namespace quaymark {

FinderDrawerView::Presentation FinderDrawerView::presentation() const
{
    if (linkFileURL && linkFolder)
        return Presentation::linkFile;
    if (!isLinkMode() && (!foldersAreTiled.value() || isUnfolding))
        return Presentation::folded;
    return Presentation::browsing;
}

FinderDrawerView::BrowsingContent FinderDrawerView::browsingContent() const
{
    if (!isLinkMode() && isLoading && folders.isEmpty())
        return BrowsingContent::loadingPlaceholder;
    if (!displayedRootFolders().isEmpty())
        return BrowsingContent::folderContent;
    return BrowsingContent::emptyView;
}

void FinderDrawerView::unfoldFinder()
{
    isUnfolding = true;
    foldersAreTiled = true;
    if (onUnfold)
        onUnfold();
    // The folded list was read without listings: the columns list their roots now.
    for (const FinderDrawerFolder& root : folders)
        if (root.items.isEmpty())
            refreshFolder(root, root.id);
    Q_EMIT changed();
}

void FinderDrawerView::finishUnfolding()
{
    isUnfolding = false;
    Q_EMIT changed();
}

} // namespace quaymark
