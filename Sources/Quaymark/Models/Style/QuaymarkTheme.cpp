#include "Models/Style/QuaymarkTheme.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark::QuaymarkThemes {

QString toRaw(QuaymarkTheme theme)
{
    switch (theme) {
    case QuaymarkTheme::system:
        return QStringLiteral("system");
    case QuaymarkTheme::light:
        return QStringLiteral("light");
    case QuaymarkTheme::dark:
        return QStringLiteral("dark");
    }
    return QStringLiteral("system");
}

std::optional<QuaymarkTheme> fromRaw(const QString& raw)
{
    for (auto theme : all) {
        if (toRaw(theme) == raw)
            return theme;
    }
    return std::nullopt;
}

QString title(QuaymarkTheme theme)
{
    switch (theme) {
    case QuaymarkTheme::system:
        return QuaymarkL10n::string(QStringLiteral("theme.system"), QStringLiteral("System"));
    case QuaymarkTheme::light:
        return QuaymarkL10n::string(QStringLiteral("theme.light"), QStringLiteral("Light"));
    case QuaymarkTheme::dark:
        return QuaymarkL10n::string(QStringLiteral("theme.dark"), QStringLiteral("Dark"));
    }
    return {};
}

} // namespace quaymark::QuaymarkThemes
