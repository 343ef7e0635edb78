#pragma once

#include <memory>

namespace quaymark {

namespace platform {
class Accessibility;
class FileManagerScripting;
class Permissions;
class Volumes;
class Workspace;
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
// while Full Disk Access is in effect), the permission store and the file manager to script;
// Put Back goes through the file manager's command (its process and menus found through the
// workspace and accessibility) while Full Disk Access is not in effect.
struct ReadSources {
    std::shared_ptr<platform::Volumes> volumes;
    std::shared_ptr<platform::Permissions> permissions;
    std::shared_ptr<platform::FileManagerScripting> fileManager;
    std::shared_ptr<platform::Workspace> workspace;
    std::shared_ptr<platform::Accessibility> accessibility;
};
TrashDrawerModel& install(HoverDrawerInstances& drawers, AppState& state, Scheduler& scheduler, ReadSources sources = {});
} // namespace TrashDrawerWiring

} // namespace quaymark
