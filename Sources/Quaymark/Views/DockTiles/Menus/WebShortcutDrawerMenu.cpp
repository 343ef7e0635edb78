#include "Views/DockTiles/Menus/WebShortcutDrawerMenu.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::WebShortcutDrawerMenu {

namespace {

ActionMenuItem webShortcutItem(const QString& title, std::function<void()> run, std::optional<bool> checked = std::nullopt)
{
    ActionMenuItem item = ActionMenuItem::action(title, run ? std::move(run) : std::function<void()>([] {}));
    if (checked) {
        item.checkable = true;
        item.checked = *checked;
    }
    return item;
}

} // namespace

ActionMenu make(bool isPinned, std::function<void()> edit, std::function<void()> remove, std::function<void(bool)> setKeptInDock,
                std::function<void(bool)> setPinned, std::function<void()> newShortcut)
{
    ActionMenu menu;
    menu.items.append(webShortcutItem(QuaymarkL10n::string(QStringLiteral("common.edit"), QStringLiteral("Edit")), std::move(edit)));
    menu.items.append(webShortcutItem(QuaymarkL10n::string(QStringLiteral("common.delete"), QStringLiteral("Delete")), std::move(remove)));
    menu.addSeparatorIfNeeded();

    auto options = std::make_shared<ActionMenu>();
    options->title = QuaymarkL10n::string(QStringLiteral("appMenu.options"), QStringLiteral("Options"));
    // Kept in the Dock is on when not pinned: choosing it hands over `isPinned`, so an on item
    // takes the shortcut out of the Dock and an off one puts it there.
    options->items.append(webShortcutItem(QuaymarkL10n::string(QStringLiteral("placement.mainPanel"), QStringLiteral("Keep in Dock")),
                                          [setKeptInDock, isPinned] {
                                              if (setKeptInDock)
                                                  setKeptInDock(isPinned);
                                          },
                                          !isPinned));
    options->items.append(webShortcutItem(QuaymarkL10n::string(QStringLiteral("placement.pinned"), QStringLiteral("Pin in Quick Apps")),
                                          [setPinned, isPinned] {
                                              if (setPinned)
                                                  setPinned(!isPinned);
                                          },
                                          isPinned));
    menu.items.append(ActionMenuItem::opening(std::move(options)));
    menu.addSeparatorIfNeeded();
    menu.items.append(webShortcutItem(QuaymarkL10n::string(QStringLiteral("shortcut.new"), QStringLiteral("New Shortcut")), std::move(newShortcut)));
    return menu;
}

} // namespace quaymark::WebShortcutDrawerMenu
