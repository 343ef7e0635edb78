#include "App/Finder/FinderDrawerFileListMenuWiring.hpp"

#include "App/Finder/FinderDrawerRevealAction.hpp"

#include "Services/Finder/FinderDrawerPreviewText.hpp"

#include "Freedesktop/Applications/XdgAppBindings.hpp"
#include "Platform/Platform.hpp"
#include "Services/Finder/FinderDrawerController.hpp"
#include "Services/Finder/Operations/FinderDrawerFileActions.hpp"
#include "Services/Finder/FinderRevealService.hpp"
#include "Views/Finder/FinderDrawerOpenFailureAlert.hpp"
#include "Views/Finder/FinderDrawerViewWidget.hpp"

#include <QApplication>
#include <QPixmap>
#include <QPointer>

namespace quaymark::FinderDrawerFileListMenuWiring {

namespace {

QList<QUrl> fileListWiringURLs(const QList<FinderDrawerFileItem>& items)
{
    QList<QUrl> urls;
    for (const FinderDrawerFileItem& item : items)
        urls.append(item.url);
    return urls;
}

FinderDrawerPreviewItem fileListWiringPreview(const FinderDrawerFileItem& item) { return FinderDrawerPreviewText::previewItem(item); }

QList<FinderDrawerPreviewItem> fileListWiringPreviews(const QList<FinderDrawerFileItem>& items)
{
    QList<FinderDrawerPreviewItem> previews;
    for (const FinderDrawerFileItem& item : items)
        previews.append(fileListWiringPreview(item));
    return previews;
}

QCoro::Task<void> fileListWiringOpen(std::shared_ptr<platform::Workspace> workspace, QUrl file, QString application)
{
    // Nothing waits for the answer; a failure is said on screen.
    if (!co_await workspace->openUrl(file, std::move(application)))
        FinderDrawerOpenFailureAlert::show(file);
}

} // namespace

void install(FinderDrawerViewWidget& view, FinderDrawerController& controller)
{
    QPointer<FinderDrawerController> drawer(&controller);
    QPointer<FinderDrawerViewWidget> widget(&view);
    const auto fileActions = [drawer]() -> FinderDrawerFileActions* {
        return drawer ? drawer->findChild<FinderDrawerFileActions*>(QStringLiteral("finderDrawerFileActions")) : nullptr;
    };
    FinderDrawerTableFileActions::Environment environment;
    const auto reveal = FinderDrawerRevealAction::make(controller);
    environment.callbacks = [widget, fileActions, reveal](const FinderDrawerFolder& root, const FinderDrawerFolder& shown) {
        FinderDrawerFileListCallbacks callbacks;
        callbacks.openItems = [widget](const QList<QUrl>& urls) {
            if (widget)
                widget->state().open(urls);
        };
        callbacks.copyItems = [fileActions](const QList<FinderDrawerFileItem>& items) {
            if (auto* actions = fileActions())
                actions->copyFileItems(fileListWiringURLs(items));
        };
        callbacks.pasteItems = [fileActions](const QUrl& folder) {
            if (auto* actions = fileActions())
                actions->pasteItems(folder);
        };
        callbacks.moveItemsToFolder = [fileActions](const QList<FinderDrawerFileItem>& items, const QUrl& folder) {
            if (auto* actions = fileActions())
                actions->move(fileListWiringURLs(items), folder);
        };
        callbacks.copyPaths = [fileActions](const QList<QUrl>& urls) {
            if (auto* actions = fileActions())
                actions->copyPaths(urls);
        };
        callbacks.revealItems = reveal;
        callbacks.duplicateItems = [fileActions](const QList<FinderDrawerFileItem>& items) {
            if (auto* actions = fileActions())
                actions->duplicateURLs(fileListWiringURLs(items));
        };
        callbacks.moveToTrash = [fileActions](const QList<FinderDrawerFileItem>& items) {
            if (auto* actions = fileActions())
                actions->moveToTrash(fileListWiringPreviews(items));
        };
        callbacks.createFolderWithSelectedItems = [fileActions, root, shown](const QList<FinderDrawerFileItem>& items) {
            if (auto* actions = fileActions())
                actions->createFolderWithSelectedItems(fileListWiringPreviews(items), shown, root);
        };
        callbacks.chooseMoveDestination = [fileActions](const QList<FinderDrawerFileItem>& items) {
            if (auto* actions = fileActions())
                actions->openMoveTargetPanel(fileListWiringURLs(items));
        };
        callbacks.createItem = [widget, root, shown](const FinderDrawerFileTemplate& fileTemplate) {
            if (widget && widget->state().createFile)
                widget->state().createFile(fileTemplate, shown, root);
        };
        callbacks.renameItem = [fileActions, widget, root, shown](const FinderDrawerFileItem& item, const QString& name,
                                                                  std::function<void(const QString&)> refused) {
            if (auto* actions = fileActions())
                actions->rename(
                    fileListWiringPreview(item), name, {}, false,
                    [widget, root, shown] {
                        if (widget)
                            widget->state().refreshFolder(shown, root.id);
                    },
                    std::move(refused));
        };
        return callbacks;
    };
    environment.recentMoveTargets = [fileActions] {
        auto* actions = fileActions();
        return actions ? actions->recentMoveTargetURLs() : QList<QUrl>{};
    };
    environment.sources.bindings = std::make_shared<platform::XdgAppBindings>();
    environment.openWith = [](const QUrl& file, const FinderDrawerOpenWithApp& app) {
        if (const auto workspace = platform::Platform::shared().workspace)
            fileListWiringOpen(workspace, file, app.appURL.toLocalFile());
    };
    environment.share = [fileActions](const FinderDrawerFileActions::ShareService& service) {
        if (auto* actions = fileActions())
            actions->performShare(service);
    };
    environment.appIcon = [](const FinderDrawerOpenWithApp& app) {
        const auto workspace = platform::Platform::shared().workspace;
        const QImage image = workspace ? workspace->icon(app.appURL.toLocalFile()) : QImage();
        return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image.scaled(16, 16, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    };
    view.setFileListActions(std::move(environment));
}

} // namespace quaymark::FinderDrawerFileListMenuWiring
