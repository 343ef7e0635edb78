#pragma once

#include <memory>

namespace quaymark {

class AppLockService;
class AppState;
class ApplicationDrawerController;
class ApplicationLibraryIcons;
class ApplicationLibraryService;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class Scheduler;

namespace platform {
class Workspace;
} // namespace platform

// The application drawer's content: the drawer view over the library, its icons, the app lock and
// the workspace; an application opens through the workspace and its launch is recorded.
namespace ApplicationDrawerContentWiring {

struct Services {
    ApplicationDrawerController* controller = nullptr;
    ApplicationLibraryService* library = nullptr;
    ApplicationLibraryIcons* icons = nullptr; // none: no icons
    AppLockService* appLock = nullptr;        // none: nothing is locked
    std::shared_ptr<platform::Workspace> workspace;
    QuaymarkRuntimeStore* runtimeStore = nullptr; // the launch history's store
    Scheduler* scheduler = nullptr;
    AppState* state = nullptr;                         // the running records the drawer's menus and actions act on; none: no pinned links, no pins
    QuaymarkConfigurationStore* configuration = nullptr; // the saved all-apps order; none: not kept
};

void install(const Services& services);

} // namespace ApplicationDrawerContentWiring

} // namespace quaymark
