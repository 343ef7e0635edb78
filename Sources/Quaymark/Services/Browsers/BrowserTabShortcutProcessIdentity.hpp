#pragma once

#include "Models/Browsers/BrowserTabShortcutTarget.hpp"

#include <optional>

namespace quaymark {

namespace platform {
class Workspace;
}

// Reads a browser process's identity from the running applications, and tells whether a stored
// one still names the same process.
namespace BrowserTabShortcutProcessIdentityReader {

// None for a missing process, one without bundle identifier or launch date, or one whose bundle
// identifier is not the expected one.
std::optional<BrowserTabShortcutProcessIdentity> current(const platform::Workspace& workspace, qint32 ownerPID,
                                                         const std::optional<QString>& expectedBundleIdentifier);

// The process still runs with the stored bundle identifier and launch date; an identity without
// launch date never is.
bool isCurrent(const platform::Workspace& workspace, const BrowserTabShortcutProcessIdentity& identity);

} // namespace BrowserTabShortcutProcessIdentityReader
} // namespace quaymark
