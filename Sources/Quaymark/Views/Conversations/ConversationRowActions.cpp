#include "Views/Conversations/ConversationRowActions.hpp"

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

} // namespace quaymark
