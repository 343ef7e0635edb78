#include "Views/Finder/FinderDrawerView.hpp"

#include "Models/StandardizedPath.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Views/Finder/FinderDrawerShowHandling.hpp"

namespace quaymark {

namespace {

const QString kAutoRestoreTask = QStringLiteral("autoRestore");

// Whether `path` is `folder` or lies below it.
bool finderRestorePathIsIn(const QString& path, const QString& folder)
{
    if (path == folder)
        return true;
    return path.startsWith(folder == QStringLiteral("/") ? folder : folder + u'/');
}

} // namespace

std::optional<FinderDrawerFolder> FinderDrawerView::homepageRootFolder(const QUrl& url, const QList<FinderDrawerFolder>& roots)
{
    const QString path = standardizedPath(url);
    std::optional<FinderDrawerFolder> best;
    qsizetype bestLength = -1;
    for (const FinderDrawerFolder& root : roots) {
        const QString rootPath = standardizedPath(root.url);
        if (!finderRestorePathIsIn(path, rootPath) || rootPath.size() <= bestLength)
            continue;
        best = root;
        bestLength = rootPath.size();
    }
    return best;
}

std::optional<FinderDrawerNavigationRestoreContext> FinderDrawerView::recentAccessRestoreContext(
    const FinderDrawerRecentAccessEntry& entry, const QList<FinderDrawerFolder>& roots, const SnapshotReader& reader)
{
    const QUrl target = standardizedFileURL(QUrl::fromLocalFile(entry.path));
    std::optional<FinderDrawerFolder> folder;
    if (reader) {
        folder = reader(target, standardizedPath(target));
        if (!folder)
            return std::nullopt;
    } else {
        folder = placeholderFolder(target);
    }
    const std::optional<FinderDrawerFolder> root = homepageRootFolder(target, roots);
    if (!root) {
        FinderDrawerFolder pseudo = *folder;
        pseudo.id = recentPrefix + standardizedPath(folder->url);
        return FinderDrawerNavigationRestoreContext{pseudo, {pseudo}, standardizedFileURL(pseudo.url)};
    }
    return FinderDrawerNavigationRestoreContext{*root, navigationStack(*root, *folder), standardizedFileURL(root->url)};
}

void FinderDrawerView::applyFocusedWidth(bool protectsResize)
{
    if (showsPreviewPane()) {
        if (setFocusedPreviewWidth)
            setFocusedPreviewWidth(true, false);
    } else if (protectsResize || !useUnprotectedFocusedFolderWidth) {
        if (setFocusedFolderWidth)
            setFocusedFolderWidth(true);
    } else {
        useUnprotectedFocusedFolderWidth();
    }
}

void FinderDrawerView::applyRecentAccessRestoreContext(const FinderDrawerNavigationRestoreContext& context,
                                                       bool preservesSelection, bool protectsResize)
{
    const QString key = context.rootFolder.id;
    if (key.startsWith(recentPrefix))
        recentAccessFolder = context.rootFolder;
    if (context.navigationStack.size() < 2)
        navigationStacks.remove(key);
    else
        navigationStacks.insert(key, context.navigationStack);
    focusedForwardStacks.insert(key, {});
    focusedPathStartURLs.insert(key, standardizedFileURL(context.startURL));
    focusedRootFolderID = key;
    const QUrl shown = context.navigationStack.isEmpty() ? context.rootFolder.url : context.navigationStack.constLast().url;
    if (!preservesSelection || !selectionBelongs(shown)) {
        selectedItemIDs.clear();
        selection.clear();
    }
    applyFocusedWidth(protectsResize);
    Q_EMIT changed();
}

void FinderDrawerView::prepareRecentAccessAutoRestore(const FinderDrawerRecentAccessEntry& entry)
{
    const QString target = standardizedPath(QUrl::fromLocalFile(entry.path));
    if (focusedRootFolderID) {
        for (const FinderDrawerFolder& root : displayedRootFolders()) {
            if (root.id != *focusedRootFolderID)
                continue;
            const FinderDrawerFolder shown = visibleFolder(root);
            if (!shown.items.isEmpty()
                && (standardizedPath(shown.url) == target
                    || standardizedPath(shown.displayURL.value_or(shown.url)) == target)) {
                applyFocusedWidth(false);
                return;
            }
        }
    }
    const std::optional<FinderDrawerNavigationRestoreContext> context =
        recentAccessRestoreContext(entry, orderedFolders(), {});
    if (!context)
        return;
    applyRecentAccessRestoreContext(*context, true, false);
    loadingFolderPaths.insert(context->navigationStack.isEmpty() ? context->rootFolder.id
                                                                 : context->navigationStack.constLast().id);
}

void FinderDrawerView::autoRestoreRecentAccess()
{
    struct Outcome {
        bool restores = false;
        std::optional<FinderDrawerNavigationRestoreContext> context;
    };
    const QList<FinderDrawerRecentAccessEntry> stored = recentAccessEntries();
    const std::optional<FinderDrawerRecentAccessSuppression> suppression = recentAccessSuppression();
    const QDateTime moment = now();
    const QList<FinderDrawerFolder> roots = orderedFolders();
    auto valid = validRecentEntries ? validRecentEntries : [](const QList<FinderDrawerRecentAccessEntry>& entries) {
        return FinderDrawerRecentAccessStore::validEntries(entries);
    };
    SnapshotReader reader = folderSnapshot;
    poolResults.start<Outcome>(
        kAutoRestoreTask,
        [stored, suppression, moment, roots, valid, reader] {
            Outcome outcome;
            const QList<FinderDrawerRecentAccessEntry> entries = valid(stored);
            if (!FinderDrawerRecentAccessStore::shouldAutoRestore(entries, suppression, moment))
                return outcome;
            outcome.restores = true;
            outcome.context = recentAccessRestoreContext(entries.constFirst(), roots, reader);
            return outcome;
        },
        [this](Outcome outcome) {
            if (isLinkMode())
                return;
            if (!outcome.restores || !outcome.context) {
                // A prepared restore whose folder is gone, or no longer due, leaves focused mode.
                if (focusedRootFolderID)
                    exitFocusedMode();
                return;
            }
            const FinderDrawerNavigationRestoreContext& context = *outcome.context;
            loadingFolderPaths.remove(context.navigationStack.isEmpty() ? context.rootFolder.id
                                                                        : context.navigationStack.constLast().id);
            applyRecentAccessRestoreContext(context, true, false);
        });
}

void FinderDrawerView::handleWillShow(const std::optional<QUrl>& linkFolderURL, const std::optional<QUrl>& linkFile)
{
    // The stored list decides here; which folders still exist is asked after the window shows.
    const QList<FinderDrawerRecentAccessEntry> entries = recentAccessEntries();
    FinderDrawerShowHandling::WillShowInput input;
    input.linkModeFolderURL = linkFolderURL;
    input.linkModeFileURL = linkFile;
    input.isInLinkMode = isLinkMode();
    input.foldersAreTiled = foldersAreTiled.value();
    input.isUnfolding = isUnfolding;
    for (const FinderDrawerRecentAccessEntry& entry : entries)
        input.validEntries.append({entry.path, finderDrawerReferenceDate(entry.visitedAt)});
    if (const std::optional<FinderDrawerRecentAccessSuppression> suppressed = recentAccessSuppression())
        input.suppression = FinderDrawerRecentVisit{suppressed->path, finderDrawerReferenceDate(suppressed->visitedAt)};
    input.now = now();
    const FinderDrawerShowHandling::WillShowPlan plan = FinderDrawerShowHandling::willShow(input);

    if (plan.opening == FinderDrawerShowHandling::Opening::linkFolder) {
        poolResults.cancel(kAutoRestoreTask);
        enterLinkFolder(*plan.linkFolderURL);
        linkFileURL = plan.linkFileURL;
        if (linkFileURL) {
            selectedItemIDs = {standardizedPath(*linkFileURL)};
            selection = {*linkFileURL};
        }
        Q_EMIT changed();
        return;
    }
    linkFileURL.reset();
    if (plan.leavesLinkMode || linkFolder) {
        linkFolder.reset();
        searchText.clear();
        exitFocusedMode();
    }
    if (plan.opening == FinderDrawerShowHandling::Opening::recentFolder) {
        prepareRecentAccessAutoRestore(entries.constFirst());
        updateEstimatedFocusedHeight(QUrl::fromLocalFile(entries.constFirst().path), true);
    } else if (plan.opening == FinderDrawerShowHandling::Opening::rootFolders) {
        exitFocusedMode();
    }
    Q_EMIT changed();
}

void FinderDrawerView::handleDidShow()
{
    if (linkFolder) {
        refreshFolder(*linkFolder, linkFolder->id);
        return;
    }
    if (!foldersAreTiled.value() || isUnfolding)
        return;
    autoRestoreRecentAccess();
    refreshDisplayedRecentAccessFolder(std::nullopt);
}

void FinderDrawerView::enterLinkFolder(const QUrl& url)
{
    const QUrl location = standardizedFileURL(url);
    const QString key = linkPrefix + standardizedPath(location);
    std::optional<FinderDrawerFolder> kept;
    if (linkFolder && linkFolder->id == key)
        kept = linkFolder;
    exitFocusedMode();
    searchText.clear();
    if (!kept) {
        FinderDrawerFolder folder;
        folder.id = key;
        folder.name = FinderSidebarService::displayName(standardizedPath(location));
        folder.url = location;
        kept = folder;
    }
    linkFolder = kept;
    focusedRootFolderID = key;
    focusedPathStartURLs.insert(key, location);
    applyFocusedWidth(false);
    updateEstimatedFocusedHeight(location, false);
    Q_EMIT changed();
}

} // namespace quaymark
