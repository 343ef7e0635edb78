#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>

// The started program on the demo desktop: the running assistants' conversations, read from the
// demo home, stand as rows under their applications in the panel's list; a click on a thread row
// opens it in its assistant, and a click on a header collapses the group and is saved. On a real X
// server, every click through XTest where the server shows the row, the pointer moved there along
// a path. Runs as ConversationRowsStartupOnX11 under Xvfb (skipped elsewhere).

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class ConversationRowsOnX11 : public DemoDesktopStartup {
protected:
    static void clearExpansion()
    {
        for (const QString& key : {DivedSidebarExpansion::collapsedSectionIDsKey, DivedSidebarExpansion::collapsedProjectIDsKey,
                                   DivedSidebarExpansion::expandedProjectIDsKey})
            QuaymarkConfigurationStore::shared().set(QString(), key);
    }
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ConversationRowsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        clearExpansion();
        // The list shows the applications with their conversation rows (not the time list).
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        // The panel shown, so the server shows its rows where the hand clicks them.
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return shown.isShown(); }));
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(panel->verticalListView(), nullptr);
        list = panel->verticalListView()->verticalList();
        ASSERT_NE(list, nullptr);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        clearExpansion();
    }
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200; ++step) {
            if (done())
                return true;
            scheduler.advance(50ms);
            // The session files are read on workers: a busy machine gets real time for them.
            waitUntil(done, 50);
        }
        return done();
    }
    // A click through the server on that point of the row, found anew for each aim (the list may
    // make its rows again); whether the program had the release there. The hand aims once the
    // list's rows have rested a while (a row sliding to its place moves between the aim and the
    // press), and again (up to three times) when the rows moved under it as it came into the
    // panel: no button is pressed until the row is under the pointer.
    bool click(const std::function<QWidget*()>& find, const std::function<QPoint(const QWidget&)>& at)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            QWidget* row = nullptr;
            int resting = 0;
            if (!user.stepUntil([&] {
                    resting = list->isContentMoving() ? 0 : resting + 1;
                    row = find();
                    return row && resting >= 10;
                }))
                return false;
            if (user.clickOn(row, at(*row)))
                return true;
        }
        return false;
    }
    DivedSidebarRowsView* rowsOf(const QString& bundle) const
    {
        for (const RunningAppInfo& app : state->runningApps())
            if (app.bundleIdentifier == bundle && app.isRunning)
                if (RunningAppListRow* row = list->row(app.id))
                    return row->conversationRows();
        return nullptr;
    }
    QStringList titles(const QString& bundle) const
    {
        QStringList out;
        if (DivedSidebarRowsView* rows = rowsOf(bundle))
            for (DivedSidebarRowView* view : rows->rowViews())
                out << view->titleText();
        return out;
    }

    AppState* state = nullptr;
    PanelView* panel = nullptr;
    RunningAppsVerticalList* list = nullptr;
    QList<QUrl> opened;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(ConversationRowsOnX11, TheAssistantsDemoConversationsAreRowsUnderTheirApplicationsAndAClickOpensAThread)
{
    const QString dived = QStringLiteral("com.openai.dived");
    const QString dsh = QStringLiteral("com.deepseek.dsh");
    ASSERT_TRUE(runUntil([&] { return !titles(dived).isEmpty() && !titles(dsh).isEmpty(); }));

    // Every thread the central state lists for Dived (at most five per group) has its row, under
    // its group's header.
    const QStringList divedTitles = titles(dived);
    for (const DivedSidebarProjectInfo& project : state->sidebarProjects(ConversationsSeam::Assistant::Dived)) {
        EXPECT_TRUE(divedTitles.contains(project.name)) << qPrintable(project.name);
        for (const DivedSidebarThreadInfo& thread : project.threads.mid(0, 5))
            EXPECT_TRUE(divedTitles.contains(thread.title)) << qPrintable(thread.title);
    }
    for (const DivedSidebarProjectInfo& project : state->sidebarProjects(ConversationsSeam::Assistant::DSH))
        EXPECT_TRUE(titles(dsh).contains(project.name)) << qPrintable(project.name);

    // The unread Dived thread shows its dot.
    DivedSidebarRowView* checklist = rowsOf(dived)->threadRow(QStringLiteral("thread-release-checklist"));
    ASSERT_NE(checklist, nullptr);
    EXPECT_EQ(checklist->trailingMark(), DivedSidebarRules::TrailingMark::unreadDot);

    ASSERT_TRUE(click([&] { return rowsOf(dived) ? rowsOf(dived)->threadRow(QStringLiteral("thread-release-checklist")) : nullptr; },
                      [](const QWidget& row) { return row.rect().center(); }))
        << "the click reached the thread row";
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/thread-release-checklist")));
    EXPECT_EQ(list->conversationState()->selectedThreadID(), std::optional<QString>(QStringLiteral("thread-release-checklist")));
}

TEST_F(ConversationRowsOnX11, ClickingAFolderProjectHeaderCollapsesItAndTheChoiceIsSaved)
{
    const QString dived = QStringLiteral("com.openai.dived");
    ASSERT_TRUE(runUntil([&] { return rowsOf(dived) && rowsOf(dived)->threadRow(QStringLiteral("thread-refresh-loop")); }));
    DivedSidebarRowView* header = nullptr;
    for (DivedSidebarRowView* view : rowsOf(dived)->rowViews())
        if (view->row().kind == DivedSidebarRow::Kind::projectHeader && view->row().project.path)
            header = view;
    ASSERT_NE(header, nullptr);
    const QString projectID = header->row().project.id;
    const int threadRowsBefore = int(std::count_if(rowsOf(dived)->rows().begin(), rowsOf(dived)->rows().end(),
                                                   [](const DivedSidebarRow& r) { return r.kind == DivedSidebarRow::Kind::thread; }));

    const auto findHeader = [&]() -> QWidget* {
        for (DivedSidebarRowView* view : rowsOf(dived) ? rowsOf(dived)->rowViews() : QList<DivedSidebarRowView*>())
            if (view->row().kind == DivedSidebarRow::Kind::projectHeader && view->row().project.id == projectID)
                return view;
        return nullptr;
    };
    ASSERT_TRUE(click(findHeader, [](const QWidget& row) { return QPoint(20, row.height() / 2); })) << "the click reached the header";
    ASSERT_TRUE(runUntil([&] {
        const auto& rows = rowsOf(dived)->rows();
        return std::count_if(rows.begin(), rows.end(), [](const DivedSidebarRow& r) { return r.kind == DivedSidebarRow::Kind::thread; })
             < threadRowsBefore;
    }));
    // The panel's settings live in the program's shared configuration.
    EXPECT_EQ(QuaymarkConfigurationStore::shared().value(DivedSidebarExpansion::collapsedProjectIDsKey, QString()), projectID);
    for (const DivedSidebarRow& row : rowsOf(dived)->rows())
        EXPECT_FALSE(row.kind == DivedSidebarRow::Kind::thread && row.project.id == projectID);
}

} // namespace
} // namespace quaymark
