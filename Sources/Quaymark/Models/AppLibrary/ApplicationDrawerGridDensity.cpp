#include "Models/AppLibrary/ApplicationDrawerGridDensity.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString title(ApplicationDrawerGridDensity density)
{
    switch (density) {
    case ApplicationDrawerGridDensity::compact: return QuaymarkL10n::string(QStringLiteral("density.compact"), QStringLiteral("Compact"));
    case ApplicationDrawerGridDensity::comfortable:
        return QuaymarkL10n::string(QStringLiteral("density.comfortable"), QStringLiteral("Comfortable"));
    case ApplicationDrawerGridDensity::spacious: break;
    }
    return QuaymarkL10n::string(QStringLiteral("density.spacious"), QStringLiteral("Spacious"));
}

} // namespace quaymark
