#pragma once

namespace quaymark {

// A running browser or AI-assistant program whose permissions are tracked. The first five are the
// AI conversation kinds, the last four the browser kinds.
enum class BrowserProgramKind { chatGPT, dived, claude, workBuddy, dsh, chrome, safari, edge, otherBrowser };

constexpr bool isBrowserKind(BrowserProgramKind kind)
{
    return kind >= BrowserProgramKind::chrome;
}

} // namespace quaymark
