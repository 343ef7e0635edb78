#pragma once

namespace quaymark {

class AppState;
class FinderDrawerController;
class FinderDrawerFileActions;
class FinderDrawerFileOperationFlow;
class FinderDrawerViewWidget;

// The drawer's copies, moves, undo and redo over the file actions' history and failure report;
// owned by the controller (object name "finderDrawerFileOperations").
namespace FinderDrawerFileOperationsWiring {

FinderDrawerFileOperationFlow* install(FinderDrawerController& controller, AppState& state, FinderDrawerFileActions& actions);
// The flow of the drawer, once installed.
FinderDrawerFileOperationFlow* flow(FinderDrawerController& controller);
// Drops on the view's lists go through the flow, and its results reload the view's folders.
void connectView(FinderDrawerViewWidget& view, FinderDrawerController& controller);

} // namespace FinderDrawerFileOperationsWiring

} // namespace quaymark
