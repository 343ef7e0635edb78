#include "Services/Finder/Operations/FinderDrawerFileNameRules.hpp"

#include "Localization/QuaymarkL10n.hpp"

#include <cerrno>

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

QString FinderDrawerFileNameRules::failureMessage(int error)
{
    switch (error) {
    case EEXIST:
    case ENOTEMPTY:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.exists"), QStringLiteral("An item with that name already exists."));
    case EACCES:
    case EPERM:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.permission"),
                                    QStringLiteral("You don’t have permission to rename this item."));
    case EROFS:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.readOnly"), QStringLiteral("The volume is read-only."));
    case ENOENT:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.gone"), QStringLiteral("The item is no longer there."));
    case ENAMETOOLONG:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.tooLong"), QStringLiteral("The name is too long."));
    case EINVAL:
    case EILSEQ:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed.invalid"),
                                    QStringLiteral("The file system does not accept this name."));
    default:
        return QuaymarkL10n::string(QStringLiteral("finder.rename.failed"), QStringLiteral("The item could not be renamed."));
    }
}

} // namespace quaymark
