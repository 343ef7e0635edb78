#pragma once

#include <QHashFunctions>
#include <QString>

#include <optional>

namespace quaymark {

// How sure the scan is that a finding belongs to the application.
enum class AppUninstallRisk {
    certain,  // "确定相关"
    possible, // "可能相关"
};

namespace app_uninstall_risk {
QString toRaw(AppUninstallRisk risk);
std::optional<AppUninstallRisk> fromRaw(const QString& raw);
// "Confirmed" / "Possible", localised.
QString title(AppUninstallRisk risk);
} // namespace app_uninstall_risk

inline size_t qHash(AppUninstallRisk risk, size_t seed = 0)
{
    return qHash(app_uninstall_risk::toRaw(risk), seed);
}

} // namespace quaymark
