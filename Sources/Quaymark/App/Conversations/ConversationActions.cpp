#include "App/Conversations/ConversationActions.hpp"

#include "Services/Panel/PanelController.hpp"
#include "Stores/AppState/AppState.hpp"

#include <QPointer>

namespace quaymark::ConversationActions {

namespace {

void conversationActionsPrepareForContentActivation()
{
    if (PanelController* panel = PanelController::shared())
        panel->prepareForContentActivation();
}

} // namespace

DivedNewThreadActions newThreadActions(AppState& state)
{
    QPointer<AppState> target(&state);
    DivedNewThreadActions actions;
    actions.newWorkBuddySession = [target] {
        if (target)
            target->newWorkBuddySession();
    };
    actions.newClaudeSession = [target](const DivedSidebarProjectInfo& project) {
        if (target)
            target->newClaudeSession(project);
    };
    actions.newDSHSession = [target] {
        if (target)
            target->newDSHSession();
    };
    actions.prepareForContentActivation = conversationActionsPrepareForContentActivation;
    actions.newDivedThreadInSection = [target](const DivedSidebarProjectInfo& project) {
        if (target)
            target->newDivedThreadInSection(project);
    };
    actions.openDivedNewThread = [target](const QString& path) {
        if (target)
            target->openDivedNewThread(path);
    };
    actions.newProjectlessDivedThread = [target] {
        if (target)
            target->newProjectlessDivedThread();
    };
    return actions;
}

void installNewItemActions(NewItemActions& actions, AppState& state)
{
    QPointer<AppState> target(&state);
    actions.prepareForContentActivation = conversationActionsPrepareForContentActivation;
    actions.newProjectlessDivedThread = [target](const RunningAppInfo&) {
        if (target)
            target->newProjectlessDivedThread();
    };
    actions.newClaudeSession = [target](const RunningAppInfo&, const DivedSidebarProjectInfo& project) {
        if (target)
            target->newClaudeSession(project);
    };
    actions.newNotionPage = [target](const RunningAppInfo&) {
        if (target)
            target->newNotionPage();
    };
    actions.newObsidianNote = [target](const RunningAppInfo&) {
        if (target)
            target->newObsidianNote();
    };
    actions.newWorkBuddySession = [target](const RunningAppInfo&) {
        if (target)
            target->newWorkBuddySession();
    };
    actions.newDSHSession = [target](const RunningAppInfo&) {
        if (target)
            target->newDSHSession();
    };
}

} // namespace quaymark::ConversationActions
