#include "App/Browsers/GenericTabIconServiceWiring.hpp"

#include "App/Browsers/DemoBrowserProfile.hpp"
#include "App/Browsers/RemoteFaviconAccess.hpp"
#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Services/Browsers/Favicons/RemoteFaviconLoader.hpp"
#include "Services/Browsers/Generic/GenericTabIconService.hpp"

#include <QDir>

namespace quaymark {

std::shared_ptr<GenericTabIconService> GenericTabIconServiceWiring::make(const platform::Platform& platform,
                                                                         const QuaymarkFolders& folders,
                                                                         QuaymarkConfigurationStore& configuration,
                                                                         const Clock& clock,
                                                                         const std::shared_ptr<RemoteFaviconLoader>& remoteFaviconLoader)
{
    // The browsers' profiles under the user's home; on the simulated desktop, under a home folder
    // the program writes in its cache folder with a profile of each simulated browser.
    QString home = QDir::homePath();
    if (auto browsers = DemoBrowserProfile::simulatedProfileBrowsers(platform)) {
        home = folders.demoBrowserHomeFolder();
        SerialQueue::runConcurrently([home, browsers = std::move(*browsers)] { (void)DemoBrowserProfile::writeHome(home, browsers); });
    }
    GenericTabIconService::Options options;
    options.searchFolders = GenericTabIconService::searchFolders(home);
    // Safari's pages (never a private window's) are fetched from the web, under the loader's own gate.
    if (remoteFaviconLoader) {
        const bool simulated = RemoteFaviconAccess::isSimulatedDesktop(platform);
        options.networkAccessAllowed = [store = &configuration, simulated] {
            return RemoteFaviconAccess::isAllowed(*store, simulated);
        };
        options.remoteLookup = [lookup = RemoteFaviconLoader::lookup(remoteFaviconLoader)](const QStringList& urls, bool force) {
            return lookup(urls, force, false);
        };
    }
    options.clock = &clock;
    // Copies left by a run that ended during a read go before any new one is made.
    SerialQueue::runConcurrently([now = clock.now()] {
        (void)GenericTabIconService::sweepStaleCopies(GenericTabIconService::temporaryCopyBase(), now);
    });
    return std::make_shared<GenericTabIconService>(std::move(options));
}

} // namespace quaymark
