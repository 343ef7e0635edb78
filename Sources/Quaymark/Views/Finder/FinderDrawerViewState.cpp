#include "Views/Finder/FinderDrawerView.hpp"

#include "Services/Finder/Tags/FinderDrawerCustomTagSettings.hpp"

#include "Foundation/Scheduler.hpp"
#include "Models/StandardizedPath.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderSidebarService.hpp"


#include <algorithm>
#include <cmath>

namespace quaymark {

FinderDrawerView::FinderDrawerView(QuaymarkConfigurationStore* store, Scheduler* scheduler, QObject* parent)
    : QObject(parent)
    , foldersAreTiled(tiledKey, false, store)
    , columnWidths(columnWidthsKey, {}, store)
    , savedFocusedListWidth(focusedListWidthKey, kDefaultFocusedListWidth, store)
    , panelFontSize(panelFontSizeKey, 14.0, store)
    , sidebarOrderData(sidebarOrderKey, QString(), store)
    , hasCustomSidebarOrder(hasCustomSidebarOrderKey, false, store)
    , sortModesByFolderData(sortModesByFolderKey, QString(), store)
    , showsPreview(showsPreviewKey, false, store)
    , opensCreatedFileAfterCreation(opensCreatedFileKey, false, store)
    , addedFolderPathsData(FinderDrawerController::addedFolderPathsKey, QString(), store)
    , hiddenFolderPathsData(FinderDrawerController::hiddenFolderPathsKey, QString(), store)
    , customTagsData(FinderDrawerCustomTagSettings::key, QString(), store)
    , downloadsFolderPath(FinderDrawerItemOrder::downloadsFolderPath())
    , m_scheduler(scheduler)
{
    if (!m_scheduler) {
        m_ownScheduler = std::make_unique<QtScheduler>();
        m_scheduler = m_ownScheduler.get();
    }
    m_searchReset = std::make_unique<DrawerSearchReset>(*m_scheduler, this);
    lister = [](const QString& path) { return FinderSidebarService::items(path); };
    executor = [this](QObject* context, std::function<QList<FinderDrawerFileItem>()> work,
                      std::function<void(QList<FinderDrawerFileItem>)> deliver) {
        PoolResult::post<QList<FinderDrawerFileItem>>(context, poolResults.runner, std::move(work), std::move(deliver));
    };
    showsHiddenFiles = [] { return FinderSidebarService::shouldShowHiddenFiles(); };
    folderSnapshot = [](const QUrl& folder, const QString& id) { return FinderSidebarService::folderSnapshot(folder, id); };
    // Every change of the stored settings redraws.
    foldersAreTiled.observe(this, [this] { Q_EMIT changed(); });
}

FinderDrawerView::~FinderDrawerView() = default;

double FinderDrawerView::sharedColumnWidth() const
{
    const QMap<QString, double> widths = columnWidths.value();
    const auto stored = widths.constFind(QStringLiteral("*"));
    double width = kDefaultColumnWidth;
    if (stored != widths.constEnd() && std::isfinite(*stored))
        width = std::clamp(*stored, kMinimumColumnWidth, kMaximumColumnWidth);
    if (maxTiledColumnWidth)
        width = std::min(width, maxTiledColumnWidth());
    return width;
}

double FinderDrawerView::focusedListWidth() const
{
    const double stored = savedFocusedListWidth.value();
    if (!std::isfinite(stored))
        return kDefaultFocusedListWidth;
    return std::clamp(stored, kMinimumFocusedListWidth, kMaximumFocusedListWidth);
}

QList<FinderDrawerFolder> FinderDrawerView::orderedFolders() const
{
    if (folderReorderDraft)
        return applyOrder(*folderReorderDraft, folders);
    return applySavedOrder(folders);
}

QList<FinderDrawerFolder> FinderDrawerView::applySavedOrder(const QList<FinderDrawerFolder>& folders) const
{
    if (!hasCustomSidebarOrder.value())
        return folders;
    return applyOrder(decodedTextList(sidebarOrderData.value()), folders);
}

QList<FinderDrawerFolder> FinderDrawerView::displayedRootFolders() const
{
    if (linkFolder)
        return {*linkFolder};
    QList<FinderDrawerFolder> roots = orderedFolders();
    if (recentAccessFolder)
        roots.prepend(*recentAccessFolder);
    if (std::optional<FinderDrawerFolder> spotlight = spotlightFolder(roots))
        roots.prepend(std::move(*spotlight));
    return roots;
}

FinderDrawerFolder FinderDrawerView::makeSpotlightFolder(QList<FinderDrawerFileItem> items)
{
    FinderDrawerFolder folder;
    folder.id = FinderDrawerFolder::spotlightID;
    folder.name = QuaymarkL10n::string(QStringLiteral("finder.search.otherLocations"), QStringLiteral("Other Locations"));
    folder.url = QUrl::fromLocalFile(QStringLiteral("/"));
    folder.items = std::move(items);
    return folder;
}

std::optional<FinderDrawerFolder> FinderDrawerView::spotlightFolder(const QList<FinderDrawerFolder>& roots) const
{
    if (isLinkMode() || !spotlightAccepts(trimmedSearchText()))
        return std::nullopt;
    QList<FinderDrawerFolder> shown;
    shown.reserve(roots.size());
    for (const FinderDrawerFolder& root : roots)
        shown.append(visibleFolder(root));
    return makeSpotlightFolder(spotlightExtras(shown));
}

FinderDrawerFolder FinderDrawerView::visibleFolder(const FinderDrawerFolder& root) const
{
    const auto stack = navigationStacks.constFind(root.id);
    if (stack == navigationStacks.constEnd() || stack->isEmpty())
        return root;
    return stack->last();
}

QList<FinderDrawerFileItem> FinderDrawerView::spotlightExtras(const QList<FinderDrawerFolder>& shown) const
{
    if (spotlightItems.isEmpty())
        return {};
    QSet<QString> ids;
    for (const FinderDrawerFolder& folder : shown)
        for (const FinderDrawerFileItem& item : folder.items)
            ids.insert(item.id);
    QList<FinderDrawerFileItem> extras;
    for (const FinderDrawerFileItem& item : spotlightItems)
        if (!ids.contains(item.id))
            extras.append(item);
    return extras;
}

void FinderDrawerView::setFolders(QList<FinderDrawerFolder> loaded)
{
    folders = std::move(loaded);
    isLoading = false;
    Q_EMIT changed();
}

} // namespace quaymark
