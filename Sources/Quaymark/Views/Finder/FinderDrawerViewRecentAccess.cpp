#include "Views/Finder/FinderDrawerView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Views/Finder/FinderDrawerRefresh.hpp"

namespace quaymark {

namespace {

const QString kRecentColumnTask = QStringLiteral("recentColumn");
const QString kOpenRecentTask = QStringLiteral("openRecent");
const QString kRecentMenuTask = QStringLiteral("recentMenu");

QString finderRecentText(QuaymarkRuntimeStore& store, const QString& key)
{
    const std::optional<QByteArray> bytes = store.data(key);
    return bytes ? QString::fromUtf8(*bytes) : QString();
}

// The entries whose folders are not root folders, in order.
QList<FinderDrawerRecentAccessEntry> finderRecentOutsideRoots(const QList<FinderDrawerRecentAccessEntry>& entries,
                                                              const QSet<QString>& rootPaths)
{
    QList<FinderDrawerRecentAccessEntry> shown;
    for (const FinderDrawerRecentAccessEntry& entry : entries)
        if (!rootPaths.contains(standardizedPath(entry.path)))
            shown.append(entry);
    return shown;
}

} // namespace

QDateTime FinderDrawerView::now() const
{
    return m_scheduler->clock().now();
}

QList<FinderDrawerRecentAccessEntry> FinderDrawerView::recentAccessEntries() const
{
    QuaymarkRuntimeStore& store = recentAccessStore ? *recentAccessStore : QuaymarkRuntimeStore::shared();
    return FinderDrawerRecentAccessStore::entries(finderRecentText(store, FinderDrawerRecentAccessStore::foldersKey));
}

std::optional<FinderDrawerRecentAccessSuppression> FinderDrawerView::recentAccessSuppression() const
{
    QuaymarkRuntimeStore& store = recentAccessStore ? *recentAccessStore : QuaymarkRuntimeStore::shared();
    return FinderDrawerRecentAccessStore::suppression(finderRecentText(store, FinderDrawerRecentAccessStore::suppressionKey));
}

void FinderDrawerView::writeRecentAccess(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    QuaymarkRuntimeStore& store = recentAccessStore ? *recentAccessStore : QuaymarkRuntimeStore::shared();
    store.setData(FinderDrawerRecentAccessStore::text(entries).toUtf8(), FinderDrawerRecentAccessStore::foldersKey);
}

void FinderDrawerView::clearRecentAccessSuppression()
{
    QuaymarkRuntimeStore& store = recentAccessStore ? *recentAccessStore : QuaymarkRuntimeStore::shared();
    store.setData(FinderDrawerRecentAccessStore::text(std::optional<FinderDrawerRecentAccessSuppression>()).toUtf8(),
                  FinderDrawerRecentAccessStore::suppressionKey);
}

void FinderDrawerView::recordRecentAccessVisit(const QUrl& url)
{
    clearRecentAccessSuppression();
    writeRecentAccess(FinderDrawerRecentAccessStore::remembering(url, recentAccessEntries(), now()));
}

void FinderDrawerView::rememberRecentAccess(const QUrl& url, bool refreshesVisibleFolder)
{
    if (isLinkMode())
        return;
    recordRecentAccessVisit(url);
    if (!refreshesVisibleFolder)
        return;
    if (focusedRootFolderID && focusedRootFolderID->startsWith(recentPrefix))
        return;
    refreshDisplayedRecentAccessFolder(loadedFolder(url));
}

std::optional<FinderDrawerFolder> FinderDrawerView::loadedFolder(const QUrl& url) const
{
    const QString path = url.isLocalFile() ? url.toLocalFile() : url.path();
    auto matches = [this, &path](const FinderDrawerFolder& folder) {
        // A column still being listed is no listing to copy.
        return folder.id != FinderDrawerFolder::spotlightID && !loadingFolderPaths.contains(folder.id)
            && standardizedPath(folder.url) == path;
    };
    for (const FinderDrawerFolder& root : displayedRootFolders())
        if (matches(root))
            return root;
    for (const QList<FinderDrawerFolder>& stack : navigationStacks)
        for (const FinderDrawerFolder& folder : stack)
            if (matches(folder))
                return folder;
    return std::nullopt;
}

FinderDrawerFolder FinderDrawerView::recentAccessFolderCopy(const FinderDrawerFolder& folder)
{
    FinderDrawerFolder copy = folder;
    copy.id = recentPrefix + standardizedPath(folder.url);
    return copy;
}

QList<FinderDrawerRecentAccessEntry> FinderDrawerView::recentAccessDisplayEntries() const
{
    return finderRecentOutsideRoots(recentAccessEntries(), FinderDrawerRefresh::homepageFolderPaths(orderedFolders()));
}

std::function<QList<FinderDrawerRecentAccessEntry>(const QList<FinderDrawerRecentAccessEntry>&)>
FinderDrawerView::validRecentEntriesReader() const
{
    if (validRecentEntries)
        return validRecentEntries;
    return [](const QList<FinderDrawerRecentAccessEntry>& entries) { return FinderDrawerRecentAccessStore::validEntries(entries); };
}

void FinderDrawerView::loadRecentAccessMenuEntries(std::function<void(QList<FinderDrawerRecentAccessEntry>)> deliver)
{
    const QList<FinderDrawerRecentAccessEntry> stored = recentAccessEntries();
    const QSet<QString> rootPaths = FinderDrawerRefresh::homepageFolderPaths(orderedFolders());
    auto valid = validRecentEntriesReader();
    poolResults.start<QList<FinderDrawerRecentAccessEntry>>(
        kRecentMenuTask, [stored, rootPaths, valid] { return finderRecentOutsideRoots(valid(stored), rootPaths); },
        std::move(deliver));
}

void FinderDrawerView::refreshDisplayedRecentAccessFolder(const std::optional<FinderDrawerFolder>& preferredFolder)
{
    // Which folders still exist is asked off the main thread; the newest request wins.
    const QList<FinderDrawerRecentAccessEntry> stored = recentAccessEntries();
    const QSet<QString> rootPaths = FinderDrawerRefresh::homepageFolderPaths(orderedFolders());
    auto valid = validRecentEntriesReader();
    poolResults.start<std::optional<QString>>(
        kRecentColumnTask,
        [stored, rootPaths, valid]() -> std::optional<QString> {
            const QList<FinderDrawerRecentAccessEntry> shown = finderRecentOutsideRoots(valid(stored), rootPaths);
            if (shown.isEmpty())
                return std::nullopt;
            return standardizedPath(shown.constFirst().path);
        },
        [this, preferredFolder](std::optional<QString> first) {
            if (!first) {
                if (recentAccessFolder) {
                    recentAccessFolder.reset();
                    Q_EMIT changed();
                }
                return;
            }
            if (preferredFolder && standardizedPath(preferredFolder->url) == *first) {
                recentAccessFolder = recentAccessFolderCopy(*preferredFolder);
                Q_EMIT changed();
                return;
            }
            refreshRecentAccessFolder(QUrl::fromLocalFile(*first));
        });
}

void FinderDrawerView::refreshRecentAccessFolder(const QUrl& url)
{
    const QUrl location = standardizedFileURL(url);
    const QString path = standardizedPath(location);
    const QString key = recentPrefix + path;
    if (const std::optional<FinderDrawerFolder> loaded = loadedFolder(location)) {
        poolResults.cancel(kRecentColumnTask);
        recentAccessFolder = recentAccessFolderCopy(*loaded);
        Q_EMIT changed();
        return;
    }
    FinderDrawerFolder placeholder;
    placeholder.id = key;
    placeholder.name = FinderSidebarService::displayName(path);
    placeholder.url = location;
    recentAccessFolder = placeholder;
    loadingFolderPaths.insert(key);
    Q_EMIT changed();
    SnapshotReader reader = folderSnapshot;
    poolResults.start<std::optional<FinderDrawerFolder>>(
        kRecentColumnTask, [reader, location, key] { return reader(location, key); },
        [this, path, key](std::optional<FinderDrawerFolder> snapshot) {
            loadingFolderPaths.remove(key);
            if (!snapshot) {
                removeRecentAccess(path);
                Q_EMIT changed();
                return;
            }
            snapshot->id = key;
            recentAccessFolder = std::move(*snapshot);
            Q_EMIT changed();
        });
}

void FinderDrawerView::syncRecentAccessFolderIfNeeded(const FinderDrawerFolder& folder)
{
    if (!recentAccessFolder || standardizedPath(recentAccessFolder->url) != standardizedPath(folder.url))
        return;
    recentAccessFolder = recentAccessFolderCopy(folder);
}

void FinderDrawerView::removeRecentAccess(const QString& path)
{
    QList<FinderDrawerRecentAccessEntry> kept;
    for (const FinderDrawerRecentAccessEntry& entry : recentAccessEntries())
        if (entry.path != path)
            kept.append(entry);
    writeRecentAccess(kept);
    if (recentAccessFolder && standardizedPath(recentAccessFolder->url) == path)
        refreshDisplayedRecentAccessFolder(std::nullopt);
}

void FinderDrawerView::openRecentAccess(const FinderDrawerRecentAccessEntry& entry)
{
    const QList<FinderDrawerFolder> roots = orderedFolders();
    SnapshotReader reader = folderSnapshot;
    poolResults.start<std::optional<FinderDrawerNavigationRestoreContext>>(
        kOpenRecentTask, [entry, roots, reader] { return recentAccessRestoreContext(entry, roots, reader); },
        [this, entry](std::optional<FinderDrawerNavigationRestoreContext> context) {
            if (!context) {
                removeRecentAccess(entry.path);
                recentAccessUnavailableMessage = QuaymarkL10n::string(
                    QStringLiteral("finder.recent.unavailable.message"),
                    QStringLiteral("This recent folder can't be opened and was removed from the list."));
                Q_EMIT changed();
                return;
            }
            applyRecentAccessRestoreContext(*context, false, true);
            const FinderDrawerFolder shown =
                context->navigationStack.isEmpty() ? context->rootFolder : context->navigationStack.constLast();
            if (!isLinkMode())
                recordRecentAccessVisit(shown.url);
            updateEstimatedFocusedHeight(shown.url, !isLinkMode());
            refreshDisplayedRecentAccessFolder(shown);
            Q_EMIT changed();
        });
}

bool FinderDrawerView::enterRecentAccessItem(const FinderDrawerFileItem& item, const FinderDrawerFolder& folder)
{
    const FinderDrawerFolder visible = visibleFolder(folder);
    const std::optional<FinderDrawerFolder> root = homepageRootFolder(visible.url, orderedFolders());
    if (!root)
        return false;
    const QUrl location = item.targetURL.value_or(item.url);
    if (!isLinkMode())
        recordRecentAccessVisit(location);
    FinderDrawerFolder opened;
    opened.id = item.id;
    opened.name = item.name;
    opened.url = location;
    opened.displayURL = displayURL(item, visible);
    opened.iconURL = item.iconURL;
    opened.isAlias = item.isAlias;
    opened.labelNumber = item.labelNumber;
    opened.tagNames = item.tagNames;
    FinderDrawerFolder shownBelow = visible;
    shownBelow.url = standardizedFileURL(visible.url);
    shownBelow.id = standardizedPath(shownBelow.url);
    QList<FinderDrawerFolder> stack = navigationStack(*root, shownBelow);
    stack.append(opened);
    navigationStacks.insert(root->id, stack);
    focusedForwardStacks.insert(root->id, {});
    focusedPathStartURLs.insert(root->id, standardizedFileURL(root->url));
    focusedRootFolderID = root->id;
    selectedItemIDs.clear();
    selection.clear();
    updateEstimatedFocusedHeight(location, !isLinkMode());
    applyFocusedWidth(true);
    listInBackground(opened, root->id);
    Q_EMIT changed();
    return true;
}

void FinderDrawerView::clearRecentAccessHistory()
{
    writeRecentAccess({});
    clearRecentAccessSuppression();
    // A column still being worked out would bring a location back.
    poolResults.cancel(kRecentColumnTask);
    recentAccessFolder.reset();
    Q_EMIT changed();
}

void FinderDrawerView::returnToDefaultFolders()
{
    const QList<FinderDrawerRecentAccessEntry> entries = recentAccessEntries();
    if (!entries.isEmpty()) {
        QuaymarkRuntimeStore& store = recentAccessStore ? *recentAccessStore : QuaymarkRuntimeStore::shared();
        const FinderDrawerRecentAccessSuppression suppression{entries.constFirst().path, entries.constFirst().visitedAt};
        store.setData(FinderDrawerRecentAccessStore::text(std::optional(suppression)).toUtf8(),
                      FinderDrawerRecentAccessStore::suppressionKey);
    }
    exitFocusedMode();
}

} // namespace quaymark
