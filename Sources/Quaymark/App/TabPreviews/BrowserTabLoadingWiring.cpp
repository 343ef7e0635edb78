#include "App/TabPreviews/BrowserTabLoadingWiring.hpp"

#include "Services/TabPreviews/BrowserTabLoadingObserver.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QPointer>

namespace quaymark::BrowserTabLoadingWiring {

BrowserTabLoadingObserver& install(BrowserTabPreviewDrawerController& drawer, AppState& state, Scheduler& scheduler)
{
    auto* observer = new BrowserTabLoadingObserver(scheduler, &drawer);
    const QPointer<AppState> live(&state);
    QObject::connect(&state, &AppState::visibleLoadingBrowserTabIDsChanged, observer, [observer, live] {
        if (live)
            observer->setScannedLoadingTabIDs(live->visibleLoadingBrowserTabIDs());
    });
    observer->setScannedLoadingTabIDs(state.visibleLoadingBrowserTabIDs());
    drawer.setLoadingObserver(observer);
    return *observer;
}

} // namespace quaymark::BrowserTabLoadingWiring
