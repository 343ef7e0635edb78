#include "Models/RunningAppsList/RunningChildListDensity.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString title(RunningChildListDensity density)
{
    switch (density) {
    case RunningChildListDensity::compact: return QuaymarkL10n::string(QStringLiteral("density.compact"), QStringLiteral("Compact"));
    case RunningChildListDensity::comfortable:
        return QuaymarkL10n::string(QStringLiteral("density.comfortable"), QStringLiteral("Comfortable"));
    case RunningChildListDensity::spacious: break;
    }
    return QuaymarkL10n::string(QStringLiteral("density.spacious"), QStringLiteral("Spacious"));
}

} // namespace quaymark
