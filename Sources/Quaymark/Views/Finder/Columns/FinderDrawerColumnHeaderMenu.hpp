#pragma once

#include "Models/Finder/FinderDrawerFolder.hpp"

#include <QUrl>

#include <functional>

namespace quaymark {

class FinderDrawerView;
struct ActionMenu;
using FinderDrawerActionMenu = ActionMenu;

// The folder menu of a column's header. In the tiled columns: "New in This Folder", "Sort", "Show
// in Finder", "Add Folder" and "Remove from Dizad Ezozer"; in the focused layout: "New", "Sort",
// "Forward" while there is a folder to go forward to, "Undo" and "Redo".
namespace FinderDrawerColumnHeaderMenu {

// What the menu asks of the drawer around it; an unset member does nothing (reads false).
struct Commands {
    // Lowers the drawer for the file manager's window and shows the folder there.
    std::function<void(const QUrl&)> reveal;
    std::function<void()> chooseFolderToAdd;
    // Takes the root folder off the drawer, at once.
    std::function<void(const FinderDrawerFolder& root)> removeFolder;
    std::function<bool()> canUndo;
    std::function<bool()> canRedo;
    std::function<bool()> isApplyingUndoRedo;
    std::function<void()> undo;
    std::function<void()> redo;
};

// Built afresh for each showing, for the folder the column shows.
FinderDrawerActionMenu menu(FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown,
                            bool showsFolderTools = false, const Commands& commands = {});

} // namespace FinderDrawerColumnHeaderMenu

} // namespace quaymark
