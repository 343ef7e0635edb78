#include "Views/Conversations/ConversationRowActions.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/PanelHoverDrawers.hpp"
#include "Views/Browsers/BrowserTabActions.hpp"
#include "Views/Browsers/BrowserTabRowsController.hpp"
#include "Views/RunningAppsState.hpp"

#include <QPointer>

namespace quaymark {

DivedSidebarRowActions conversationRowActions(RunningAppsState* stateObject, BrowserTabRowsController* tabRows)
{
    QPointer<RunningAppsState> state = stateObject;
    DivedSidebarRowActions actions;
    if (state)
        actions.newThread = state->newConversationActions();
    actions.openThread = [state](const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) {
        if (state)
            state->openConversation(thread, kind);
    };
    if (tabRows) {
        const RunningAppsViewCallbacks& callbacks = tabRows->callbacks();
        actions.onBrowserTabClick = callbacks.onBrowserTabClick;
        actions.onConversationHover = callbacks.onConversationHover;
        actions.onBrowserTabPreviewExclusionHover = callbacks.onBrowserTabPreviewExclusionHover;
    }
    actions.preview = [state](const DivedSidebarThreadInfo& thread, ConversationPreviewKind kind) {
        const QList<RunningAppInfo> apps = state ? state->runningApps() : QList<RunningAppInfo>();
        RunningAppInfo owner;
        owner.bundleIdentifier = DivedSidebarRules::bundleIdentifier(kind);
        for (const RunningAppInfo& app : apps)
            if (app.bundleIdentifier == owner.bundleIdentifier) {
                owner = app;
                break;
            }
        const QList<DivedSidebarProjectInfo> projects
            = state ? state->conversationProjects(owner) : QList<DivedSidebarProjectInfo>();
        return DivedSidebarRules::conversationPreview(thread, kind, projects, apps, [state](const QString& bundle) {
            const QImage image = state ? state->applicationIcon(bundle, std::nullopt) : QImage();
            return image.isNull() ? std::optional<QIcon>() : std::optional<QIcon>(QIcon(QPixmap::fromImage(image)));
        });
    };
    return actions;
}

NotionSidebarSection::Hooks notesSectionHooks(RunningAppsState* stateObject, BrowserTabRowsController* tabRowsObject)
{
    QPointer<RunningAppsState> state = stateObject;
    QPointer<BrowserTabRowsController> tabRows = tabRowsObject;
    NotionSidebarSection::Hooks hooks;
    hooks.prepare = [state, tabRows] {
        if (tabRows && tabRows->callbacks().onBrowserTabClick)
            tabRows->callbacks().onBrowserTabClick();
        PanelController* panel = PanelController::shared();
        if (PanelHoverDrawers* drawers = panel ? panel->hoverDrawers() : nullptr) {
            drawers->closeWindowPreviewDrawer(true);
            drawers->cancelTabPreviewHoverAndClose();
        }
        if (BrowserTabActions* actions = state ? state->browserTabActions() : nullptr)
            actions->clearBrowserTabShortcutTarget();
        if (panel)
            panel->prepareForContentActivation();
    };
    hooks.notePreview = [state](const NotionSidebarEntry& entry) {
        const bool obsidian = entry.source.userID == QLatin1String("obsidian");
        const QImage image = state ? state->applicationIcon(obsidian ? QStringLiteral("md.obsidian") : QStringLiteral("notion.id"),
                                                            std::nullopt)
                                   : QImage();
        ConversationPreviewNote note{entry.id, entry.source.userID, entry.editedAt, entry.title, entry.filePath.value_or(QString())};
        return ConversationPreview{ConversationPreview::Note{std::move(note)},
                                   image.isNull() ? std::optional<QIcon>() : std::optional<QIcon>(QIcon(QPixmap::fromImage(image))),
                                   std::nullopt};
    };
    hooks.onPreviewHover = [tabRows](const ConversationPreview& preview, bool hovering, const std::optional<QRectF>& frame) {
        if (!tabRows)
            return;
        const RunningAppsViewCallbacks& callbacks = tabRows->callbacks();
        if (callbacks.onConversationHover)
            callbacks.onConversationHover(preview, hovering, frame);
        else if (callbacks.onBrowserTabPreviewExclusionHover)
            callbacks.onBrowserTabPreviewExclusionHover(hovering);
    };
    return hooks;
}

} // namespace quaymark
