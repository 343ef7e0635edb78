#pragma once

namespace quaymark {

// The answer of a prompting request to send events to one application: allowed, declined by the
// user, the user would have to be asked, or any other outcome (no such target, not running, error).
enum class AutomationPermissionSystemStatus { allowed, denied, needsConsent, unavailable };

} // namespace quaymark
