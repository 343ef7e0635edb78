#pragma once

#include "Models/Permissions/AutomationPermissionSystemStatus.hpp"

#include <QString>

#include <memory>

namespace quaymark {

namespace platform {
class AutomationConsent;
} // namespace platform

// The prompting request whether the program may send events to a target: the desktop may ask the
// user. Blocks until answered: run it off the main thread. Without a consent service every
// request is unavailable.
class SettingsAutomationPermissionRequester {
public:
    explicit SettingsAutomationPermissionRequester(std::shared_ptr<platform::AutomationConsent> consent)
        : m_consent(std::move(consent))
    {
    }

    AutomationPermissionSystemStatus request(const QString& targetBundleIdentifier) const;
    // The desktop's result code as a status.
    static AutomationPermissionSystemStatus statusForResult(int result);

private:
    std::shared_ptr<platform::AutomationConsent> m_consent;
};

} // namespace quaymark
