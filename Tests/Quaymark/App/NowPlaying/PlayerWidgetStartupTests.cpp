#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Quaymark/Services/EventLoopWait.hpp"
#include "Persistence/QuaymarkConfigurationStore.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Simulated/SimulatedDesktopAppearance.hpp"
#include "Simulated/Media/SimulatedMediaRemote.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/Style/QuaymarkAppearance.hpp"
#include "Support/Style/QuaymarkGlassEffectView.hpp"
#include "Support/Style/QuaymarkThemeColors.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/NowPlaying/PlayerControlBar.hpp"
#include "Views/NowPlaying/PlayerSingleWidgetView.hpp"
#include "Views/NowPlaying/PlayerWidgetView.hpp"
#include "Views/NowPlaying/ProgressScrubber.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"

#include <QPainter>
#include <QScopeGuard>
#include <QVariantAnimation>

// The player widget of the started program on the demo desktop: it shows the Music session, and
// its controls reach that session through the central state. Its buttons' clicks, the drag along
// its progress row, the pointer's coming onto the card and its buttons and leaving them go through
// XTest on a real X server (PlayerWidgetStartupOnX11 under Xvfb and openbox).

using namespace quaymark;

namespace {

class PlayerWidgetStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        // The desktop's light or dark, as the program hears it.
        platform.desktopAppearance = desktopAppearance;
        beforeDelegate();
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        state = delegate->appState();
        ASSERT_NE(state, nullptr);
        ASSERT_NE(delegate->panelView(), nullptr);
        state->refreshNowPlaying();
        ASSERT_TRUE(settle([&] { return card() && card()->item().id == QStringLiteral("app:com.apple.Music"); }));
        layOutCard();
    }
    // The card lays itself out in the panel's width (an offscreen panel gives it none).
    virtual void layOutCard()
    {
        card()->resize(300, card()->height());
        QCoreApplication::processEvents();
    }

    // What the program's main adds to the platform before the delegate starts.
    virtual void beforeDelegate() {}
    PlayerWidgetView* widget() const { return qobject_cast<PlayerWidgetView*>(delegate->panelView()->playerWidget()); }
    PlayerSingleWidgetView* card() const { return widget() ? widget()->card() : nullptr; }
    platform::MediaSession session() const { return desktop->mediaRemote().sessions().value(0); }
    bool settle(const std::function<bool()>& done)
    {
        return waitUntil([&] {
            scheduler.advance(std::chrono::milliseconds(100));
            QCoreApplication::processEvents();
            return done();
        });
    }
    AppState* state = nullptr;
    std::shared_ptr<platform::SimulatedDesktopAppearance> desktopAppearance =
        std::make_shared<platform::SimulatedDesktopAppearance>();
};

TEST_F(PlayerWidgetStartup, ControlBarTextsAndTheBlockButtonFollowTheItem)
{
    const NowPlayingInfo music = card()->item();
    PlayerControlBar quiet(*state, music, PlayerCardMetrics{280, 14, false}, true, true);
    EXPECT_TRUE(quiet.blockButton()->isVisibleTo(&quiet)) << "an application's player can be blocked";
    EXPECT_EQ(quiet.blockHelpText(), QStringLiteral("Block Music (manage in Settings)"));
    EXPECT_EQ(quiet.playbackModeHelpText(), QStringLiteral("Switch to Repeat All"));
    EXPECT_EQ(quiet.controlHelpText(MediaCommand::skipBackward), QStringLiteral("Back 10 Seconds"));
    EXPECT_TRUE(quiet.modeButton()->hoverEffect().isEnabled);

    // A player in a browser tab without a web address: no modes, no block button, "Close Tab".
    NowPlayingInfo tab = music;
    tab.id = QStringLiteral("chrome:1:2");
    tab.isSystemPrimary = false;
    tab.supportsListLoop = tab.supportsListShuffle = tab.supportsSingleLoop = false;
    tab.sourceURL = QUrl(QStringLiteral("about:blank"));
    tab.commandTarget = MediaCommandTarget::chromeTab(QStringLiteral("Google Chrome"), QStringLiteral("1"), QStringLiteral("2"));
    PlayerControlBar tabBar(*state, tab, PlayerCardMetrics{280, 14, false}, true, false);
    EXPECT_FALSE(tabBar.blockButton()->isVisibleTo(&tabBar));
    EXPECT_EQ(tabBar.closeHelpText(), QStringLiteral("Close Tab"));
    EXPECT_EQ(tabBar.playbackModeHelpText(), QStringLiteral("This player doesn't support repeat controls"));
    EXPECT_EQ(tabBar.modeButton()->contentOpacity(), 0.38);
    EXPECT_FALSE(tabBar.modeButton()->hoverEffect().isEnabled) << "no hover highlight without modes";

    struct SizeCase {
        double width, icon, spacing;
    };
    for (const SizeCase& c : {SizeCase{200, 17, 2.4}, SizeCase{360, 18.72, 4.32}, SizeCase{500, 20, 6}}) {
        EXPECT_DOUBLE_EQ(PlayerControlBar::iconSize(c.width), c.icon) << c.width;
        EXPECT_DOUBLE_EQ(PlayerControlBar::spacing(c.width), c.spacing) << c.width;
    }
}

