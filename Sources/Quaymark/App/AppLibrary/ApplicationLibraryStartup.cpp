#include "App/AppLibrary/ApplicationLibraryStartup.hpp"

#include <QPointer>

namespace quaymark::ApplicationLibraryStartup {

std::unique_ptr<ApplicationLibraryService> start(const platform::Platform& platform, Scheduler& scheduler,
                                                 const QuaymarkRuntimeStore& runtimeStore,
                                                 std::shared_ptr<platform::FileEvents> fileEvents)
{
    if (!platform.applicationCatalogue)
        return nullptr;
    ApplicationLibraryService::Environment environment;
    environment.catalogue = platform.applicationCatalogue;
    environment.scheduler = &scheduler;
    environment.launchHistory = &runtimeStore;
    environment.fileEvents = std::move(fileEvents);
    auto library = std::make_unique<ApplicationLibraryService>(std::move(environment));
    library->startWatchingCatalogue();
    scheduler.after(firstRefreshDelay, library.get(), [library = QPointer(library.get())] {
        if (!library)
            return;
        library->refreshIfNeeded(false);
        if (!library->hasRefreshTask())
            library->preloadIcons(library->apps());
    });
    return library;
}

} // namespace quaymark::ApplicationLibraryStartup
