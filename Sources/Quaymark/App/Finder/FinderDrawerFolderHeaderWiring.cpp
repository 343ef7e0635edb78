#include "App/Finder/FinderDrawerFolderHeaderWiring.hpp"

#include "App/Finder/FinderDrawerFileOperationsWiring.hpp"
#include "Services/Finder/Operations/FinderDrawerFileOperationFlow.hpp"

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
    // Undo and redo replay the drawer's one history through the operations' flow.
    const auto flow = [drawer]() -> FinderDrawerFileOperationFlow* {
        return drawer ? FinderDrawerFileOperationsWiring::flow(*drawer) : nullptr;
    };
    commands.folder.canUndo = [flow] {
        FinderDrawerFileOperationFlow* operations = flow();
        return operations && operations->canUndo();
    };
    commands.folder.canRedo = [flow] {
        FinderDrawerFileOperationFlow* operations = flow();
        return operations && operations->canRedo();
    };
    commands.folder.isApplyingUndoRedo = [fileActions] {
        FinderDrawerFileActions* actions = fileActions();
        return actions && actions->undoHistory().isApplyingUndoRedo;
    };
    commands.folder.undo = [flow] {
        if (FinderDrawerFileOperationFlow* operations = flow())
            operations->undoLastFileOperation();
    };
    commands.folder.redo = [flow] {
        if (FinderDrawerFileOperationFlow* operations = flow())
            operations->redoLastFileOperation();
    };
    commands.folder.removeFolder = [widget](const FinderDrawerFolder& root) {
        if (widget)
            widget->state().deleteFolder(root);
    };
    commands.recent.reveal = reveal;
    commands.recent.copyPaths = [fileActions](const QList<QUrl>& urls) {
        if (FinderDrawerFileActions* actions = fileActions())
            actions->copyPaths(urls);
    };
    view.setFolderHeaderCommands(std::move(commands));
}

} // namespace quaymark::FinderDrawerFolderHeaderWiring