// On a real X server: the screens and the pointer are the server's, the panel is shown, and the
// pointer's moves and clicks go through XTest. Skipped elsewhere.
class PlayerWidgetOnX11 : public PlayerWidgetStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as PlayerWidgetStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
        // The pointer away from where the panel shows (an earlier case of the group left it there).
        user.keyboard().movePointer(1400, 540);
        PlayerWidgetStartup::SetUp();
        if (HasFatalFailure())
            return;
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        ASSERT_TRUE(settle([&] { return panel.isShown() && card() && card()->isVisible() && !card()->isExpanded(); }))
            << "the panel shows the folded card";
        ASSERT_TRUE(settle([&] {
            const QWidget* window = card()->window();
            return card()->mapTo(window, QPoint(card()->width(), 0)).x() <= window->width();
        })) << "the card fits in the panel: " << card()->width() << " wide in " << card()->window()->width();
    }
    // A case that failed with the button held lets go of it: the next case starts on the same server.
    void TearDown() override
    {
        if (user.isConnected() && (QGuiApplication::mouseButtons() & Qt::LeftButton)) {
            user.keyboard().pressButton(1, false);
            QCoreApplication::processEvents();
        }
        PlayerWidgetStartup::TearDown();
    }
    void beforeDelegate() override { platform.displays = std::make_shared<platform::QtDisplays>(); }
    // The shown panel gives the card its width.
    void layOutCard() override {}
    void step()
    {
        scheduler.advance(std::chrono::milliseconds(20));
        QCoreApplication::processEvents();
    }
    // A click through the server, the pointer on the card first: its hover reveals the control bar.
    void click(QWidget* button)
    {
        ASSERT_NE(button, nullptr);
        ASSERT_TRUE(hoverCard()) << "the pointer reached the card";
        ASSERT_TRUE(user.clickOn(button, button->rect().center())) << "the click reached " << button->metaObject()->className();
    }
    // The pointer onto the card's content, where the server shows it; whether the card expanded.
    bool hoverCard()
    {
        QWidget* content = card() ? card()->cardContent() : nullptr;
        if (!content)
            return false;
        if (card()->isExpanded())
            return true;
        const auto at = user.onScreen(content, QPoint(content->width() / 2, std::min(content->height() / 2, 20)));
        return at && user.moveOnto(*at) && user.stepUntil([&] { return card() && card()->isExpanded(); });
    }
    // The pointer below the card, in the panel's free part, where the server shows it; whether the
    // card folded.
    bool leaveCard()
    {
        QWidget* window = card() ? card()->window() : nullptr;
        if (!window)
            return false;
        const auto at = user.onScreen(window, QPoint(window->width() / 2, window->height() - 40));
        return at && user.moveOnto(*at) && user.stepUntil([&] { return card() && !card()->isExpanded(); });
    }

    quaymark::testing::X11StartupUser user{[this] { step(); }};
};

