#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserTabShareLink.hpp"
#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

#include <QPointer>

namespace quaymark {

namespace share_menu_detail {

// A web page's address the record holds: http or https with a host.
std::optional<QUrl> knownWebURL(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QUrl url(text->trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return url;
}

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
    // The address the row knows, touching nothing in the browser; only a tab without a web address
    // known is read from the browser (which selects it) when an entry is chosen.
    const auto withLiveURL = [environment, tab](std::function<void(const QUrl&)> act) {
        if (const auto known = share_menu_detail::knownWebURL(tab.url)) {
            if (act)
                act(*known);
            return;
        }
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
