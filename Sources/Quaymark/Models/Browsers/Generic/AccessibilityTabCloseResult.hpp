#pragma once

namespace quaymark {

// The outcome of closing a tab through accessibility.
enum class AccessibilityTabCloseResult {
    closedTab,    // the tab is gone (the count dropped, or its window no longer exists)
    closedWindow, // it was the window's only tab and the window's close button was pressed
    notClosed,    // not found, not closable this way, or still there afterwards
    // A background tab without a close button of its own, nothing closed: it could not be
    // selected (or another tab took the selection), or its window did not take the keyboard.
    notSelected,
    noKeyboardFocus,
    unconfirmed,  // a close was sent, the count did not drop, and the tab can no longer be recognised
    unanswered,   // the browser did not answer the read of its tabs in time (it stalled): nothing was sent
    failed,       // the program is not trusted for accessibility
};

// The outcome of bringing a window back (un-minimised, raised, focused).
enum class AccessibilityWindowRestoreResult {
    restored,
    windowGone, // the window number is no longer in the process's window list
    failed,
};

} // namespace quaymark