TEST_F(PlayerWidgetOnX11, ShowsTheMusicSessionAndItsPlayButtonTogglesIt)
{
    PlayerSingleWidgetView* front = card();
    EXPECT_EQ(front->displayTitle(), QStringLiteral("Harbour Lights"));
    EXPECT_FALSE(front->isEmpty());
    EXPECT_FALSE(widget()->backLayers()->isVisible()) << "one player: no layers behind it";
    ASSERT_FALSE(session().isPlaying);
    EXPECT_EQ(front->artworkHelpText(), QStringLiteral("Play"));

    ASSERT_NO_FATAL_FAILURE(click(front->primaryButton()));
    ASSERT_TRUE(settle([&] { return session().isPlaying && !state->pendingPlayerCommand(); }));
    ASSERT_TRUE(settle([&] { return card()->item().isPlaying; })) << "the card follows the published item";
    EXPECT_EQ(card()->artworkHelpText(), QStringLiteral("Pause"));

    ASSERT_NO_FATAL_FAILURE(click(card()->primaryButton()));
    ASSERT_TRUE(settle([&] { return !session().isPlaying && !state->pendingPlayerCommand(); }));
}

// The shared progress clock ticks only while a shown card plays: a paused item or a hidden panel
// leaves it stopped, so an idle program has no such wake-up.
TEST_F(PlayerWidgetOnX11, TheProgressClockRunsOnlyWhileAShownCardPlays)
{
    QWidget* panel = card()->window();
    panel->show();
    ASSERT_TRUE(settle([&] { return card()->isVisible(); }));
    ASSERT_FALSE(session().isPlaying);
    EXPECT_TRUE(settle([] { return !PlayerProgressClock::isRunning(); })) << "paused";

    ASSERT_NO_FATAL_FAILURE(click(card()->primaryButton()));
    // The command done too: a click while it is pending would not reach the player.
    ASSERT_TRUE(settle([&] { return card()->item().isPlaying && !state->pendingPlayerCommand(); }));
    ASSERT_GT(card()->item().duration, 0);
    EXPECT_TRUE(settle([] { return PlayerProgressClock::isRunning(); })) << "playing and shown";

    panel->hide();
    EXPECT_TRUE(settle([] { return !PlayerProgressClock::isRunning(); })) << "playing, the panel hidden";
    panel->show();
    EXPECT_TRUE(settle([] { return PlayerProgressClock::isRunning(); })) << "shown again";

    ASSERT_NO_FATAL_FAILURE(click(card()->primaryButton()));
    ASSERT_TRUE(settle([&] { return !card()->item().isPlaying; }));
    EXPECT_TRUE(settle([] { return !PlayerProgressClock::isRunning(); })) << "paused again";
}

TEST_F(PlayerWidgetOnX11, ControlBarButtonsReachTheSession)
{
    PlayerControlBar* bar = card()->controlBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->closeHelpText(), QStringLiteral("Close Window")) << "a system player";
    EXPECT_FALSE(bar->blockButton()->isVisibleTo(bar)) << "the card's bar shows no block button";

    const int before = desktop->mediaRemote().commandCount();
    ASSERT_NO_FATAL_FAILURE(click(bar->commandButton(MediaCommand::nextTrack)));
    ASSERT_TRUE(settle([&] { return desktop->mediaRemote().commandCount() > before && !state->pendingPlayerCommand(); }));

    ASSERT_NO_FATAL_FAILURE(click(bar->modeButton()));
    ASSERT_TRUE(settle([&] { return session().mode == platform::MediaSessionMode::listLoop; }));
    ASSERT_TRUE(settle([&] { return card()->item().playbackMode == PlayerPlaybackMode::listLoop; }));
    EXPECT_EQ(bar->modeButton()->contentOpacity(), 1.0) << "the session offers repeat modes";
}

