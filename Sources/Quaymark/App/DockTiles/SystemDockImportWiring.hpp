#pragma once

#include "Platform/Platform.hpp"
#include "Services/DockTiles/SystemDockImport.hpp"

#include <memory>

namespace quaymark {

class AppState;
class Clock;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;
class UnifiedDockOrder;

// The first run's import as the program joins it: the central state's kept applications,
// shortcuts and pinned links, the dock row's saved order in the configuration, and the desktop's
// pinned applications (else the demo Dock property list) read off the main thread.
namespace SystemDockImportWiring {

// The demo desktop's Dock, among the resources.
inline const QString demoDockPropertyList = QStringLiteral("Demo/dock.plist");

// The order read and written is the dock row's one order, `order`.
std::unique_ptr<SystemDockImport> make(AppState& state, UnifiedDockOrder& order, QuaymarkConfigurationStore& configuration,
                                       const QuaymarkRuntimeStore& runtime, const platform::Platform& platform,
                                       const Clock& clock);

} // namespace SystemDockImportWiring

} // namespace quaymark
