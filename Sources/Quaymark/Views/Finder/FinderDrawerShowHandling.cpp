#include "Views/Finder/FinderDrawerShowHandling.hpp"

#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"

namespace quaymark {

FinderDrawerWidthCommands FinderDrawerWidthCommands::of(FinderDrawerController& controller)
{
    FinderDrawerWidthCommands commands;
    commands.setFocusedFolderWidth = [&controller](bool enabled) { controller.setFocusedFolderWidth(enabled); };
    commands.setFocusedPreviewWidth = [&controller](bool enabled, bool animated) {
        controller.setFocusedPreviewWidth(enabled, animated);
    };
    commands.updateFocusedContentHeight = [&controller](std::optional<double> height) {
        controller.updateFocusedContentHeight(height);
    };
    return commands;
}

bool FinderDrawerShowHandling::shouldAutoRestore(const QList<FinderDrawerRecentVisit>& entries,
                                                 const std::optional<FinderDrawerRecentVisit>& suppressed,
                                                 const QDateTime& now)
{
    if (entries.isEmpty() || !entries.constFirst().visitedAt.isValid())
        return false;
    const FinderDrawerRecentVisit& newest = entries.constFirst();
    std::optional<FinderDrawerRecentAccessSuppression> suppression;
    if (suppressed && suppressed->visitedAt.isValid())
        suppression = FinderDrawerRecentAccessSuppression{suppressed->path, finderDrawerReferenceSeconds(suppressed->visitedAt)};
    return FinderDrawerRecentAccessStore::shouldAutoRestore(
        {FinderDrawerRecentAccessEntry{newest.path, finderDrawerReferenceSeconds(newest.visitedAt)}}, suppression, now);
}

FinderDrawerShowHandling::WillShowPlan FinderDrawerShowHandling::willShow(const WillShowInput& input)
{
    WillShowPlan plan;
    if (input.linkModeFolderURL) {
        plan.opening = Opening::linkFolder;
        plan.linkFolderURL = input.linkModeFolderURL;
        plan.linkFileURL = input.linkModeFileURL;
        return plan;
    }
    plan.leavesLinkMode = input.isInLinkMode;
    if (!input.foldersAreTiled || input.isUnfolding)
        return plan;
    if (shouldAutoRestore(input.validEntries, input.suppression, input.now)) {
        plan.opening = Opening::recentFolder;
        plan.restoredEntry = input.validEntries.constFirst();
        return plan;
    }
    plan.opening = Opening::rootFolders;
    return plan;
}

FinderDrawerShowHandling::DidShowPlan FinderDrawerShowHandling::didShow(bool foldersAreTiled, bool isInLinkMode,
                                                                      bool isUnfolding)
{
    DidShowPlan plan;
    plan.loadsTagCatalog = foldersAreTiled || isInLinkMode;
    plan.refreshesLinkFolder = isInLinkMode;
    plan.autoRestoresRecentAccess = !isInLinkMode && foldersAreTiled && !isUnfolding;
    return plan;
}

std::optional<double> FinderDrawerShowHandling::focusedContentHeight(const FocusedHeightInput& input)
{
    if (!input.foldersAreTiled && !input.isInLinkMode)
        return std::nullopt;
    if (input.isUnfolding || !input.hasFocusedRootFolder)
        return std::nullopt;
    if (!input.shownFolderHasItems && (input.shownFolderIsLoading || input.isLoading))
        return std::nullopt;
    double part = 96;
    if (input.listBodyHeight)
        part = *input.listBodyHeight < 28 ? 108 : *input.listBodyHeight + 80;
    const double folderBar = input.isInLinkMode ? 0 : 53;
    return input.searchFieldHeight + 52 + folderBar + part + 12;
}

void FinderDrawerShowHandling::exitFocusedMode(FinderDrawerFocusState& state, const FinderDrawerWidthCommands& widths)
{
    state.focusedRootFolderID.reset();
    if (widths.setFocusedFolderWidth)
        widths.setFocusedFolderWidth(false);
    if (widths.setFocusedPreviewWidth)
        widths.setFocusedPreviewWidth(false, false);
    state.navigationStacks.clear();
    state.focusedForwardStacks.clear();
    state.focusedPathStartURLs.clear();
    state.selectedItemIDs.clear();
    state.hasSelection = false;
}

void FinderDrawerShowHandling::resetToDefault(QuaymarkConfigurationStore& store, FinderDrawerFocusState& state,
                                              std::optional<QString>& folderPendingDeletion,
                                              const FinderDrawerWidthCommands& widths)
{
    store.updateConfiguration([](QuaymarkConfiguration& configuration) {
        configuration.finderDrawer.addedFolderPaths.clear();
        configuration.finderDrawer.hiddenFolderPaths.clear();
        configuration.finderDrawer.sidebarOrder.clear();
        configuration.finderDrawer.hasCustomSidebarOrder = false;
    });
    folderPendingDeletion.reset();
    state.navigationStacks.clear();
    state.focusedPathStartURLs.clear();
    state.focusedRootFolderID.reset();
    if (widths.setFocusedFolderWidth)
        widths.setFocusedFolderWidth(false);
    if (widths.setFocusedPreviewWidth)
        widths.setFocusedPreviewWidth(false, false);
    state.selectedItemIDs.clear();
    state.hasSelection = false;
}

} // namespace quaymark
