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

} // namespace quaymark::AppFeatureName
