#include "Views/Browsers/Generic/GenericTabContextMenuFactory.hpp"

#include "Views/Browsers/Chromium/BrowserTabContextMenuBuilder.hpp"

namespace quaymark::GenericTabContextMenuFactory {

namespace {

struct GenericTabMenuOperations {
    static void batch(BrowserTabActions& a, BrowserTabBatchAction action, const QList<GenericTabInfo>& tabs)
    {
        a.performGenericTabBatch(action, tabs);
    }
    static void newTabBelow(BrowserTabActions& a, const GenericTabInfo& tab) { a.newGenericTab(tab); }
    static bool isPrivate(const GenericTabInfo& tab) { return tab.isPrivate; }
    static void openPrivate(BrowserTabActions& a, const GenericTabInfo& tab) { a.openInPrivateWindow(tab); }
    static void addShareSubmenu(ChromeTabActionRetainingMenu& menu, const GenericTabInfo& tab) { menu.addShareSubmenu(tab); }
};

} // namespace

ChromeTabActionRetainingMenu* menu(const GenericTabInfo& tab, const QList<GenericTabInfo>& selectedTabs,
                                   std::shared_ptr<const BrowserTabMenuEnvironment> environment, QWidget* parent)
{
    return buildBrowserTabContextMenu<GenericTabMenuOperations>(tab, selectedTabs, std::move(environment), parent);
}

} // namespace quaymark::GenericTabContextMenuFactory
