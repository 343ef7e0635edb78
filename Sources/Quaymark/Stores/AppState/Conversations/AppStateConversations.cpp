#include "Stores/AppState/AppState.hpp"

#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/Workspace.hpp"
#include "Services/Accessibility/AccessibilityService.hpp"
#include "Stores/AppState/AppStateTasks.hpp"
#include "Stores/OffMainThread.hpp"

#include <QPointer>

#include <algorithm>

namespace quaymark {

namespace {

const QString sidebarDivedBundleIdentifier = QStringLiteral("com.openai.dived");
const QString sidebarClaudeBundleIdentifier = QStringLiteral("com.anthropic.claudefordesktop");
const QString sidebarWorkBuddyBundleIdentifier = QStringLiteral("com.tencent.workbuddy.mac");
const QString sidebarDSHBundleIdentifier = QStringLiteral("com.deepseek.dsh");
const QString sidebarSeenAtKey = QStringLiteral("Quaymark.divedThreadSeenAt.v1");

double sidebarSecondsSince1970(const QDateTime& time)
{
    return double(time.toMSecsSinceEpoch()) / 1000.0;
}

// Every thread of every project passed through `change`, all else as it was.
template <typename Change>
QList<DivedSidebarProjectInfo> sidebarWithThreads(QList<DivedSidebarProjectInfo> projects, Change change)
{
    for (DivedSidebarProjectInfo& project : projects)
        for (DivedSidebarThreadInfo& thread : project.threads)
            change(thread);
    return projects;
}

} // namespace

// The refresh state of one assistant's list; `inFlight` is none for Claude, which has no flag.
struct AppStateConversations::SidebarRefreshFields {
    QString bundleIdentifier;
    QList<DivedSidebarProjectInfo>* projects = nullptr;
    QDateTime* lastRefreshAt = nullptr;
    qint64* generation = nullptr;
    bool* inFlight = nullptr;
};

QString AppStateConversations::assistantBundleIdentifier(Assistant assistant)
{
    switch (assistant) {
    case Assistant::Dived: return sidebarDivedBundleIdentifier;
    case Assistant::Claude: return sidebarClaudeBundleIdentifier;
    case Assistant::WorkBuddy: return sidebarWorkBuddyBundleIdentifier;
    case Assistant::DSH: return sidebarDSHBundleIdentifier;
    }
    return {};
}

AppStateConversations::SidebarRefreshFields AppStateConversations::sidebarRefreshFields(Assistant assistant)
{
    ConversationValues& c = m_conversations;
    switch (assistant) {
    case Assistant::Dived:
        return {sidebarDivedBundleIdentifier, &c.divedSidebarProjects, &c.lastDivedSidebarRefreshAt,
                &c.divedSidebarRefreshGeneration, &c.isRefreshingDivedSidebar};
    case Assistant::Claude:
        return {sidebarClaudeBundleIdentifier, &c.claudeSidebarProjects, &c.lastClaudeSidebarRefreshAt,
                &c.claudeSidebarRefreshGeneration, nullptr};
    case Assistant::WorkBuddy:
        return {sidebarWorkBuddyBundleIdentifier, &c.workBuddySidebarProjects, &c.lastWorkBuddySidebarRefreshAt,
                &c.workBuddySidebarRefreshGeneration, &c.isRefreshingWorkBuddySidebar};
    case Assistant::DSH:
        return {sidebarDSHBundleIdentifier, &c.dshSidebarProjects, &c.lastDSHSidebarRefreshAt,
                &c.dshSidebarRefreshGeneration, &c.isRefreshingDSHSidebar};
    }
    Q_UNREACHABLE();
}

const QList<DivedSidebarProjectInfo>& AppStateConversations::sidebarProjects(Assistant assistant) const
{
    return *const_cast<AppStateConversations*>(this)->sidebarRefreshFields(assistant).projects;
}

qint64 AppStateConversations::sidebarRefreshGeneration(Assistant assistant) const
{
    return *const_cast<AppStateConversations*>(this)->sidebarRefreshFields(assistant).generation;
}

void AppStateConversations::setSidebarProjects(Assistant assistant, QList<DivedSidebarProjectInfo> projects)
{
    QList<DivedSidebarProjectInfo>& published = *sidebarRefreshFields(assistant).projects;
    if (published == projects)
        return;
    published = std::move(projects);
    Q_EMIT sidebarProjectsChanged(assistant);
}

void AppStateConversations::refreshAIConversations(const QString& bundleIdentifier)
{
    if (!appState().isPanelShown())
        return;
    for (const Assistant a : {Assistant::Dived, Assistant::Claude, Assistant::WorkBuddy, Assistant::DSH}) {
        if (assistantBundleIdentifier(a) == bundleIdentifier) {
            refreshSidebar(a, m_apps.runningApps, false);
            return;
        }
    }
}

void AppStateConversations::aiConversationPanelDidShow()
{
    m_conversations.lastDivedSidebarRefreshAt = QDateTime();
    m_conversations.lastClaudeSidebarRefreshAt = QDateTime();
    m_conversations.lastWorkBuddySidebarRefreshAt = QDateTime();
    m_conversations.lastDSHSidebarRefreshAt = QDateTime();
    QPointer<AppState> self(&appState());
    // The check after the wait decides: a panel hidden meanwhile refreshes nothing.
    m_env.scheduler->after(Duration(250), this, [self] {
        if (!self || !self->isPanelShown())
            return;
        self->refreshAllSidebars(self->m_apps.runningApps, false);
    });
}

void AppStateConversations::aiConversationPanelDidHide()
{
    if (const auto& conversations = m_env.seams.conversations)
        conversations->watch({});
}

void AppStateConversations::refreshSidebar(Assistant assistant, const QList<RunningAppInfo>& apps, bool force)
{
    const SidebarRefreshFields fields = sidebarRefreshFields(assistant);
    const auto entry = std::find_if(apps.cbegin(), apps.cend(), [&](const RunningAppInfo& app) {
        return app.isRunning && app.bundleIdentifier == fields.bundleIdentifier;
    });
    if (entry == apps.cend()) {
        clearSidebar(assistant);
        return;
    }
    const std::optional<BrowserProgramAccessSnapshot> access = appState().browserProgramAccessSnapshot(*entry);
    if (!access || access->state != BrowserProgramAccessState::unlocked) {
        clearSidebar(assistant);
        return;
    }
    ConversationsSeam* reader = m_env.seams.conversations.get();
    if (!reader)
        return; // nothing can read the assistant's data
    const QDateTime at = now();
    if (!force) {
        if (!appState().isPanelShown())
            return;
        const Duration due = reader->hasChanged(fields.bundleIdentifier) ? divedSidebarLightRefreshInterval
                             : reader->isWatched(fields.bundleIdentifier) ? aiConversationWatchedRefreshInterval
                                                                          : aiConversationFallbackRefreshInterval;
        if (since(*fields.lastRefreshAt) < due)
            return;
    }
    // A forced Dived refresh abandons the pass under way; the others wait for theirs.
    if (force && assistant == Assistant::Dived && m_conversations.isRefreshingDivedSidebar) {
        ++m_conversations.divedSidebarRefreshGeneration;
        m_conversations.isRefreshingDivedSidebar = false;
    }
    if (fields.inFlight && *fields.inFlight)
        return;

    if (fields.inFlight)
        *fields.inFlight = true;
    *fields.lastRefreshAt = at;
    reader->clearChanged(fields.bundleIdentifier);
    const qint64 generation = ++*fields.generation;

    ConversationsSeam::ReadInputs inputs;
    if (assistant == Assistant::Claude) {
        inputs.viewedUntil = m_apps.activeBundleIdentifier == sidebarClaudeBundleIdentifier
                                 ? at
                                 : m_conversations.claudeLastViewedAt;
    } else if (assistant == Assistant::DSH) {
        inputs.processLaunchDate = entry->launchDate;
        if (!inputs.processLaunchDate && m_env.workspace) {
            if (const auto process = m_env.workspace->application(entry->pid))
                inputs.processLaunchDate = process->launchDate;
        }
    }
    const BrowserProgramScanToken token{access->programID, access->processID, access->accessGeneration};
    QPointer<AppState> self(&appState());
    reader->read(assistant, inputs, [self, assistant, generation, token](QList<DivedSidebarProjectInfo> projects) {
        if (self)
            self->finishSidebarRead(assistant, generation, token, std::move(projects));
    });
}

void AppStateConversations::clearSidebar(Assistant assistant)
{
    const SidebarRefreshFields fields = sidebarRefreshFields(assistant);
    ++*fields.generation;
    if (fields.inFlight)
        *fields.inFlight = false;
    // Already clear, with no viewed title to use up: publishing nothing again changes nothing.
    if (fields.projects->isEmpty() && (assistant != Assistant::Dived || m_conversations.divedViewedAtByTitle.isEmpty()))
        return;
    if (assistant == Assistant::Dived)
        updateDivedSidebarProjects({});
    else
        setSidebarProjects(assistant, {});
}

void AppStateConversations::finishSidebarRead(Assistant assistant, qint64 generation, const BrowserProgramScanToken& token,
                                 QList<DivedSidebarProjectInfo> projects)
{
    const SidebarRefreshFields fields = sidebarRefreshFields(assistant);
    if (*fields.generation != generation)
        return; // a newer pass started or the list was cleared
    if (fields.inFlight)
        *fields.inFlight = false;
    ConversationValues& c = m_conversations;
    // The completion marks follow every current result; only publishing needs current access.
    if (assistant == Assistant::WorkBuddy)
        projects = applyLocalCompletionUnread(projects, fields.bundleIdentifier, c.workBuddyLastViewedAt,
                                              c.workBuddyRunningThreadIDs, c.workBuddyFinishedAt);
    else if (assistant == Assistant::DSH)
        projects = applyLocalCompletionUnread(projects, fields.bundleIdentifier, c.dshLastViewedAt, c.dshRunningThreadIDs,
                                              c.dshFinishedAt);
    if (!appState().isBrowserProgramScanTokenCurrent(token))
        return;
    switch (assistant) {
    case Assistant::Dived: updateDivedSidebarProjects(projects); return;
    case Assistant::Claude: setSidebarProjects(assistant, applyingClaudeLocalReads(projects)); return;
    case Assistant::WorkBuddy:
    case Assistant::DSH: setSidebarProjects(assistant, std::move(projects)); return;
    }
}

QList<DivedSidebarProjectInfo> AppStateConversations::applyingDivedReadState(const QList<DivedSidebarProjectInfo>& projects)
{
    ConversationValues& c = m_conversations;
    QHash<QString, double> seen = c.divedThreadSeenAt;
    const double baseline = c.divedReadBaseline;
    QList<DivedSidebarProjectInfo> result = sidebarWithThreads(projects, [&](DivedSidebarThreadInfo& thread) {
        const auto viewed = c.divedViewedAtByTitle.constFind(thread.title);
        if (viewed != c.divedViewedAtByTitle.constEnd())
            seen.insert(thread.id, std::max(*viewed, seen.value(thread.id, 0)));
        const auto seenAt = seen.constFind(thread.id);
        const double threshold = seenAt != seen.constEnd() ? std::max(*seenAt, baseline) : std::max(baseline, 0.0);
        if (thread.isRunning)
            thread.isUnread = false;
        else if (thread.isMarkedUnreadInApp)
            thread.isUnread = true;
        else
            thread.isUnread = thread.updatedAt.isValid() && threshold < sidebarSecondsSince1970(thread.updatedAt);
    });
    c.divedViewedAtByTitle.clear();
    saveDivedThreadSeenAt(std::move(seen));
    return result;
}

void AppStateConversations::updateDivedSidebarProjects(const QList<DivedSidebarProjectInfo>& projects)
{
    setSidebarProjects(Assistant::Dived, applyingDivedReadState(projects));
}

void AppStateConversations::saveDivedThreadSeenAt(QHash<QString, double> seenAt)
{
    if (seenAt == m_conversations.divedThreadSeenAt)
        return;
    if (seenAt.size() > divedThreadSeenAtLimit) {
        QList<std::pair<double, QString>> byTime;
        byTime.reserve(seenAt.size());
        for (auto it = seenAt.cbegin(); it != seenAt.cend(); ++it)
            byTime.append({it.value(), it.key()});
        // Latest first; equal times in id order, so the cut does not depend on hashing.
        std::sort(byTime.begin(), byTime.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first > b.first : a.second < b.second;
        });
        QHash<QString, double> kept;
        kept.reserve(divedThreadSeenAtLimit);
        for (int i = 0; i < divedThreadSeenAtLimit; ++i)
            kept.insert(byTime[i].second, byTime[i].first);
        seenAt = std::move(kept);
        if (seenAt == m_conversations.divedThreadSeenAt)
            return;
    }
    m_conversations.divedThreadSeenAt = seenAt;
    if (m_env.runtime)
        m_env.runtime->set(seenAt, sidebarSeenAtKey);
}

