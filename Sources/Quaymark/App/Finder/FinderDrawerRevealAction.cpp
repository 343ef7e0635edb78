#include "App/Finder/FinderDrawerRevealAction.hpp"

#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderRevealService.hpp"

#include <QPointer>

namespace quaymark::FinderDrawerRevealAction {

std::function<void(const QList<QUrl>&)> make(FinderDrawerController& controller)
{
    return [drawer = QPointer<FinderDrawerController>(&controller)](const QList<QUrl>& urls) {
        if (urls.isEmpty())
            return;
        if (drawer)
            drawer->lowerForRevealedFinderWindow();
        FinderRevealService::shared().reveal(urls);
    };
}

} // namespace quaymark::FinderDrawerRevealAction
