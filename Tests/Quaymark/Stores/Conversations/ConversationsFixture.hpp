#pragma once

#include "Quaymark/Stores/AppStateTestSupport.hpp"

#include "Services/Permissions/FullDiskAccessSnapshotStore.hpp"
#include "Services/Permissions/PermissionFlowCoordinator.hpp"
#include "Simulated/Workspace/SimulatedKeyEvents.hpp"

#include <gtest/gtest.h>

#include <QMessageBox>

namespace appstatetest {

using Assistant = ConversationsSeam::Assistant;

// Reads the test answers by hand, and the monitor's marks the test sets.
class FakeConversationReader final : public ConversationsSeam {
public:
    struct Read {
        Assistant assistant;
        ReadInputs inputs;
        Done done;
    };
    std::vector<Read> reads;
    QSet<QString> changed;
    QSet<QString> watched;
    QList<QSet<QString>> watchRequests;

    void read(Assistant assistant, const ReadInputs& inputs, Done done) override
    {
        reads.push_back({assistant, inputs, std::move(done)});
    }
    bool hasChanged(const QString& bundleIdentifier) const override { return changed.contains(bundleIdentifier); }
    void clearChanged(const QString& bundleIdentifier) override { changed.remove(bundleIdentifier); }
    bool isWatched(const QString& bundleIdentifier) const override { return watched.contains(bundleIdentifier); }
    void watch(const QSet<QString>& bundleIdentifiers) override { watchRequests.append(bundleIdentifiers); }

    int count(Assistant assistant) const
    {
        return int(std::count_if(reads.begin(), reads.end(), [&](const Read& r) { return r.assistant == assistant; }));
    }
    // The n-th read of the assistant (0 the first; -1 the last).
    Read& of(Assistant assistant, int n = -1)
    {
        std::vector<Read*> matching;
        for (Read& r : reads)
            if (r.assistant == assistant)
                matching.push_back(&r);
        return *matching.at(n < 0 ? matching.size() - 1 : size_t(n));
    }
};

inline const QList<Assistant>& allAssistants()
{
    static const QList<Assistant> all{Assistant::Dived, Assistant::Claude, Assistant::WorkBuddy, Assistant::DSH};
    return all;
}

inline const char* assistantName(Assistant assistant)
{
    switch (assistant) {
    case Assistant::Dived: return "Dived";
    case Assistant::Claude: return "Claude";
    case Assistant::WorkBuddy: return "WorkBuddy";
    case Assistant::DSH: return "DSH";
    }
    return "?";
}

// A central state on the small desktop with the four assistants running (their conversation access
// unlocked), the panel on screen, a fake reader, and a real permission gate with Accessibility
// granted. Opened addresses, posted keys, alerts and guidance pages are recorded.
struct ConversationsFixture : ::testing::Test {
    Harness h;
    FullDiskAccessSnapshotStore fullDiskAccess;
    std::shared_ptr<PermissionFlowCoordinator> flow;
    std::shared_ptr<FakeConversationReader> reader = std::make_shared<FakeConversationReader>();
    std::shared_ptr<platform::SimulatedKeyEvents> keys;
    QList<QUrl> opened;
    QStringList alertTexts;      // title, then message
    QStringList guidanceFor;     // feature names of the guidance pages opened
    quint64 accessGeneration = 100;

