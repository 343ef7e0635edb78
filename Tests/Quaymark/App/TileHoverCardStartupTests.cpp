#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Qt/QtDisplays.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/MainPanel/HoverDrawerInstances.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerController.hpp"
#include "Simulated/Workspace/SimulatedWorkspace.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverCardWindow.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <functional>

// A tile of the started panel: resting on it opens the window previews with its quick actions in
// the header, whose presses reach the simulated desktop through the central state; its light
// counts an auto-quit down. The cases that hover and press run on a real X server, the pointer
// moved along a path and every press through XTest: TileHoverCardStartupOnX11 under Xvfb and
// openbox (skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct TileHoverNoLoginItems final : platform::LoginItems {
    platform::LoginItemStatus status() const override { return platform::LoginItemStatus::NotRegistered; }
    std::expected<void, platform::LoginItemError> registerItem() override { return {}; }
    std::expected<void, platform::LoginItemError> unregisterItem() override { return {}; }
};

class TileHoverCardStartup : public DemoDesktopStartup {
protected:
    // The demo desktop with one application that ignores a quit request.
    void loadDesktopWithRefusingApplication(const QString& bundleIdentifier)
    {
        log.mark();
        QFile file(QStringLiteral(QUAYMARK_SOURCE_RESOURCES_DIR "/Demo/desktop.json"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
        QJsonArray applications = root.value(QStringLiteral("applications")).toArray();
        for (qsizetype i = 0; i < applications.size(); ++i) {
            QJsonObject app = applications.at(i).toObject();
            if (app.value(QStringLiteral("bundleIdentifier")).toString() == bundleIdentifier)
                app.insert(QStringLiteral("refusesToQuit"), true);
            applications.replace(i, app);
        }
        root.insert(QStringLiteral("applications"), applications);
        const QString path = dir.filePath(QStringLiteral("desktop.json"));
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(root).toJson());
        out.close();
        auto loaded = platform::SimulatedDesktop::fromFile(path, scheduler.clock());
        ASSERT_TRUE(loaded.has_value());
        desktop = *loaded;
        platform = desktop->platform();
    }

    void start(bool autoQuitOn, const QString& refusingApplication = {})
    {
        if (refusingApplication.isEmpty())
            ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        else
            ASSERT_NO_FATAL_FAILURE(loadDesktopWithRefusingApplication(refusingApplication));
        desktop->setScheduler(&scheduler);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        platform.loginItems = std::make_shared<TileHoverNoLoginItems>();
        choosePlatform();
        if (autoQuitOn) {
            // Stored before the program starts, as a user who switched auto-quit on has it.
            QDir().mkpath(dir.filePath("data"));
            QuaymarkConfigurationStore before(dir.filePath("data/configuration.json"));
            before.set(true, QStringLiteral("Quaymark.autoQuitSingleRuleMigrated.v1"));
            before.set(true, QStringLiteral("Quaymark.autoQuitEnabled"));
            before.updateConfiguration([](QuaymarkConfiguration& c) { c.playback.defaultAutoQuitChoice = AutoQuitChoice::tenMinutes; });
            ASSERT_TRUE(before.flush().has_value());
        }
        startDelegate();
        ASSERT_TRUE(delegate->didStart());
        PanelController& panel = delegate->mainPanel()->panel();
        if (!panel.isShown())
            panel.toggleFromKeyboardShortcut();
        for (int i = 0; i < 10 && !panel.isShown(); ++i)
            settle(200ms);
        ASSERT_TRUE(panel.isShown());
        auto* dock = dynamic_cast<DockPanel*>(panel.panel());
        view = dock ? dock->findChild<PanelView*>() : nullptr;
        ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
        strip = view->tilesView()->tileStrip();
    }

    // The VPN tool runs on a worker thread: each step of the program's clock waits for the jobs it
    // started (the pause leaves room for what comes from outside them).
    bool settleUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 200 && !done(); ++i) {
            settle(100ms);
            if (!settleWork(done))
                QThread::msleep(10);
        }
        return done();
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }

    int tileOf(const QString& bundleIdentifier) const
    {
        for (int i = 0; i < strip->tileIDs().size(); ++i)
            if (const RunningAppInfo* app = strip->tileApp(i); app && app->bundleIdentifier == bundleIdentifier)
                return i;
        return -1;
    }

    WindowPreviewDrawerController& previews() const { return delegate->mainPanel()->hoverDrawers()->windowPreview(); }

    bool isRunning(const QString& bundleIdentifier) const
    {
        const auto* app = desktop->installedApplication(bundleIdentifier);
        return app && app->isRunning;
    }

    // What the platform takes before the program starts.
    virtual void choosePlatform() {}

    PanelView* view = nullptr;
    HorizontalTileStrip* strip = nullptr;
};

