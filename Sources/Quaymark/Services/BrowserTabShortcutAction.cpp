#include "Services/BrowserTabShortcutAction.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::BrowserTabShortcutActions {

QString title(BrowserTabShortcutAction action)
{
    const auto& row = binding(action);
    return QuaymarkL10n::string(QString::fromLatin1(row.titleKey), QString::fromLatin1(row.englishTitle));
}

QString permissionFeatureName(BrowserTabShortcutAction action)
{
    const auto& row = binding(action);
    return QuaymarkL10n::string(QString::fromLatin1(row.featureNameKey), QString::fromLatin1(row.englishFeatureName));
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
