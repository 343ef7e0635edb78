#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"

class QWidget;

namespace quaymark {

class FinderDrawerView;
struct ActionMenu;
using FinderDrawerActionMenu = ActionMenu;

// The menu of a folder column's header: "New in This Folder" and "Sort".
namespace FinderDrawerColumnHeaderMenu {

// Built afresh for each request, for the folder the column shows.
FinderDrawerActionMenu menu(FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown);
// Opens the menu on the header's context-menu request.
void install(QWidget* header, FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown);

} // namespace FinderDrawerColumnHeaderMenu

} // namespace quaymark
