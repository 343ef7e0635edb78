#pragma once

namespace quaymark {

// The browser-tab keys the panel answers, in their stored order (raw values 0 to 3).
enum class BrowserTabShortcutAction { back, forward, reopenClosed, close };

} // namespace quaymark
