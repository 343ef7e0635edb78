#include "Views/Finder/FileList/FinderDrawerFileListMenu.hpp"

#include "Localization/QuaymarkDesktopWords.hpp"
#include "Localization/QuaymarkL10n.hpp"
#include "Foundation/NativePath.hpp"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace quaymark {

namespace {

QString fileListMenuPath(const QUrl& url) { return QDir::cleanPath(url.toLocalFile()); }

bool fileListMenuWritable(const QString& path)
{
    return !path.isEmpty() && ::access(NativePath::toNative(path).constData(), W_OK) == 0;
}

QList<QUrl> fileListMenuURLs(const QList<FinderDrawerFileItem>& items)
{
    QList<QUrl> urls;
    for (const FinderDrawerFileItem& item : items)
        urls.append(item.url);
    return urls;
}

std::shared_ptr<ActionMenu> fileListSubmenu(QString title)
{
    auto menu = std::make_shared<ActionMenu>();
    menu->title = std::move(title);
    return menu;
}

template <typename Callback, typename Argument>
void addFileListEntry(ActionMenu& menu, QString title, const Callback& callback, Argument argument)
{
    if (!callback)
        return;
    menu.items.append(ActionMenuItem::action(std::move(title),
                                             [callback, argument = std::move(argument)] { callback(argument); }));
}

} // namespace

FinderDrawerFileListMenu::Facts FinderDrawerFileListMenu::readFacts(const Request& request, const Sources& sources)
{
    Facts facts;
    facts.folderWritable = request.folderURL.isLocalFile() && fileListMenuWritable(fileListMenuPath(request.folderURL));
    if (request.items.size() == 1) {
        const QUrl url = request.items.first().url;
        facts.canRename = url.isLocalFile() && fileListMenuWritable(QFileInfo(fileListMenuPath(url)).path());
        if (sources.bindings)
            facts.openWithApps = FinderDrawerOpenWithApp::apps(*sources.bindings, url, sources.ownIdentifier);
    }
    if (!request.items.isEmpty())
        facts.shareServices = FinderDrawerFileActions::shareServices(fileListMenuURLs(request.items), sources.bindings.get(),
                                                                      sources.emailProgram);
    for (const QUrl& target : request.recentMoveTargets) {
        if (facts.moveTargets.size() >= maximumMoveTargets)
            break;
        if (target.isLocalFile() && QFileInfo::exists(fileListMenuPath(target)))
            facts.moveTargets.append(QUrl::fromLocalFile(fileListMenuPath(target)));
    }
    return facts;
}

ActionMenuItem FinderDrawerFileListMenu::openWithSubmenu(const Request& request, const Facts& facts, const Actions& actions)
{
    auto menu = fileListSubmenu(QuaymarkL10n::string(QStringLiteral("finder.openWith"), QStringLiteral("Open With")));
    if (request.items.size() != 1) {
        menu->items.append(ActionMenuItem::information(QuaymarkL10n::string(QStringLiteral("finder.selectOneItem"), QStringLiteral("Select One Item"))));
        return ActionMenuItem::opening(menu);
    }
    const QUrl file = request.items.first().url;
    for (const FinderDrawerOpenWithApp& app : facts.openWithApps) {
        ActionMenuItem entry = ActionMenuItem::action(app.name, [open = actions.openWith, file, app] {
            if (open)
                open(file, app);
        });
        if (actions.appIcon)
            entry.icon = actions.appIcon(app);
        menu->items.append(std::move(entry));
    }
    if (menu->items.isEmpty())
        menu->items.append(ActionMenuItem::information(QuaymarkL10n::string(QStringLiteral("finder.apps.unavailable"), QStringLiteral("No Applications Available"))));
    return ActionMenuItem::opening(menu);
}

ActionMenuItem FinderDrawerFileListMenu::shareSubmenu(const Request& request, const Facts& facts, const Actions& actions)
{
    auto menu = fileListSubmenu(QuaymarkL10n::string(QStringLiteral("common.share"), QStringLiteral("Share")));
    if (request.items.isEmpty()) {
        menu->items.append(ActionMenuItem::information(QuaymarkL10n::string(QStringLiteral("finder.selectItems"), QStringLiteral("Select Items"))));
        return ActionMenuItem::opening(menu);
    }
    for (const FinderDrawerFileActions::ShareService& service : facts.shareServices) {
        ActionMenuItem entry = ActionMenuItem::action(service.title, [share = actions.share, service] {
            if (share)
                share(service);
        });
        entry.icon = QIcon::fromTheme(service.iconName);
        menu->items.append(std::move(entry));
    }
    if (menu->items.isEmpty())
        menu->items.append(
            ActionMenuItem::information(QuaymarkL10n::string(QStringLiteral("browser.share.unavailable"), QStringLiteral("No Sharing Options Available"))));
    return ActionMenuItem::opening(menu);
}

