#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/FadingSingleLineTitle.hpp"
#include "Views/NowPlaying/PlayerDrawerRows.hpp"
#include "Views/NowPlaying/PlayerEqualizerBars.hpp"
#include "Views/NowPlaying/PlayerStackDrawer.hpp"
#include "Views/NowPlaying/PlayerStackDrawerSection.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QApplication>
#include <QLabel>
#include <QThread>

// The player drawer of the started program on the demo desktop: hovering the player stack opens
// it beside the panel with the Music session under Current; its rows expand on hover and their
// controls, the history and the blocked-source notice reach the central state. The pointer's moves
// and clicks of the cases that reach the rows and buttons go through XTest on a real X server
// (PlayerDrawerStartupOnX11 under Xvfb and openbox).

namespace quaymark {
namespace {

using namespace std::chrono_literals;

class PlayerDrawerStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        quaymark::testing::forceReduceMotion(true);
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        PanelController& panel = delegate->mainPanel()->panel();
        // Held as a pinned panel, so that a drawer taking the focus (as windows do on this test
        // platform) does not hide it.
        panel.show(PanelDisplayReason::pinned(), panel.interactionScreen(), false, false, false);
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        state->refreshNowPlaying();
        ASSERT_TRUE(settleUntil([&] { return !state->drawerPlayerItems().isEmpty(); }));
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }
    void TearDown() override
    {
        quaymark::testing::forceReduceMotion(std::nullopt);
        PlayerStackDrawer::clearExpandedItem();
        DemoDesktopStartup::TearDown();
    }

    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 300 && !done(); ++i) {
            settle(20ms);
            QThread::msleep(2);
        }
        return done();
    }
    PlayerWidgetView* widget() const
    {
        auto* dock = dynamic_cast<DockPanel*>(delegate->mainPanel()->panel().panel());
        auto* view = dock ? dock->findChild<PanelView*>() : nullptr;
        return view ? qobject_cast<PlayerWidgetView*>(view->playerWidget()) : nullptr;
    }
    platform::MediaSession session() const { return desktop->mediaRemote().sessions().value(0); }

    PlayerDrawerEnvironment environment()
    {
        PlayerDrawerEnvironment env;
        env.state = state;
        env.scheduler = &scheduler;
        env.prepareForContentActivation = [this] { ++preparations; };
        return env;
    }
    NowPlayingInfo music() const { return state->drawerPlayerItems().value(0); }
    std::optional<qint32> pidOf(const QString& bundle) const
    {
        for (const auto& app : desktop->platform().workspace->runningApplications())
            if (app.bundleIdentifier == bundle)
                return app.pid;
        return std::nullopt;
    }

    AppState* state = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    int preparations = 0;
};

// On a real X server: the screens and the pointer are the server's, and the pointer's moves and
// clicks go through XTest to where the server shows their target. Skipped elsewhere.
class PlayerDrawerOnX11 : public PlayerDrawerStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as PlayerDrawerStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer away from the panel and the rows' windows (an earlier case of the group left it there).
        user.keyboard().movePointer(1700, 900);
        PlayerDrawerStartup::SetUp();
    }
    // A case that failed with the button held leaves the next case of the group none.
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        PlayerDrawerStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    void step()
    {
        settle(20ms);
        QThread::msleep(2);
    }
    // The pointer rested on the stack icon through the server until the drawer shows the players' section.
    PlayerStackDrawerSection* hoverStack()
    {
        PlayerWidgetView* stack = widget();
        QWidget* icon = stack ? stack->stackIcon() : nullptr;
        if (!icon || !quaymark::testing::hoverOn(user, icon, icon->rect().center()))
            return nullptr;
        PlayerStackDrawerSection* section = nullptr;
        user.stepUntil([&] {
            auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
            auto* content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
            section = content ? content->playersContent() : nullptr;
            return previews->isDrawerShowing() && section && section->isVisible();
        });
        return section;
    }
    // A click through the server on the button's middle.
    void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(user.clickOn(button, button->rect().center())) << "the click reached " << button->metaObject()->className();
    }
    // A row or section shown as a window of its own there, away from the panel and its drawers.
    static void showAlone(QWidget& widget, QPoint at = QPoint(1000, 150))
    {
        widget.move(at);
        widget.show();
    }

    // The pointer moved through the server to a point of the screen where no window of the
    // program is (the program hears no motion there); whether the server has it there.
    static bool moveAway(quaymark::testing::X11StartupUser& hand, QPoint at = QPoint(1700, 900))
    {
        hand.moveAlong(at);
        return hand.keyboard().pointerPosition() == at;
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
    // A hand whose steps leave the program's clock alone, for a case that times the pointer's rest.
    quaymark::testing::X11StartupUser still{[] { QCoreApplication::processEvents(); }};
};

