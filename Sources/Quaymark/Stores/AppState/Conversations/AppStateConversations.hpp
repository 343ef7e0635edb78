#pragma once

#include "Stores/AppState/Permissions/AppStateTabPermissions.hpp"

#include <QFuture>

#include <qcoro/qcorotask.h>

#include <functional>

namespace quaymark {

class AppState;

// The conversation lists of the AI-assistant applications in the central state: their sidebar
// reads, unread marks and the actions that open, create and press their threads and sections.
// A layer of AppState: only AppState derives from it.
class AppStateConversations : public AppStateTabPermissions {
public:
    static QString assistantBundleIdentifier(Assistant assistant);
    const QList<DivedSidebarProjectInfo>& sidebarProjects(Assistant assistant) const;
    qint64 sidebarRefreshGeneration(Assistant assistant) const;
    // The monitor reported a change of the assistant's data: refreshed while the panel is on screen.
    void refreshAIConversations(const QString& bundleIdentifier);
    void aiConversationPanelDidShow();
    void aiConversationPanelDidHide();
    // Starts, skips or clears the assistant's list refresh: the first running entry of the
    // assistant in `apps`, its access unlocked, the panel on screen unless forced, the list due.
    void refreshSidebar(Assistant assistant, const QList<RunningAppInfo>& apps, bool force);
    // Notes the thread the Dived app's focused window shows (Dived frontmost; one at a time).
    void sampleDivedViewedThread();
    // Whether that sampling could start now (the Dived app frontmost).
    bool isDivedViewedThreadSampleable() const;
    // The user opened the Dived thread now: seen, and shown read at once.
    void markDivedThreadSeen(const QString& id);
    // The list with the Claude sessions opened from the panel in the last 90 s shown read.
    QList<DivedSidebarProjectInfo> applyingClaudeLocalReads(const QList<DivedSidebarProjectInfo>& projects);
    // The list with Dived's unread marks worked out from the seen times and the baseline; the
    // sampled window titles become seen times.
    QList<DivedSidebarProjectInfo> applyingDivedReadState(const QList<DivedSidebarProjectInfo>& projects);
    void updateDivedSidebarProjects(const QList<DivedSidebarProjectInfo>& projects);
    // Keeps the most recent seen times and stores them (nothing when they are unchanged).
    void saveDivedThreadSeenAt(QHash<QString, double> seenAt);
    // Opening conversations and starting new ones (a row, a card, a project header or the
    // new-item menu).
    void openDivedThread(const DivedSidebarThreadInfo& thread);
    void openClaudeSession(const DivedSidebarThreadInfo& session);
    void openWorkBuddySession(const DivedSidebarThreadInfo& session);
    void openDSHSession(const DivedSidebarThreadInfo& session);
    void newDivedThreadInSection(const DivedSidebarProjectInfo& project);
    void newProjectlessDivedThread();
    void openDivedNewThread(const std::optional<QString>& path);
    void newClaudeSession(const DivedSidebarProjectInfo& project);
    // A new Notion page or Obsidian note, opened in that application when it is installed.
    void newNotionPage();
    void newObsidianNote();
    void newWorkBuddySession();
    void newDSHSession();

protected:
    AppStateConversations(Environment environment, QObject* parent) : AppStateTabPermissions(std::move(environment), parent) {}
    // The whole central state this layer belongs to.
    AppState& appState();
    const AppState& appState() const;
    struct SidebarRefreshFields;
    SidebarRefreshFields sidebarRefreshFields(Assistant assistant);
    void clearSidebar(Assistant assistant);
    void finishSidebarRead(Assistant assistant, qint64 generation, const BrowserProgramScanToken& token,
                           QList<DivedSidebarProjectInfo> projects);
    void finishDivedViewedThreadSample(const std::optional<QString>& title);
    void setSidebarProjects(Assistant assistant, QList<DivedSidebarProjectInfo> projects);
    QList<DivedSidebarProjectInfo> applyLocalCompletionUnread(const QList<DivedSidebarProjectInfo>& projects,
                                                              const QString& bundleIdentifier, const QDateTime& lastViewedAt,
                                                              std::optional<QSet<QString>>& runningThreadIDs,
                                                              QHash<QString, QDateTime>& finishedAt);
    std::optional<RunningAppInfo> firstAssistantEntry(const QString& bundleIdentifier, bool mustRun) const;
    void refreshDivedSidebarSoon();
    // Opens the address through the workspace and activates the application's first entry.
    void openAssistantURL(const QUrl& url, const QString& bundleIdentifier);
    void openURLThroughWorkspace(const QUrl& url);
    void activateAssistantEntry(const RunningAppInfo& entry);
    // Runs a DSH accessibility action (given DSH's process id) behind the Accessibility gate.
    void performDSHAction(const QString& featureName, std::function<QFuture<bool>(qint32)> action);
    // Hands an Accessibility-gated action on the entry's application to the permission flow;
    // it runs while that process still runs.
    void runAssistantActionAfterAccessibility(const QString& featureName, const RunningAppInfo& entry,
                                              std::function<void(RunningAppInfo)> action);
    QCoro::Task<void> runDSHAction(RunningAppInfo entry, QString featureName, std::function<QFuture<bool>(qint32)> action);
    QCoro::Task<void> runDivedSectionPress(RunningAppInfo entry, QString sectionName);
    QCoro::Task<void> runProjectlessDivedKeys(RunningAppInfo entry);
    void presentAccessibilityGuidanceAgain(const QString& featureName);
    void showDivedSectionNewThreadFailure(const QString& name);
};

} // namespace quaymark
