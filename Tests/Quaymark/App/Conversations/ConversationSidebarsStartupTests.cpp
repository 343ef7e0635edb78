#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "App/Conversations/ConversationActions.hpp"
#include "Files/InotifyFileEvents.hpp"
#include "Services/FileChangeWatcher.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Support/InotifyQueueFilling.hpp"

#include <QTemporaryDir>

#include <atomic>

// The program's own start-up on the demo desktop lists the running assistants' conversations,
// read from the demo home's data files by the real readers, and opening or starting one reaches
// the simulated assistants.

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

using Assistant = ConversationsSeam::Assistant;

class ConversationSidebarsStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
    }

    // Runs the program's clock and events until `done` holds (a bounded number of steps).
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200; ++step) {
            if (done())
                return true;
            scheduler.advance(50ms);
            // The session files are read on workers: a busy machine gets real time for them. The
            // condition is not asked meanwhile (one of them writes a file each time).
            waitUntil([] { return false; }, 20);
        }
        return done();
    }

    QStringList projectIDs(Assistant assistant) const
    {
        QStringList ids;
        for (const DivedSidebarProjectInfo& project : state->sidebarProjects(assistant))
            ids << project.id;
        return ids;
    }
    std::optional<DivedSidebarThreadInfo> thread(Assistant assistant, const QString& id) const
    {
        for (const DivedSidebarProjectInfo& project : state->sidebarProjects(assistant))
            for (const DivedSidebarThreadInfo& t : project.threads)
                if (t.id == id)
                    return t;
        return std::nullopt;
    }
    qint32 pid(const QString& bundleIdentifier) const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == bundleIdentifier && app.isRunning)
                return app.pid;
        return 0;
    }
    // The title of the selected row under the element of the simulated application.
    std::optional<QString> selectedRow(qint32 processID, const QString& identifier)
    {
        const auto guard = desktop->lock();
        std::optional<QString> selected;
        std::function<void(const platform::SimulatedElement&)> visit = [&](const platform::SimulatedElement& element) {
            for (const auto& child : element.children) {
                for (const auto& [name, value] : child.attributes)
                    if (child.role == QLatin1String("AXRow") && name == QLatin1String("AXSelected") && value.toBool() == true)
                        selected = child.children.value(0).value->toString();
                visit(child);
            }
        };
        if (const auto* element = desktop->elementWithIdentifier(processID, identifier))
            visit(*element);
        return selected;
    }

    AppState* state = nullptr;
    QList<QUrl> opened;
};

} // namespace

TEST_F(ConversationSidebarsStartup, TheRunningAssistantsListTheirDemoConversationsAndADivedThreadOpensInDived)
{
    ASSERT_TRUE(runUntil([&] { return !projectIDs(Assistant::Dived).isEmpty() && !projectIDs(Assistant::DSH).isEmpty(); }));
    EXPECT_EQ(projectIDs(Assistant::Dived), QStringList({"custom-section:travel", "path:/home/demo/Projects/Quaymark"}));
    EXPECT_EQ(projectIDs(Assistant::DSH), QStringList({"dsh:/home/demo/Projects/Quaymark", "dsh:/home/demo/Documents/Personal"}));
    EXPECT_TRUE(projectIDs(Assistant::Claude).isEmpty()) << "not running on the demo desktop";
    EXPECT_TRUE(projectIDs(Assistant::WorkBuddy).isEmpty());

    // Dived's read state: its own unread mark counts, a running thread never shows unread, and
    // what changed before the first run counts as read.
    const auto checklist = thread(Assistant::Dived, QStringLiteral("thread-release-checklist"));
    ASSERT_TRUE(checklist);
    EXPECT_TRUE(checklist->isUnread);
    EXPECT_FALSE(thread(Assistant::Dived, QStringLiteral("thread-refresh-loop"))->isUnread);
    EXPECT_FALSE(thread(Assistant::Dived, QStringLiteral("thread-icon-grid"))->isUnread);

    state->openDivedThread(*checklist);
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened, QList<QUrl>{QUrl(QStringLiteral("dived://threads/thread-release-checklist"))});
    EXPECT_EQ(desktop->frontmostPid(), pid(QStringLiteral("com.openai.dived")));
    EXPECT_FALSE(thread(Assistant::Dived, QStringLiteral("thread-release-checklist"))->isUnread);

    EXPECT_TRUE(state->conversationValues().divedThreadSeenAt.contains(QStringLiteral("thread-release-checklist")));

    // Half a second later Dived's list is read again, forced: the demo data comes back whole.
    const qint64 generation = state->sidebarRefreshGeneration(Assistant::Dived);
    ASSERT_TRUE(runUntil([&] { return state->sidebarRefreshGeneration(Assistant::Dived) > generation; }));
    ASSERT_TRUE(runUntil([&] { return !state->conversationValues().isRefreshingDivedSidebar; }));
    EXPECT_EQ(projectIDs(Assistant::Dived), QStringList({"custom-section:travel", "path:/home/demo/Projects/Quaymark"}));
}

