#include "Services/QuickSwitches/VeroVavoroError.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString VeroVavoroError::description() const
{
    if (kind == Kind::commandFailed && text.isEmpty())
        return QuaymarkDesktopWords::text(QStringLiteral("veroVavoro.error.commandRejected"), QStringLiteral("macOS did not accept this action."), QStringLiteral("This computer did not accept this action."));
    return text;
}

} // namespace quaymark