class TileHoverCardOnX11 : public TileHoverCardStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs as TileHoverCardStartupOnX11 under Xvfb)";
        ASSERT_TRUE(user.isConnected());
    }
    void TearDown() override
    {
        if (user.isConnected())
            user.releaseButtonsAndMenus();
        TileHoverCardStartup::TearDown();
    }
    // The screens and the pointer are the X server's, as the program takes them on a real display.
    void choosePlatform() override { platform.displays = std::make_shared<platform::QtDisplays>(); }

    // The program's clock on in steps until `done`, for up to half a minute.
    bool settleUntilShown(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired())
            settle(40ms);
        return done();
    }

    // Rests on the tile, the pointer moved there along a path (the demo desktop's pointer, which
    // the program's platform reports, put there first), until the window previews open; gives
    // back the quick actions in the drawer's header.
    HorizontalAppHoverActionsCard* hover(int index)
    {
        const std::optional<QPoint> at = user.onScreen(strip, strip->tileFrame(index).center());
        if (!at)
            return nullptr;
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(*at)));
        if (!user.moveOnto(*at))
            return nullptr;
        if (!settleUntilShown([&] { return previews().isDrawerShowing(); }) || !dynamic_cast<QWidget*>(previews().drawer().panel()))
            return nullptr;
        auto* content = dynamic_cast<QWidget*>(previews().drawer().panel())->findChild<WindowPreviewDrawerView*>();
        return content ? content->findChild<HorizontalAppHoverActionsCard*>(QStringLiteral("windowPreviewHeaderActions")) : nullptr;
    }

    // A click on the quick action where the server shows it; whether the program had its release there.
    bool press(HorizontalAppHoverActionsCard* card, int index)
    {
        const bool clicked = user.clickOn(card, card->actionFrame(index).center().toPoint());
        QCoreApplication::processEvents();
        return clicked;
    }

    // The user's mouse on the X server the program runs on; its steps leave the program's clock
    // alone: only the case moves it.
    quaymark::testing::X11StartupUser user{[] { QCoreApplication::processEvents(); }};
};

} // namespace

TEST_F(TileHoverCardOnX11, HoveringATileOffersItsActionsAndQuitEndsTheApplication)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    const int mail = tileOf("com.apple.mail");
    ASSERT_GE(mail, 0);
    HorizontalAppHoverActionsCard* card = hover(mail);
    ASSERT_NE(card, nullptr) << "the drawer opens on the hover with the actions in its header";
    EXPECT_EQ(previews().placement().title(), strip->tileApp(mail)->name);
    ASSERT_FALSE(card->actions().isEmpty());
    const int quit = int(card->actions().size()) - 1;
    EXPECT_EQ(card->actions()[quit].role, HorizontalAppHoverAction::Role::quit);

    ASSERT_TRUE(isRunning("com.apple.mail"));
    ASSERT_TRUE(press(card, quit)) << "the click reached the quit action";
    for (int i = 0; i < 20 && isRunning("com.apple.mail"); ++i)
        settle(100ms);
    EXPECT_FALSE(isRunning("com.apple.mail")) << "the quit reached the simulated desktop";
    for (int i = 0; i < 20 && previews().isDrawerShowing(); ++i)
        settle(100ms);
    EXPECT_FALSE(previews().isDrawerShowing()) << "the drawer of a quit application closes";
}