TEST_F(ConversationSidebarsStartup, OpeningADSHSessionSelectsItInDSHAndANewChatButtonStartsOneInADivedSection)
{
    ASSERT_TRUE(runUntil([&] { return !projectIDs(Assistant::DSH).isEmpty(); }));
    const auto trip = thread(Assistant::DSH, QStringLiteral("dsh-trip-budget"));
    ASSERT_TRUE(trip);
    const qint32 dsh = pid(QStringLiteral("com.deepseek.dsh"));
    ASSERT_NE(selectedRow(dsh, QStringLiteral("sessions")), std::optional<QString>(trip->title));

    state->openDSHSession(*trip);
    ASSERT_TRUE(runUntil([&] { return selectedRow(dsh, QStringLiteral("sessions")) == trip->title; }));
    EXPECT_EQ(opened.value(0), QUrl(QStringLiteral("dsh://open")));
    EXPECT_EQ(desktop->frontmostPid(), dsh);

    // The project header's button of the "Travel" section presses Dived's new-chat button there.
    const auto travel = std::find_if(state->sidebarProjects(Assistant::Dived).cbegin(),
                                     state->sidebarProjects(Assistant::Dived).cend(),
                                     [](const DivedSidebarProjectInfo& p) { return p.isCustomSection; });
    ASSERT_NE(travel, state->sidebarProjects(Assistant::Dived).cend());
    const qint32 dived = pid(QStringLiteral("com.openai.dived"));
    DivedNewThreadButton::start(*travel, ConversationActions::newThreadActions(*state));
    ASSERT_TRUE(runUntil([&] { return selectedRow(dived, QStringLiteral("project-travel")).has_value(); }));
    EXPECT_EQ(selectedRow(dived, QStringLiteral("project-travel")), std::optional<QString>(QStringLiteral("New chat")));

    // A project with a folder opens Dived's new-thread address with that folder.
    opened.clear();
    const auto project = std::find_if(state->sidebarProjects(Assistant::Dived).cbegin(),
                                      state->sidebarProjects(Assistant::Dived).cend(),
                                      [](const DivedSidebarProjectInfo& p) { return p.path.has_value(); });
    ASSERT_NE(project, state->sidebarProjects(Assistant::Dived).cend());
    DivedNewThreadButton::start(*project, ConversationActions::newThreadActions(*state));
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first().toString(QUrl::FullyEncoded),
              QStringLiteral("dived://threads/new?path=%2Fhome%2Fdemo%2FProjects%2FQuaymark"));
}

