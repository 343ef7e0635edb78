#pragma once

#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Notes/NotionSidebarSection.hpp"

namespace quaymark {

class BrowserTabRowsController;
class RunningAppsState;

// What the thread rows of the list and of the time section do: open through the central state,
// start new conversations, report hover and clicks to the panel's callbacks (read from the tab
// rows' controller when the actions are made), and build the thread's card. Either may be null.
DivedSidebarRowActions conversationRowActions(RunningAppsState* state, BrowserTabRowsController* tabRows);

// What the notes under a Notion or Obsidian row of the list do: before a note opens, the tab
// preview lets go, the window and tab drawers close, the tab shortcut target is cleared and a
// centred panel steps aside; a note's hover shows its card beside the row (or only keeps the tab
// previews away). The busy check is the list's own, added where the section is placed.
NotionSidebarSection::Hooks notesSectionHooks(RunningAppsState* state, BrowserTabRowsController* tabRows);

} // namespace quaymark
