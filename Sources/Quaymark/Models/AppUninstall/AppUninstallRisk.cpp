#include "Models/AppUninstall/AppUninstallRisk.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::app_uninstall_risk {

QString toRaw(AppUninstallRisk risk)
{
    return risk == AppUninstallRisk::certain ? QStringLiteral("确定相关") : QStringLiteral("可能相关");
}

std::optional<AppUninstallRisk> fromRaw(const QString& raw)
{
    for (AppUninstallRisk risk : {AppUninstallRisk::certain, AppUninstallRisk::possible}) {
        if (toRaw(risk) == raw)
            return risk;
    }
    return std::nullopt;
}

QString title(AppUninstallRisk risk)
{
    return risk == AppUninstallRisk::certain ? QuaymarkL10n::string(QStringLiteral("uninstall.risk.certain"), QStringLiteral("Confirmed"))
                                             : QuaymarkL10n::string(QStringLiteral("uninstall.risk.possible"), QStringLiteral("Possible"));
}

} // namespace quaymark::app_uninstall_risk
