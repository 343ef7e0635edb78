#include "App/Finder/FinderDrawerFolderHeaderWiring.hpp"

#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Views/Finder/Columns/FinderDrawerHeaderTools.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QPointer>

namespace quaymark::FinderDrawerFolderHeaderWiring {

void install(FinderDrawerViewWidget& view, FinderDrawerController& controller)
{
    QPointer<FinderDrawerController> drawer(&controller);
    QPointer<FinderDrawerViewWidget> widget(&view);
    const auto fileActions = [drawer]() -> FinderDrawerFileActions* {
        return drawer ? drawer->findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions")) : nullptr;
    };
    const auto reveal = [drawer](const QUrl& url) {
        if (drawer)
            drawer->lowerForRevealedFinderWindow();
        // A folder that is gone reports false; nothing else follows.
        (void)FinderRevealService::shared().reveal(url);
    };
    FinderDrawerFolderHeader::Commands commands;
    commands.folder.reveal = reveal;
    commands.folder.chooseFolderToAdd = [widget] {
        if (widget && widget->headerTools())
            widget->headerTools()->chooseFolderToAdd();
    };
    commands.folder.canUndo = [fileActions] {
        FinderDrawerFileActions* actions = fileActions();
        return actions && !actions->undoHistory().undoStack().isEmpty();
    };
    commands.folder.canRedo = [fileActions] {
        FinderDrawerFileActions* actions = fileActions();
        return actions && !actions->undoHistory().redoStack().isEmpty();
    };
    commands.recent.reveal = reveal;
    commands.recent.copyPaths = [fileActions](const QList<QUrl>& urls) {
        if (FinderDrawerFileActions* actions = fileActions())
            actions->copyPaths(urls);
    };
    view.setFolderHeaderCommands(std::move(commands));
}

} // namespace quaymark::FinderDrawerFolderHeaderWiring