TEST_F(ConversationSidebarsStartup, ASessionFileAddedToTheDemoHomeShowsAsANewRowOnceItsFolderReportsIt)
{
    ASSERT_TRUE(runUntil([&] { return !projectIDs(Assistant::DSH).isEmpty(); }));
    ASSERT_FALSE(thread(Assistant::DSH, QStringLiteral("dsh-new-idea")));
    ASSERT_TRUE(runUntil([&] { return state->seams().conversations->isWatched(QStringLiteral("com.deepseek.dsh")); }));
    const qint64 generation = state->sidebarRefreshGeneration(Assistant::DSH);
    const QDateTime start = scheduler.clock().now();
    const QString path = QDir(folders().demoHomeFolder()).filePath(QStringLiteral(".dsh/storages/session_projcache/sessions/dsh-new-idea.json"));
    ASSERT_TRUE(QFileInfo(path).dir().exists()) << "the demo home holds DSH's session folder";
    const QByteArray session = R"({"record": {"rows": {"title": {"val": "A new idea"}, "timeContext": {"val": {"lastMessageTime": )"
                               + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}}}}}";
    // The watch reports what happens after it listed its folders (in the background), so the
    // file is written again until a report comes. Nothing else re-reads DSH this early: a watched
    // assistant's regular interval is far longer than this test runs.
    ASSERT_TRUE(runUntil([&] {
        if (thread(Assistant::DSH, QStringLiteral("dsh-new-idea")))
            return true;
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(session) == session.size() && false;
    }));
    EXPECT_EQ(thread(Assistant::DSH, QStringLiteral("dsh-new-idea"))->title, QStringLiteral("A new idea"));
    EXPECT_GT(state->sidebarRefreshGeneration(Assistant::DSH), generation);
    EXPECT_LT(start.msecsTo(scheduler.clock().now()), 30'000) << "sooner than the watched assistant's interval";
}

// The program's file events come from the kernel's own queue: a session file written while that
// queue had overflowed sends no event of its own, yet the loss makes DSH's folders be listed again.
TEST_F(ConversationSidebarsStartup, ASessionFileWhoseEventTheKernelDroppedShowsOnceTheLossIsReported)
{
    ASSERT_TRUE(runUntil([&] { return !projectIDs(Assistant::DSH).isEmpty(); }));
    ASSERT_TRUE(runUntil([&] { return state->seams().conversations->isWatched(QStringLiteral("com.deepseek.dsh")); }));
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    auto* events = dynamic_cast<platform::InotifyFileEvents*>(delegate->platformServices().fileEvents.get());
    ASSERT_NE(events, nullptr) << "the program watches files through inotify itself";
    QTemporaryDir filled;
    std::atomic<bool> sawOverflow{false};
    auto fillWatch = events->watch(filled.path(), [&sawOverflow](const platform::FileEvents::Event& event) {
        if (event.isOverflow)
            sawOverflow.store(true);
    });
    ASSERT_NE(fillWatch, nullptr);

    const QString path = QDir(folders().demoHomeFolder()).filePath(QStringLiteral(".dsh/storages/session_projcache/sessions/dsh-lost-idea.json"));
    const QByteArray session = R"({"record": {"rows": {"title": {"val": "A lost idea"}, "timeContext": {"val": {"lastMessageTime": )"
                               + QByteArray::number(QDateTime::currentMSecsSinceEpoch()) + "}}}}}";
    {
        test_inotify::InotifyReadHold hold(*events);
        ASSERT_TRUE(test_inotify::wakeIntoHold(hold, filled.path()));
        ASSERT_TRUE(test_inotify::createEmptyFiles(filled.path(), QStringLiteral("fill-"), test_inotify::maximumQueuedEvents() + 100));
        // The queue is full: the kernel drops this file's event.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(session) == session.size());
    }
    ASSERT_TRUE(waitUntil([&] { return sawOverflow.load(); }, 60000));
    FileChangeWatcher::sharedQueue().waitUntilIdle();
    ASSERT_TRUE(runUntil([&] { return thread(Assistant::DSH, QStringLiteral("dsh-lost-idea")).has_value(); }));
    EXPECT_EQ(thread(Assistant::DSH, QStringLiteral("dsh-lost-idea"))->title, QStringLiteral("A lost idea"));
}
