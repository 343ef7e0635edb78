#pragma once

#include "Models/Permissions/QuaymarkPermission.hpp"
#include "Services/Permissions/TCCPermissionStatus.hpp"

#include <functional>
#include <memory>

namespace quaymark {

class BrowserJavaScriptAccessStore;

namespace platform {
class Accessibility;
class Permissions;
class ScriptRunner;
} // namespace platform

// The status of one permission as the system reports it now. Never prompts, never throws, never
// logs: what cannot be read is unknown. May block (a browser probe runs a script for up to 2 s);
// callable from any thread, so every source it is given must be.
class SystemPermissionStatusReader {
public:
    struct Sources {
        std::shared_ptr<platform::Permissions> permissions;     // stored decisions, Screen Recording
        std::shared_ptr<platform::Accessibility> accessibility; // trust
        // Runs the browser JavaScript probe; none: the probe's last recorded verdict is used.
        std::shared_ptr<platform::ScriptRunner> scriptRunner;
        // The helper's daemon state; none: denied.
        std::function<TCCPermissionStatus()> appBackgroundActivity;
        BrowserJavaScriptAccessStore* javaScriptAccess = nullptr; // none: the shared store
    };

    explicit SystemPermissionStatusReader(Sources sources) : m_sources(std::move(sources)) {}

    TCCPermissionStatus status(const QuaymarkPermission& permission) const;

private:
    TCCPermissionStatus storedAutomationStatus(const QString& bundleIdentifier) const;
    TCCPermissionStatus browserJavaScriptStatus(const QuaymarkPermission& permission) const;

    Sources m_sources;
};

} // namespace quaymark
