#include "Services/BackgroundSounds/BackgroundSoundsError.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString localizedDescription(BackgroundSoundsError error)
{
    switch (error) {
    case BackgroundSoundsError::notDownloaded:
        return QuaymarkL10n::string(QStringLiteral("backgroundSounds.error.notDownloaded"),
                                    QStringLiteral("This background sound has not been downloaded."));
    case BackgroundSoundsError::systemClassUnavailable:
        return QuaymarkL10n::string(QStringLiteral("backgroundSounds.error.unavailable"),
                                    QStringLiteral("The system Background Sounds interface is unavailable."));
    case BackgroundSoundsError::selectionFailed:
        break;
    }
    return QuaymarkDesktopWords::text(QStringLiteral("backgroundSounds.error.selection"),
                                QStringLiteral("macOS did not select this background sound."),
                                QStringLiteral("This computer did not select this background sound."));
}

} // namespace quaymark
