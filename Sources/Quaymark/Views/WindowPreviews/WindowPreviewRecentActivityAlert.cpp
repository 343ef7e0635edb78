#include "Views/WindowPreviews/WindowPreviewRecentActivityAlert.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/TabHistory/BrowserHistoryMenuAlert.hpp"

namespace quaymark::WindowPreviewRecentActivityAlert {

void show(const QString& title, const QString& message)
{
    BrowserHistoryMenuAlert::show(title, message);
}

void showUnavailable()
{
    show(QuaymarkL10n::string(QStringLiteral("windowPreview.recent.unavailable.title"), QStringLiteral("Recent Item Unavailable")),
         QuaymarkL10n::string(QStringLiteral("windowPreview.recent.unavailable.message"),
                              QStringLiteral("Quaymark couldn't open this item. Make sure the app is still running, then try again.")));
}

void showMenuChanged()
{
    show(QuaymarkL10n::string(QStringLiteral("windowPreview.recent.menuChanged.title"), QStringLiteral("Recent Items Changed")),
         QuaymarkL10n::string(QStringLiteral("windowPreview.recent.menuChanged.message"),
                              QStringLiteral("The app updated this menu. Quaymark refreshed the list so it won't open the wrong item.")));
}

} // namespace quaymark::WindowPreviewRecentActivityAlert
