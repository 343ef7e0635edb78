#pragma once

class QObject;

namespace quaymark {

namespace platform {
struct Platform;
} // namespace platform

class AppState;
class Clock;
class QuaymarkRuntimeStore;
class VeroVavoroService;

// Installs the quick-switch service: the platform's scripts and desktop settings, the runtime
// store for the remembered microphone volume, the central state's permission flow and Dock flag.
// The service is a child of `owner` and the shared instance while it lives.
namespace QuickSwitchesWiring {
VeroVavoroService& install(QObject* owner, const platform::Platform& platform, AppState& state, const Clock& clock,
                           QuaymarkRuntimeStore& runtimeStore);
} // namespace QuickSwitchesWiring

} // namespace quaymark
