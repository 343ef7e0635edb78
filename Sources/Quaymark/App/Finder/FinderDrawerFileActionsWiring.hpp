#pragma once

namespace quaymark {

class AppState;
class FinderDrawerController;
class FinderDrawerFileActions;

// The drawer's file actions over the freedesktop Trash, the desktop's mail handler and the
// drawer controller; owned by the controller (object name "finderDrawerFileActions").
namespace FinderDrawerFileActionsWiring {
FinderDrawerFileActions* install(FinderDrawerController& controller, AppState& state);
}

} // namespace quaymark
