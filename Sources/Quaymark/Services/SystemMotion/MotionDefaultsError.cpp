#include "Services/SystemMotion/MotionDefaultsError.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString MotionDefaultsError::description() const
{
    if (!message.isEmpty())
        return message;
    return QuaymarkL10n::text(QStringLiteral("motion.error.notAccepted"), QStringLiteral("The system did not accept this action."));
}

} // namespace quaymark
