#include "Views/Finder/FinderDrawerView.hpp"

#include "Foundation/Scheduler.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Services/Finder/FinderDrawerFileSections.hpp"
#include "Services/Finder/Operations/FinderDrawerFileTemplateCatalog.hpp"
#include "Services/Finder/FinderDrawerItemOrder.hpp"
#include "Services/Finder/FinderDrawerSortModeSettings.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

QHash<QString, QString> FinderDrawerView::sortModesByFolder() const
{
    return FinderDrawerSortModeSettings::decodedModes(sortModesByFolderData.value());
}

FinderDrawerSortMode FinderDrawerView::sortMode(const FinderDrawerFolder& folder) const
{
    return FinderDrawerSortModeSettings::resolve(FinderDrawerSortModeSettings::folderKey(folder.url), sortModesByFolder(), dockSortModes,
                                          downloadsFolderPath);
}

FinderDrawerSortMode FinderDrawerView::listedSortMode(const FinderDrawerFolder& folder) const
{
    const FinderDrawerSortMode mode = sortMode(folder);
    if (mode != FinderDrawerSortMode::added || folder.items.isEmpty())
        return mode;
    // A file system that records no date added: the dates of the last change stand in.
    const bool anyAdded = std::ranges::any_of(folder.items, [](const FinderDrawerFileItem& item) {
        return item.addedAt && item.addedAt->isValid();
    });
    return anyAdded ? mode : FinderDrawerSortMode::modified;
}

std::optional<QString> FinderDrawerView::standInSortTitle(const FinderDrawerFolder& folder) const
{
    const FinderDrawerSortMode listed = listedSortMode(folder);
    if (listed == sortMode(folder))
        return std::nullopt;
    return FinderDrawerSortModes::title(listed);
}

void FinderDrawerView::chooseSortMode(const FinderDrawerFolder& folder, FinderDrawerSortMode mode)
{
    QHash<QString, QString> modes = sortModesByFolder();
    modes.insert(FinderDrawerSortModeSettings::folderKey(folder.url), FinderDrawerSortModes::identifier(mode));
    // The stored settings' change redraws.
    sortModesByFolderData = FinderDrawerSortModeSettings::encodedModes(modes);
}

QList<FinderDrawerFileItem> FinderDrawerView::sortedItems(const FinderDrawerFolder& folder) const
{
    return FinderDrawerItemOrder::sorted(folder.items, listedSortMode(folder));
}

QList<FinderDrawerFileSection> FinderDrawerView::fileSections(const FinderDrawerFolder& folder) const
{
    const FinderDrawerSortMode mode = listedSortMode(folder);
    FinderDrawerFileSections::DateContext context;
    context.now = m_scheduler->clock().now();
    return FinderDrawerFileSections::sortedSections(folder.items, mode, context);
}

QList<FinderDrawerFileSection> FinderDrawerView::listedSections(const FinderDrawerFolder& root,
                                                                const FinderDrawerFolder& folder) const
{
    if (trimmedSearchText().isEmpty())
        return fileSections(folder);
    QList<FinderDrawerFileSection> sections;
    FinderDrawerFileSection matches{QStringLiteral("search"), QString(), {}};
    for (const FinderDrawerFileItem& item : sortedItems(folder))
        if (matchesSearch(item))
            matches.items.append(item);
    sections.append(matches);
    const QList<FinderDrawerFileItem> extras = focusedSpotlightExtras(root);
    if (!extras.isEmpty())
        sections.append(FinderDrawerFileSection{QStringLiteral("spotlight"), QStringLiteral("-"), extras});
    return sections;
}

void FinderDrawerView::reloadDockSortModes()
{
    dockSortModes = loadDockSortModes ? loadDockSortModes() : QHash<QString, FinderDrawerSortMode>{};
}

FinderDrawerActionMenu FinderDrawerView::sortMenu(const FinderDrawerFolder& currentFolder)
{
    FinderDrawerActionMenu menu{QuaymarkL10n::string(QStringLiteral("common.sort"), QStringLiteral("Sort")), {}};
    const FinderDrawerSortMode current = sortMode(currentFolder);
    QPointer<FinderDrawerView> self(this);
    for (FinderDrawerSortMode mode : FinderDrawerSortModes::allCases) {
        FinderDrawerActionMenuItem item;
        item.title = FinderDrawerSortModes::title(mode);
        if (mode == current)
            item.title += QStringLiteral("  \u2713");
        item.run = [self, currentFolder, mode] {
            if (self)
                self->chooseSortMode(currentFolder, mode);
        };
        menu.items.append(std::move(item));
    }
    return menu;
}

FinderDrawerActionMenu FinderDrawerView::newFileMenu(const FinderDrawerFolder& rootFolder,
                                                     const FinderDrawerFolder& currentFolder, const QString& title)
{
    return newFileMenu(rootFolder, currentFolder, title, FinderDrawerFileTemplateCatalog::groups());
}

FinderDrawerActionMenu FinderDrawerView::newFileMenu(const FinderDrawerFolder& rootFolder,
                                                     const FinderDrawerFolder& currentFolder, const QString& title,
                                                     const QList<FinderDrawerFileTemplateGroup>& groups)
{
    FinderDrawerActionMenu menu{title, {}};
    QPointer<FinderDrawerView> self(this);
    bool first = true;
    for (const FinderDrawerFileTemplateGroup& group : groups) {
        if (!first)
            menu.items.append(FinderDrawerActionMenuItem::separator());
        first = false;
        for (const FinderDrawerFileTemplate& fileTemplate : group.templates) {
            FinderDrawerActionMenuItem item;
            item.title = fileTemplate.title;
            item.systemImageName = fileTemplate.systemImageName;
            item.run = [self, fileTemplate, currentFolder, rootFolder] {
                if (self && self->createFile)
                    self->createFile(fileTemplate, currentFolder, rootFolder);
            };
            menu.items.append(std::move(item));
        }
    }
    menu.items.append(FinderDrawerActionMenuItem::separator());
    FinderDrawerActionMenuItem toggle;
    toggle.title = QuaymarkL10n::string(QStringLiteral("finder.new.openAfterCreation"), QStringLiteral("Open After Creating"));
    toggle.checkable = true;
    toggle.checked = opensCreatedFileAfterCreation.value();
    toggle.run = [self] {
        if (self)
            self->opensCreatedFileAfterCreation = !self->opensCreatedFileAfterCreation.value();
    };
    menu.items.append(std::move(toggle));
    return menu;
}

} // namespace quaymark
