#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserTabShareLink.hpp"
#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QPointer>

namespace quaymark {

namespace share_menu_detail {

QString shareTitle()
{
    return QuaymarkL10n::string(QStringLiteral("common.share"), QStringLiteral("Share"));
}

QString copyTitleAndLinkTitle()
{
    return QuaymarkL10n::string(QStringLiteral("browser.copyTitleAndLink"), QStringLiteral("Copy Title and Link"));
}

} // namespace share_menu_detail

void ChromeTabActionRetainingMenu::addShareServices(ChromeTabActionRetainingMenu* submenu, const QUrl& probe,
                                                    std::function<void(std::function<void(const QUrl&)>)> withURL)
{
    const QList<BrowserTabSharingService> services =
        m_environment && m_environment->sharingServices ? m_environment->sharingServices({probe}) : QList<BrowserTabSharingService>{};
    if (services.isEmpty()) {
        submenu->addDisabledItem(
            QuaymarkL10n::string(QStringLiteral("browser.share.unavailable"), QStringLiteral("No Sharing Options Available")));
        return;
    }
    for (const BrowserTabSharingService& service : services) {
        submenu->addActionItem(service.title, service.image, MenuItemState::off, true, QChar(), 0,
                               [withURL, perform = service.perform] {
                                   withURL([perform](const QUrl& url) {
                                       if (perform)
                                           perform({url});
                                   });
                               });
    }
}

void ChromeTabActionRetainingMenu::addShareSubmenu(const QString& title, const QString& urlString)
{
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(share_menu_detail::shareTitle());
    const auto environment = m_environment;
    submenu->addActionItem(share_menu_detail::copyTitleAndLinkTitle(), [environment, title, urlString] {
        if (environment && environment->copyText)
            environment->copyText(BrowserTabShareLink::titleAndLink(title, urlString));
    });
    submenu->addSeparator();
    if (const auto url = ChromeTabExternalBrowserOpener::webURL(urlString)) {
        const QUrl address = *url;
        addShareServices(submenu, address, [address](std::function<void(const QUrl&)> act) { act(address); });
    } else {
        submenu->addDisabledItem(QuaymarkL10n::string(QStringLiteral("browser.tab.notWebPage"), QStringLiteral("This Tab Isn't a Web Page")));
    }
    attachSubmenu(submenu);
}

void ChromeTabActionRetainingMenu::addShareSubmenu(const GenericTabInfo& tab)
{
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(share_menu_detail::shareTitle());
    const auto environment = m_environment;
    // The address is read from the browser when an entry is chosen, never from the record.
    const auto withLiveURL = [environment, tab](std::function<void(const QUrl&)> act) {
        if (environment && environment->actions)
            environment->actions->withLiveWebURL(tab, std::move(act));
    };
    submenu->addActionItem(share_menu_detail::copyTitleAndLinkTitle(), [environment, withLiveURL, title = tab.title] {
        withLiveURL([environment, title](const QUrl& url) {
            if (environment && environment->copyText)
                environment->copyText(BrowserTabShareLink::titleAndLink(title, url.toString(QUrl::FullyEncoded)));
        });
    });
    submenu->addSeparator();
    addShareServices(submenu, placeholderWebURL(), withLiveURL);
    attachSubmenu(submenu);
}

} // namespace quaymark
