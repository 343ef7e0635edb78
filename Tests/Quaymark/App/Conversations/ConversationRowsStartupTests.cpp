#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QTest>

// The started program on the demo desktop: the running assistants' conversations, read from the
// demo home, stand as rows under their applications in the panel's list; a click on a thread row
// opens it in its assistant, and a click on a header collapses the group and is saved.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class ConversationRowsStartup : public DemoDesktopStartup {
protected:
    static void clearExpansion()
    {
        for (const QString& key : {DivedSidebarExpansion::collapsedSectionIDsKey, DivedSidebarExpansion::collapsedProjectIDsKey,
                                   DivedSidebarExpansion::expandedProjectIDsKey})
            QuaymarkConfigurationStore::shared().set(QString(), key);
    }
    void SetUp() override
    {
        clearExpansion();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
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
};

TEST_F(ConversationRowsStartup, TheAssistantsDemoConversationsAreRowsUnderTheirApplicationsAndAClickOpensAThread)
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

    QTest::mouseClick(checklist, Qt::LeftButton, {}, checklist->rect().center());
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/thread-release-checklist")));
    EXPECT_EQ(list->conversationState()->selectedThreadID(), std::optional<QString>(QStringLiteral("thread-release-checklist")));
}

TEST_F(ConversationRowsStartup, ClickingAFolderProjectHeaderCollapsesItAndTheChoiceIsSaved)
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

    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, header->height() / 2));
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
