#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerActionMenu.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QPointer>

namespace quaymark::FinderDrawerColumnHeaderMenu {

namespace {

bool headerMenuReads(const std::function<bool()>& test)
{
    return test && test();
}

FinderDrawerActionMenuItem headerMenuAction(const QString& title, std::function<void()> run)
{
    return FinderDrawerActionMenuItem::action(title, std::move(run));
}

} // namespace

FinderDrawerActionMenu menu(FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown,
                            bool showsFolderTools, const Commands& commands)
{
    FinderDrawerActionMenu built{shown.name, {}};
    const QString newTitle = showsFolderTools
        ? QuaymarkL10n::string(QStringLiteral("common.new"), QStringLiteral("New"))
        : QuaymarkL10n::string(QStringLiteral("finder.new.inFolder"), QStringLiteral("New in This Folder"));
    built.items.append(FinderDrawerActionMenuItem::opening(
        std::make_shared<const FinderDrawerActionMenu>(state.newFileMenu(root, shown, newTitle))));
    built.items.append(FinderDrawerActionMenuItem::opening(std::make_shared<const FinderDrawerActionMenu>(state.sortMenu(shown))));
    QPointer<FinderDrawerView> view(&state);
    if (showsFolderTools && state.canGoForward(root))
        built.items.append(headerMenuAction(QuaymarkL10n::string(QStringLiteral("common.forward"), QStringLiteral("Forward")), [view, root] {
            if (view)
                view->goForwardInFocusedFolder(root);
        }));
    built.items.append(FinderDrawerActionMenuItem::separator());
    if (showsFolderTools) {
        const bool applying = headerMenuReads(commands.isApplyingUndoRedo);
        FinderDrawerActionMenuItem undo = headerMenuAction(QuaymarkL10n::string(QStringLiteral("common.undo"), QStringLiteral("Undo")), commands.undo);
        undo.enabled = !applying && headerMenuReads(commands.canUndo);
        built.items.append(std::move(undo));
        FinderDrawerActionMenuItem redo = headerMenuAction(QuaymarkL10n::string(QStringLiteral("common.redo"), QStringLiteral("Redo")), commands.redo);
        redo.enabled = !applying && headerMenuReads(commands.canRedo);
        built.items.append(std::move(redo));
        return built;
    }
    built.items.append(headerMenuAction(QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")), [reveal = commands.reveal, url = shown.url] {
        if (reveal)
            reveal(url);
    }));
    built.items.append(FinderDrawerActionMenuItem::separator());
    built.items.append(headerMenuAction(QuaymarkL10n::string(QStringLiteral("finder.folder.add"), QStringLiteral("Add Folder")), commands.chooseFolderToAdd));
    built.items.append(headerMenuAction(QuaymarkL10n::string(QStringLiteral("finder.folder.removeFromQuickFinder"), QStringLiteral("Remove from Dizad Ezozer")),
                                        [remove = commands.removeFolder, root] {
                                            if (remove)
                                                remove(root);
                                        }));
    return built;
}

} // namespace quaymark::FinderDrawerColumnHeaderMenu
