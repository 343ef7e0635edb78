#pragma once

#include <memory>

class QObject;

namespace quaymark {

namespace platform {
class FileEvents;
} // namespace platform

class FinderDrawerController;
class Scheduler;

// The drawer's content: the places, columns and search over the desktop's file services, the
// recent places, the tag actions of its menu and the "Default Apps…" editor at its foot (the
// editor's window service owned by `owner`). The view's timers run on `scheduler` and its shown
// folders are watched through `fileEvents` (none: the kernel's, through Qt).
namespace FinderDrawerContentWiring {
void install(FinderDrawerController& controller, QObject* owner, Scheduler* scheduler = nullptr,
             std::shared_ptr<platform::FileEvents> fileEvents = {});
}

} // namespace quaymark
