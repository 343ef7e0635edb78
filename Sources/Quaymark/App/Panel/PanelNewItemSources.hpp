#pragma once

#include "Views/RunningAppsList/NewItemChoice.hpp"

namespace quaymark {

class AppState;

// The central state's side of the new-item choices: which running programs are tracked browsers
// or assistants, their scanned tabs and conversation projects, and the actions that exist. A new
// tab in Chrome (in a scanned window, or in its front window) is opened by script off the main
// thread; for other browsers a new tab for the whole browser opens a new window of it. The note
// and conversation actions are left out until the central state offers them.
namespace PanelNewItemSources {
NewItemSources make(AppState& state);
}

} // namespace quaymark