void AppStateConversations::markDivedThreadSeen(const QString& id)
{
    QHash<QString, double> seen = m_conversations.divedThreadSeenAt;
    seen.insert(id, sidebarSecondsSince1970(now()));
    saveDivedThreadSeenAt(std::move(seen));
    // A pinned thread is listed twice: every listing turns read.
    QList<DivedSidebarProjectInfo> rebuilt =
        sidebarWithThreads(m_conversations.divedSidebarProjects, [&](DivedSidebarThreadInfo& thread) {
            if (thread.id == id)
                thread.isMarkedUnreadInApp = false;
        });
    setSidebarProjects(Assistant::Dived, applyingDivedReadState(rebuilt));
}

QList<DivedSidebarProjectInfo> AppStateConversations::applyingClaudeLocalReads(const QList<DivedSidebarProjectInfo>& projects)
{
    const QDateTime at = now();
    QHash<QString, QDateTime>& readAt = m_conversations.claudeLocallyReadAt;
    readAt.removeIf([&](const auto& entry) { return Duration(entry.value().msecsTo(at)) >= claudeLocalReadLifetime; });
    if (readAt.isEmpty())
        return projects;
    return sidebarWithThreads(projects, [&](DivedSidebarThreadInfo& thread) {
        const auto found = readAt.constFind(thread.id);
        // A session updated after it was opened has news the user has not seen.
        if (found != readAt.constEnd() && !(thread.updatedAt > *found))
            thread.isUnread = false;
    });
}

