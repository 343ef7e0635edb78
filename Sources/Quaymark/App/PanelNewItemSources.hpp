#pragma once

#include "Views/NewItemChoice.hpp"

namespace quaymark {

class AppState;

// The central state's side of the new-item choices: which running programs are tracked browsers
// or assistants, their scanned tabs and conversation projects, and the actions that exist. A new
// tab for a whole browser opens a new window of it; the per-window tab, note and conversation
// actions are left out until the central state offers them, so their windows fall back to that.
namespace PanelNewItemSources {
NewItemSources make(AppState& state);
}

} // namespace quaymark
