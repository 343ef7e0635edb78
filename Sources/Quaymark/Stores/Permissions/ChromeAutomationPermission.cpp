#include "Stores/Permissions/ChromeAutomationPermission.hpp"

namespace quaymark {

QString chromeAutomationFailureContextName(ChromeAutomationFailureContext context)
{
    switch (context) {
    case ChromeAutomationFailureContext::tabMove:
        return QStringLiteral("tabMove");
    case ChromeAutomationFailureContext::browserShortcut:
        return QStringLiteral("browserShortcut");
    case ChromeAutomationFailureContext::browserAction:
        return QStringLiteral("browserAction");
    }
    return {};
}

} // namespace quaymark