    void SetUp() override
    {
        const platform::Platform served = h.desktop->platform();
        flow = std::make_shared<PermissionFlowCoordinator>(PermissionFlowCoordinator::Dependencies{
            served.permissions, served.accessibility, &fullDiskAccess, &h.scheduler,
            [this](const PermissionActionRequest& r) { guidanceFor.append(r.featureName); }});
        h.beforeCreate = [this](AppState::Environment& env) {
            env.permissionFlow = flow;
            env.fullDiskAccessStore = &fullDiskAccess;
            env.seams.conversations = reader;
            keys = std::dynamic_pointer_cast<platform::SimulatedKeyEvents>(env.keyEvents);
            env.runModalAlert = [this](QMessageBox& box) {
                alertTexts << box.text() << box.informativeText();
                return 0;
            };
        };
        QObject::connect(h.desktop.get(), &platform::SimulatedDesktop::urlOpened, h.desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
        h.create();
        ASSERT_TRUE(keys);
        startAssistant(QStringLiteral("com.openai.dived"), QStringLiteral("Dived"));
        startAssistant(QStringLiteral("com.anthropic.claudefordesktop"), QStringLiteral("Claude"));
        startAssistant(QStringLiteral("com.tencent.workbuddy.mac"), QStringLiteral("WorkBuddy"));
        startAssistant(QStringLiteral("com.deepseek.dsh"), QStringLiteral("DSH"));
        state().refreshRunningApps(false, false);
        for (const Assistant a : allAssistants())
            setAccess(a, BrowserProgramAccessState::unlocked);
        h.panel->shown = true;
    }

    // A running assistant launched an hour ago (the desktop gives it a process id).
    void startAssistant(const QString& bundleIdentifier, const QString& name)
    {
        platform::SimulatedApplication app;
        app.info.bundleIdentifier = bundleIdentifier;
        app.info.name = name;
        app.info.bundlePath = QStringLiteral("/Applications/%1.app").arg(name);
        app.info.activationPolicy = platform::ActivationPolicy::Regular;
        app.info.launchDate = h.scheduler.clock().now().addSecs(-3600);
        app.isRunning = true;
        h.desktop->installApplication(std::move(app));
    }

    AppState& state() { return *h.state; }
    static QString bundle(Assistant a) { return AppState::assistantBundleIdentifier(a); }

    RunningAppInfo app(Assistant a)
    {
        for (const RunningAppInfo& entry : state().runningApps())
            if (entry.bundleIdentifier == bundle(a) && entry.isRunning)
                return entry;
        ADD_FAILURE() << "not running: " << assistantName(a);
        return {};
    }

    // The assistant's access snapshot, taken for its current process under a new generation
    // (or, with `pidOffset`, for another process).
    void setAccess(Assistant a, BrowserProgramAccessState access, qint32 pidOffset = 0)
    {
        const RunningAppInfo entry = app(a);
        auto snapshots = state().browserProgramAccessByID();
        snapshots.insert(entry.id, {entry.id, entry.pid + pidOffset, BrowserProgramKind::dived,
                                    {QuaymarkPermission::accessibility()}, access, ++accessGeneration});
        state().applyBrowserProgramAccessSnapshots(std::move(snapshots));
    }

    void refresh(Assistant a, bool force = false) { state().refreshSidebar(a, state().runningApps(), force); }

    // A thread updated `minutesAgo` before the clock's now.
    DivedSidebarThreadInfo thread(const QString& id, double minutesAgo = 1, bool running = false)
    {
        DivedSidebarThreadInfo t;
        t.id = id;
        t.title = QStringLiteral("Title of ") + id;
        t.updatedAt = h.scheduler.clock().now().addMSecs(qint64(-minutesAgo * 60'000));
        t.isRunning = running;
        return t;
    }
    static DivedSidebarProjectInfo project(const QString& id, QList<DivedSidebarThreadInfo> threads)
    {
        DivedSidebarProjectInfo p;
        p.id = id;
        p.name = id;
        p.threads = std::move(threads);
        return p;
    }
    // The unread mark of each thread of the published list, by id.
    QHash<QString, bool> unread(Assistant a)
    {
        QHash<QString, bool> marks;
        for (const DivedSidebarProjectInfo& p : state().sidebarProjects(a))
            for (const DivedSidebarThreadInfo& t : p.threads)
                marks.insert(t.id, t.isUnread);
        return marks;
    }
    // Starts a forced read of the assistant and answers it at once.
    void publish(Assistant a, const QList<DivedSidebarProjectInfo>& projects)
    {
        const size_t before = reader->reads.size();
        refresh(a, true);
        ASSERT_EQ(reader->reads.size(), before + 1) << assistantName(a);
        reader->reads.back().done(projects);
    }
    void settle() { h.advance(Duration(0)); }
    // Answers every read still open with an empty list.
    void answerAll()
    {
        std::vector<FakeConversationReader::Read> open;
        open.swap(reader->reads);
        for (auto& r : open)
            r.done({});
    }
    // Starts the state's observers (the active application follows the desktop) and lets its
    // start-up work settle; the assistants' access is then unlocked again and no read is open.
    void startObserving()
    {
        h.startState();
        ASSERT_TRUE(h.settleAccessProbes());
        settle();
        for (const Assistant a : allAssistants())
            setAccess(a, BrowserProgramAccessState::unlocked);
        answerAll();
    }
    // With the observers started, time and activations make the state read the programs' access
    // again; these let that settle and unlock the running assistants again.
    void activate(qint32 pid)
    {
        h.desktop->activate(pid);
        passTime(Duration(0));
    }
    void passTime(Duration duration)
    {
        h.advance(duration);
        ASSERT_TRUE(h.settleAccessProbes());
        settle();
        for (const Assistant a : allAssistants())
            if (std::any_of(state().runningApps().cbegin(), state().runningApps().cend(),
                            [&](const RunningAppInfo& e) { return e.isRunning && e.bundleIdentifier == bundle(a); }))
                setAccess(a, BrowserProgramAccessState::unlocked);
    }
};

} // namespace appstatetest
