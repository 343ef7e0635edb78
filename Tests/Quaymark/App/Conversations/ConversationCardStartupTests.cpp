#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"
#include "Quaymark/Services/EventLoopWait.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/TabPreviews/BrowserTabPreviewDrawerController.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/TabPreviews/BrowserTabPreviewDrawerView.hpp"
#include "Views/Browsers/BrowserTabPreviewFrameStore.hpp"
#include "Views/Conversations/ConversationPreviewCardView.hpp"
#include "Views/Conversations/DivedSidebarRowsView.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/Rows/RunningAppsVerticalList.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QApplication>
#include <QScrollArea>

// The started program on the demo desktop, its list in the application mode: resting on one of
// Dived's thread rows opens the tab-preview drawer with that conversation's card, the row stays
// highlighted while the card shows, and a click on the card opens the thread in Dived. On a real X
// server: the pointer moved along a path onto the rows and every click through XTest. Runs as
// ConversationCardStartupOnX11 under Xvfb (skipped elsewhere).

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class ConversationCardOnX11 : public DemoDesktopStartup {
protected:
    // The panel stays up though the drawer's window takes the keyboard focus under the test's
    // window system.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("conversation-card-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("conversation-card-test")); }
    };

    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as ConversationCardStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer starts in the screen's middle, away from its edges and from where the
        // last case's windows were.
        user.moveAlong(QGuiApplication::primaryScreen()->geometry().center());
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.displays = std::make_shared<platform::QtDisplays>();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(runUntil([&] { return panel.isShown(); }));
        tabs = &delegate->mainPanel()->hoverDrawers()->browserTabPreview();
        tabs->drawer().animationsAllowed = [] { return false; };
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* found = top->findChild<PanelView*>())
                view = found;
        ASSERT_TRUE(view && view->verticalListView());
        list = view->verticalListView()->verticalList();
        ASSERT_NE(list, nullptr);
        QObject::connect(desktop.get(), &platform::SimulatedDesktop::urlOpened, desktop.get(),
                         [this](const QUrl& url, const QString&) { opened.append(url); });
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        DemoDesktopStartup::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }

    bool runUntil(const std::function<bool()>& done, Duration step = 100ms)
    {
        return waitUntil(
            [&] {
                scheduler.advance(step);
                return done();
            },
            30000);
    }
    DivedSidebarRowView* threadRow(const QString& threadID) const
    {
        for (DivedSidebarRowsView* rows : view->verticalListView()->findChildren<DivedSidebarRowsView*>())
            if (DivedSidebarRowView* row = rows->threadRow(threadID); row && row->isVisible())
                return row;
        return nullptr;
    }
    // The row once scrolled into the list's view, at rest and still over two checks.
    DivedSidebarRowView* settledThreadRow(const QString& threadID)
    {
        std::optional<QRectF> last;
        int same = 0;
        runUntil([&] {
            DivedSidebarRowView* row = threadRow(threadID);
            if (row)
                view->listSection()->ensureWidgetVisible(row, 0, 0);
            const auto frame = row ? std::optional(globalFrame(row)) : std::nullopt;
            // A row the list is sliding to its place is not settled, however still it was seen.
            same = frame && frame == last && !list->isContentMoving() ? same + 1 : 0;
            last = frame;
            return same >= 3;
        }, 300ms);
        return threadRow(threadID);
    }
    static QRectF globalFrame(const QWidget* widget)
    {
        return QRectF(QPointF(widget->mapToGlobal(QPoint(0, 0))), QSizeF(widget->size()));
    }
    // The pointer moved along a path onto the row's centre where the server shows it, until the
    // row has the server's crossing; the demo desktop's pointer, which the program's platform
    // reports, is put there first.
    void enter(QWidget* row)
    {
        const std::optional<QPoint> at = user.onScreen(row, row->rect().center());
        ASSERT_TRUE(at) << "the panel rests on the screen";
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
        ASSERT_TRUE(quaymark::testing::hoverOn(user, row, row->rect().center())) << "the pointer rests on the row";
    }
    BrowserTabPreviewDrawerView* content() const
    {
        return tabs->contentHost() ? tabs->contentHost()->findChild<BrowserTabPreviewDrawerView*>() : nullptr;
    }

    AppState* state = nullptr;
    BrowserTabPreviewDrawerController* tabs = nullptr;
    PanelView* view = nullptr;
    RunningAppsVerticalList* list = nullptr;
    QList<QUrl> opened;
    // The user's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