TEST_F(TileHoverCardOnX11, TheVpnClientsSwitchConnectsTheSimulatedVpn)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    const int vpn = tileOf("com.liguangming.Shadowrocket");
    ASSERT_GE(vpn, 0);
    HorizontalAppHoverActionsCard* card = hover(vpn);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(card->actions().size(), 1);
    EXPECT_EQ(card->actions()[0].role, HorizontalAppHoverAction::Role::vpnToggle);
    ASSERT_FALSE(desktop->isNetworkServiceConnected("Shadowrocket").value_or(false));
    ASSERT_TRUE(press(card, 0)) << "the click reached the switch";
    EXPECT_TRUE(settleUntil([&] { return desktop->isNetworkServiceConnected("Shadowrocket").value_or(false); }));
    // The state is read again shortly after: the tile is no longer dimmed.
    EXPECT_TRUE(settleUntil([&] { return !strip->isDimmed(*strip->tileApp(vpn)); }));
}

TEST_F(TileHoverCardStartup, TheLightOfAnApplicationUnderAutoQuitCountsDown)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    settle(1s);
    // Some running tile that is not in front has a countdown.
    int counting = -1;
    // Finder's windows close instead of it quitting: another counting tile is watched.
    for (int i = 0; i < strip->tileIDs().size() && counting < 0; ++i)
        if (strip->runningStatusLight(*strip->tileApp(i)).kind == RunningStatusLightState::Kind::autoQuit
            && strip->tileApp(i)->bundleIdentifier != QStringLiteral("com.apple.finder"))
            counting = i;
    ASSERT_GE(counting, 0) << "a countdown light";
    const double first = strip->runningStatusLight(*strip->tileApp(counting)).autoQuitFraction;
    const quint64 ticks = delegate->appState()->autoQuitCountdownClock().tick();
    settle(60s);
    const double later = strip->runningStatusLight(*strip->tileApp(counting)).autoQuitFraction;
    EXPECT_NEAR(first - later, 60.0 / 600, 0.01) << "a minute of ten drained";
    EXPECT_GE(delegate->appState()->autoQuitCountdownClock().tick(), ticks + 30) << "the lights beat with the loop";
}

TEST_F(TileHoverCardOnX11, AQuitTheApplicationIgnoresTurnsIntoAForceQuitThatEndsIt)
{
    ASSERT_NO_FATAL_FAILURE(start(false, QStringLiteral("com.apple.mail")));
    const int mail = tileOf("com.apple.mail");
    ASSERT_GE(mail, 0);
    const QString mailID = strip->tileApp(mail)->id;
    HorizontalAppHoverActionsCard* card = hover(mail);
    ASSERT_NE(card, nullptr);
    const int quit = int(card->actions().size()) - 1;
    ASSERT_EQ(card->actions()[quit].role, HorizontalAppHoverAction::Role::quit);

    ASSERT_TRUE(press(card, quit)) << "the click reached the quit action";
    settle(AppState::quitRecheckDelay);
    EXPECT_TRUE(isRunning("com.apple.mail")) << "it ignored the request";
    EXPECT_TRUE(delegate->appState()->forceQuitRequestedAppIDs().contains(mailID)) << "a force quit is offered";
    // The drawer's header now offers the force quit in the same place.
    card = hover(mail);
    ASSERT_NE(card, nullptr);
    ASSERT_EQ(int(card->actions().size()) - 1, quit);
    EXPECT_EQ(card->actions()[quit].role, HorizontalAppHoverAction::Role::forceQuit);

    // Pressed, it ends the application by force.
    ASSERT_TRUE(press(card, quit)) << "the click reached the force quit";
    for (int i = 0; i < 20 && isRunning("com.apple.mail"); ++i)
        settle(100ms);
    EXPECT_FALSE(isRunning("com.apple.mail"));
    EXPECT_FALSE(delegate->appState()->forceQuitRequestedAppIDs().contains(mailID));
}

