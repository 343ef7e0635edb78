#pragma once

class QWidget;

namespace quaymark {

class AppState;
class BrowserTabPreviewDrawerController;
class PanelView;
class RunningAppsState;

// Connects the tab-preview drawer to the program: the panel's row frames, its content view, and
// its actions on the central state's tabs, the clipboard and the tabs' context menus.
namespace BrowserTabPreviewDrawerWiring {

// `panel` draws the row the drawer stands for highlighted.
void install(BrowserTabPreviewDrawerController& drawer, AppState& state, RunningAppsState* runningApps, PanelView* panel);

} // namespace BrowserTabPreviewDrawerWiring

} // namespace quaymark
