#include "Persistence/QuaymarkConfigurationError.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString QuaymarkConfigurationError::localizationKey() const
{
    switch (kind) {
    case Kind::unsupportedVersion: return QStringLiteral("configuration.error.version");
    case Kind::invalidFile: return QStringLiteral("configuration.error.invalid");
    case Kind::tooLarge: return QStringLiteral("configuration.error.size");
    case Kind::unreadableConfiguration: return QStringLiteral("configuration.error.unreadable");
    }
    return {};
}

QString QuaymarkConfigurationError::englishDefault() const
{
    switch (kind) {
    case Kind::unsupportedVersion:
        return QStringLiteral("Configuration version %d is not supported. Update Quaymark and try again.");
    case Kind::invalidFile: return QStringLiteral("This is not a valid Quaymark configuration file.");
    case Kind::tooLarge: return QStringLiteral("The configuration file is too large.");
    case Kind::unreadableConfiguration:
        return QStringLiteral("The current configuration could not be read. Import a backup to restore it.");
    }
    return {};
}

QString QuaymarkConfigurationError::description() const
{
    if (kind == Kind::unsupportedVersion)
        return QuaymarkL10n::format(localizationKey(), englishDefault(), qlonglong(version));
    return QuaymarkL10n::string(localizationKey(), englishDefault());
}

QString QuaymarkConfigurationStoreError::description() const
{
    return std::visit([](const auto& error) { return error.description(); }, reason);
}

} // namespace quaymark
