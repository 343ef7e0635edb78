#include "Views/Browsers/Chromium/ChromeTabContextMenuFactory.hpp"

#include "Views/Browsers/Chromium/BrowserTabContextMenuBuilder.hpp"

namespace quaymark::ChromeTabContextMenuFactory {

namespace {

struct ChromeTabMenuOperations {
    static void batch(BrowserTabActions& a, BrowserTabBatchAction action, const QList<ChromeTabInfo>& tabs)
    {
        a.performChromeTabBatch(action, tabs);
    }
    static void newTabBelow(BrowserTabActions& a, const ChromeTabInfo& tab) { a.newChromeTab(tab); }
    static bool isPrivate(const ChromeTabInfo& tab) { return tab.isIncognito; }
    static void openPrivate(BrowserTabActions& a, const ChromeTabInfo& tab) { a.openInIncognito(tab); }
    static void addShareSubmenu(ChromeTabActionRetainingMenu& menu, const ChromeTabInfo& tab)
    {
        menu.addShareSubmenu(tab.title, tab.url);
    }
};

} // namespace

ChromeTabActionRetainingMenu* menu(const ChromeTabInfo& tab, const QList<ChromeTabInfo>& selectedTabs,
                                   std::shared_ptr<const BrowserTabMenuEnvironment> environment, QWidget* parent)
{
    return buildBrowserTabContextMenu<ChromeTabMenuOperations>(tab, selectedTabs, std::move(environment), parent);
}

} // namespace quaymark::ChromeTabContextMenuFactory
