#include "Views/Finder/Columns/FinderDrawerRecentAccessMenu.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Support/Menus/ActionMenu.hpp"
#include "Views/Finder/FinderDrawerView.hpp"

#include <QPointer>

namespace quaymark::FinderDrawerRecentAccessMenu {

namespace {

// The shown location's URL at the moment of the choice.
std::optional<QUrl> recentMenuCurrentURL(const QPointer<FinderDrawerView>& view)
{
    if (!view || !view->recentAccessFolder)
        return std::nullopt;
    return view->recentAccessFolder->url;
}

} // namespace

ActionMenu menu(FinderDrawerView& state, const QList<FinderDrawerRecentAccessEntry>& entries, const Commands& commands)
{
    ActionMenu built{QuaymarkL10n::string(QStringLiteral("finder.recent"), QStringLiteral("Recent Locations")), {}};
    built.items.append(ActionMenuItem::information(
        QuaymarkL10n::string(QStringLiteral("finder.recent.history"), QStringLiteral("Recent Locations"))));
    built.items.append(ActionMenuItem::separator());
    QPointer<FinderDrawerView> view(&state);
    for (const FinderDrawerRecentAccessEntry& entry : entries) {
        ActionMenuItem item = ActionMenuItem::action(FinderDrawerView::displayName(entry.path), [view, entry] {
            if (view)
                view->openRecentAccess(entry);
        });
        item.systemImageName = QStringLiteral("clock.arrow.circlepath");
        built.items.append(std::move(item));
    }
    built.items.append(ActionMenuItem::separator());
    const bool hasCurrent = state.recentAccessFolder.has_value();
    ActionMenuItem reveal = ActionMenuItem::action(
        QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")),
        [view, run = commands.reveal] {
            if (const std::optional<QUrl> url = recentMenuCurrentURL(view); url && run)
                run(*url);
        });
    reveal.enabled = hasCurrent;
    built.items.append(std::move(reveal));
    ActionMenuItem copy = ActionMenuItem::action(
        QuaymarkL10n::string(QStringLiteral("common.copyPath"), QStringLiteral("Copy Path")),
        [view, run = commands.copyPaths] {
            if (const std::optional<QUrl> url = recentMenuCurrentURL(view); url && run)
                run({*url});
        });
    copy.enabled = hasCurrent;
    built.items.append(std::move(copy));
    built.items.append(ActionMenuItem::separator());
    ActionMenuItem remove = ActionMenuItem::action(QuaymarkL10n::string(QStringLiteral("common.delete"), QStringLiteral("Delete")),
                                                   [view] {
                                                       if (view)
                                                           view->deleteCurrentRecentAccessRecord();
                                                   });
    remove.enabled = hasCurrent;
    built.items.append(std::move(remove));
    built.items.append(ActionMenuItem::action(
        QuaymarkL10n::string(QStringLiteral("finder.recent.deleteAll"), QStringLiteral("Clear History")), [view] {
            if (view)
                view->clearRecentAccessHistory();
        }));
    return built;
}

} // namespace quaymark::FinderDrawerRecentAccessMenu
