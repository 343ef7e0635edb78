#include "Services/SystemDock/SystemDockMode.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::SystemDockModes {

QList<SystemDockMode> all()
{
    return {SystemDockMode::show, SystemDockMode::autoHide, SystemDockMode::alwaysHide, SystemDockMode::unknown};
}

QList<SystemDockMode> options()
{
    return {SystemDockMode::show, SystemDockMode::autoHide, SystemDockMode::alwaysHide};
}

QString rawValue(SystemDockMode mode)
{
    switch (mode) {
    case SystemDockMode::show:
        return QStringLiteral("show");
    case SystemDockMode::autoHide:
        return QStringLiteral("autoHide");
    case SystemDockMode::alwaysHide:
        return QStringLiteral("alwaysHide");
    case SystemDockMode::unknown:
        return QStringLiteral("unknown");
    }
    return QStringLiteral("unknown");
}

std::optional<SystemDockMode> fromRawValue(const QString& rawValue)
{
    for (const SystemDockMode mode : all()) {
        if (SystemDockModes::rawValue(mode) == rawValue)
            return mode;
    }
    return std::nullopt;
}

QString title(SystemDockMode mode, bool unavailable)
{
    switch (mode) {
    case SystemDockMode::show:
        return QuaymarkL10n::text(QStringLiteral("settings.systemDock.show"), QStringLiteral("Show"));
    case SystemDockMode::autoHide:
        return QuaymarkL10n::text(QStringLiteral("settings.systemDock.autoHide"), QStringLiteral("Automatically Hide"));
    case SystemDockMode::alwaysHide:
        return QuaymarkL10n::text(QStringLiteral("settings.systemDock.alwaysHide"), QStringLiteral("Always Hide"));
    case SystemDockMode::unknown:
        break;
    }
    if (unavailable)
        return QuaymarkL10n::text(QStringLiteral("settings.systemDock.unavailable"), QStringLiteral("Unavailable"));
    return QuaymarkL10n::text(QStringLiteral("common.loading"), QStringLiteral("Loading…"));
}

} // namespace quaymark::SystemDockModes
