#include "Services/Finder/Operations/FinderDrawerFileNameRules.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

std::optional<FinderDrawerFileNameRules::Refusal> FinderDrawerFileNameRules::refusal(const QString& name)
{
    if (name.isEmpty())
        return Refusal::empty;
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return Refusal::dotName;
    if (name.contains(QLatin1Char('/')))
        return Refusal::slash;
    if (name.contains(QChar(u'\0')))
        return Refusal::nul;
    return std::nullopt;
}

QString FinderDrawerFileNameRules::message(Refusal refusal)
{
    switch (refusal) {
    case Refusal::empty:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.refused.empty"), QStringLiteral("A name cannot be empty."));
    case Refusal::dotName:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.refused.dots"), QStringLiteral("The names “.” and “..” are reserved."));
    case Refusal::slash:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.refused.slash"), QStringLiteral("A name cannot contain “/”."));
    case Refusal::nul:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.refused.nul"), QStringLiteral("A name cannot contain a null character."));
    }
    return {};
}

} // namespace quaymark
