#include "Services/Permissions/Settings/SettingsPermissionGuidancePolicy.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

bool SettingsPermissionGuidancePolicy::showsIntro(const std::optional<PermissionFlowPresentation>& presentation)
{
    return !presentation || !presentation->headerText();
}

std::optional<SettingsPermissionGuidanceContent>
SettingsPermissionGuidancePolicy::content(const std::optional<PermissionFlowPresentation>& presentation)
{
    if (showsIntro(presentation))
        return std::nullopt;
    return SettingsPermissionGuidanceContent{QuaymarkL10n::format(
        QStringLiteral("permission.guidance"), QStringLiteral("To use %@, enable the permissions outlined in blue."),
        presentation->featureName)};
}

} // namespace quaymark
