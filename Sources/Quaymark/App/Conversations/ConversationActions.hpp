#pragma once

#include "Views/Conversations/DivedNewThreadButton.hpp"
#include "Views/RunningAppsList/NewItemChoice.hpp"

namespace quaymark {

class AppState;

// The conversation actions of the panel's views, performed by the central state: a project
// header's new-conversation button and the assistants' entries of the new-item menu.
namespace ConversationActions {

DivedNewThreadActions newThreadActions(AppState& state);
// Sets the menu's Dived, Claude desktop, WorkBuddy and DSH actions (and the panel's stepping aside
// before a Dived chat opens).
void installNewItemActions(NewItemActions& actions, AppState& state);

} // namespace ConversationActions
} // namespace quaymark
