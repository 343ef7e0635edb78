#pragma once

namespace quaymark {

class AppState;
class BrowserTabLoadingObserver;
class BrowserTabPreviewDrawerController;
class Scheduler;

// The program's one loading-tab observer: it follows the central state's loading tabs from their
// current set on, its reload marks expire on the scheduler, and the tab-preview drawer marks and
// shows through it. Lives as long as the drawer's controller.
namespace BrowserTabLoadingWiring {
BrowserTabLoadingObserver& install(BrowserTabPreviewDrawerController& drawer, AppState& state, Scheduler& scheduler);
} // namespace BrowserTabLoadingWiring

} // namespace quaymark
