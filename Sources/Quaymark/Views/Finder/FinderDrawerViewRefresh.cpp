#include "Views/Finder/FinderDrawerView.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Services/Finder/FinderDrawerSettingsText.hpp"

#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/Finder/FinderDrawerRecentAccessStore.hpp"
#include "Services/Finder/FinderSidebarService.hpp"
#include "Views/Finder/Columns/FinderDrawerFolderReorder.hpp"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>

#include <algorithm>
#include <tuple>

namespace quaymark {

namespace {

QList<FinderDrawerRecentVisit> finderRefreshVisits(const QList<FinderDrawerRecentAccessEntry>& entries)
{
    QList<FinderDrawerRecentVisit> visits;
    visits.reserve(entries.size());
    for (const FinderDrawerRecentAccessEntry& entry : entries)
        visits.append({entry.path, finderDrawerReferenceDate(entry.visitedAt)});
    return visits;
}

QList<FinderDrawerRecentAccessEntry> finderRefreshEntries(const QList<FinderDrawerRecentVisit>& visits)
{
    QList<FinderDrawerRecentAccessEntry> entries;
    entries.reserve(visits.size());
    for (const FinderDrawerRecentVisit& visit : visits)
        entries.append({visit.path, finderDrawerReferenceSeconds(visit.visitedAt)});
    return entries;
}

QString finderRefreshJSON(const QStringList& texts)
{
    return FinderDrawerSettingsText::encode(texts);
}

QString finderRuntimeText(const QString& key)
{
    const std::optional<QByteArray> stored = QuaymarkRuntimeStore::shared().data(key);
    return stored ? QString::fromUtf8(*stored) : QString();
}

// The path with its symlinks resolved; a path that does not resolve stays as it is.
QString finderResolvedPath(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(path) : canonical;
}

} // namespace

double FinderDrawerView::sidebarContentHeight(double fontSize)
{
    return std::max(fontSize + 24, 42.0) * 7 + 16 + 52 + 24 + 56;
}

QList<FinderDrawerRecentVisit> FinderDrawerView::storedRecentVisits() const
{
    const QString text = refreshSeams.readRecentAccessText ? refreshSeams.readRecentAccessText()
                                                           : finderRuntimeText(FinderDrawerRecentAccessStore::foldersKey);
    return finderRefreshVisits(FinderDrawerRecentAccessStore::entries(text));
}

std::optional<FinderDrawerRecentVisit> FinderDrawerView::storedRecentSuppression() const
{
    const QString text = refreshSeams.readRecentAccessSuppressionText
                             ? refreshSeams.readRecentAccessSuppressionText()
                             : finderRuntimeText(FinderDrawerRecentAccessStore::suppressionKey);
    if (const auto suppression = FinderDrawerRecentAccessStore::suppression(text))
        return FinderDrawerRecentVisit{suppression->path, finderDrawerReferenceDate(suppression->visitedAt)};
    return std::nullopt;
}

void FinderDrawerView::refresh(bool autoRestoresRecentAccess)
{
    FinderDrawerRefreshInputs inputs;
    inputs.foldersAreTiled = foldersAreTiled.value();
    inputs.isUnfolding = isUnfolding;
    inputs.autoRestoresRecentAccess = autoRestoresRecentAccess;
    inputs.addedFolderPaths = decodedTextList(addedFolderPathsData.value());
    inputs.hiddenFolderPaths = decodedTextList(hiddenFolderPathsData.value());
    inputs.storedEntries = storedRecentVisits();
    inputs.suppression = storedRecentSuppression();
    inputs.now = m_scheduler->clock().now();

    const bool external = refreshSeams.includesExternalVolumes && refreshSeams.includesExternalVolumes();
    FinderDrawerRefresh::Readers readers;
    auto roots = refreshSeams.readRootFolders;
    readers.roots = [roots, external](bool tiled, const QStringList& added, const QStringList& hidden) {
        if (roots)
            return roots(tiled, added, hidden, external);
        return tiled ? FinderSidebarService::snapshot(added, hidden, external)
                     : FinderSidebarService::sidebarSnapshot(added, hidden, external);
    };
    readers.validEntries = refreshSeams.validEntries ? refreshSeams.validEntries
                                                     : [](const QList<FinderDrawerRecentVisit>& visits) {
                                                           return finderRefreshVisits(FinderDrawerRecentAccessStore::validEntries(
                                                               finderRefreshEntries(visits)));
                                                       };
    readers.folder = refreshSeams.folderSnapshot ? refreshSeams.folderSnapshot
                                                 : [](const QString& path, const QString& id) {
                                                       return FinderSidebarService::folderSnapshot(QUrl::fromLocalFile(path), id);
                                                   };
    m_drawerRefresh.runInBackground = refreshSeams.runInBackground;
    isLoading = true;
    QPointer<FinderDrawerView> self(this);
    refreshRequestID = m_drawerRefresh.start(this, inputs, std::move(readers),
                                             [self, inputs](const FinderDrawerRefreshResult& result) {
                                                 if (self)
                                                     self->applyDrawerRefresh(inputs, result);
                                             });
    // Only an empty drawer shows the loading: the columns on show stay until the result.
    if (folders.isEmpty())
        Q_EMIT changed();
}

void FinderDrawerView::applyDrawerRefresh(const FinderDrawerRefreshInputs& inputs, const FinderDrawerRefreshResult& result)
{
    // What the widgets draw from; a result that changes none of it redraws nothing.
    const auto drawn = [this] {
        return std::tuple(folders, recentAccessFolder, navigationStacks, focusedRootFolderID, focusedPathStartURLs,
                          loadingFolderPaths, selection, sidebarOrderData.value(), hasCustomSidebarOrder.value());
    };
    const auto before = drawn();
    const bool wasEmpty = folders.isEmpty();
    folders = result.folders;

    if (refreshSeams.applySidebarMetrics) {
        QStringList names;
        for (const FinderDrawerFolder& folder : orderedFolders())
            names.append(folder.name);
        refreshSeams.applySidebarMetrics(sidebarContentHeight(panelFontSize.value()), names, panelFontSize.value());
    }

    std::optional<QString> capturedFirst;
    if (!inputs.storedEntries.isEmpty())
        capturedFirst = inputs.storedEntries.constFirst().path;
    std::optional<QString> firstValid;
    if (!result.validEntries.isEmpty())
        firstValid = result.validEntries.constFirst().path;
    std::optional<QString> displayed;
    if (result.firstDisplayableEntry)
        displayed = result.firstDisplayableEntry->path;
    for (const QString& mark : FinderDrawerRefresh::loadingMarksToClear({capturedFirst, firstValid, displayed}))
        loadingFolderPaths.remove(mark);

    const bool entriesUnchanged = storedRecentVisits() == inputs.storedEntries;
    if (entriesUnchanged) {
        recentAccessFolder = result.recentLocationFolder;
        if (result.validEntries != inputs.storedEntries) {
            const QString text = FinderDrawerRecentAccessStore::text(finderRefreshEntries(result.validEntries));
            if (refreshSeams.writeRecentAccessText)
                refreshSeams.writeRecentAccessText(text);
            else
                QuaymarkRuntimeStore::shared().setData(text.toUtf8(), FinderDrawerRecentAccessStore::foldersKey);
        }
    }

    QStringList loadedIDs;
    for (const FinderDrawerFolder& folder : result.folders)
        loadedIDs.append(folder.id);
    pruneSavedOrder(loadedIDs);

    QSet<QString> displayedIDs;
    for (const FinderDrawerFolder& folder : displayedRootFolders())
        displayedIDs.insert(folder.id);
    pruneNavigationStacks(displayedIDs);

    if (focusedRootFolderID && !FinderDrawerRefresh::remainingFocusedRootID(focusedRootFolderID, displayedIDs)) {
        focusedPathStartURLs.remove(*focusedRootFolderID);
        focusedRootFolderID.reset();
        if (setFocusedFolderWidth)
            setFocusedFolderWidth(false);
        if (setFocusedPreviewWidth)
            setFocusedPreviewWidth(false, false);
    }

    if (result.restoresRecentAccess && entriesUnchanged) {
        if (result.validEntries.isEmpty())
            exitFocusedMode();
        else
            restoreRecentVisit(result.validEntries.constFirst());
    }
    isLoading = false;
    if (wasEmpty || folders.isEmpty() || drawn() != before)
        Q_EMIT changed();
}

void FinderDrawerView::restoreRecentVisit(const FinderDrawerRecentVisit& visit)
{
    if (refreshSeams.restoreRecentAccess) {
        refreshSeams.restoreRecentAccess(visit);
        return;
    }
    // The root folder that holds the folder, else the recent-location column.
    const QString path = QDir::cleanPath(visit.path);
    for (const FinderDrawerFolder& root : displayedRootFolders()) {
        if (root.id == FinderDrawerFolder::spotlightID)
            continue;
        const QString rootPath = standardizedPath(root.url);
        if (path == rootPath || path.startsWith(rootPath.endsWith(u'/') ? rootPath : rootPath + u'/')) {
            if (path == rootPath && focusedRootFolderID == root.id)
                return;
            focusFolder(QUrl::fromLocalFile(path), root);
            return;
        }
    }
}

void FinderDrawerView::pruneSavedOrder(const QStringList& visibleIDs)
{
    if (!hasCustomSidebarOrder.value()) {
        sidebarOrderData.setValue(finderRefreshJSON({}));
        return;
    }
    const QStringList saved = decodedTextList(sidebarOrderData.value());
    const QStringList pruned = FinderDrawerFolderReorder::mergedFolderOrder(visibleIDs, {saved, true});
    if (pruned != saved)
        sidebarOrderData.setValue(finderRefreshJSON(pruned));
}

void FinderDrawerView::pruneNavigationStacks(const QSet<QString>& visibleIDs)
{
    navigationStacks = FinderDrawerRefresh::keepingDisplayed(navigationStacks, visibleIDs);
    focusedPathStartURLs = FinderDrawerRefresh::keepingDisplayed(focusedPathStartURLs, visibleIDs);
}

void FinderDrawerView::refreshFolder(const FinderDrawerFolder& folder, const QString& rootID,
                                     const std::optional<QUrl>& selectURL, const std::optional<QUrl>& renameURL,
                                     std::function<void()> onListed)
{
    refreshFolder(folder, rootID, selectURL ? QList<QUrl>{*selectURL} : QList<QUrl>{}, renameURL, {}, true,
                  std::move(onListed));
}

void FinderDrawerView::refreshFolder(const FinderDrawerFolder& folder, const QString& rootID,
                                     const QList<QUrl>& selectURLs, const std::optional<QUrl>& renameURL,
                                     const QList<QUrl>& clearSelectionURLs, bool retriesIfMissing,
                                     std::function<void()> onListed)
{
    loadingFolderPaths.insert(folder.id);
    QSet<QString> selectPaths;
    for (const QUrl& url : selectURLs)
        selectPaths.insert(standardizedPath(url));
    QSet<QString> clearPaths;
    for (const QUrl& url : clearSelectionURLs)
        clearPaths.insert(standardizedPath(url));
    const std::optional<QString> renamePath = renameURL ? std::optional<QString>(standardizedPath(*renameURL)) : std::nullopt;
    const QString path = folder.url.toLocalFile();
    QPointer<FinderDrawerView> self(this);
    executor(
        this, [lister = lister, path] { return lister(path); },
        [self, folder, rootID, selectURLs, renameURL, clearSelectionURLs, retriesIfMissing, selectPaths, clearPaths,
         renamePath, onListed = std::move(onListed)](QList<FinderDrawerFileItem> items) {
            if (!self)
                return;
            self->loadingFolderPaths.remove(folder.id);
            self->replaceFolder(folder, rootID, items);
            QList<FinderDrawerFileItem> matched;
            for (const FinderDrawerFileItem& item : items)
                if (selectPaths.contains(standardizedPath(item.url)))
                    matched.append(item);
            bool retrying = false;
            if (!matched.isEmpty()) {
                self->selectRefreshedItems(matched, rootID);
            } else if (!selectPaths.isEmpty() && retriesIfMissing) {
                // Not listed yet: the retry's listing answers `onListed`.
                self->m_scheduler->after(seconds(kRefreshRetrySeconds), self.data(),
                                         [self, folder, rootID, selectURLs, renameURL, clearSelectionURLs, onListed] {
                                             if (self)
                                                 self->refreshFolder(folder, rootID, selectURLs, renameURL,
                                                                     clearSelectionURLs, false, onListed);
                                         });
                retrying = true;
            }
            if (renamePath) {
                for (const FinderDrawerFileItem& item : items) {
                    if (standardizedPath(item.url) != *renamePath)
                        continue;
                    if (matched.isEmpty())
                        self->selectRefreshedItems({item}, rootID);
                    self->pendingRenameItemID = item.id;
                    break;
                }
            }
            if (!clearPaths.isEmpty() && self->selectionContainsAny(clearPaths)) {
                self->selectedItemIDs.clear();
                self->selection.clear();
            }
            Q_EMIT self->changed();
            if (onListed && !retrying)
                onListed();
        });
}

void FinderDrawerView::replaceFolder(const FinderDrawerFolder& folder, const QString& rootID,
                                     const QList<FinderDrawerFileItem>& items)
{
    FinderDrawerFolder updated = folder;
    updated.items = items;
    bool replaced = false;
    auto stack = navigationStacks.find(rootID);
    if (stack != navigationStacks.end()) {
        for (qsizetype i = stack->size() - 1; i >= 0 && !replaced; --i) {
            if (stack->at(i).id != folder.id)
                continue;
            updated = stack->at(i);
            updated.items = items;
            (*stack)[i] = updated;
            replaced = true;
            syncRecentAccessFolderIfNeeded(updated);
        }
    }
    if (!replaced && recentAccessFolder && recentAccessFolder->id == folder.id) {
        recentAccessFolder->items = items;
        replaced = true;
    }
    if (!replaced && linkFolder && linkFolder->id == folder.id) {
        linkFolder->items = items;
        replaced = true;
    }
    if (!replaced) {
        for (FinderDrawerFolder& root : folders) {
            if (root.id != folder.id)
                continue;
            root.items = items;
            replaced = true;
            syncRecentAccessFolderIfNeeded(root);
            break;
        }
    }
    if (!replaced)
        return;
    if (focusedRootFolderID == rootID && visibleFolder(FinderDrawerFolder{rootID}).id == folder.id)
        applySizeForFolder(items.size());
    Q_EMIT changed();
}

void FinderDrawerView::selectRefreshedItems(const QList<FinderDrawerFileItem>& items, const QString& rootID)
{
    selectedItemIDs.clear();
    selection.clear();
    for (const FinderDrawerFileItem& item : items) {
        selectedItemIDs.insert(item.id);
        selection.append(item.url);
    }
    // A selection inside a displayed root folder records the folder shown as visited.
    for (const FinderDrawerFolder& root : displayedRootFolders()) {
        if (root.id != rootID)
            continue;
        if (!items.isEmpty() && root.id != FinderDrawerFolder::spotlightID && !isLinkMode())
            rememberRecentAccess(visibleFolder(root).url, false);
        break;
    }
    Q_EMIT changed();
}

bool FinderDrawerView::selectionContainsAny(const QSet<QString>& paths) const
{
    if (paths.isEmpty())
        return false;
    return std::ranges::any_of(selection, [&paths](const QUrl& url) { return paths.contains(standardizedPath(url)); });
}

std::optional<qsizetype> FinderDrawerView::shownFolderIndex(const QString& parentPath, const QStringList& resolvedShownPaths)
{
    for (qsizetype i = 0; i < resolvedShownPaths.size(); ++i)
        if (resolvedShownPaths.at(i) == parentPath)
            return i;
    return std::nullopt;
}

void FinderDrawerView::refreshFolderContaining(const QUrl& url, const std::optional<QUrl>& selectURL)
{
    QList<FinderDrawerFolder> roots = displayedRootFolders();
    QStringList paths{QFileInfo(standardizedPath(url)).path()};
    for (const FinderDrawerFolder& root : roots)
        paths.append(visibleFolder(root).url.toLocalFile());
    QPointer<FinderDrawerView> self(this);
    auto deliver = [self, roots, selectURL](QStringList resolved) {
        if (!self || resolved.isEmpty())
            return;
        const QString parent = resolved.takeFirst();
        const std::optional<qsizetype> index = shownFolderIndex(parent, resolved);
        if (!index || *index >= roots.size()) {
            self->refresh(false);
            return;
        }
        const FinderDrawerFolder& root = roots.at(*index);
        self->refreshFolder(self->visibleFolder(root), root.id, selectURL, std::nullopt);
    };
    if (refreshSeams.resolvePaths) {
        refreshSeams.resolvePaths(this, std::move(paths), std::move(deliver));
        return;
    }
    SerialQueue::runConcurrently([self, paths = std::move(paths), deliver = std::move(deliver)] {
        QStringList resolved;
        resolved.reserve(paths.size());
        for (const QString& path : paths)
            resolved.append(finderResolvedPath(path));
        if (!self)
            return;
        QMetaObject::invokeMethod(
            self.data(),
            [deliver, resolved = std::move(resolved)] { deliver(resolved); }, Qt::QueuedConnection);
    });
}

QStringList FinderDrawerView::shownFolderPaths() const
{
    QStringList paths;
    for (const FinderDrawerFolder& root : displayedRootFolders()) {
        if (root.id == FinderDrawerFolder::spotlightID)
            continue;
        const QString path = standardizedPath(visibleFolder(root).url);
        if (!path.isEmpty() && !paths.contains(path))
            paths.append(path);
    }
    return paths;
}

void FinderDrawerView::refreshShownFolder(const QString& path)
{
    for (const FinderDrawerFolder& root : displayedRootFolders()) {
        if (root.id == FinderDrawerFolder::spotlightID)
            continue;
        const FinderDrawerFolder shown = visibleFolder(root);
        if (standardizedPath(shown.url) == path) {
            refreshFolder(shown, root.id);
            return;
        }
    }
}

} // namespace quaymark
