#pragma once

#include "Support/Menus/ActionMenu.hpp"

namespace quaymark {

// The drawer's menus are the program's action menus.
using FinderDrawerActionMenu = ActionMenu;
using FinderDrawerActionMenuItem = ActionMenuItem;

} // namespace quaymark
