#pragma once

#include "App/Panel/PanelPreviewRuntimeDrivers.hpp"
#include "Platform/Platform.hpp"

#include <QPointer>

#include <memory>

namespace quaymark {

class AppState;
class BrowserTabPreviewCaptureService;
class BrowserTabPreviewRecorder;
class BrowserTabPreviewRecorderCache;
class ChromeTabsService;
class Clock;
class DiaTabsService;
class Scheduler;

// The tab-preview recorder over the program's platform: the frontmost application and window
// from the workspace and the window server, Screen Recording and Automation from the stored
// permissions, Chrome's and Dia's own tab state through their script services (off the main
// thread, each script with its time-out), scroll events from the event monitor and its log lines
// in the system log.
namespace BrowserTabPreviewRecorderWiring {

struct Sources {
    platform::Platform platform;
    Scheduler* scheduler = nullptr;
    std::shared_ptr<BrowserTabPreviewCaptureService> captureService;
    std::shared_ptr<BrowserTabPreviewRecorderCache> cache;
    std::shared_ptr<ChromeTabsService> chromeTabs;
    std::shared_ptr<DiaTabsService> diaTabs;
};

std::shared_ptr<BrowserTabPreviewRecorder> make(Sources sources);

// The panel's preview rules start, stop and park the recorder, and feed it complete snapshots of
// the central state's tab targets. Hooks set before are kept and called first.
void installPanelHooks(PanelPreviewRuntimeDrivers::Hooks& hooks, QPointer<BrowserTabPreviewRecorder> recorder,
                       QPointer<AppState> state, const Clock* clock);

} // namespace BrowserTabPreviewRecorderWiring
} // namespace quaymark