// The pointer on the card unfolds it and reveals the full progress row: a drag along it through
// the server keeps the card expanded and seeks once, on the release, to where it was let go.
TEST_F(PlayerWidgetOnX11, DraggingTheProgressSeeksOnceOnRelease)
{
    PlayerSingleWidgetView* front = card();
    const double duration = front->item().duration;
    ASSERT_GT(duration, 0);
    ASSERT_TRUE(hoverCard()) << "the pointer on the card unfolds it";
    auto* track = front->cardContent()->findChild<ProgressScrubber*>(QStringLiteral("playerFullProgress"));
    ASSERT_NE(track, nullptr);
    // The revealed row rests in its window once the reveal ended.
    const auto placed = [&] { return track->isVisible() ? std::optional(track->mapTo(track->window(), QPoint(0, 0))) : std::nullopt; };
    ASSERT_TRUE(user.stepUntil([&, rests = quaymark::testing::unchangedFor(10, placed)]() mutable { return rests() && placed(); }))
        << "the full progress row shows";
    ASSERT_GT(track->width(), 10);
    const double startElapsed = session().elapsed;
    // What the track tells the card about the drag: once on the press, once on the release.
    QList<bool> editingReports;
    const std::function<void(bool)> toldCard = track->onEditingChanged;
    ASSERT_TRUE(toldCard);
    track->onEditingChanged = [&editingReports, toldCard](bool editing) {
        editingReports.append(editing);
        toldCard(editing);
    };
    const auto restore = qScopeGuard([track, toldCard] { track->onEditingChanged = toldCard; });
    const int y = track->height() / 2;
    const auto onScreen = [&](int x) { return user.onScreen(track, QPoint(x, y)); };

    const auto pressAt = onScreen(track->width() / 4);
    ASSERT_TRUE(pressAt && user.moveOnto(*pressAt)) << "the pointer reached the track";
    user.keyboard().pressButton(1, true);
    ASSERT_TRUE(user.stepUntil([&] { return front->isDraggingProgress(); })) << "the press on the track starts a drag";
    EXPECT_TRUE(front->isExpanded()) << "a drag keeps the card expanded";
    const auto along = onScreen(track->width() * 3 / 4);
    ASSERT_TRUE(along && user.moveOnto(*along));
    // Past the right end: the whole length.
    const auto beyond = onScreen(track->width() + 50);
    ASSERT_TRUE(beyond && user.moveOnto(*beyond));
    EXPECT_TRUE(user.stepUntil([&] { return front->draggedElapsed() == duration; })) << "dragged to " << front->draggedElapsed();
    settle([] { return true; });
    EXPECT_EQ(session().elapsed, startElapsed) << "no seek while dragging";
    EXPECT_EQ(editingReports, QList<bool>{true}) << "the drag's start is told once, not on every move";

    EXPECT_TRUE(track->isVisible()) << "the expanded card keeps the dragged track";
    const int releaseX = track->width() / 2;
    const double expected = ProgressScrubber::valueAt(releaseX, track->width(), 0, duration);
    const auto release = onScreen(releaseX);
    ASSERT_TRUE(release && user.moveOnto(*release));
    ASSERT_TRUE(user.stepUntil([&] { return front->draggedElapsed() == expected; })) << "dragged to " << front->draggedElapsed();
    user.keyboard().pressButton(1, false);
    ASSERT_TRUE(user.stepUntil([&] { return !front->isDraggingProgress(); })) << "the release ends the drag";
    EXPECT_DOUBLE_EQ(front->draggedElapsed(), expected);
    EXPECT_EQ(editingReports, (QList<bool>{true, false})) << "the release ends the one drag";
    ASSERT_TRUE(settle([&] { return std::abs(session().elapsed - expected) < 1.0; }));
}

