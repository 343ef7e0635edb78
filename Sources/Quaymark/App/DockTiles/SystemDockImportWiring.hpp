#pragma once

#include "Platform/Platform.hpp"
#include "Services/DockTiles/SystemDockImport.hpp"

#include <memory>

namespace quaymark {

class AppState;
class Clock;
class QuaymarkConfigurationStore;
class QuaymarkRuntimeStore;

// The first run's import as the program joins it: the central state's kept applications,
// shortcuts and pinned links, the dock row's saved order in the configuration, and the desktop's
// pinned applications (else the demo Dock property list) read off the main thread.
namespace SystemDockImportWiring {

// The saved order of the dock row (array of tile keys).
inline const QString unifiedDockOrderKey = QStringLiteral("Quaymark.unifiedDockOrder.v1");
// The demo desktop's Dock, among the resources.
inline const QString demoDockPropertyList = QStringLiteral("Demo/dock.plist");

std::unique_ptr<SystemDockImport> make(AppState& state, QuaymarkConfigurationStore& configuration,
                                       const QuaymarkRuntimeStore& runtime, const platform::Platform& platform,
                                       const Clock& clock);

} // namespace SystemDockImportWiring

} // namespace quaymark
