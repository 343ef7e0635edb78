#pragma once

namespace quaymark {

class AppState;
class FinderDrawerController;
class FinderDrawerFileActions;
class FinderDrawerViewWidget;

// The drawer's file actions over the freedesktop Trash, the desktop's mail handler and the
// drawer controller; owned by the controller (object name "finderDrawerFileActions").
namespace FinderDrawerFileActionsWiring {
FinderDrawerFileActions* install(FinderDrawerController& controller, AppState& state);
// The drawer's content as each window gets it: the actions' outcomes reach its state (the folder
// remembered as a recent location, the changed folders listed again, the new folder selected and
// opened for its name).
void connectView(FinderDrawerViewWidget& view, FinderDrawerController& controller);
}

} // namespace quaymark
