#include "AppTrashHelperClientResult.hpp"

#include "Localization/QuaymarkL10n.hpp"

namespace quaymark {

QString appTrashHelperErrorText(AppTrashHelperErrorCode code)
{
    switch (code) {
    case AppTrashHelperErrorCode::none:
        return {};
    case AppTrashHelperErrorCode::invalidPath:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.invalidPath"),
                                    QStringLiteral("The path is not safe, so the uninstall helper did not move it."));
    case AppTrashHelperErrorCode::dangerousPath:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.dangerousPath"),
                                    QStringLiteral("This is a protected system location; the uninstall helper does not move it."));
    case AppTrashHelperErrorCode::symbolicLink:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.symbolicLink"),
                                    QStringLiteral("The path contains a symbolic link, so the move was stopped before anything else could be moved."));
    case AppTrashHelperErrorCode::missing:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.missing"), QStringLiteral("The item no longer exists."));
    case AppTrashHelperErrorCode::permissionDenied:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.permissionDenied"),
                                    QStringLiteral("Moving this item to the Trash was not allowed."));
    case AppTrashHelperErrorCode::immutable:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.immutable"),
                                    QStringLiteral("The item is locked against changes. Remove the lock, then try again."));
    case AppTrashHelperErrorCode::busy:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.busy"),
                                    QStringLiteral("The item is in use. Quit the apps using it, then try again."));
    case AppTrashHelperErrorCode::collision:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.collision"),
                                    QStringLiteral("An item of the same name appeared in the Trash. Try again."));
    case AppTrashHelperErrorCode::io:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.io"),
                                    QStringLiteral("The item could not be moved to the Trash."));
    case AppTrashHelperErrorCode::notOwnedByRequester:
        return QuaymarkL10n::string(QStringLiteral("uninstall.helper.error.notOwnedByRequester"),
                                    QStringLiteral("You could not have moved this item yourself, and no administrator allowed the move."));
    }
    return {};
}

} // namespace quaymark
