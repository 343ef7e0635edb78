#pragma once

#include <memory>

namespace quaymark {

namespace platform {
class FileManagerScripting;
class Permissions;
class Volumes;
} // namespace platform

class AppState;
class HoverDrawerInstances;
class Scheduler;
class TrashDrawerModel;

// Gives the Trash drawer its model and view: the model lives as long as the drawer's controller,
// a new view is made for every window, and the Trash setting,
// the put-away Trash shortcut and an application drag keep it closed.
namespace TrashDrawerWiring {
// What the drawer's listing reads besides the central state: the volumes (their Trash folders
// while Full Disk Access is in effect), the permission store and the file manager to script.
struct ReadSources {
    std::shared_ptr<platform::Volumes> volumes;
    std::shared_ptr<platform::Permissions> permissions;
    std::shared_ptr<platform::FileManagerScripting> fileManager;
};
TrashDrawerModel& install(HoverDrawerInstances& drawers, AppState& state, Scheduler& scheduler, ReadSources sources = {});
} // namespace TrashDrawerWiring

} // namespace quaymark
