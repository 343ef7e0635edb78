#pragma once

#include <memory>

class QObject;

namespace quaymark {

namespace platform {
class Workspace;
}

class Scheduler;
class WindowLayoutAssist;

// The program's one window layout assist (the offer to fill the area a layout left free), made
// at start-up and kept for the life of its owner; the layout controller shows it.
namespace WindowLayoutAssistWiring {
WindowLayoutAssist& install(QObject* owner, Scheduler& scheduler, std::shared_ptr<platform::Workspace> workspace);
// The assist `install` gave `owner`; null before.
WindowLayoutAssist* of(const QObject* owner);
} // namespace WindowLayoutAssistWiring

} // namespace quaymark
