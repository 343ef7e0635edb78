#pragma once

#include "Localization/QuaymarkL10n.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QList>

#include <memory>

namespace quaymark {

// Builds the right-click menu of a tab: the multi-tab menu for two or more selected tabs, else
// the single-tab menu of the clicked tab. `Operations` supplies what differs between kinds of tab:
//   batch(actions, action, tabs), newTabBelow(actions, tab), isPrivate(tab),
//   openPrivate(actions, tab) and addShareSubmenu(menu, tab).
template <typename Operations, typename Tab>
ChromeTabActionRetainingMenu* buildBrowserTabContextMenu(const Tab& tab, const QList<Tab>& selectedTabs,
                                                         std::shared_ptr<const BrowserTabMenuEnvironment> environment,
                                                         QWidget* parent)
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
        const QList<Tab> tabs = selectedTabs;
        const auto batch = [call, tabs](BrowserTabBatchAction action) {
            return call([tabs, action](BrowserTabActions& a) { Operations::batch(a, action, tabs); });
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
                        call([tab](BrowserTabActions& a) { Operations::newTabBelow(a, tab); }));
    menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.tab.duplicate"), QStringLiteral("Duplicate")),
                        call([tab](BrowserTabActions& a) { a.duplicate(tab); }));
    Operations::addShareSubmenu(*menu, tab);
    menu->addQuickLinkSubmenu(tab);
    menu->addSeparator();
    if (!Operations::isPrivate(tab)) {
        menu->addActionItem(QuaymarkL10n::string(QStringLiteral("browser.openPrivate"), QStringLiteral("Open in Private Window")),
                            call([tab](BrowserTabActions& a) { Operations::openPrivate(a, tab); }));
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

} // namespace quaymark
