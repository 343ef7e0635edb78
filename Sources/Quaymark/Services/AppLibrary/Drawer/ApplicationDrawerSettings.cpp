#include "Services/AppLibrary/Drawer/ApplicationDrawerSettings.hpp"

namespace quaymark {

ApplicationDrawerSettings::ApplicationDrawerSettings(QuaymarkConfigurationStore* store, QuaymarkRuntimeStore* runtimeStore)
    : panelFontSize(QStringLiteral("Quaymark.panelFontSize"), 14.0, store, runtimeStore)
    , launchpadAppShowsTitle(QStringLiteral("Quaymark.launchpadAppShowsTitle"), true, store, runtimeStore)
    , launchpadAppIconSize(QStringLiteral("Quaymark.launchpadAppIconSize"), 60.0, store, runtimeStore)
    , launchpadAppGridDensity(QStringLiteral("Quaymark.launchpadAppGridDensity"), ApplicationDrawerGridDensity::comfortable,
                              store, runtimeStore)
    , appSearchAliasesData(QString::fromLatin1(ApplicationSearchAliasCodec::kConfigurationKey), QString(), store, runtimeStore)
{
}

ApplicationSearchAliases ApplicationDrawerSettings::searchAliases() const
{
    return ApplicationSearchAliasCodec::decode(appSearchAliasesData.value());
}

} // namespace quaymark
