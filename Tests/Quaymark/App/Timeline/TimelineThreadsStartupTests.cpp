#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Qt/QtDisplays.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Timeline/TimelineClosedItemStore.hpp"
#include "Support/Widgets/RetiredWidget.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/RunningAppsList/PanelTimelineView.hpp"
#include "Views/MainPanel/PanelView.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

// The started program on the demo desktop, in the list's time mode: the assistants' conversations
// read from the demo home stand among the tabs as thread rows with their application's icon; the
// remove button moves a thread to the recently closed page, and a click there brings it back to
// the time page and opens it in its assistant. The pointer's rest on the row and the clicks go
// through XTest to where the server shows them, the pointer moved there along a path
// (TimelineThreadsStartupOnX11 under Xvfb and openbox; skipped elsewhere).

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
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        ASSERT_NO_FATAL_FAILURE(afterStart());
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                panel = found;
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(timeline(), nullptr);
        navigator = &PanelListNavigator::shared();
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
    }
    // What a subclass adds to the platform before the delegate starts, and does once it started.
    virtual void beforeDelegate() {}
    virtual void afterStart() {}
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
    // The panel's time list: the one not taken out of its view when the panel built its sections
    // again (showing on a real screen, it does).
    PanelTimelineView* timeline() const
    {
        PanelTimelineView* found = nullptr;
        for (PanelTimelineView* view : panel->findChildren<PanelTimelineView*>())
            if (!found || (isRetired(found) && !isRetired(view)))
                found = view;
        return found;
    }
    QList<DivedSidebarRowView*> threadRows(const QString& bundle) const
    {
        QList<DivedSidebarRowView*> rows;
        for (QWidget* widget : timeline()->rows())
            if (auto* row = qobject_cast<DivedSidebarRowView*>(widget))
                if (row->timeline() && row->timeline()->app.bundleIdentifier == bundle)
                    rows.append(row);
        return rows;
    }
    DivedSidebarRowView* threadRow(const QString& threadID) const
    {
        for (QWidget* widget : timeline()->rows())
            if (auto* row = qobject_cast<DivedSidebarRowView*>(widget); row && row->row().thread.id == threadID)
                return row;
        return nullptr;
    }

    PanelView* panel = nullptr;
    PanelListNavigator* navigator = nullptr;
    QList<QUrl> opened;
};

class TimelineThreadsOnX11 : public TimelineThreadsStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TimelineThreadsStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from the panel's edge.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        TimelineThreadsStartup::SetUp();
    }
    void TearDown() override
    {
        user.releaseButtonsAndMenus();
        TimelineThreadsStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The panel shown, so the server shows its rows where the hand reaches them.
    void afterStart() override
    {
        PanelController& shown = delegate->mainPanel()->panel();
        if (!shown.isShown())
            shown.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return shown.isShown(); }));
    }

    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(TimelineThreadsOnX11, ADemoThreadIsRemovedToTheClosedPageAndAClickThereRestoresAndOpensIt)
{
    const QString dived = QStringLiteral("com.openai.dived");
    navigator->switchMode(PanelListNavigator::timeMode, 0);
    ASSERT_TRUE(runUntil([&] {
        return timeline()->isActive() && !threadRows(dived).isEmpty() && !threadRows(QStringLiteral("com.deepseek.dsh")).isEmpty();
    })) << "the demo home's Dived and DSH threads are in the time list";

    DivedSidebarRowView* row = threadRows(dived).first();
    const QString threadID = row->row().thread.id;
    const QString key = QStringLiteral("thread:") + threadID;
    EXPECT_EQ(row->leadingSlot(), DivedSidebarRowView::LeadingSlot::appIcon);
    ASSERT_TRUE(row->timeline()->app.icon.has_value()) << "the row leads with Dived's icon";
    EXPECT_FALSE(row->timeline()->app.icon->isNull());
    EXPECT_FALSE(row->hasConnector());

    // Hovered, it offers the remove button; the thread goes to the recently closed page.
    ASSERT_TRUE(quaymark::testing::hoverOn(user, row, row->rect().center())) << "the pointer did not come onto the row";
    ASSERT_TRUE(user.stepUntil([&] { return row->showsRemoveButton(); })) << "the hovered row offers no remove button";
    const int pulse = navigator->closedPulse();
    ASSERT_TRUE(user.clickOn(row->removeButton(), row->removeButton()->rect().center())) << "the click reached the remove button";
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

    ASSERT_TRUE(user.clickOn(closedRow, closedRow->rect().center())) << "the click reached the closed thread's row";
    EXPECT_FALSE(navigator->isShowingClosed()) << "back on the time page";
    EXPECT_TRUE(closed->restoredAt(key).has_value());
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/") + threadID));
    EXPECT_TRUE(runUntil([&] { return threadRow(threadID) && !threadRow(threadID)->timeline()->isClosed; }))
        << "the thread is on the time page again";
}

} // namespace
} // namespace quaymark
