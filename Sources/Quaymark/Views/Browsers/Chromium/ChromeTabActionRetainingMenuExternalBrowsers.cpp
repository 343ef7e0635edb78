#include "Localization/QuaymarkL10n.hpp"
#include "Services/Browsers/Chromium/ChromeTabExternalBrowserOpener.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

namespace quaymark {

namespace external_menu_detail {

const QString chromeBundleIdentifier = QStringLiteral("com.google.Chrome");

QString submenuTitle()
{
    return QuaymarkL10n::string(QStringLiteral("browser.openWithOther"), QStringLiteral("Open with Another Browser"));
}

QString noWebPagesTitle()
{
    return QuaymarkL10n::string(QStringLiteral("browser.selection.noWebPages"), QStringLiteral("No Web Pages Selected"));
}

QString sourceName(const std::shared_ptr<const BrowserTabMenuEnvironment>& environment)
{
    if (environment && environment->sourceApplication && !environment->sourceApplication->name.isEmpty())
        return environment->sourceApplication->name;
    return QuaymarkL10n::string(QStringLiteral("browser.current"), QStringLiteral("Current Browser"));
}

std::optional<QString> sourceBundleIdentifier(const std::shared_ptr<const BrowserTabMenuEnvironment>& environment)
{
    return environment && environment->sourceApplication ? environment->sourceApplication->bundleIdentifier : std::nullopt;
}

// Opens the pages with the browser; beeps when that fails, else closes the source tabs when asked.
void openWithBrowser(const std::shared_ptr<const BrowserTabMenuEnvironment>& environment, const QList<QUrl>& urls,
                     const ChromeTabExternalBrowserInfo& browser, bool closeAfterOpen,
                     std::function<void(BrowserTabActions&)> closeSourceTabs)
{
    environment->externalBrowsers->open(
        urls, browser, [environment, closeAfterOpen, closeSourceTabs = std::move(closeSourceTabs)](bool opened) {
            if (!opened) {
                environment->soundBeep();
                return;
            }
            if (closeAfterOpen && environment->actions)
                closeSourceTabs(*environment->actions);
        });
}

} // namespace external_menu_detail

void ChromeTabActionRetainingMenu::populateExternalBrowsers(ChromeTabActionRetainingMenu* submenu, const QUrl& probe,
                                                            const std::optional<QString>& excludedBundleIdentifier,
                                                            const QString& sourceName,
                                                            std::function<void(const ChromeTabExternalBrowserInfo&)> open)
{
    const std::shared_ptr<const ChromeTabExternalBrowserOpener> opener = m_environment ? m_environment->externalBrowsers : nullptr;
    const QList<ChromeTabExternalBrowserInfo> browsers = opener ? opener->browsers(probe, excludedBundleIdentifier)
                                                                : QList<ChromeTabExternalBrowserInfo>{};
    if (browsers.isEmpty()) {
        submenu->addDisabledItem(QuaymarkL10n::string(QStringLiteral("browser.other.notFound"), QStringLiteral("No Other Browsers Found")));
        return;
    }
    for (const ChromeTabExternalBrowserInfo& browser : browsers) {
        submenu->addActionItem(browser.name, ChromeTabExternalBrowserOpener::icon(browser), MenuItemState::off, true, QChar(), 0,
                               [open, browser] { open(browser); });
    }
    submenu->addSeparator();
    submenu->addToggleItem(QuaymarkL10n::format(QStringLiteral("browser.closeInSource"), QStringLiteral("Also Close in %@"), sourceName),
                           ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen(),
                           [](bool isOn) { ChromeTabExternalBrowserOpener::setShouldCloseChromeAfterOpen(isOn); });
}

void ChromeTabActionRetainingMenu::addExternalBrowserSubmenu(const ChromeTabInfo& tab)
{
    using namespace external_menu_detail;
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(submenuTitle());
    const auto url = ChromeTabExternalBrowserOpener::webURL(tab.url);
    if (!url) {
        submenu->addDisabledItem(QuaymarkL10n::string(QStringLiteral("browser.tab.notWebPage"), QStringLiteral("This Tab Isn't a Web Page")));
        attachSubmenu(submenu);
        return;
    }
    const auto environment = m_environment;
    const QUrl address = *url;
    populateExternalBrowsers(submenu, address, chromeBundleIdentifier, QStringLiteral("Chrome"),
                             [environment, tab, address](const ChromeTabExternalBrowserInfo& browser) {
                                 const bool closeAfterOpen = ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen();
                                 // The tab is closed only once the other browser has the page.
                                 openWithBrowser(environment, {address}, browser, closeAfterOpen,
                                                 [tab](BrowserTabActions& actions) { actions.close(tab); });
                             });
    attachSubmenu(submenu);
}

void ChromeTabActionRetainingMenu::addExternalBrowserSubmenu(const QList<ChromeTabInfo>& tabs)
{
    using namespace external_menu_detail;
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(submenuTitle());
    QList<ChromeTabInfo> pairedTabs;
    QList<QUrl> urls;
    for (const ChromeTabInfo& tab : tabs) {
        if (const auto url = ChromeTabExternalBrowserOpener::webURL(tab.url)) {
            pairedTabs.append(tab);
            urls.append(*url);
        }
    }
    if (urls.isEmpty()) {
        submenu->addDisabledItem(noWebPagesTitle());
        attachSubmenu(submenu);
        return;
    }
    const auto environment = m_environment;
    const bool someAreNoPages = pairedTabs.size() < tabs.size();
    populateExternalBrowsers(submenu, urls.first(), chromeBundleIdentifier, QStringLiteral("Chrome"),
                             [environment, pairedTabs, urls, someAreNoPages](const ChromeTabExternalBrowserInfo& browser) {
                                 const bool closeAfterOpen = ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen();
                                 if (someAreNoPages)
                                     environment->soundBeep();
                                 openWithBrowser(environment, urls, browser, closeAfterOpen, [pairedTabs](BrowserTabActions& actions) {
                                     actions.performChromeTabBatch(BrowserTabBatchAction::close, pairedTabs);
                                 });
                             });
    attachSubmenu(submenu);
}

void ChromeTabActionRetainingMenu::addExternalBrowserSubmenu(const GenericTabInfo& tab)
{
    using namespace external_menu_detail;
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(submenuTitle());
    const auto environment = m_environment;
    populateExternalBrowsers(submenu, placeholderWebURL(), sourceBundleIdentifier(environment), sourceName(environment),
                             [environment, tab](const ChromeTabExternalBrowserInfo& browser) {
                                 if (!environment->actions)
                                     return;
                                 environment->actions->withLiveWebURL(tab, [environment, tab, browser](const QUrl& url) {
                                     const bool closeAfterOpen = ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen();
                                     openWithBrowser(environment, {url}, browser, closeAfterOpen,
                                                     [tab](BrowserTabActions& actions) { actions.close(tab); });
                                 });
                             });
    attachSubmenu(submenu);
}

void ChromeTabActionRetainingMenu::addExternalBrowserSubmenu(const QList<GenericTabInfo>& tabs)
{
    using namespace external_menu_detail;
    ChromeTabActionRetainingMenu* submenu = makeSubmenu(submenuTitle());
    QList<QUrl> knownURLs;
    bool everyTabHasText = true;
    for (const GenericTabInfo& tab : tabs) {
        everyTabHasText = everyTabHasText && tab.url.has_value();
        if (const auto url = ChromeTabExternalBrowserOpener::webURL(tab.url))
            knownURLs.append(*url);
    }
    if (tabs.isEmpty() || (everyTabHasText && knownURLs.isEmpty())) {
        submenu->addDisabledItem(noWebPagesTitle());
        attachSubmenu(submenu);
        return;
    }
    const QUrl probe = knownURLs.isEmpty() ? placeholderWebURL() : knownURLs.first();
    const auto environment = m_environment;
    populateExternalBrowsers(submenu, probe, sourceBundleIdentifier(environment), sourceName(environment),
                             [environment, tabs](const ChromeTabExternalBrowserInfo& browser) {
                                 if (!environment->actions)
                                     return;
                                 const bool closeAfterOpen = ChromeTabExternalBrowserOpener::shouldCloseChromeAfterOpen();
                                 environment->actions->withLiveWebURLs(
                                     tabs, [environment, browser, closeAfterOpen](const QList<GenericTabWebLocation>& locations) {
                                         if (locations.isEmpty())
                                             return;
                                         QList<QUrl> urls;
                                         QList<GenericTabInfo> opened;
                                         for (const GenericTabWebLocation& location : locations) {
                                             urls.append(location.url);
                                             opened.append(location.tab);
                                         }
                                         openWithBrowser(environment, urls, browser, closeAfterOpen, [opened](BrowserTabActions& actions) {
                                             actions.performGenericTabBatch(BrowserTabBatchAction::close, opened);
                                         });
                                     });
                             });
    attachSubmenu(submenu);
}

} // namespace quaymark
