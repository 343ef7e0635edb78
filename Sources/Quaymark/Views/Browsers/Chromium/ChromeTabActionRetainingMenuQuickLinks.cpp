#include "Localization/QuaymarkL10n.hpp"
#include "Models/Browsers/BrowserTabQuickLinkPolicy.hpp"
#include "Services/Browsers/Generic/GenericTabDisplayTitle.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/Chromium/ChromeTabActionRetainingMenu.hpp"

namespace quaymark {

void ChromeTabActionRetainingMenu::addQuickLinkSubmenu(const ChromeTabInfo& tab)
{
    const auto knownURL = BrowserTabQuickLinkPolicy::webURL(tab.url);
    const auto environment = m_environment;
    addQuickLinkSubmenu(tab.title, knownURL, !knownURL.has_value(), [environment, tab, knownURL](bool isUncommon) {
        if (!knownURL || !environment || !environment->actions)
            return;
        if (!BrowserTabQuickLinkPolicy::insert(tab.title, *knownURL, tab.faviconData, isUncommon, *environment->actions,
                                               environment->importQuickLinkIcon))
            environment->soundBeep();
    });
}

void ChromeTabActionRetainingMenu::addQuickLinkSubmenu(const GenericTabInfo& tab)
{
    const auto knownURL = BrowserTabQuickLinkPolicy::webURL(tab.url);
    const bool hasText = tab.url && !tab.url->trimmed().isEmpty();
    const QString title = GenericTabDisplayTitle::cleaned(tab.title);
    const auto environment = m_environment;
    addQuickLinkSubmenu(title, knownURL, hasText && !knownURL, [environment, tab, title, knownURL](bool isUncommon) {
        if (!environment || !environment->actions)
            return;
        BrowserTabActions* actions = environment->actions;
        const auto insertAt = [environment, actions, tab, title, isUncommon](const QUrl& url) {
            if (!BrowserTabQuickLinkPolicy::insert(title, url, tab.iconData, isUncommon, *actions, environment->importQuickLinkIcon))
                environment->soundBeep();
        };
        if (knownURL)
            insertAt(*knownURL);
        else
            actions->withLiveWebURL(tab, insertAt);
    });
}

void ChromeTabActionRetainingMenu::addQuickLinkSubmenu(const QString& title, const std::optional<QUrl>& knownURL,
                                                       bool isKnownInvalid, std::function<void(bool isUncommon)> action)
{
    Q_UNUSED(title);
    ChromeTabActionRetainingMenu* submenu =
        makeSubmenu(QuaymarkL10n::string(QStringLiteral("browser.addToShortcuts"), QStringLiteral("Add to")));
    if (isKnownInvalid) {
        submenu->addDisabledItem(QuaymarkL10n::string(QStringLiteral("browser.tab.notWebPage"), QStringLiteral("This Tab Isn't a Web Page")));
        attachSubmenu(submenu);
        return;
    }
    BrowserTabActions* actions = m_environment ? m_environment->actions : nullptr;
    // Opening the menu only reads which group holds the address; duplicates are cleaned up when
    // an entry is chosen.
    const std::optional<bool> selection =
        knownURL && actions ? BrowserTabQuickLinkPolicy::shortcutSelection(*knownURL, *actions) : std::nullopt;
    for (const BrowserTabQuickLinkOption option : {BrowserTabQuickLinkOption::common, BrowserTabQuickLinkOption::uncommon}) {
        const bool isUncommon = option == BrowserTabQuickLinkOption::uncommon;
        const MenuItemState state = selection && *selection == isUncommon ? MenuItemState::on : MenuItemState::off;
        submenu->addActionItem(BrowserTabQuickLinkPolicy::title(option), QIcon(), state, true, QChar(), 0,
                               [actions, knownURL, isUncommon, action] {
                                   if (knownURL && actions
                                       && BrowserTabQuickLinkPolicy::toggleExistingShortcut(*knownURL, isUncommon, *actions))
                                       return;
                                   if (action)
                                       action(isUncommon);
                               });
    }
    attachSubmenu(submenu);
}

} // namespace quaymark
