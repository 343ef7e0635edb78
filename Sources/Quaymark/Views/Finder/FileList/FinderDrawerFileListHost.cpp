#include "Views/Finder/FileList/FinderDrawerFileListHost.hpp"

#include "Services/Finder/Tags/FinderDrawerColorTags.hpp"

namespace quaymark {

FinderDrawerFileListHost::FinderDrawerFileListHost(FinderDrawerView& state, QuaymarkConfigurationStore* store, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_density(densityKey, RunningChildListDensity::comfortable, store)
{
}

FinderDrawerFileListHost::~FinderDrawerFileListHost()
{
    for (const QPointer<FinderDrawerFileListCoordinator>& list : std::as_const(m_lists))
        if (list) {
            delete list->tableView();
            delete list.data();
        }
}

void FinderDrawerFileListHost::detachAll()
{
    m_used.clear();
    for (const QPointer<FinderDrawerFileListCoordinator>& list : std::as_const(m_lists))
        if (list && list->tableView()) {
            list->tableView()->hide();
            list->tableView()->setParent(nullptr);
        }
}

void FinderDrawerFileListHost::pruneUnused()
{
    for (auto it = m_lists.begin(); it != m_lists.end();) {
        if (m_used.contains(it.key()) && it.value()) {
            ++it;
            continue;
        }
        // Later: a file drag out of that table may still run its own loop.
        if (it.value()) {
            if (FinderDrawerTableView* table = it.value()->tableView()) {
                table->hide();
                table->deleteLater();
            }
            it.value()->deleteLater();
        }
        it = m_lists.erase(it);
    }
}

FinderDrawerFileListCoordinator* FinderDrawerFileListHost::coordinator(const QString& rootID) const
{
    return m_lists.value(rootID).data();
}

FinderDrawerTableView* FinderDrawerFileListHost::list(const FinderDrawerFolder& root, const FinderDrawerFolder& shown,
                                                      QWidget* parent)
{
    FinderDrawerFileListCoordinator* coordinator = m_lists.value(root.id).data();
    if (!coordinator || !coordinator->tableView()) {
        if (coordinator)
            coordinator->deleteLater(); // its table went with a column
        coordinator = new FinderDrawerFileListCoordinator(nullptr, nullptr);
        coordinator->setParent(this);
        m_lists.insert(root.id, coordinator);
    }
    m_used.insert(root.id);
    FinderDrawerTableView* table = coordinator->tableView();
    table->setParent(parent);
    table->iconProvider = iconProvider;
    table->thumbnailProvider = thumbnailProvider;
    table->labelColor = &FinderDrawerColorTags::labelColor;
    table->show();

    FinderDrawerFileListView view;
    // The folder's titled sections in its sort mode, or the search's matches.
    view.sections = m_state.listedSections(root, shown);
    for (const FinderDrawerFileSection& section : std::as_const(view.sections))
        view.items.append(section.items);
    view.currentFolderID = shown.id;
    view.currentFolderURL = shown.url;
    view.revealsSelection = !m_state.trimmedSearchText().isEmpty();
    view.fontSize = m_state.fileListFontSize();
    view.density = m_density.value();
    view.selectedItemIDs = m_state.selectedItemIDs;
    view.pendingRenameItemID = m_state.pendingRenameItemID;
    if (operations)
        view.callbacks = operations(root, shown);
    QPointer<FinderDrawerView> state(&m_state);
    // The binding: written during a press without a redraw of the drawer; reported at its end.
    view.setSelectedItemIDs = [state](const QSet<QString>& ids) {
        if (state)
            state->selectedItemIDs = ids;
    };
    const QString rootID = root.id;
    const auto rootFolder = [state, rootID]() -> std::optional<FinderDrawerFolder> {
        if (state)
            for (const FinderDrawerFolder& candidate : state->displayedRootFolders())
                if (candidate.id == rootID)
                    return candidate;
        return std::nullopt;
    };
    view.callbacks.selectItems = [state, root](const QList<FinderDrawerFileItem>& items) {
        if (state)
            state->setSelection(items, root);
    };
    view.callbacks.enterFolder = [state, rootFolder](const FinderDrawerFileItem& item) {
        if (const std::optional<FinderDrawerFolder> found = rootFolder(); state && found)
            state->enter(item, *found);
    };
    view.callbacks.hoverItem = nullptr;
    if (m_state.previewsHoveredRows(root))
        view.callbacks.hoverItem = [state, root, shown](const FinderDrawerFileItem& item) {
            if (state)
                state->hoverItem(item, root, shown);
        };
    view.callbacks.clickFile = nullptr;
    if (!m_state.focusedRootFolderID)
        view.callbacks.clickFile = [state, root](const FinderDrawerFileItem& item) {
            if (state)
                state->clickFile(item, root);
        };
    view.callbacks.contentHeightDidChange = nullptr;
    view.callbacks.openItems = [state](const QList<QUrl>& urls) {
        if (state)
            state->open(urls);
    };
    view.callbacks.performFileOperation = [this, root, shown](const QList<QUrl>& urls, const QUrl& destination, bool copies) {
        if (!FinderDrawerView::acceptsDrop(urls, destination, root, shown))
            return;
        if (performFileOperation)
            performFileOperation(urls, destination, copies);
    };
    // A row's dots: the colours of its tags (the user's own tags too), else its label.
    if (!view.callbacks.labelNumbersForTags)
        view.callbacks.labelNumbersForTags = [state = &m_state](const QStringList& tagNames, int labelNumber) {
            return state->labelNumbersForTags(tagNames, labelNumber);
    };
    if (contextMenu)
        view.contextMenu = [menu = contextMenu, root, shown](const QList<FinderDrawerFileItem>& items, QPoint globalPos) {
            menu(root, shown, items, globalPos);
        };
    view.clearPendingRenameItemID = [state] {
        if (state)
            state->pendingRenameItemID.reset();
    };
    if (startPendingRename)
        view.startPendingRename = [start = startPendingRename, rootID] { start(rootID); };
    coordinator->update(std::move(view));
    return table;
}

} // namespace quaymark
