#pragma once

#include "Views/Browsers/BrowserTabDrag.hpp"
#include "Views/Browsers/BrowserTabListModel.hpp"

#include <optional>

namespace quaymark {

class BrowserTabListView;
class BrowserTabRow;
class BrowserTabRowsController;

// Tab drags in the vertical list's tab lists: every row is a drag source and a drop target, every
// slot a drop target with its insertion line. Drops call the central state's `moveBrowserTab`
// through the rows' controller.
namespace BrowserTabDragInstall {

// The list's one drag state, kept by the rows' controller (made on first use).
BrowserTabDragState* dragState(BrowserTabRowsController* controller);

// Installs on the tab list's rows and slots now and whenever they change.
void install(BrowserTabListView* list, BrowserTabRowsController* controller);

// What a row or a slot stands for, from the records shown now.
BrowserTabMoveSource source(const BrowserTabRow& row);
std::optional<BrowserTabMoveDestination> rowDestination(const BrowserTabRow& row);
std::optional<BrowserTabMoveDestination> slotDestination(const BrowserTabListView& list, const BrowserTabListSlot& slot);

} // namespace BrowserTabDragInstall
} // namespace quaymark
