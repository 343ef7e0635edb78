#include "App/DockTiles/SystemDockImportWiring.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/DockTiles/SystemDockSources.hpp"
#include "Services/DockTiles/UnifiedDockOrder.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QPointer>

namespace quaymark {

std::unique_ptr<SystemDockImport> SystemDockImportWiring::make(AppState& state, UnifiedDockOrder& order,
                                                               QuaymarkConfigurationStore& configuration,
                                                               const QuaymarkRuntimeStore& runtime,
                                                               const platform::Platform& platform, const Clock& clock)
{
    const QPointer<AppState> guarded(&state);
    const QPointer<UnifiedDockOrder> dockOrder(&order);
    SystemDockImport::Target target;
    target.savedOrder = [dockOrder] { return dockOrder ? dockOrder->saved() : QStringList(); };
    target.setSavedOrder = [dockOrder](const QStringList& keys) {
        if (dockOrder)
            dockOrder->setSaved(keys);
    };
    target.keptApps = [guarded] { return guarded ? guarded->keptApps() : QList<KeptDockApp>{}; };
    target.setKeptApps = [guarded](const QList<KeptDockApp>& apps) {
        if (guarded)
            guarded->setKeptApps(apps);
    };
    target.settings = [guarded] { return guarded ? guarded->settings() : AppSettings{}; };
    target.setSettings = [guarded](const AppSettings& settings) {
        if (guarded)
            guarded->setSettings(settings);
    };
    target.uncommonShortcutIDs = [guarded] { return guarded ? guarded->uncommonShortcutIDs() : QSet<QUuid>{}; };
    target.setUncommonShortcutIDs = [guarded](const QSet<QUuid>& ids) {
        if (guarded)
            guarded->setUncommonShortcutIDs(ids);
    };
    target.runningIDs = [guarded] {
        QSet<QString> ids;
        if (guarded)
            for (const RunningAppInfo& app : guarded->runningApps())
                if (app.isRunning)
                    ids.insert(app.id);
        return ids;
    };

    const std::shared_ptr<platform::PinnedApplicationsSource> pinned = platform.pinnedApplications;
    const std::shared_ptr<platform::ApplicationCatalogueSource> catalogue = platform.applicationCatalogue;
    // Where the desktop keeps no list of its own, the demo Dock list stands in.
    const QString propertyList = ResourceLocator::resourcePath(demoDockPropertyList);
    const QuaymarkRuntimeStore* history = &runtime;
    const Clock* time = &clock;
    // The launch history and the time are taken here, on the main thread; the read runs on a worker.
    auto reader = [pinned, catalogue, propertyList, launchTimes = ApplicationLaunchHistory::load(*history),
                   now = time->now()](const QSet<QString>& running) {
        return SystemDockSources{pinned, catalogue, propertyList, launchTimes, now}.read(running);
    };
    return std::make_unique<SystemDockImport>(configuration, std::move(target), std::move(reader));
}

} // namespace quaymark
