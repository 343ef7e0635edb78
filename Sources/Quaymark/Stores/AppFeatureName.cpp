#include "Stores/AppFeatureName.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::AppFeatureName {

QString moveBrowserTab()
{
    return QuaymarkL10n::string(QStringLiteral("feature.moveBrowserTab"), QStringLiteral("Move Browser Tab"));
}

QString closeBrowserTabs()
{
    return QuaymarkL10n::string(QStringLiteral("feature.closeBrowserTabs"), QStringLiteral("Close Browser Tabs"));
}

QString manageBrowserTabs()
{
    return QuaymarkL10n::string(QStringLiteral("feature.manageBrowserTabs"), QStringLiteral("Manage Browser Tabs"));
}

QString activateWindow()
{
    return QuaymarkL10n::string(QStringLiteral("feature.activateWindow"), QStringLiteral("Activate Window"));
}

QString switchBrowserTab()
{
    return QuaymarkL10n::string(QStringLiteral("feature.switchBrowserTab"), QStringLiteral("Switch Browser Tab"));
}

QString newBrowserTab()
{
    return QuaymarkL10n::string(QStringLiteral("feature.newBrowserTab"), QStringLiteral("New Browser Tab"));
}

} // namespace quaymark::AppFeatureName
