#pragma once

#include <QString>

#include <functional>

class QObject;

namespace quaymark {

class NotificationCenter;
class Scheduler;

// Joins the program's one icon drag controller and its icon flights to the program's scheduler
// and notifications, for as long as `context` lives.
namespace IconDragWiring {
// `dockTileFlyBack`: a dock tile's drag flew back (the dock order's restoreOrigin).
void install(QObject* context, Scheduler& scheduler, NotificationCenter& notifications,
             std::function<void(const QString& tileKey)> dockTileFlyBack = {});
} // namespace IconDragWiring

} // namespace quaymark
