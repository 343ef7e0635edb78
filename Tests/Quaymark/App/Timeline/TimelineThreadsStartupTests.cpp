#include "Quaymark/App/DemoDesktopStartup.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QEnterEvent>
#include <QTest>

// The started program on the demo desktop, in the list's time mode: the assistants' conversations
// read from the demo home stand among the tabs as thread rows with their application's icon; the
// remove button moves a thread to the recently closed page, and a click there brings it back to
// the time page and opens it in its assistant.

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class TimelineThreadsStartup : public DemoDesktopStartup {
protected:
    static void clearTimelineStores()
    {
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
        QuaymarkRuntimeStore::shared().setData(std::nullopt, TimelineClosedItemStore::runtimeKey);
    }
    void SetUp() override
    {
        clearTimelineStores();
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        timeline = panel->findChild<PanelTimelineView*>();
        ASSERT_NE(timeline, nullptr);
        navigator = &PanelListNavigator::shared();
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        if (navigator) {
            navigator->leaveClosed(true);
            navigator->switchMode(PanelListNavigator::timeMode, 0);
        }
        DemoDesktopStartup::TearDown();
        clearTimelineStores();
    }
    bool runUntil(const std::function<bool()>& done)
    {
        for (int step = 0; step < 200; ++step) {
            if (done())
                return true;
            scheduler.advance(50ms);
            waitUntil([] { return false; }, 5);
        }
        // Reads off the main thread may still be on their way on a busy machine.
        return waitUntil(done, 30000);
    }
    QList<DivedSidebarRowView*> threadRows(const QString& bundle) const
    {
        QList<DivedSidebarRowView*> rows;
        for (QWidget* widget : timeline->rows())
            if (auto* row = qobject_cast<DivedSidebarRowView*>(widget))
                if (row->timeline() && row->timeline()->app.bundleIdentifier == bundle)
                    rows.append(row);
        return rows;
    }
    DivedSidebarRowView* threadRow(const QString& threadID) const
    {
        for (QWidget* widget : timeline->rows())
            if (auto* row = qobject_cast<DivedSidebarRowView*>(widget); row && row->row().thread.id == threadID)
                return row;
        return nullptr;
    }

    PanelView* panel = nullptr;
    PanelTimelineView* timeline = nullptr;
    PanelListNavigator* navigator = nullptr;
    QList<QUrl> opened;
};

TEST_F(TimelineThreadsStartup, ADemoThreadIsRemovedToTheClosedPageAndAClickThereRestoresAndOpensIt)
{
    const QString dived = QStringLiteral("com.openai.dived");
    navigator->switchMode(PanelListNavigator::timeMode, 0);
    ASSERT_TRUE(runUntil([&] {
        return timeline->isActive() && !threadRows(dived).isEmpty() && !threadRows(QStringLiteral("com.deepseek.dsh")).isEmpty();
    })) << "the demo home's Dived and DSH threads are in the time list";

    DivedSidebarRowView* row = threadRows(dived).first();
    const QString threadID = row->row().thread.id;
    const QString key = QStringLiteral("thread:") + threadID;
    EXPECT_EQ(row->leadingSlot(), DivedSidebarRowView::LeadingSlot::appIcon);
    ASSERT_TRUE(row->timeline()->app.icon.has_value()) << "the row leads with Dived's icon";
    EXPECT_FALSE(row->timeline()->app.icon->isNull());
    EXPECT_FALSE(row->hasConnector());

    // Hovered, it offers the remove button; the thread goes to the recently closed page.
    QEnterEvent enter(QPointF(2, 2), QPointF(2, 2), row->mapToGlobal(QPointF(2, 2)));
    QApplication::sendEvent(row, &enter);
    ASSERT_TRUE(row->showsRemoveButton());
    const int pulse = navigator->closedPulse();
    row->removeButton()->click();
    TimelineClosedItemStore* closed = TimelineClosedItemStore::shared();
    ASSERT_NE(closed, nullptr);
    ASSERT_TRUE(runUntil([&] { return threadRow(threadID) == nullptr; })) << "gone from the time page";
    EXPECT_TRUE(closed->entries().contains(key));
    EXPECT_EQ(navigator->closedPulse(), pulse + 1);

    navigator->showClosed(1, 0);
    DivedSidebarRowView* closedRow = nullptr;
    ASSERT_TRUE(runUntil([&] {
        closedRow = threadRow(threadID);
        return closedRow != nullptr;
    })) << "listed on the recently closed page";
    ASSERT_TRUE(closedRow->timeline()->isClosed);
    EXPECT_EQ(closedRow->removeButton(), nullptr);

    QTest::mouseClick(closedRow, Qt::LeftButton, {}, closedRow->rect().center());
    EXPECT_FALSE(navigator->isShowingClosed()) << "back on the time page";
    EXPECT_TRUE(closed->restoredAt(key).has_value());
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/") + threadID));
    EXPECT_TRUE(runUntil([&] { return threadRow(threadID) && !threadRow(threadID)->timeline()->isClosed; }))
        << "the thread is on the time page again";
}

} // namespace
} // namespace quaymark
