#pragma once

#include "Services/Finder/FinderDrawerActionMenu.hpp"
#include "Support/Menus/ActionMenuView.hpp"

namespace quaymark {

// The drawer shows its menus as the program shows every action menu.
namespace FinderDrawerActionMenuView = ActionMenuView;

} // namespace quaymark