TEST_F(TileHoverCardStartup, TheRunningProgramQuitsAnApplicationWhoseCountdownRanOut)
{
    ASSERT_NO_FATAL_FAILURE(start(true));
    settle(1s);
    int counting = -1;
    // Finder's windows close instead of it quitting: another counting tile is watched.
    for (int i = 0; i < strip->tileIDs().size() && counting < 0; ++i)
        if (strip->runningStatusLight(*strip->tileApp(i)).kind == RunningStatusLightState::Kind::autoQuit
            && strip->tileApp(i)->bundleIdentifier != QStringLiteral("com.apple.finder"))
            counting = i;
    ASSERT_GE(counting, 0);
    const RunningAppInfo app = *strip->tileApp(counting);
    ASSERT_TRUE(app.bundleIdentifier.has_value());
    const QString bundle = *app.bundleIdentifier;
    settle(590s);
    EXPECT_TRUE(isRunning(bundle)) << "not before its ten minutes";
    settle(15s);
    EXPECT_FALSE(isRunning(bundle)) << "the loop's check asked it to quit";
    // Every application that was not in use went at the same second; the history keeps the newest ten.
    const QList<AutoQuitHistoryEntry>& history = delegate->appState()->recentAutoQuitHistory();
    EXPECT_EQ(history.size(), 10);
    for (const AutoQuitHistoryEntry& entry : history) {
        EXPECT_EQ(entry.choiceRawValue, 600);
        ASSERT_TRUE(entry.bundleIdentifier.has_value());
        // Finder is never ended: its windows close instead.
        if (*entry.bundleIdentifier == QStringLiteral("com.apple.finder"))
            EXPECT_TRUE(isRunning(*entry.bundleIdentifier));
        else
            EXPECT_FALSE(isRunning(*entry.bundleIdentifier)) << qPrintable(*entry.bundleIdentifier);
    }
    const auto front = desktop->workspace().frontmostApplication();
    ASSERT_TRUE(front.has_value());
    EXPECT_TRUE(isRunning(front->bundleIdentifier)) << "the application in use stays";
}

TEST_F(TileHoverCardOnX11, AQuitFromATilesActionsHoldsThePanelAndItsWindowPreviews)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    const int mail = tileOf("com.apple.mail");
    ASSERT_GE(mail, 0);
    HorizontalAppHoverActionsCard* card = hover(mail);
    ASSERT_NE(card, nullptr);
    const int quit = int(card->actions().size()) - 1;
    ASSERT_EQ(card->actions()[quit].role, HorizontalAppHoverAction::Role::quit);
    ASSERT_FALSE(delegate->mainPanel()->edgeHover().panelActionProtection().anchor.has_value());
    ASSERT_TRUE(press(card, quit)) << "the click reached the quit action";
    // Armed before the application goes, so the panel stays while the pointer rests.
    EXPECT_TRUE(delegate->mainPanel()->edgeHover().panelActionProtection().anchor.has_value());
}

TEST_F(TileHoverCardOnX11, PressingATileClosesItsWindowPreviewsAtOnce)
{
    ASSERT_NO_FATAL_FAILURE(start(false));
    const int mail = tileOf("com.apple.mail");
    ASSERT_GE(mail, 0);
    ASSERT_NE(hover(mail), nullptr);
    ASSERT_TRUE(previews().isDrawerShowing());

    // The pointer stays on the tile: only the press can have closed the drawer. The program's
    // clock stands while the press comes: no closing slide can run.
    ASSERT_TRUE(strip->underMouse());
    user.keyboard().pressButton(1, true);
    ASSERT_TRUE(user.stepUntil([] { return QGuiApplication::mouseButtons().testFlag(Qt::LeftButton); }))
        << "the server's press reached the program";
    EXPECT_FALSE(previews().drawer().isVisible()) << "closed at once, without the closing slide";
    user.keyboard().pressButton(1, false);
    EXPECT_TRUE(user.stepUntil([] { return QGuiApplication::mouseButtons() == Qt::NoButton; }));
}
