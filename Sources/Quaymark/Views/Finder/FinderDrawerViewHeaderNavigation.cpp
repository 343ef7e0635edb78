#include "Views/Finder/FinderDrawerView.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderSidebarService.hpp"

namespace quaymark {

void FinderDrawerView::goBackOrExitFocus(const FinderDrawerFolder& root)
{
    if (canGoBack(root)) {
        goBack(root);
        return;
    }
    if (isLinkMode())
        return;
    // Out of focus, the paths kept for a later return.
    focusedRootFolderID.reset();
    if (setFocusedFolderWidth)
        setFocusedFolderWidth(false);
    if (setFocusedPreviewWidth)
        setFocusedPreviewWidth(false, false);
    selectedItemIDs.clear();
    selection.clear();
    Q_EMIT changed();
}

void FinderDrawerView::goBackOrReturnToDefaultFolders(const FinderDrawerFolder& root)
{
    if (canGoBack(root))
        goBackInFocusedFolder(root);
    else
        returnToDefaultFolders();
}

void FinderDrawerView::toggleShowsPreview()
{
    showsPreview = !showsPreview.value();
    if (showsPreview.value()) {
        if (setFocusedPreviewWidth)
            setFocusedPreviewWidth(true, true);
    } else if (setFocusedFolderWidth) {
        setFocusedFolderWidth(true);
    }
    Q_EMIT changed();
}

void FinderDrawerView::deleteCurrentRecentAccessRecord()
{
    if (!recentAccessFolder)
        return;
    // Every entry of the shown path goes; the column moves on to the next valid location.
    clearRecentAccessSuppression();
    removeRecentAccess(standardizedPath(standardizedFileURL(recentAccessFolder->url)));
}

QString FinderDrawerView::displayName(const QString& path)
{
    if (path == QStringLiteral("/Users"))
        return QuaymarkL10n::string(QStringLiteral("finderSidebar.users"), QStringLiteral("Users"));
    const QString name = FinderSidebarService::displayName(path);
    if (!name.isEmpty())
        return name;
    return QUrl::fromLocalFile(path).fileName();
}

} // namespace quaymark