// The expanded card floats: its slot keeps the collapsed height, so the tiles stay where they are,
// and the drawn card stands above them and takes the pointer there, so no tile under it is hovered.
TEST_F(PlayerWidgetOnX11, TheExpandedCardFloatsAboveTheTilesWhileItsSlotKeepsItsHeight)
{
    PanelView* panel = delegate->panelView();
    ASSERT_NE(panel->tilesView(), nullptr);
    HorizontalTileStrip* strip = panel->tilesView()->tileStrip();
    ASSERT_NE(strip, nullptr);
    ASSERT_FALSE(strip->tileIDs().isEmpty()) << "the demo desktop has running applications";
    QWidget* window = panel->window();
    const auto firstTile = [&] { return QRect(strip->mapTo(window, strip->tileFrame(0).topLeft()), strip->tileFrame(0).size()); };
    const auto drawnCard = [&] {
        QWidget* content = card()->cardContent();
        return QRect(content->mapTo(window, QPoint(0, 0)), content->size());
    };
    const auto processedUntil = [](const std::function<bool()>& done) {
        return waitUntil([&] {
            QCoreApplication::processEvents();
            return done();
        });
    };
    PlayerSingleWidgetView* front = card();
    const QRect tileBefore = firstTile();
    const int collapsed = front->height();
    const int drawnCollapsed = drawnCard().height();
    ASSERT_FALSE(drawnCard().intersects(tileBefore));

    ASSERT_TRUE(hoverCard()) << "the pointer on the card unfolds it";
    PlayerCardMetrics expanded = front->estimatedMetrics();
    expanded.width = std::max(double(front->width()), 220.0);
    const int full = int(std::ceil(expanded.cardHeight()));
    ASSERT_GT(full, collapsed);
    ASSERT_TRUE(processedUntil([&] { return drawnCard().height() == full; })) << "the reveal runs to its end";
    EXPECT_EQ(front->height(), collapsed) << "the slot keeps the collapsed height";
    EXPECT_EQ(firstTile(), tileBefore) << "the tiles stay where they are";
    const QRect overlap = drawnCard().intersected(firstTile());
    if (!overlap.isEmpty()) {
        QWidget* top = window->childAt(overlap.center());
        ASSERT_NE(top, nullptr);
        EXPECT_TRUE(top == front->cardContent() || front->cardContent()->isAncestorOf(top))
            << "the floating card is drawn above the tile and takes the pointer there";
    }

    ASSERT_TRUE(leaveCard()) << "the pointer off the card folds it";
    EXPECT_TRUE(processedUntil([&] { return drawnCard().height() == drawnCollapsed; })) << "the card folds back";
    EXPECT_EQ(front->height(), collapsed);
}

