#include "Stores/AppState/AppState.hpp"

#include "Localization/QuaymarkL10n.hpp"
#include "Platform/Workspace/KeyEvents.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Conversations/AIConversationURLs.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Services/Conversations/AssistantAccessibilityControls.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Services/Apps/RunningAppsService.hpp"

#include <QMessageBox>
#include <QPointer>
#include <QPromise>

#include <algorithm>

#include <qcoro/qcorofuture.h>

namespace quaymark {

AppState& AppStateConversations::appState()
{
    return static_cast<AppState&>(*this);
}

const AppState& AppStateConversations::appState() const
{
    return static_cast<const AppState&>(*this);
}

namespace {

const QString openingDivedBundleIdentifier = QStringLiteral("com.openai.dived");
const QString openingClaudeBundleIdentifier = QStringLiteral("com.anthropic.claudefordesktop");
const QString openingWorkBuddyBundleIdentifier = QStringLiteral("com.tencent.workbuddy.mac");
const QString openingDSHBundleIdentifier = QStringLiteral("com.deepseek.dsh");

// Option-Command-O: Dived's new chat.
constexpr quint16 openingDivedNewChatKey = 31;
constexpr quint64 openingDivedNewChatFlags =
    quint64(platform::KeyModifier::Command) | quint64(platform::KeyModifier::Option);

QString openingNewDivedConversationFeature()
{
    return QuaymarkL10n::string(QStringLiteral("feature.newDivedConversation"), QStringLiteral("New Dived Conversation"));
}

QCoro::Task<void> openingOpenURL(std::shared_ptr<platform::Workspace> workspace, QUrl url)
{
    // What the workspace answers is not examined: an application that handles the scheme may
    // still be launching.
    (void)co_await workspace->openUrl(std::move(url));
}

QFuture<bool> openingFailedAction()
{
    QPromise<bool> promise;
    promise.start();
    promise.addResult(false);
    promise.finish();
    return promise.future();
}

} // namespace

std::optional<RunningAppInfo> AppStateConversations::firstAssistantEntry(const QString& bundleIdentifier, bool mustRun) const
{
    for (const RunningAppInfo& app : m_apps.runningApps) {
        if (app.bundleIdentifier == bundleIdentifier && (!mustRun || app.isRunning))
            return app;
    }
    return std::nullopt;
}

void AppStateConversations::openURLThroughWorkspace(const QUrl& url)
{
    if (m_env.workspace)
        openingOpenURL(m_env.workspace, url);
}

void AppStateConversations::activateAssistantEntry(const RunningAppInfo& entry)
{
    if (m_env.runningAppsService)
        m_env.runningAppsService->activate(entry);
}

void AppStateConversations::openAssistantURL(const QUrl& url, const QString& bundleIdentifier)
{
    openURLThroughWorkspace(url);
    if (const auto entry = firstAssistantEntry(bundleIdentifier, false))
        activateAssistantEntry(*entry);
}

void AppStateConversations::openDivedThread(const DivedSidebarThreadInfo& thread)
{
    appState().prepareForContentActivation();
    const std::optional<QUrl> url = AIConversationURLs::divedThread(thread.id);
    if (!url)
        return;
    openURLThroughWorkspace(*url);
    markDivedThreadSeen(thread.id);
    if (const auto entry = firstAssistantEntry(openingDivedBundleIdentifier, false))
        activateAssistantEntry(*entry);
    refreshDivedSidebarSoon();
}

void AppStateConversations::openClaudeSession(const DivedSidebarThreadInfo& session)
{
    appState().prepareForContentActivation();
    m_conversations.claudeLocallyReadAt.insert(session.id, now());
    setSidebarProjects(Assistant::Claude, applyingClaudeLocalReads(m_conversations.claudeSidebarProjects));
    if (const std::optional<QUrl> url = AIConversationURLs::claudeSession(session.id))
        openAssistantURL(*url, openingClaudeBundleIdentifier);
}

void AppStateConversations::openWorkBuddySession(const DivedSidebarThreadInfo& session)
{
    appState().prepareForContentActivation();
    if (const std::optional<QUrl> url = AIConversationURLs::workBuddySession(session.id))
        openAssistantURL(*url, openingWorkBuddyBundleIdentifier);
}

void AppStateConversations::openDSHSession(const DivedSidebarThreadInfo& session)
{
    // Read at once, whether or not DSH takes the selection.
    if (m_conversations.dshFinishedAt.remove(session.id) > 0) {
        QList<DivedSidebarProjectInfo> projects = m_conversations.dshSidebarProjects;
        for (DivedSidebarProjectInfo& project : projects)
            for (DivedSidebarThreadInfo& thread : project.threads)
                if (thread.id == session.id)
                    thread.isUnread = false;
        setSidebarProjects(Assistant::DSH, std::move(projects));
    }
    const std::shared_ptr<AssistantAccessibilityControls> controls = m_env.assistantControls;
    performDSHAction(QuaymarkL10n::string(QStringLiteral("feature.openDSHConversation"),
                                          QStringLiteral("Open DeepSeek Harness Conversation")),
                     [controls, title = session.title](qint32 pid) {
                         return controls ? controls->selectDSHSessionInBackground(pid, title) : openingFailedAction();
                     });
}

void AppStateConversations::newDSHSession()
{
    const std::shared_ptr<AssistantAccessibilityControls> controls = m_env.assistantControls;
    performDSHAction(QuaymarkL10n::string(QStringLiteral("feature.newDSHConversation"),
                                          QStringLiteral("New DeepSeek Harness Conversation")),
                     [controls](qint32 pid) {
                         if (!controls)
                             return openingFailedAction();
                         // A press or keystroke that DSH took counts, shown or not yet.
                         return controls->startNewDSHSessionInBackground(pid).then([](AssistantAccessibilityControls::SessionStart start) {
                             return start != AssistantAccessibilityControls::SessionStart::failed;
                         });
                     });
}

void AppStateConversations::performDSHAction(const QString& featureName, std::function<QFuture<bool>(qint32)> action)
{
    appState().prepareForContentActivation();
    const std::optional<RunningAppInfo> entry = firstAssistantEntry(openingDSHBundleIdentifier, true);
    if (!entry) {
        openURLThroughWorkspace(AIConversationURLs::dshOpen());
        return;
    }
    QPointer<AppState> self(&appState());
    runAssistantActionAfterAccessibility(featureName, *entry,
                                         [self, featureName, action = std::move(action)](RunningAppInfo found) {
                                             if (self)
                                                 self->runDSHAction(std::move(found), featureName, action);
                                         });
}

QCoro::Task<void> AppStateConversations::runDSHAction(RunningAppInfo entry, QString featureName, std::function<QFuture<bool>(qint32)> action)
{
    QPointer<AppState> self(&appState());
    Scheduler& scheduler = *m_env.scheduler;
    openURLThroughWorkspace(AIConversationURLs::dshOpen());
    activateAssistantEntry(entry);
    co_await scheduler.delay(Duration(120));
    if (!self)
        co_return;
    const bool succeeded = co_await action(entry.pid);
    if (!self)
        co_return;
    if (succeeded) {
        co_await scheduler.delay(Duration(450));
        if (self)
            refreshSidebar(Assistant::DSH, m_apps.runningApps, true);
        co_return;
    }
    // With trust the failure stays silent: DSH did not offer what was asked for.
    if (!isProcessTrusted())
        presentAccessibilityGuidanceAgain(featureName);
}

void AppStateConversations::runAssistantActionAfterAccessibility(const QString& featureName, const RunningAppInfo& entry,
                                                    std::function<void(RunningAppInfo)> action)
{
    QPointer<AppState> self(&appState());
    const QString appID = entry.id;
    runAfterAccessibilityPermission(
        featureName, PermissionResumePolicy::automaticOnce,
        [self, appID] {
            if (!self)
                return false;
            return std::any_of(self->m_apps.runningApps.cbegin(), self->m_apps.runningApps.cend(),
                               [&](const RunningAppInfo& app) { return app.id == appID && app.isRunning; });
        },
        {},
        [self, entry, action = std::move(action)] {
            if (self && action)
                action(entry);
        });
}

void AppStateConversations::presentAccessibilityGuidanceAgain(const QString& featureName)
{
    if (!m_env.permissionFlow)
        return;
    PermissionActionRequest request;
    request.featureName = featureName;
    request.permissions = {QuaymarkPermission::accessibility()};
    request.resumePolicy = PermissionResumePolicy::manualRetry;
    request.presentationContext = interactionPresentationContext();
    request.isStillValid = [] { return true; };
    m_env.permissionFlow->setPendingRequest(std::move(request));
    m_env.permissionFlow->refresh(true, PermissionFlowCoordinator::CheckIntent::presentationOnly, std::nullopt);
}

void AppStateConversations::newDivedThreadInSection(const DivedSidebarProjectInfo& project)
{
    const std::optional<RunningAppInfo> entry = firstAssistantEntry(openingDivedBundleIdentifier, false);
    if (!entry) {
        showDivedSectionNewThreadFailure(project.name);
        return;
    }
    QPointer<AppState> self(&appState());
    runAssistantActionAfterAccessibility(openingNewDivedConversationFeature(), *entry,
                                         [self, name = project.name](RunningAppInfo found) {
                                             if (self)
                                                 self->runDivedSectionPress(std::move(found), name);
                                         });
}

QCoro::Task<void> AppStateConversations::runDivedSectionPress(RunningAppInfo entry, QString sectionName)
{
    QPointer<AppState> self(&appState());
    Scheduler& scheduler = *m_env.scheduler;
    activateAssistantEntry(entry);
    co_await scheduler.delay(Duration(160));
    if (!self)
        co_return;
    const std::shared_ptr<AssistantAccessibilityControls> controls = m_env.assistantControls;
    bool pressed = false;
    if (controls)
        pressed = co_await controls->pressDivedSectionNewThreadButtonInBackground(entry.pid, sectionName);
    if (!self)
        co_return;
    if (pressed)
        refreshDivedSidebarSoon();
    else if (isProcessTrusted())
        showDivedSectionNewThreadFailure(sectionName);
    else
        presentAccessibilityGuidanceAgain(openingNewDivedConversationFeature());
}

void AppStateConversations::newProjectlessDivedThread()
{
    const std::optional<RunningAppInfo> entry = firstAssistantEntry(openingDivedBundleIdentifier, false);
    if (!entry) {
        openDivedNewThread(std::nullopt);
        return;
    }
    QPointer<AppState> self(&appState());
    runAssistantActionAfterAccessibility(openingNewDivedConversationFeature(), *entry, [self](RunningAppInfo found) {
        if (self)
            self->runProjectlessDivedKeys(std::move(found));
    });
}

QCoro::Task<void> AppStateConversations::runProjectlessDivedKeys(RunningAppInfo entry)
{
    QPointer<AppState> self(&appState());
    Scheduler& scheduler = *m_env.scheduler;
    activateAssistantEntry(entry);
    co_await scheduler.delay(Duration(160));
    if (!self)
        co_return;
    if (isProcessTrusted()) {
        // The keys go to Dived's process only: a process id that now names another application
        // (Dived quit and the number was reused) gets nothing.
        const auto process = m_env.workspace ? m_env.workspace->application(entry.pid) : std::nullopt;
        if (m_env.keyEvents && process && process->bundleIdentifier == openingDivedBundleIdentifier) {
            if (m_env.keyEvents->post({openingDivedNewChatKey, true, openingDivedNewChatFlags, {}}, entry.pid))
                m_env.keyEvents->post({openingDivedNewChatKey, false, openingDivedNewChatFlags, {}}, entry.pid);
        }
    } else if (m_env.accessibilityService) {
        m_env.accessibilityService->askForPermissionOnce();
    }
    refreshDivedSidebarSoon();
}

void AppStateConversations::openDivedNewThread(const std::optional<QString>& path)
{
    openAssistantURL(AIConversationURLs::divedNewThread(path), openingDivedBundleIdentifier);
    refreshDivedSidebarSoon();
}

void AppStateConversations::newClaudeSession(const DivedSidebarProjectInfo&)
{
    appState().prepareForContentActivation();
    openAssistantURL(AIConversationURLs::claudeNewSession(), openingClaudeBundleIdentifier);
}

void AppStateConversations::newWorkBuddySession()
{
    appState().prepareForContentActivation();
    openAssistantURL(AIConversationURLs::workBuddyHome(), openingWorkBuddyBundleIdentifier);
}

void AppStateConversations::showDivedSectionNewThreadFailure(const QString& name)
{
    QMessageBox alert;
    alert.setIcon(QMessageBox::Warning);
    alert.setText(QuaymarkL10n::string(QStringLiteral("dived.section.new.error.title"),
                                       QStringLiteral("Couldn’t Start a Chat in This Section")));
    alert.setInformativeText(QuaymarkL10n::format(
        QStringLiteral("dived.section.new.error.message"),
        QStringLiteral("Show the sidebar in ChatGPT and check that the section “%@” still exists, then try again."), name));
    alert.addButton(QuaymarkL10n::string(QStringLiteral("common.ok"), QStringLiteral("OK")), QMessageBox::AcceptRole);
    runVisibleAlert(alert);
}

} // namespace quaymark