TEST_F(PlayerDrawerOnX11, ARowExpandsOnlyAfterRestingAndCollapsesShortlyAfterLeaving)
{
    PlayerDrawerRow row(environment(), music(), false, 14);
    row.resize(280, row.height());
    showAlone(row);
    ASSERT_TRUE(still.isConnected());
    ASSERT_FALSE(row.isExpanded());
    const auto onRow = [&] { return quaymark::testing::hoverOn(still, &row, QPoint(row.width() / 2, 29)); };
    // Above the row, where no window of the program is.
    const auto offRow = [&] {
        const auto at = still.onScreen(&row, QPoint(row.width() / 2, -40));
        return at && moveAway(still, *at) && still.stepUntil([&] { return !row.isHovering(); });
    };

    // Crossing in less than 0.2 s never expands it, and the drawer hears nothing.
    ASSERT_TRUE(onRow()) << "the pointer reached the row";
    EXPECT_TRUE(row.isHovering()) << "the background follows at once";
    EXPECT_NE(row.backgroundColor().alpha(), 0);
    settle(100ms);
    ASSERT_TRUE(offRow()) << "the pointer left the row";
    settle(1s);
    EXPECT_FALSE(row.isExpanded());
    EXPECT_FALSE(PlayerStackDrawer::expandedItemID());
    EXPECT_EQ(row.backgroundColor().alpha(), 0);

    ASSERT_TRUE(onRow()) << "the pointer reached the row again";
    settle(PlayerDrawerRow::expandDelay - 1ms);
    EXPECT_FALSE(row.isExpanded());
    settle(1ms);
    ASSERT_TRUE(row.isExpanded());
    EXPECT_EQ(PlayerStackDrawer::expandedItemID(), music().id);
    EXPECT_TRUE(row.playButton()->isVisibleTo(&row));
    EXPECT_TRUE(row.controlBar()->isVisibleTo(&row));
    EXPECT_TRUE(row.controlBar()->blockButton()->isVisibleTo(row.controlBar())) << "the drawer's bar offers blocking";
    EXPECT_EQ(row.height(), 94) << "no animation with Reduce Motion";

    // Leaving and coming back within 0.12 s keeps it expanded.
    ASSERT_TRUE(offRow()) << "the pointer left the row";
    settle(100ms);
    ASSERT_TRUE(onRow()) << "the pointer came back onto the row";
    settle(1s);
    EXPECT_TRUE(row.isExpanded());

    ASSERT_TRUE(offRow()) << "the pointer left the row at last";
    settle(PlayerDrawerRow::collapseDelay);
    EXPECT_FALSE(row.isExpanded());
    EXPECT_FALSE(PlayerStackDrawer::expandedItemID());
    EXPECT_EQ(row.height(), 58);
    EXPECT_FALSE(row.controlBar()->isVisibleTo(&row));
}

// The pointer leaving the drawer for the desktop closes it, as a user closes it.
TEST_F(PlayerDrawerOnX11, ClosingTheDrawerForgetsTheBlockedSourceNotice)
{
    ASSERT_NE(hoverStack(), nullptr) << "drawer showing " << previews->isDrawerShowing();
    state->blockPlayerSource(music());
    ASSERT_TRUE(state->lastBlockedPlayerSource().has_value());

    ASSERT_TRUE(moveAway(user)) << "the pointer left the drawer";
    ASSERT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); })) << "the drawer closed behind the pointer";
    EXPECT_FALSE(state->lastBlockedPlayerSource().has_value()) << "the undo notice is not shown again at the next open";
    EXPECT_TRUE(state->blockedPlayerSources().contains(QStringLiteral("app:com.apple.Music"))) << "the source stays blocked";
}