TEST_F(ConversationCardOnX11, RestingOnAThreadRowShowsItsCardAndAClickOnTheCardOpensTheThread)
{
    const QString threadID = QStringLiteral("thread-release-checklist");
    DivedSidebarRowView* row = nullptr;
    ASSERT_TRUE(runUntil([&] { return threadRow(threadID) != nullptr; }, 200ms));
    row = settledThreadRow(threadID);
    ASSERT_NE(row, nullptr);
    const QString title = row->titleText();
    const QString rowID = QStringLiteral("thread:") + threadID;

    const KeepPanelUp keep;
    ASSERT_NO_FATAL_FAILURE(enter(row));
    EXPECT_EQ(tabs->highlightedTargetID(), std::optional<QString>(rowID));
    ASSERT_NE(list->conversationState(), nullptr);
    EXPECT_EQ(list->conversationState()->previewHighlightID(), std::optional<QString>(rowID)) << "the panel draws the row highlighted";

    ASSERT_TRUE(runUntil([&] { return tabs->drawer().isVisible() && content() && content()->showsCard(); }, 20ms));
    ConversationPreviewCardView* card = content()->card();
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(card->isVisible());
    EXPECT_EQ(card->titleText(), title);
    EXPECT_FALSE(card->subtitleText().trimmed().isEmpty()) << "the project and the time";
    EXPECT_EQ(card->subtitleText(), tabs->session()->displayedURL().value_or(QString()));
    EXPECT_FALSE(content()->page()->isVisible()) << "no mini browser for a conversation";
    // The thread's last answer, read from Dived's history in the demo home, up to three lines.
    ASSERT_TRUE(runUntil([&] { return card->shownBody() == ConversationPreviewCardView::Body::message; }, 20ms));
    EXPECT_EQ(card->messageLines().size(), 3);
    EXPECT_TRUE(card->messageLines().first().startsWith(QStringLiteral("Everything on the list"))) << qPrintable(card->messageLines().first());
    // Beside the panel, level with the row or standing on the room's bottom.
    const QRectF resting = delegate->mainPanel()->panel().restingFrame();
    EXPECT_DOUBLE_EQ(tabs->drawer().frame().left(), resting.right() + 8);
    EXPECT_DOUBLE_EQ(tabs->drawer().frame().width(), 260);
    // The row keeps its highlight while its card shows.
    scheduler.advance(300ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(list->conversationState()->previewHighlightID(), std::optional<QString>(rowID));
    EXPECT_TRUE(threadRow(threadID)->showsHoverTint());

    ASSERT_TRUE(user.clickOn(card, QPoint(card->width() / 2, card->height() / 2))) << "the click reached the card";
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }, 50ms));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/thread-release-checklist")));
    ASSERT_TRUE(runUntil([&] { return !tabs->drawer().isVisible(); }, 40ms));
    EXPECT_FALSE(tabs->highlightedTargetID());
}

TEST_F(ConversationCardOnX11, ClickingARowBeforeTheDwellEndsMeansItsCardNeverShows)
{
    const QString threadID = QStringLiteral("thread-icon-grid");
    ASSERT_TRUE(runUntil([&] { return threadRow(threadID) != nullptr; }, 200ms));
    DivedSidebarRowView* row = settledThreadRow(threadID);
    ASSERT_NE(row, nullptr);
    const KeepPanelUp keep;
    ASSERT_NO_FATAL_FAILURE(enter(row));
    ASSERT_TRUE(tabs->isShowPending());
    scheduler.advance(200ms);
    ASSERT_TRUE(user.clickOn(row, row->rect().center())) << "the click reached the row";
    EXPECT_FALSE(tabs->isShowPending());
    EXPECT_FALSE(tabs->highlightedTargetID());
    ASSERT_TRUE(runUntil([&] { return !opened.isEmpty(); }, 50ms));
    EXPECT_EQ(opened.first(), QUrl(QStringLiteral("dived://threads/thread-icon-grid")));
    scheduler.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->drawer().isVisible());
}

TEST_F(ConversationCardOnX11, WithTabPreviewsOffAThreadRowClosesTheDrawerInsteadOfShowingItsCard)
{
    ASSERT_TRUE(runUntil([&] { return threadRow(QStringLiteral("thread-release-checklist")) != nullptr; }, 200ms));
    DivedSidebarRowView* first = settledThreadRow(QStringLiteral("thread-release-checklist"));
    ASSERT_NE(first, nullptr);
    QuaymarkConfigurationStore::shared().set(false, QStringLiteral("Quaymark.browserTabPreviewEnabled"));
    QCoreApplication::processEvents();
    const KeepPanelUp keep;
    ASSERT_NO_FATAL_FAILURE(enter(first));
    scheduler.advance(1s);
    QCoreApplication::processEvents();
    EXPECT_FALSE(tabs->drawer().isVisible()) << "the row's hover is not passed on";
    EXPECT_FALSE(tabs->highlightedTargetID());

    // The drawer shown all the same (asked for directly, through the row's registered card).
    const QRectF firstFrame = globalFrame(first);
    const auto registered = BrowserTabPreviewFrameStore::shared().nearestRow(firstFrame.center());
    ASSERT_TRUE(registered && registered->conversation);
    tabs->hover(registered->conversation(), true, firstFrame);
    ASSERT_TRUE(runUntil([&] { return tabs->isDrawerShowing(); }, 20ms));
    DivedSidebarRowView* second = nullptr;
    for (DivedSidebarRowsView* rows : view->verticalListView()->findChildren<DivedSidebarRowsView*>())
        for (DivedSidebarRowView* candidate : rows->rowViews())
            if (!second && candidate->isVisible() && candidate->row().kind == DivedSidebarRow::Kind::thread && candidate != first)
                second = candidate;
    ASSERT_NE(second, nullptr);
    ASSERT_NO_FATAL_FAILURE(enter(second));
    // At once, not after the close monitor's delay.
    EXPECT_FALSE(tabs->isDrawerShowing());
    EXPECT_FALSE(tabs->highlightedTargetID());
    EXPECT_FALSE(tabs->requestedConversation());
    QuaymarkConfigurationStore::shared().set(true, QStringLiteral("Quaymark.browserTabPreviewEnabled"));
}

} // namespace
} // namespace quaymark
