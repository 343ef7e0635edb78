#pragma once

#include "Models/Trash/TrashItem.hpp"

namespace quaymark::TrashItemOrder {

// Sorts by name as a file manager does: case aside, digit runs by their value, in the interface
// language. Stable: equal names keep their order.
void sortByName(QList<TrashItem>& items);

} // namespace quaymark::TrashItemOrder
