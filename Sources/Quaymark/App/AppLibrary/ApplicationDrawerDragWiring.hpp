#pragma once

class QObject;

namespace quaymark {

class NotificationCenter;

// Joins the custom icon drags of the application drawer to the rest of the program.
namespace ApplicationDrawerDragWiring {
// App-name tooltips stay away while a custom icon drag runs, and a running drag ends when the
// main panel hides (for as long as `context` lives).
void install(QObject* context, NotificationCenter& notifications);
} // namespace ApplicationDrawerDragWiring

} // namespace quaymark
