#pragma once

#include <QString>

#include <functional>
#include <memory>

class QObject;

namespace quaymark {

namespace platform {
class OwnWindowStacking;
}

class NotificationCenter;
class Scheduler;

// Joins the program's one icon drag controller and its icon flights to the program's scheduler
// and notifications, for as long as `context` lives. Overlapping drop zones rank by the
// desktop's stacking order of their windows (`stacking`; none: unranked).
namespace IconDragWiring {
// `dockTileFlyBack`: a dock tile's drag flew back (the dock order's restoreOrigin).
void install(QObject* context, Scheduler& scheduler, NotificationCenter& notifications,
             std::shared_ptr<platform::OwnWindowStacking> stacking,
             std::function<void(const QString& tileKey)> dockTileFlyBack = {});
} // namespace IconDragWiring

} // namespace quaymark