QList<DivedSidebarProjectInfo> AppStateConversations::applyLocalCompletionUnread(const QList<DivedSidebarProjectInfo>& projects,
                                                                    const QString& bundleIdentifier,
                                                                    const QDateTime& lastViewedAt,
                                                                    std::optional<QSet<QString>>& runningThreadIDs,
                                                                    QHash<QString, QDateTime>& finishedAt)
{
    const QDateTime at = now();
    QSet<QString> running;
    QHash<QString, QDateTime> updatedAtByID; // of the first thread with each id
    for (const DivedSidebarProjectInfo& project : projects) {
        for (const DivedSidebarThreadInfo& thread : project.threads) {
            if (!updatedAtByID.contains(thread.id))
                updatedAtByID.insert(thread.id, thread.updatedAt);
            if (thread.isRunning)
                running.insert(thread.id);
        }
    }
    if (runningThreadIDs) {
        for (const QString& id : std::as_const(*runningThreadIDs)) {
            if (running.contains(id))
                continue;
            const QDateTime updatedAt = updatedAtByID.value(id);
            finishedAt.insert(id, updatedAt.isValid() && updatedAt > at ? updatedAt : at);
        }
    }
    runningThreadIDs = running;
    const QDateTime viewedAt = m_apps.activeBundleIdentifier == bundleIdentifier ? at : lastViewedAt;
    finishedAt.removeIf([&](const auto& entry) { return !(entry.value() > viewedAt); });
    if (finishedAt.isEmpty())
        return projects;
    return sidebarWithThreads(projects, [&](DivedSidebarThreadInfo& thread) {
        if (!thread.isRunning && finishedAt.contains(thread.id))
            thread.isUnread = true;
    });
}