ActionMenuItem FinderDrawerFileListMenu::moveSubmenu(const Request& request, const Facts& facts, const Actions& actions)
{
    auto menu = fileListSubmenu(QuaymarkL10n::string(QStringLiteral("finder.moveTo"), QStringLiteral("Move To")));
    if (request.items.isEmpty()) {
        menu->items.append(ActionMenuItem::information(QuaymarkL10n::string(QStringLiteral("finder.selectItems"), QStringLiteral("Select Items"))));
        return ActionMenuItem::opening(menu);
    }
    const auto& move = actions.callbacks.moveItemsToFolder;
    for (const QUrl& target : facts.moveTargets.mid(0, maximumMoveTargets)) {
        const QString path = fileListMenuPath(target);
        const QString name = QFileInfo(path).fileName().isEmpty() ? path : QFileInfo(path).fileName();
        if (move)
            menu->items.append(ActionMenuItem::action(name, [move, items = request.items, target] { move(items, target); }));
    }
    if (!menu->items.isEmpty())
        menu->items.append(ActionMenuItem::separator());
    addFileListEntry(*menu, QuaymarkL10n::string(QStringLiteral("finder.chooseOtherLocation"), QStringLiteral("Choose Other Location…")), actions.callbacks.chooseMoveDestination,
                     request.items);
    return ActionMenuItem::opening(menu);
}

ActionMenuItem FinderDrawerFileListMenu::newSubmenu(const Actions& actions)
{
    auto menu = fileListSubmenu(QuaymarkL10n::string(QStringLiteral("common.new"), QStringLiteral("New")));
    const auto& create = actions.callbacks.createItem;
    for (const FinderDrawerFileTemplateGroup& group : actions.templateGroups) {
        if (!menu->items.isEmpty())
            menu->items.append(ActionMenuItem::separator());
        for (const FinderDrawerFileTemplate& fileTemplate : group.templates)
            menu->items.append(ActionMenuItem::action(fileTemplate.title, [create, fileTemplate] { create(fileTemplate); }));
    }
    return ActionMenuItem::opening(menu);
}

ActionMenu FinderDrawerFileListMenu::build(const Request& request, const Facts& facts, bool clipboardHoldsFiles, const Actions& actions)
{
    const FinderDrawerFileListCallbacks& callbacks = actions.callbacks;
    const QList<FinderDrawerFileItem>& items = request.items;
    const QList<QUrl> urls = fileListMenuURLs(items);
    const qsizetype count = items.size();
    const bool writable = facts.folderWritable;
    ActionMenu menu;

    if (count >= 2 && writable && callbacks.createFolderWithSelectedItems)
        menu.items.append(ActionMenuItem::action(
            QuaymarkL10n::format(QStringLiteral("finder.newFolderWithSelection.count"), QStringLiteral("New Folder with Selection (%d items)"),
                                 count),
            [create = callbacks.createFolderWithSelectedItems, items] { create(items); }));
    if (count >= 1)
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("common.open"), QStringLiteral("Open")), callbacks.openItems, urls);
    if (count == 1)
        menu.items.append(openWithSubmenu(request, facts, actions));
    if (count == 1 && facts.canRename && actions.startRenaming)
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("common.rename"), QStringLiteral("Rename")), actions.startRenaming, items.first());
    menu.addSeparatorIfNeeded();

    if (count >= 1 && writable)
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("finder.duplicate"), QStringLiteral("Duplicate")), callbacks.duplicateItems, items);
    if (count >= 1)
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("common.copy"), QStringLiteral("Copy")), callbacks.copyItems, items);
    if (clipboardHoldsFiles && writable)
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("common.paste"), QStringLiteral("Paste")), callbacks.pasteItems, request.folderURL);
    menu.addSeparatorIfNeeded();

    if (count >= 1) {
        menu.items.append(shareSubmenu(request, facts, actions));
        menu.items.append(moveSubmenu(request, facts, actions));
        menu.addSeparatorIfNeeded();
        addFileListEntry(menu, QuaymarkDesktopWords::text(QStringLiteral("common.revealInFinder"), QStringLiteral("Show in Finder"), QStringLiteral("Show in {fileManager}")), callbacks.revealItems, urls);
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("common.copyPath"), QStringLiteral("Copy Path")), callbacks.copyPaths, urls);
    }
    if (writable && callbacks.createItem) {
        menu.addSeparatorIfNeeded();
        menu.items.append(newSubmenu(actions));
    }
    if (count >= 1) {
        menu.addSeparatorIfNeeded();
        addFileListEntry(menu, QuaymarkL10n::string(QStringLiteral("finder.moveToTrash"), QStringLiteral("Move to Trash")), callbacks.moveToTrash, items);
    }
    // A group whose entries were all left out leaves its separator last.
    while (!menu.items.isEmpty() && menu.items.last().isSeparator)
        menu.items.removeLast();
    return menu;
}

} // namespace quaymark
