#include "Views/Browsers/BrowserTabContextMenus.hpp"

#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Stores/AutoQuit/AutoQuitSelfProtection.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabContextMenuFactory.hpp"
#include "Views/Browsers/Generic/GenericTabContextMenuFactory.hpp"

namespace quaymark::BrowserTabContextMenus {

BrowserTabMenuEnvironment desktopEnvironment()
{
    BrowserTabMenuEnvironment environment;
    ChromeTabExternalBrowserOpener::Environment openerEnvironment;
    openerEnvironment.ownBundleIdentifier = AutoQuitSelfProtection::bundleIdentifier();
    environment.externalBrowsers = std::make_shared<const ChromeTabExternalBrowserOpener>(std::move(openerEnvironment));
    return environment;
}

ChromeTabActionRetainingMenu* makeMenu(const BrowserTabMenuRequest& request, BrowserTabActions& actions,
                                       BrowserTabMenuEnvironment environment, QWidget* parent)
{
    if (request.chromeTabs.isEmpty() && request.genericTabs.isEmpty())
        return nullptr;
    environment.actions = &actions;
    if (!environment.externalBrowsers)
        environment.externalBrowsers = desktopEnvironment().externalBrowsers;
    if (!environment.sourceApplication)
        environment.sourceApplication = request.app;
    const auto shared = BrowserTabMenuEnvironment::withDesktopDefaults(std::move(environment));
    if (request.isChrome())
        return ChromeTabContextMenuFactory::menu(request.chromeTabs.first(), request.chromeTabs, shared, parent);
    return GenericTabContextMenuFactory::menu(request.genericTabs.first(), request.genericTabs, shared, parent);
}

ChromeTabActionRetainingMenu* makeMenu(const BrowserTabMenuRequest& request, BrowserTabActions& actions, QWidget* parent)
{
    return makeMenu(request, actions, BrowserTabMenuEnvironment{}, parent);
}

void popUp(const BrowserTabMenuRequest& request, BrowserTabActions& actions, QWidget* parent)
{
    ChromeTabActionRetainingMenu* menu = makeMenu(request, actions, parent);
    if (!menu)
        return;
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(request.globalPosition);
}

} // namespace quaymark::BrowserTabContextMenus
