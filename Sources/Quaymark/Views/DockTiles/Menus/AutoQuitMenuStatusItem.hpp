#pragma once

#include "Stores/AutoQuit/AutoQuitMenuStatus.hpp"
#include "Support/Menus/ActionMenu.hpp"

#include "Foundation/Scheduler.hpp"

#include <functional>

class QAction;

namespace quaymark {

// The disabled status line under an application's auto-quit submenu: "Quits in 4:59" with a clock,
// or "In use · not counting" with an infinity sign. A countdown line ticks once a second, and
// only while its menu is open; reaching its time it stops and runs `onDue`. Main thread.
namespace AutoQuitMenuStatusItem {

inline constexpr Duration tickInterval = seconds(1.0);

ActionMenuItem make(const AutoQuitMenuStatus& status, Scheduler& scheduler, std::function<void()> onDue);
// Renders the status for the scheduler's current time into the action.
void apply(const AutoQuitMenuStatus& status, const QDateTime& now, QAction* action);

} // namespace AutoQuitMenuStatusItem

} // namespace quaymark