// The hovered card's controls slide down into view as their section grows (their bottom follows
// the section's), and the floating card stands on the panel's glass, with a fade of that glass
// under its bottom edge that takes no pointer and goes when the card folds back.
TEST_F(PlayerWidgetOnX11, TheRevealedControlsSlideDownAndTheFloatingCardStandsOnGlass)
{
    PlayerSingleWidgetView* front = card();
    QWidget* content = front->cardContent();
    QWidget* bar = front->controlBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(hoverCard()) << "the pointer on the card unfolds it";
    ASSERT_TRUE(front->floats());

    // The card's own reveal, held at its end and then half-way.
    auto* reveal = front->findChild<QVariantAnimation*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_NE(reveal, nullptr);
    reveal->stop();
    reveal->setStartValue(0.0);
    reveal->setEndValue(1.0);
    reveal->start();
    reveal->pause();
    reveal->setCurrentTime(reveal->duration());
    QCoreApplication::processEvents();
    const int restingTop = bar->mapTo(content, QPoint(0, 0)).y();
    PlayerCardMetrics metrics = front->estimatedMetrics();
    metrics.width = std::max(double(front->width()), 220.0);
    const double controlsHeight = metrics.expandedControlsHeight();

    reveal->setCurrentTime(reveal->duration() / 2);
    QCoreApplication::processEvents();
    const double progress = reveal->currentValue().toDouble();
    ASSERT_GT(progress, 0.2);
    ASSERT_LT(progress, 0.8);
    EXPECT_NEAR(bar->mapTo(content, QPoint(0, 0)).y(), restingTop - (1 - progress) * controlsHeight, 2.0)
        << "half revealed, the controls stand half their height above their place";
    reveal->setCurrentTime(reveal->duration());
    QCoreApplication::processEvents();

    // The glass fade: beside the card in its window, under it, 10 wider on each side, from 16
    // above its bottom edge to 18 below, opaque at its top and clear at its foot.
    QWidget* host = content->parentWidget();
    ASSERT_NE(host, nullptr);
    auto* fade = host->findChild<QWidget*>(QStringLiteral("playerCardGlassFade"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(fade, nullptr);
    ASSERT_TRUE(fade->isVisible()) << "the floating card has its fade";
    const QRect card = content->geometry();
    EXPECT_EQ(fade->geometry(), QRect(card.left() - 10, card.bottom() + 1 - 16, card.width() + 20, 34));
    EXPECT_TRUE(fade->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_LT(host->children().indexOf(fade), host->children().indexOf(content)) << "drawn under the card";
    QImage fadePixels(fade->size(), QImage::Format_ARGB32_Premultiplied);
    fadePixels.fill(Qt::transparent);
    fade->render(&fadePixels, QPoint(), QRegion(), {});
    EXPECT_GT(qAlpha(fadePixels.pixel(fade->width() / 2, 1)), 150);
    EXPECT_LT(qAlpha(fadePixels.pixel(fade->width() / 2, fade->height() - 1)), 30);

    // The card's own ground is the panel's glass over the window ground.
    QImage cardPixels(content->size(), QImage::Format_ARGB32_Premultiplied);
    cardPixels.fill(Qt::transparent);
    content->render(&cardPixels, QPoint(), QRegion(), {});
    QImage expected(content->size(), QImage::Format_ARGB32_Premultiplied);
    expected.fill(QuaymarkSystemColors::windowBackground().resolve());
    {
        QPainter painter(&expected);
        QuaymarkGlassMaterial::paint(painter, QRectF(expected.rect()), 16, QuaymarkGlassMaterial::Kind::popover,
                                     QuaymarkColorEnvironment::current());
    }
    const QPoint ground(6, int(metrics.verticalInset()) + 2);
    const QColor shown = cardPixels.pixelColor(ground);
    const QColor glass = expected.pixelColor(ground);
    EXPECT_LE(std::abs(shown.red() - glass.red()) + std::abs(shown.green() - glass.green()) + std::abs(shown.blue() - glass.blue()), 6)
        << shown.name().toStdString() << " where the glass gives " << glass.name().toStdString();

    ASSERT_TRUE(leaveCard()) << "the pointer off the card folds it";
    ASSERT_FALSE(front->floats());
    EXPECT_TRUE(waitUntil([&] {
        QCoreApplication::processEvents();
        return !fade->isVisible();
    })) << "the fade goes with the floating";
}

// The tips come on the case's clock; the pointer and the buttons held are the server's.
TEST_F(PlayerWidgetOnX11, AShownTipFollowsTheButtonsNewState)
{
    struct TipCase {
        const char* name;
        std::function<PlayerIconButton*()> button;
        std::function<bool()> changed;
    };
    const NowPlayingInfo before = card()->item();
    const TipCase cases[] = {
        {"play turns to pause", [&] { return card()->primaryButton(); }, [&] { return card()->item().isPlaying; }},
        {"repeat mode moves on", [&] { return card()->controlBar()->modeButton(); },
         [&] { return card()->item().playbackMode != before.playbackMode; }},
    };
    AppNameTooltipEnvironment environment;
    environment.scheduler = &scheduler;
    environment.clock = &scheduler.clock();
    AppNameTooltipEnvironment::install(environment);
    const auto restore = qScopeGuard([] {
        AppNameTooltipWindowService::shared().hide();
        AppNameTooltipEnvironment::install({});
    });
    // The revealed control bar shows while the pointer is over the card.
    ASSERT_TRUE(hoverCard()) << "the pointer reached the card";
    for (const TipCase& c : cases) {
        SCOPED_TRACE(c.name);
        PlayerIconButton* button = c.button();
        ASSERT_TRUE(settle([&] { return button->isVisible() && button->width() > 0; }));
        ASSERT_TRUE(quaymark::testing::hoverOn(user, button, button->rect().center())) << "the pointer reached the button";
        scheduler.advance(std::chrono::milliseconds(400));
        QCoreApplication::processEvents();
        ASSERT_TRUE(AppNameTooltipWindowService::shared().isVisible());
        const QString first = AppNameTooltipWindowService::shared().visibleText();
        ASSERT_FALSE(first.isEmpty());

        ASSERT_TRUE(user.clickOn(button, button->rect().center())) << "the click reached the button";
        ASSERT_TRUE(settle([&] { return c.changed() && !state->pendingPlayerCommand(); }));
        QCoreApplication::processEvents();
        const QString now = AppNameTooltipWindowService::shared().visibleText();
        EXPECT_NE(now, first) << "the tip still reads " << qPrintable(first);
        const QuaymarkTipAnchor* anchor = QuaymarkTipAnchor::of(button);
        ASSERT_NE(anchor, nullptr);
        EXPECT_TRUE(anchor->isShowing());
    }
    EXPECT_EQ(card()->artworkHelpText(), QStringLiteral("Pause"));
}

TEST_F(PlayerWidgetStartup, TheCardsColoursTurnDarkWithTheDesktop)
{
    namespace T = QuaymarkThemeColors;
    const auto restore = qScopeGuard([&] { desktopAppearance->setColorScheme(platform::ColorScheme::Light); });
    desktopAppearance->setColorScheme(platform::ColorScheme::Light);
    const QuaymarkColorEnvironment dark{.dark = true};
    QWidget* divider = card()->controlBar()->findChild<QWidget*>(QStringLiteral("playerDivider"));
    ASSERT_NE(divider, nullptr);
    ASSERT_EQ(card()->primaryButton()->currentForeground(), T::playerButtonIcon().resolve(QuaymarkColorEnvironment{}));

    desktopAppearance->setColorScheme(platform::ColorScheme::Dark);
    ASSERT_TRUE(QuaymarkAppearance::currentEnvironment().dark) << "the program hears the desktop";
    EXPECT_EQ(card()->primaryButton()->currentForeground(), T::playerButtonIcon().resolve(dark));
    EXPECT_EQ(card()->controlBar()->modeButton()->currentForeground(),
              (card()->item().playbackMode != PlayerPlaybackMode::off ? T::playerPlaybackAccent() : T::playerPrimaryText())
                  .resolve(dark));
    EXPECT_EQ(divider->palette().color(QPalette::Window), T::playerDivider().resolve(dark));
}

TEST_F(PlayerWidgetStartup, ThePlayerSettingBuildsAndRemovesTheWidget)
{
    QuaymarkConfigurationStore& shared = QuaymarkConfigurationStore::shared();
    const bool showed = shared.configuration().appSettings.showPlayer;
    const auto restore = qScopeGuard([&] {
        shared.updateConfiguration([&](QuaymarkConfiguration& c) { c.appSettings.showPlayer = showed; });
    });
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.showPlayer = false; });
    ASSERT_TRUE(settle([&] { return delegate->panelView()->playerWidget() == nullptr; }));
    EXPECT_FALSE(delegate->panelView()->showsPlayer());
    shared.updateConfiguration([](QuaymarkConfiguration& c) { c.appSettings.showPlayer = true; });
    ASSERT_TRUE(settle([&] { return card() != nullptr; }));
    EXPECT_EQ(card()->displayTitle(), QStringLiteral("Harbour Lights"));
}

TEST_F(PlayerWidgetStartup, SeveralPlayersStackBehindTheFrontCard)
{
    auto makeSession = [](const char* bundle, const char* title, bool playing) {
        platform::MediaSession s;
        s.bundleIdentifier = QString::fromLatin1(bundle);
        s.title = QString::fromLatin1(title);
        s.duration = 200;
        s.isPlaying = playing;
        return s;
    };
    platform::MediaSession music = session();
    music.isPlaying = false;
    desktop->mediaRemote().setSessions({music, makeSession("com.apple.finder", "Finder Tune", true),
                                        makeSession("com.apple.Safari", "Web Tune", false),
                                        makeSession("com.apple.dock", "Dock Tune", false)});
    state->refreshNowPlaying();
    ASSERT_TRUE(settle([&] { return state->nowPlayingItems().size() == 4; }));
    ASSERT_TRUE(settle([&] { return card() && card()->item().id == QStringLiteral("app:com.apple.finder"); }))
        << "the player that started takes the front";
    EXPECT_EQ(widget()->orderedPlayers().first().id, QStringLiteral("app:com.apple.finder"));
    EXPECT_DOUBLE_EQ(widget()->stackInset(), 14) << "two layers of 7 behind the front card";
    EXPECT_EQ(widget()->backLayers()->layerCount(), 2);
    EXPECT_TRUE(widget()->backLayers()->isVisibleTo(widget()));
    EXPECT_TRUE(widget()->hoverStrip()->isVisibleTo(widget()));
    EXPECT_EQ(widget()->hoverStrip()->width(), 14);
    EXPECT_EQ(widget()->card()->width(), widget()->width() - 14);

    // Music starts: it takes the front; the finder keeps playing behind it.
    music.isPlaying = true;
    desktop->mediaRemote().setSessions({music, makeSession("com.apple.finder", "Finder Tune", true)});
    state->refreshNowPlaying();
    ASSERT_TRUE(settle([&] { return card()->item().id == QStringLiteral("app:com.apple.Music"); }));
    EXPECT_EQ(widget()->backLayers()->layerCount(), 1);
    EXPECT_DOUBLE_EQ(widget()->stackInset(), 7);
}

} // namespace
