#include "Views/Finder/FileList/FinderDrawerTableFileActions.hpp"

#include "Views/Finder/FileList/FinderDrawerFileListCoordinator.hpp"
#include "Views/Finder/FileList/FinderDrawerFileListMenuPresenter.hpp"
#include "Views/Finder/FileList/FinderDrawerInlineRename.hpp"
#include "Views/Finder/FileList/FinderDrawerRenameTextField.hpp"
#include "Views/Finder/FileList/FinderDrawerTableView.hpp"

namespace quaymark {

FinderDrawerTableFileActions* FinderDrawerTableFileActions::of(FinderDrawerFileListCoordinator* coordinator,
                                                               const Environment& environment)
{
    FinderDrawerTableView* table = coordinator ? coordinator->tableView() : nullptr;
    if (!table)
        return nullptr;
    if (auto* existing = table->findChild<FinderDrawerTableFileActions*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new FinderDrawerTableFileActions(coordinator, environment);
}

FinderDrawerTableFileActions::FinderDrawerTableFileActions(FinderDrawerFileListCoordinator* coordinator,
                                                           const Environment& environment)
    : QObject(coordinator->tableView())
    , m_coordinator(coordinator)
    , m_environment(environment)
{
    setObjectName(QStringLiteral("finderDrawerTableFileActions"));
    FinderDrawerTableView* table = coordinator->tableView();
    FinderDrawerInlineRename::Host rename;
    rename.itemWithID = [this](const QString& id) -> std::optional<FinderDrawerFileItem> {
        const std::optional<int> row = rowOf(id);
        if (!row)
            return std::nullopt;
        return m_coordinator->tableView()->rows().at(*row).item;
    };
    rename.selectItemAlone = [this](const QString& id) {
        if (const std::optional<int> row = rowOf(id)) {
            FinderDrawerRowSet rows;
            rows.insert(*row);
            m_coordinator->tableView()->selectRows(rows);
            m_coordinator->selectionDidChange();
        }
    };
    rename.scrollToItem = [this](const QString& id) {
        if (const std::optional<int> row = rowOf(id))
            m_coordinator->tableView()->scrollRowToVisible(*row);
    };
    rename.pendingRenameItemID = [this]() -> std::optional<QString> {
        return m_coordinator ? m_coordinator->parentView().pendingRenameItemID : std::nullopt;
    };
    rename.clearPendingRenameItemID = [this] {
        if (m_coordinator)
            m_coordinator->clearPendingRenameItemID();
    };
    rename.setRenamingItem = [this](std::optional<QString> id) {
        if (m_coordinator)
            m_coordinator->setRenamingItem(std::move(id));
    };
    rename.titleRect = [this](const QString& id) -> std::optional<QRect> {
        const std::optional<int> row = rowOf(id);
        if (!row)
            return std::nullopt;
        const QRect rect = m_coordinator->tableView()->titleRect(*row);
        return rect.isEmpty() ? std::nullopt : std::optional<QRect>(rect);
    };
    rename.renameItem = [this](const FinderDrawerFileItem& renamed, const QString& name, std::function<void(const QString&)> refused) {
        const FinderDrawerFileListCallbacks callbacks =
            m_environment.callbacks ? m_environment.callbacks(m_root, m_shown) : FinderDrawerFileListCallbacks{};
        if (callbacks.renameItem)
            callbacks.renameItem(renamed, name, std::move(refused));
    };
    m_rename = new FinderDrawerInlineRename(table->viewport(), std::move(rename), this);

    FinderDrawerFileListMenuPresenter::Host menu;
    // The table fixed the selection before asking: these are the items it selected.
    menu.itemsForClick = [this](const QPoint&) { return m_clicked; };
    menu.folderURL = [this] { return m_shown.url; };
    menu.recentMoveTargets = [this] { return m_environment.recentMoveTargets ? m_environment.recentMoveTargets() : QList<QUrl>{}; };
    menu.actions = [this] {
        FinderDrawerFileListMenu::Actions actions;
        if (m_environment.callbacks)
            actions.callbacks = m_environment.callbacks(m_root, m_shown);
        QPointer<FinderDrawerTableFileActions> self(this);
        actions.startRenaming = [self](const FinderDrawerFileItem& renamed) {
            if (self)
                self->startRenaming(renamed.id);
        };
        actions.openWith = m_environment.openWith;
        actions.share = m_environment.share;
        actions.appIcon = m_environment.appIcon;
        actions.templateGroups = FinderDrawerFileTemplateCatalog::groups();
        return actions;
    };
    // No widget to watch: the table hands its secondary clicks on itself.
    m_menu = new FinderDrawerFileListMenuPresenter(nullptr, std::move(menu), m_environment.sources, this);
}

void FinderDrawerTableFileActions::openMenu(const FinderDrawerFolder& root, const FinderDrawerFolder& shown,
                                            const QList<FinderDrawerFileItem>& items, const QPoint& globalPos)
{
    m_root = root;
    m_shown = shown;
    m_clicked = items;
    FinderDrawerTableView* table = m_coordinator ? m_coordinator->tableView() : nullptr;
    m_menu->openMenu(table ? table->viewport()->mapFromGlobal(globalPos) : QPoint(), globalPos);
}

void FinderDrawerTableFileActions::startRenaming(const QString& itemID)
{
    m_rename->startRenaming(itemID);
}

void FinderDrawerTableFileActions::startPendingRename(const FinderDrawerFolder& root, const FinderDrawerFolder& shown)
{
    m_root = root;
    m_shown = shown;
    m_rename->startPendingRenameIfNeeded();
}

std::optional<int> FinderDrawerTableFileActions::rowOf(const QString& id) const
{
    FinderDrawerTableView* table = m_coordinator ? m_coordinator->tableView() : nullptr;
    if (!table)
        return std::nullopt;
    const QList<FinderDrawerFileListRow>& rows = table->rows();
    for (int row = 0; row < rows.size(); ++row)
        if (!rows.at(row).isGroup() && rows.at(row).item.id == id)
            return row;
    return std::nullopt;
}

} // namespace quaymark
