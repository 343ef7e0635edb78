#include "App/DockTiles/SystemDockImportWiring.hpp"

#include "Foundation/Clock.hpp"
#include "Foundation/ResourceLocator.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Services/DockTiles/SystemDockSources.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QPointer>

namespace quaymark {

std::unique_ptr<SystemDockImport> SystemDockImportWiring::make(AppState& state, QuaymarkConfigurationStore& configuration,
                                                               const QuaymarkRuntimeStore& runtime,
                                                               const platform::Platform& platform, const Clock& clock)
{
    const QPointer<AppState> guarded(&state);
    QuaymarkConfigurationStore* store = &configuration;
    SystemDockImport::Target target;
    target.savedOrder = [store] { return store->value<QStringList>(unifiedDockOrderKey, {}); };
    target.setSavedOrder = [store](const QStringList& order) { store->set(order, unifiedDockOrderKey); };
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
