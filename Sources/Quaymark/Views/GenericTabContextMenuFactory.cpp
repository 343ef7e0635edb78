#include "Views/GenericTabContextMenuFactory.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/BrowserTabActions.hpp"

namespace quaymark::GenericTabContextMenuFactory {

ChromeTabActionRetainingMenu* menu(const GenericTabInfo& tab, const QList<GenericTabInfo>& selectedTabs,
                                   std::shared_ptr<const BrowserTabMenuEnvironment> environment, QWidget* parent)
{
    auto* menu = new ChromeTabActionRetainingMenu(tab.title, environment, parent);
    BrowserTabActions* actions = environment ? environment->actions : nullptr;
    const auto call = [actions](auto&& operation) {
        return [actions, operation] {
            if (actions)
                operation(*actions);
        };
    };

    if (selectedTabs.size() >= 2) {
        const QList<GenericTabInfo> tabs = selectedTabs;
        const auto batch = [call, tabs](BrowserTabBatchAction action) {
            return call([tabs, action](BrowserTabActions& a) { a.performGenericTabBatch(action, tabs); });
        };
        const qlonglong count = tabs.size();
        menu->addActionItem(QuaymarkL10n::format(QStringLiteral("browser.tabs.close"), QStringLiteral("Close %d Tabs"), count),
                            QIcon(), MenuItemState::off, true, QLatin1Char('w'), BrowserTabShortcutKeys::commandFlag,
                            batch(BrowserTabBatchAction::close));
        menu->addActionItem(QuaymarkL10n::format(QStringLiteral("browser.tabs.duplicate"), QStringLiteral("Duplicate %d Tabs"), count),
                            batch(BrowserTabBatchAction::duplicate));
        menu->addSeparator();
        menu->addExternalBrowserSubmenu(tabs);
        menu->addSeparator();
        menu->addActionItem(QuaymarkL10n::format(QStringLiteral("browser.tabs.reload"), QStringLiteral("Reload %d Tabs"), count),
                            batch(BrowserTabBatchAction::reload));
        return menu;
    }

    menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.tab.newBelow"), QStringLiteral("New Tab Below")),
                        call([tab](BrowserTabActions& a) { a.newGenericTab(tab); }));
    menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.tab.duplicate"), QStringLiteral("Duplicate")),
                        call([tab](BrowserTabActions& a) { a.duplicate(tab); }));
    menu->addShareSubmenu(tab);
    menu->addQuickLinkSubmenu(tab);
    menu->addSeparator();
    if (!tab.isPrivate) {
        menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.openPrivate"), QStringLiteral("Open in Private Window")),
                            call([tab](BrowserTabActions& a) { a.openInPrivateWindow(tab); }));
    }
    menu->addExternalBrowserSubmenu(tab);
    menu->addSeparator();
    menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.reload"), QStringLiteral("Reload")),
                        call([tab](BrowserTabActions& a) { a.reload(tab); }));
    menu->addBrowserShortcutActions([actions, tab](BrowserTabShortcutAction action) {
        if (!actions)
            return;
        if (action == BrowserTabShortcutAction::close)
            actions->close(tab);
        else
            actions->performBrowserShortcut(action, tab);
    });
    return menu;
}

} // namespace quaymark::GenericTabContextMenuFactory
