#pragma once

namespace quaymark {

// A running browser or AI-assistant program whose permissions are tracked. The first five are the
// AI conversation kinds, the last four the browser kinds. Nothing classifies a program as chatGPT
// any more; the case stays so stored values still read.
enum class BrowserProgramKind { chatGPT, dived, claude, workBuddy, dsh, chrome, safari, edge, otherBrowser };

constexpr bool isBrowserKind(BrowserProgramKind kind)
{
    return kind >= BrowserProgramKind::chrome;
}

constexpr bool isConversationKind(BrowserProgramKind kind)
{
    return !isBrowserKind(kind);
}

} // namespace quaymark
