#include "Views/Finder/Columns/FinderDrawerColumnHeaderMenu.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Views/Finder/FileList/FinderDrawerActionMenuView.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QCursor>
#include <QPointer>
#include <QWidget>

namespace quaymark::FinderDrawerColumnHeaderMenu {

FinderDrawerActionMenu menu(FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown)
{
    const QString newTitle = QuaymarkL10n::string(QStringLiteral("finder.new.inFolder"), QStringLiteral("New in This Folder"));
    FinderDrawerActionMenuItem newItem;
    newItem.title = newTitle;
    newItem.submenu = std::make_shared<const FinderDrawerActionMenu>(state.newFileMenu(root, shown, newTitle));
    FinderDrawerActionMenuItem sortItem;
    auto sort = std::make_shared<const FinderDrawerActionMenu>(state.sortMenu(shown));
    sortItem.title = sort->title;
    sortItem.submenu = std::move(sort);
    return FinderDrawerActionMenu{shown.name, {std::move(newItem), std::move(sortItem)}};
}

void install(QWidget* header, FinderDrawerView& state, const FinderDrawerFolder& root, const FinderDrawerFolder& shown)
{
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(header, &QWidget::customContextMenuRequested, header,
                     [state = QPointer<FinderDrawerView>(&state), root, shown](const QPoint&) {
                         if (!state)
                             return;
                         QMenu* shownMenu = FinderDrawerActionMenuView::make(menu(*state, root, shown));
                         shownMenu->setAttribute(Qt::WA_DeleteOnClose);
                         shownMenu->popup(QCursor::pos());
                     });
}

} // namespace quaymark::FinderDrawerColumnHeaderMenu