void AppStateConversations::sampleDivedViewedThread()
{
    if (m_conversations.isSamplingDivedViewedThread || !m_env.workspace || !m_env.accessibilityService)
        return;
    const std::optional<platform::RunningApplication> front = m_env.workspace->frontmostApplication();
    if (!front || front->bundleIdentifier != sidebarDivedBundleIdentifier)
        return;
    m_conversations.isSamplingDivedViewedThread = true;
    QPointer<AppState> self(&appState());
    runOffMainThread([service = m_env.accessibilityService, pid = front->pid] { return service->focusedWindowTitle(pid); },
                     [self](const std::optional<QString>& title) {
                         if (self)
                             self->finishDivedViewedThreadSample(title);
                     });
}

bool AppStateConversations::isDivedViewedThreadSampleable() const
{
    if (!m_env.workspace || !m_env.accessibilityService)
        return false;
    const std::optional<platform::RunningApplication> front = m_env.workspace->frontmostApplication();
    return front && front->bundleIdentifier == sidebarDivedBundleIdentifier;
}

void AppStateConversations::finishDivedViewedThreadSample(const std::optional<QString>& title)
{
    m_conversations.isSamplingDivedViewedThread = false;
    if (!title)
        return;
    m_conversations.divedViewedAtByTitle.insert(*title, sidebarSecondsSince1970(now()));
    for (const DivedSidebarProjectInfo& project : std::as_const(m_conversations.divedSidebarProjects)) {
        for (const DivedSidebarThreadInfo& thread : project.threads) {
            if (thread.title == *title && thread.isUnread) {
                setSidebarProjects(Assistant::Dived, applyingDivedReadState(m_conversations.divedSidebarProjects));
                return;
            }
        }
    }
    // Otherwise the viewing waits for the next application of the read state.
}

void AppStateConversations::refreshDivedSidebarSoon()
{
    QPointer<AppState> self(&appState());
    m_env.scheduler->after(Duration(500), this, [self] {
        if (self)
            self->refreshSidebar(Assistant::Dived, self->m_apps.runningApps, true);
    });
}

} // namespace quaymark
