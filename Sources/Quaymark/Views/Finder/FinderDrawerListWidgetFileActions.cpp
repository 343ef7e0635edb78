#include "Views/Finder/FinderDrawerListWidgetFileActions.hpp"

#include "Views/Finder/FinderDrawerFileListMenuPresenter.hpp"
#include "Views/Finder/FinderDrawerInlineRename.hpp"

#include <QListWidget>

namespace quaymark {

FinderDrawerListWidgetFileActions::FinderDrawerListWidgetFileActions(
    QListWidget* list, int idRole, QList<FinderDrawerFileItem> items, FinderDrawerFolder root, FinderDrawerFolder shown,
    std::function<void(const QList<FinderDrawerFileItem>&)> select, const Environment& environment)
    : QObject(list)
    , m_list(list)
    , m_idRole(idRole)
    , m_items(std::move(items))
    , m_root(std::move(root))
    , m_shown(std::move(shown))
    , m_select(std::move(select))
    , m_environment(environment)
{
    setObjectName(QStringLiteral("finderDrawerListFileActions"));
    FinderDrawerInlineRename::Host rename;
    rename.itemWithID = [this](const QString& id) { return item(id); };
    rename.selectItemAlone = [this](const QString& id) { selectAlone(id); };
    rename.scrollToItem = [this](const QString& id) {
        for (int row = 0; m_list && row < m_list->count(); ++row)
            if (m_list->item(row)->data(m_idRole).toString() == id)
                m_list->scrollToItem(m_list->item(row));
    };
    rename.titleRect = [this](const QString& id) -> std::optional<QRect> {
        for (int row = 0; m_list && row < m_list->count(); ++row) {
            if (m_list->item(row)->data(m_idRole).toString() != id)
                continue;
            // The name's place: right of the icon, the row's height.
            const QRect rect = m_list->visualItemRect(m_list->item(row));
            return rect.isEmpty() ? std::nullopt : std::optional<QRect>(rect.adjusted(m_list->iconSize().width() + 6, 0, 0, 0));
        }
        return std::nullopt;
    };
    rename.renameItem = [this](const FinderDrawerFileItem& renamed, const QString& name) {
        const FinderDrawerFileListCallbacks callbacks =
            m_environment.callbacks ? m_environment.callbacks(m_root, m_shown) : FinderDrawerFileListCallbacks{};
        if (callbacks.renameItem)
            callbacks.renameItem(renamed, name);
    };
    m_rename = new FinderDrawerInlineRename(list->viewport(), std::move(rename), this);

    FinderDrawerFileListMenuPresenter::Host menu;
    menu.itemsForClick = [this](const QPoint& position) {
        QListWidgetItem* entry = m_list ? m_list->itemAt(position) : nullptr;
        const QString id = entry ? entry->data(m_idRole).toString() : QString();
        if (!id.isEmpty() && !entry->isSelected()) {
            selectAlone(id);
        } else if (!id.isEmpty() && m_select) {
            // The list's own press may have selected the row already: the drawer follows it.
            m_select(selectedItems());
        }
        return selectedItems();
    };
    menu.folderURL = [this] { return m_shown.url; };
    menu.recentMoveTargets = [this] { return m_environment.recentMoveTargets ? m_environment.recentMoveTargets() : QList<QUrl>{}; };
    menu.actions = [this] {
        FinderDrawerFileListMenu::Actions actions;
        if (m_environment.callbacks)
            actions.callbacks = m_environment.callbacks(m_root, m_shown);
        // The list that shows the item when Rename is chosen: the lists may have been made anew.
        QPointer<QWidget> scope(m_list ? m_list->window() : nullptr);
        actions.startRenaming = [scope](const FinderDrawerFileItem& renamed) {
            if (!scope)
                return;
            for (auto* list : scope->findChildren<FinderDrawerListWidgetFileActions*>()) {
                if (list->m_list && list->m_list->isVisible() && list->item(renamed.id)) {
                    list->m_rename->startRenaming(renamed.id);
                    return;
                }
            }
        };
        actions.openWith = m_environment.openWith;
        actions.share = m_environment.share;
        actions.appIcon = m_environment.appIcon;
        actions.templateGroups = FinderDrawerFileTemplateCatalog::groups();
        return actions;
    };
    m_menu = new FinderDrawerFileListMenuPresenter(list->viewport(), std::move(menu), m_environment.sources, this);
}

FinderDrawerListWidgetFileActions::~FinderDrawerListWidgetFileActions() = default;

std::optional<FinderDrawerFileItem> FinderDrawerListWidgetFileActions::item(const QString& id) const
{
    for (const FinderDrawerFileItem& candidate : m_items)
        if (candidate.id == id)
            return candidate;
    return std::nullopt;
}

void FinderDrawerListWidgetFileActions::selectAlone(const QString& id)
{
    if (!m_list)
        return;
    for (int row = 0; row < m_list->count(); ++row) {
        QListWidgetItem* entry = m_list->item(row);
        entry->setSelected(entry->data(m_idRole).toString() == id);
    }
    if (m_select)
        m_select(selectedItems());
}

QList<FinderDrawerFileItem> FinderDrawerListWidgetFileActions::selectedItems() const
{
    QList<FinderDrawerFileItem> selected;
    for (int row = 0; m_list && row < m_list->count(); ++row) {
        QListWidgetItem* entry = m_list->item(row);
        if (!entry->isSelected())
            continue;
        if (const auto found = item(entry->data(m_idRole).toString()))
            selected.append(*found);
    }
    return selected;
}

} // namespace quaymark
