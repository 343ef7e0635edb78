#pragma once

#include "Views/Conversations/DivedSidebarRowsView.hpp"

namespace quaymark {

class BrowserTabRowsController;
class RunningAppsState;

// What the thread rows of the list and of the time section do: open through the central state,
// start new conversations, report hover and clicks to the panel's callbacks (read from the tab
// rows' controller when the actions are made), and build the thread's card. Either may be null.
DivedSidebarRowActions conversationRowActions(RunningAppsState* state, BrowserTabRowsController* tabRows);

} // namespace quaymark
