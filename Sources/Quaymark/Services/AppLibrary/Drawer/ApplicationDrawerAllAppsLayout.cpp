#include "Services/AppLibrary/Drawer/ApplicationDrawerAllAppsLayout.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

const QString& ApplicationDrawerAllAppsLayout::title()
{
    static const QString text = QuaymarkL10n::string(QStringLiteral("application.allApps"), QStringLiteral("All Apps"));
    return text;
}

} // namespace quaymark