TEST_F(PlayerDrawerOnX11, HoveringTheStackOpensTheDrawerWithMusicUnderCurrentAndItsRowReachesTheSession)
{
    PlayerStackDrawerSection* section = hoverStack();
    ASSERT_NE(section, nullptr) << "drawer showing " << previews->isDrawerShowing();
    EXPECT_EQ(previews->requestedAppID(), PlayerStackDrawer::pseudoAppID);
    EXPECT_EQ(previews->placement().title(), QStringLiteral("Now Playing"));
    // Beside the panel, as wide as the utility drawers.
    EXPECT_DOUBLE_EQ(previews->drawer().frame().width(), 300);
    EXPECT_DOUBLE_EQ(previews->drawer().frame().height(), PlayerStackDrawer::contentHeight(*state) + 52);
    EXPECT_EQ(section->visibleTexts(), (QStringList{"Current", "History", "No history yet"}));
    const QList<PlayerDrawerRow*> rows = section->currentRows();
    ASSERT_EQ(rows.size(), 1);
    PlayerDrawerRow* row = rows.first();
    EXPECT_EQ(row->item().title, QStringLiteral("Harbour Lights"));
    EXPECT_TRUE(row->isFront()) << "the stack's front card";
    EXPECT_EQ(row->secondLine()->title(), QStringLiteral("The Quay Quartet"));

    // The pointer resting on the row expands it; its play button reaches the simulated session.
    QPointer<PlayerDrawerRow> alive(row);
    QPointer<PlayerStackDrawerSection> sectionAlive(section);
    ASSERT_TRUE(quaymark::testing::hoverOn(user, row, QPoint(row->width() / 2, row->height() / 2))) << "the pointer reached the row";
    user.stepUntil([&] { return !alive || !sectionAlive || alive->isExpanded(); });
    ASSERT_TRUE(sectionAlive) << "the drawer keeps its content";
    ASSERT_TRUE(alive) << "the row stays while its item does; drawer showing " << previews->isDrawerShowing()
                       << " section visible " << section->isVisible();
    ASSERT_TRUE(row->isExpanded());
    EXPECT_EQ(row->height(), 94);
    EXPECT_EQ(row->playButtonHelpText(), QStringLiteral("Play"));
    ASSERT_FALSE(session().isPlaying);
    ASSERT_NO_FATAL_FAILURE(click(row->playButton()));
    ASSERT_TRUE(settleUntil([&] { return session().isPlaying && !state->pendingPlayerCommand(); }));
    ASSERT_TRUE(settleUntil([&] {
        const auto current = section->currentRows();
        return !current.isEmpty() && current.first()->item().isPlaying;
    }));
    ASSERT_TRUE(previews->isDrawerShowing()) << "the pointer rests in the drawer";
    ASSERT_EQ(section->currentRows().first(), row) << "the row keeps its state while its item stays";
    EXPECT_TRUE(row->isExpanded());
    EXPECT_EQ(row->playButtonHelpText(), QStringLiteral("Pause"));

    // The control bar's next button reaches the session too.
    const int commands = desktop->mediaRemote().commandCount();
    ASSERT_NO_FATAL_FAILURE(click(row->controlBar()->commandButton(MediaCommand::nextTrack)));
    EXPECT_TRUE(settleUntil([&] { return desktop->mediaRemote().commandCount() > commands; }));
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty())
        dynamic_cast<QWidget*>(previews->drawer().panel())->grab().save(folder + "/player-drawer-test.png");
}

