#include "Services/AppLibrary/Drawer/ApplicationDrawerIconSizeQuickChoice.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <algorithm>
#include <cmath>

namespace quaymark {

double ApplicationDrawerIconSizeQuickChoices::iconSize(ApplicationDrawerIconSizeQuickChoice choice)
{
    switch (choice) {
    case ApplicationDrawerIconSizeQuickChoice::small: return 48;
    case ApplicationDrawerIconSizeQuickChoice::normal: return 60;
    case ApplicationDrawerIconSizeQuickChoice::large: break;
    }
    return 72;
}

QString ApplicationDrawerIconSizeQuickChoices::title(ApplicationDrawerIconSizeQuickChoice choice)
{
    switch (choice) {
    case ApplicationDrawerIconSizeQuickChoice::small: return QuaymarkL10n::string(QStringLiteral("common.small"), QStringLiteral("Small"));
    case ApplicationDrawerIconSizeQuickChoice::normal:
        return QuaymarkL10n::string(QStringLiteral("common.default"), QStringLiteral("Default"));
    case ApplicationDrawerIconSizeQuickChoice::large: break;
    }
    return QuaymarkL10n::string(QStringLiteral("common.large"), QStringLiteral("Large"));
}

QString ApplicationDrawerIconSizeQuickChoices::menuTitle()
{
    return QuaymarkL10n::string(QStringLiteral("application.iconSize"), QStringLiteral("Icon Size"));
}

bool ApplicationDrawerIconSizeQuickChoices::isSelected(ApplicationDrawerIconSizeQuickChoice choice, double iconSizeSetting)
{
    const double setting = std::clamp(iconSizeSetting, kMinimumIconSize, kMaximumIconSize);
    return std::abs(iconSize(choice) - setting) < 0.5;
}

} // namespace quaymark
