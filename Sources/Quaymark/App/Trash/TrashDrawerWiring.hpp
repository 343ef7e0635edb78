#pragma once

namespace quaymark {

class AppState;
class HoverDrawerInstances;
class Scheduler;
class TrashDrawerModel;

// Gives the Trash drawer its model and view: the model lives as long as the drawer's controller,
// a new view is made for every window, and the Trash setting,
// the put-away Trash shortcut and an application drag keep it closed.
namespace TrashDrawerWiring {
TrashDrawerModel& install(HoverDrawerInstances& drawers, AppState& state, Scheduler& scheduler);
} // namespace TrashDrawerWiring

} // namespace quaymark
