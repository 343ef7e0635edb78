#include "Simulated/SimulatedServiceManagement.hpp"

namespace quaymark::platform {

namespace {

// Outside the coroutines: GCC keeps a literal's array badly in a coroutine frame.
QString callText(const char* verb, const QString& unit)
{
    return QLatin1String(verb) + QLatin1Char(' ') + unit;
}

QString missingUnitText(const QString& unit)
{
    return QStringLiteral("Unit file %1 does not exist.").arg(unit);
}

} // namespace

QCoro::Task<ServiceStatus> SimulatedServiceManagement::status(QString unit)
{
    calls << callText("status", unit);
    co_return units.value(unit, ServiceStatus::notFound);
}

QCoro::Task<std::expected<void, QString>> SimulatedServiceManagement::enable(QString unit)
{
    calls << callText("enable", unit);
    if (!enableError.isEmpty())
        co_return std::unexpected(enableError);
    if (!units.contains(unit))
        co_return std::unexpected(missingUnitText(unit));
    units.insert(unit, enablingNeedsApproval ? ServiceStatus::requiresApproval : ServiceStatus::enabled);
    co_return std::expected<void, QString>{};
}

QCoro::Task<std::expected<void, QString>> SimulatedServiceManagement::disable(QString unit)
{
    calls << callText("disable", unit);
    if (!disableError.isEmpty())
        co_return std::unexpected(disableError);
    if (units.contains(unit) && !disablingIsIgnored)
        units.insert(unit, ServiceStatus::notRegistered);
    co_return std::expected<void, QString>{};
}

} // namespace quaymark::platform
