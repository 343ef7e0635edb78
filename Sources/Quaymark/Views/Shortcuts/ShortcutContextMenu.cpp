#include "Views/Shortcuts/ShortcutContextMenu.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Shortcuts/ShortcutActions.hpp"
#include "Services/Trash/TrashShortcut.hpp"
#include "Support/Menus/ActionMenuView.hpp"
#include "Views/DockTiles/AppContextMenuPresentation.hpp"
#include "Views/DockTiles/Menus/WebShortcutDrawerMenu.hpp"

#include "Shortcuts/ShortcutLocalFile.hpp"

#include <QMenu>
#include <QPointer>

namespace quaymark::ShortcutContextMenu {

namespace {

using WeakShortcutActions = std::weak_ptr<ShortcutActions>;

// Runs `act` on the actions while they exist.
template <typename F>
std::function<void()> withShortcutActions(const WeakShortcutActions& weak, F act)
{
    return [weak, act = std::move(act)] {
        if (const auto actions = weak.lock())
            act(*actions);
    };
}

ActionMenuItem shortcutMenuToggle(QString title, bool checked, std::function<void()> run)
{
    ActionMenuItem item = ActionMenuItem::action(std::move(title), std::move(run));
    item.checkable = true;
    item.checked = checked;
    return item;
}

QPointer<QMenu>& shownShortcutMenu()
{
    static QPointer<QMenu> menu;
    return menu;
}

} // namespace

ActionMenu make(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions)
{
    const WeakShortcutActions weak = actions;
    const QUuid id = shortcut.id;
    const bool pinned = actions && actions->isPinned(id);
    ActionMenu menu;
    menu.objectName = objectName;
    if (!TrashShortcut::isTrashShortcut(shortcut))
        menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("common.edit"), QStringLiteral("Edit")),
                                                 withShortcutActions(weak, [id](ShortcutActions& a) { a.editShortcut(id); })));
    menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("common.delete"), QStringLiteral("Delete")),
                                             withShortcutActions(weak, [id](ShortcutActions& a) { a.deleteShortcut(id); })));
    menu.items.append(ActionMenuItem::separator());

    auto options = std::make_shared<ActionMenu>();
    options->title = QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options"));
    // Each toggle hands over its new value: the opposite of its check mark.
    options->items.append(shortcutMenuToggle(QuaymarkL10n::string(QStringLiteral("placement.mainPanel"), QStringLiteral("Keep in Dock")), !pinned,
                                 withShortcutActions(weak, [shortcut, pinned](ShortcutActions& a) { a.setKeptInDock(pinned, shortcut); })));
    options->items.append(shortcutMenuToggle(QuaymarkL10n::string(QStringLiteral("placement.pinned"), QStringLiteral("Pin in Quick Apps")), pinned,
                                 withShortcutActions(weak, [shortcut, pinned](ShortcutActions& a) { a.setPinned(!pinned, shortcut); })));
    if (const std::optional<QUrl> file = localFileURL(shortcut)) {
        options->items.append(ActionMenuItem::separator());
        options->items.append(
            ActionMenuItem::action(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")),
                                   withShortcutActions(weak, [url = *file](ShortcutActions& a) { a.reveal(url); })));
    }
    menu.items.append(ActionMenuItem::opening(std::move(options)));
    menu.items.append(ActionMenuItem::separator());
    menu.items.append(ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("shortcut.new"), QStringLiteral("New Shortcut")),
                                             withShortcutActions(weak, [](ShortcutActions& a) { a.newShortcut(); })));
    return menu;
}

ActionMenu webShortcutDrawerMenu(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions)
{
    const WeakShortcutActions weak = actions;
    const QUuid id = shortcut.id;
    const bool pinned = actions && actions->isPinned(id);
    ActionMenu menu = WebShortcutDrawerMenu::make(
        pinned, withShortcutActions(weak, [id](ShortcutActions& a) { a.editShortcut(id); }),
        withShortcutActions(weak, [id](ShortcutActions& a) { a.deleteShortcut(id); }),
        [weak, shortcut](bool kept) {
            if (const auto a = weak.lock())
                a->setKeptInDock(kept, shortcut);
        },
        [weak, shortcut](bool isPinned) {
            if (const auto a = weak.lock())
                a->setPinned(isPinned, shortcut);
        },
        withShortcutActions(weak, [](ShortcutActions& a) { a.newShortcut(); }));
    menu.objectName = objectName;
    return menu;
}

QMenu* present(const ShortcutItem& shortcut, const std::shared_ptr<ShortcutActions>& actions, QWidget* view, QPoint point)
{
    // An earlier menu, shown or still waiting for its turn, goes before this one comes.
    if (QMenu* earlier = shownShortcutMenu()) {
        earlier->hide();
        delete earlier;
    }
    QMenu* menu = ActionMenuView::make(make(shortcut, actions), nullptr);
    shownShortcutMenu() = menu;
    presentQuaymarkTrackedMenu(menu, view, QPointF(point));
    return menu;
}

} // namespace quaymark::ShortcutContextMenu
