#include "Services/Browsers/BrowserTabShortcutAction.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::BrowserTabShortcutActions {

QString title(BrowserTabShortcutAction action)
{
    switch (action) {
    case BrowserTabShortcutAction::back:
        return QuaymarkL10n::string(QStringLiteral("browser.back"), QStringLiteral("Back"));
    case BrowserTabShortcutAction::forward:
        return QuaymarkL10n::string(QStringLiteral("browser.forward"), QStringLiteral("Forward"));
    case BrowserTabShortcutAction::reopenClosed:
        return QuaymarkL10n::string(QStringLiteral("browser.reopenClosed"), QStringLiteral("Reopen Closed Tab"));
    case BrowserTabShortcutAction::close:
        return QuaymarkL10n::string(QStringLiteral("browser.closeTab"), QStringLiteral("Close Tab"));
    }
    return {};
}

QString permissionFeatureName(BrowserTabShortcutAction action)
{
    switch (action) {
    case BrowserTabShortcutAction::back:
        return QuaymarkL10n::string(QStringLiteral("permission.feature.browserBack"), QStringLiteral("Browser Back"));
    case BrowserTabShortcutAction::forward:
        return QuaymarkL10n::string(QStringLiteral("permission.feature.browserForward"), QStringLiteral("Browser Forward"));
    case BrowserTabShortcutAction::reopenClosed:
        return QuaymarkL10n::string(QStringLiteral("permission.feature.reopenBrowserTab"),
                                    QStringLiteral("Reopen Closed Browser Tab"));
    case BrowserTabShortcutAction::close:
        return QuaymarkL10n::string(QStringLiteral("permission.feature.closeBrowserTab"), QStringLiteral("Close Browser Tab"));
    }
    return {};
}

std::optional<BrowserTabShortcutAction> matching(quint16 keyCode, quint64 eventFlags)
{
    const quint64 held = eventFlags & BrowserTabShortcutKeys::matchedModifierFlags;
    for (const auto& row : bindings) {
        if (row.keyCode == keyCode && row.eventFlags == held)
            return row.action;
    }
    return std::nullopt;
}

} // namespace quaymark::BrowserTabShortcutActions