TEST_F(PlayerDrawerOnX11, TheRowsControlsEachCallTheirOperation)
{
    // A paused item: no bars; a front row keeps its accent tint without the pointer.
    PlayerDrawerRow paused(environment(), music(), true, 14);
    paused.resize(280, paused.height());
    showAlone(paused);
    EXPECT_FALSE(paused.equalizer()->isVisibleTo(&paused));
    EXPECT_NE(paused.backgroundColor().alpha(), 0);
    ASSERT_TRUE(paused.progressFraction().has_value()) << "61 of 245 seconds";
    EXPECT_NEAR(*paused.progressFraction(), 61.0 / 245.0, 0.01);

    // The open button brings Music forward.
    const std::optional<qint32> musicPid = pidOf(QStringLiteral("com.apple.Music"));
    const std::optional<qint32> finderPid = pidOf(QStringLiteral("com.apple.finder"));
    ASSERT_TRUE(musicPid && finderPid);
    ASSERT_NE(desktop->frontmostPid(), musicPid);
    ASSERT_NO_FATAL_FAILURE(click(paused.openButton()));
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == musicPid; }));

    // A remembered player: the panel is readied first, then its source reopens.
    desktop->activate(*finderPid, platform::ActivationOption::AllWindows);
    settle(100ms);
    ASSERT_EQ(desktop->frontmostPid(), finderPid);
    NowPlayingInfo remembered = music();
    remembered.isPlaying = false;
    PlayerRecentRow recent(environment(), remembered, 14);
    recent.resize(280, recent.height());
    showAlone(recent, QPoint(1000, 400));
    ASSERT_TRUE(quaymark::testing::hoverOn(user, &recent, recent.rect().center())) << "the pointer reached the row";
    EXPECT_TRUE(recent.artwork()->isDimmed()) << "the artwork darkens under a play glyph";
    ASSERT_NO_FATAL_FAILURE(click(&recent));
    EXPECT_EQ(preparations, 1);
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == musicPid; }));
    const int commands = desktop->mediaRemote().commandCount();
    settle(1s);
    EXPECT_EQ(desktop->mediaRemote().commandCount(), commands) << "reopening sends no media command";
}

TEST_F(PlayerDrawerOnX11, HistoryClearsAndTheBlockedSourceNoticeUndoes)
{
    std::optional<SettingsCategory> openedPage;
    int reconciles = 0;
    PlayerStackDrawerSection section(environment(),
                                     {[&] { ++reconciles; }, [&](SettingsCategory page) { openedPage = page; }});
    section.resize(280, 420);
    showAlone(section);
    const NowPlayingInfo item = music();
    ASSERT_EQ(section.content().current.size(), 1);

    // Blocking the player moves it out of the lists; the notice names the application.
    state->blockPlayerSource(item);
    ASSERT_TRUE(settleUntil([&] { return state->drawerPlayerItems().isEmpty(); }));
    EXPECT_TRUE(section.content().showsFullEmptyState);
    EXPECT_EQ(section.visibleTexts(), QStringList{"Nothing Playing"});
    EXPECT_EQ(section.emptyState()->height(), 304) << "room for the notice";
    ASSERT_TRUE(section.notice()->isVisibleTo(&section));
    EXPECT_EQ(section.noticeText()->text(), QStringLiteral("Blocked Music. In Settings:"));
    EXPECT_GT(reconciles, 0) << "the drawer follows the lists";

    ASSERT_NO_FATAL_FAILURE(click(section.manageButton()));
    EXPECT_TRUE(state->revealsBlockedPlayerSources());
    EXPECT_EQ(openedPage, SettingsCategory::dock);

    ASSERT_NO_FATAL_FAILURE(click(section.undoButton()));
    EXPECT_FALSE(state->blockedPlayerSources().contains(QStringLiteral("app:com.apple.Music")));
    ASSERT_TRUE(settleUntil([&] { return !state->drawerPlayerItems().isEmpty(); }));
    EXPECT_FALSE(section.notice()->isVisibleTo(&section));
    EXPECT_EQ(section.emptyState()->isVisibleTo(&section), false);

    // The session goes away: it is remembered under History, which the clear button empties.
    desktop->mediaRemote().setSessions({});
    // An empty read is trusted once it lasts: read again until the player is gone.
    ASSERT_TRUE(settleUntil([&] {
        state->refreshNowPlaying();
        settle(500ms);
        return state->drawerPlayerItems().isEmpty() && !state->recentPlayerItems().isEmpty();
    }));
    EXPECT_EQ(section.visibleTexts(), (QStringList{"Current", "Nothing playing", "History"}));
    ASSERT_EQ(section.historyRows().size(), 1);
    ASSERT_TRUE(section.clearHistoryButton()->isVisibleTo(&section));
    ASSERT_NO_FATAL_FAILURE(click(section.clearHistoryButton()));
    EXPECT_TRUE(state->recentPlayerItems().isEmpty());
    EXPECT_TRUE(section.content().showsFullEmptyState);
    EXPECT_EQ(section.emptyState()->height(), 350);
}

} // namespace
} // namespace quaymark
