#include "Quaymark/App/DockRowTiles.hpp"
#include "Quaymark/App/DemoDesktopStartup.hpp"
#include "Quaymark/App/RecordingPreviewSession.hpp"
#include "Quaymark/App/X11StartupHover.hpp"
#include "Quaymark/App/X11StartupUser.hpp"

#include "Foundation/SerialQueue.hpp"
#include "Persistence/QuaymarkRuntimeStore.hpp"
#include "Platform/Workspace/InProcessHotKeys.hpp"
#include "Views/Panel/List/PanelListNavigator.hpp"
#include "Services/MainPanel/MainPanelServices.hpp"
#include "Services/Panel/EdgeHoverMonitor.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Panel/QuaymarkWindowInteractionCoordinator.hpp"
#include "Support/QuaymarkScreens.hpp"
#include "Views/Panel/DockPanel.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalAppHoverCardWindow.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"
#include "Views/RunningAppsList/Groups/PanelGroupHeader.hpp"
#include "Views/MainPanel/PanelView.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/WindowPreviews/WindowPreviewDrawerView.hpp"
#include "Services/WindowPreviews/WindowPreviewDrawerGeometryPolicy.hpp"
#include "Views/WindowPreviews/WindowPreviewFallbackCards.hpp"
#include "Support/ServerPointerMoves.hpp"
#include "Support/UnchangedFor.hpp"

#include <QApplication>
#include <QDeadlineTimer>
#include <QThread>

// Resting on a tile of the started panel opens the window previews of its application. The
// pointer's rests and the clicks on the cards go through XTest to where the server shows them, the
// pointer moved there along a path from the tile (the empty card's case as
// WindowPreviewEmptyCardStartupOnX11, the others as WindowPreviewTileRestStartupOnX11, under Xvfb
// and openbox; skipped elsewhere).

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

class WindowPreviewHoverStartup : public DemoDesktopStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() == QLatin1String("xcb")) {
            user = std::make_unique<quaymark::testing::XTestKeyboard>(qgetenv("DISPLAY"));
            ASSERT_TRUE(user->isConnected());
        }
        ASSERT_NO_FATAL_FAILURE(loadDemoDesktop());
        desktop->setScheduler(&scheduler);
        if (grantsFullDiskAccess)
            desktop->setPermission(platform::PrivacyPermission::FullDiskAccess, platform::PermissionStatus::Allowed);
        platform.hotKeys = std::make_shared<platform::InProcessHotKeys>();
        // The tiles stay in one row: a drawer beside a tile has the screen's room below it.
        pinsNoShortcuts = true;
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
        ASSERT_FALSE(strip->tileIDs().isEmpty());
        previews = &delegate->mainPanel()->hoverDrawers()->windowPreview();
        previews->drawer().animationsAllowed = [] { return false; };
    }

    void settle(Duration by)
    {
        QCoreApplication::processEvents();
        scheduler.advance(by);
        QCoreApplication::processEvents();
    }
    // The scans run on worker threads: real time passes as well as the program's.
    // Bounded by the machine's clock: on a busy machine the server's events come late.
    bool settleUntil(const std::function<bool()>& done)
    {
        const QDeadlineTimer deadline(30000);
        while (!done() && !deadline.hasExpired()) {
            settle(20ms);
            QThread::msleep(5);
        }
        return done();
    }

    // Moves the pointer to a point of the dock row, as the window system and the desktop see it:
    // through XTest, the server telling the row.
    void restOnStrip(QPointF centre)
    {
        desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint()))));
        ASSERT_TRUE(user) << "the pointer moves through an X server";
        EXPECT_TRUE(quaymark::testing::moveServerPointer(*user, strip->mapToGlobal(centre.toPoint())))
            << "the server told no pointer event on the row";
    }
    // The tile's centre in the strip once the tile and the strip's window rest (a strip still
    // placing its tiles would put the pointer beside the tile).
    QPointF tileCentreAtRest(int index)
    {
        auto rests = quaymark::testing::unchangedFor(10, [&] {
            return std::pair(strip->tileFrame(index), strip->mapToGlobal(QPoint()));
        });
        EXPECT_TRUE(settleUntil([&] { return rests(); })) << "the tile strip rests";
        return QRectF(strip->tileFrame(index)).center();
    }
    // Moves the pointer onto the first tile.
    void restOnFirstTile()
    {
        restOnStrip(QRectF(strip->tileFrame(dock_row_tiles::ownTile(*strip))).center());
        QCoreApplication::processEvents();
    }

    // The user's mouse on the X server the program runs on.
    std::unique_ptr<quaymark::testing::XTestKeyboard> user;
    // With Full Disk Access the browsers list their windows under application headers.
    bool grantsFullDiskAccess = false;
    PanelView* view = nullptr;
    HorizontalTileStrip* strip = nullptr;
    WindowPreviewDrawerController* previews = nullptr;
    RecordingPreviewSession session;
};

class WindowPreviewHoverOnX11 : public WindowPreviewHoverStartup {
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            GTEST_SKIP() << "needs an X server (runs under Xvfb, see the file's head)";
        ASSERT_TRUE(hand.isConnected());
        WindowPreviewHoverStartup::SetUp();
    }
    void TearDown() override
    {
        hand.releaseButtonsAndMenus();
        WindowPreviewHoverStartup::TearDown();
    }

    // The hand's steps leave the program's clock alone: only the case moves it.
    quaymark::testing::X11StartupUser hand{[] { QCoreApplication::processEvents(); }};
};

// The cases of the tile's rest, in a group of their own.
class WindowPreviewTileRestOnX11 : public WindowPreviewHoverOnX11 {};

TEST_F(WindowPreviewTileRestOnX11, ATileHoverOpensThePreviewsOfItsApplication)
{
    previews->setSession(&session);
    // The panel reopens: its applications reach the session.
    PanelController& panel = delegate->mainPanel()->panel();
    panel.toggleFromKeyboardShortcut();
    settle(500ms);
    panel.toggleFromKeyboardShortcut();
    settle(500ms);
    ASSERT_TRUE(panel.isShown());
    EXPECT_TRUE(session.calls.contains(QStringLiteral("open %1").arg(delegate->appState()->runningApps().size())))
        << session.calls.join(QStringLiteral(", ")).toStdString();
    EXPECT_NE(previews->drawer().panel(), nullptr) << "the drawer's window is built before the first hover";
    // The reopened panel's row is the one the pointer rests on.
    auto* dock = dynamic_cast<DockPanel*>(panel.panel());
    view = dock ? dock->findChild<PanelView*>() : nullptr;
    ASSERT_TRUE(view && view->tilesView() && view->tilesView()->tileStrip());
    strip = view->tilesView()->tileStrip();
    // The dock row's hover counts only tiles on screen: the reopened window shows first.
    for (int i = 0; i < 200 && !(strip->window() && strip->window()->isVisible() && strip->isVisible()); ++i) {
        settle(20ms);
        QThread::msleep(5);
    }
    ASSERT_TRUE(strip->window()->isVisible() && strip->isVisible());

    // A copy: the strip's records are replaced whenever the list is rebuilt.
    const int first = dock_row_tiles::ownTile(*strip);
    ASSERT_NE(strip->tileApp(first), nullptr);
    const std::optional<RunningAppInfo> app = *strip->tileApp(first);
    session.windowsByApp.insert(app->id, {WindowPreviewSnapshot{}});
    restOnFirstTile();
    // The dock row's hover is read once a frame.
    for (int i = 0; i < 10; ++i)
        settle(40ms);
    EXPECT_TRUE(session.calls.contains(QStringLiteral("prewarm ") + app->id));
    EXPECT_TRUE(previews->drawer().isVisible());
    EXPECT_EQ(previews->requestedAppID(), app->id);
    EXPECT_EQ(previews->placement().title(), app->name);
    // The drawer goes right of the panel, level with the tile's top.
    const QRectF tile = QuaymarkScreens::toAppKit(QRectF(strip->mapToGlobal(strip->tileFrame(first).topLeft()), QSizeF(strip->tileFrame(first).size())));
    EXPECT_DOUBLE_EQ(previews->drawer().frame().left(), panel.restingFrame().right() + 8);
    // AppKit frames grow upwards: the rectangle's bottom() is its top edge.
    EXPECT_NEAR(previews->drawer().frame().bottom(), tile.bottom(), 0.5);
    EXPECT_EQ(previews->drawer().frame().width(), 260);
    HorizontalAppHoverCardWindow* card = view->hoverCardWindow();
    EXPECT_TRUE(!card || !card->isVisible()) << "the previews took the hover";
}

TEST_F(WindowPreviewHoverOnX11, AnApplicationWithoutWindowsShowsTheEmptyCardWhichBringsItForwardAndClosesTheDrawer)
{
    int windowless = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.liguangming.Shadowrocket")
            windowless = i;
    ASSERT_GE(windowless, 0);
    const RunningAppInfo placed = *strip->tileApp(windowless);
    const QPointF centre = tileCentreAtRest(windowless);
    restOnStrip(centre);

    WindowPreviewDrawerView* content = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        auto* drawerWindow = dynamic_cast<QWidget*>(previews->drawer().panel());
        content = drawerWindow ? drawerWindow->findChild<WindowPreviewDrawerView*>() : nullptr;
        return previews->isDrawerShowing() && content && content->emptyCard();
    })) << "drawer " << previews->isDrawerShowing() << " state " << (content ? content->stateText().toStdString() : "none");
    PreviewEmptyIconCard* empty = content->emptyCard();
    EXPECT_TRUE(content->cards().isEmpty());
    ASSERT_TRUE(hand.clickOn(empty, empty->tileRect().center().toPoint())) << "the click reached the empty card";
    EXPECT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); })) << "the empty card closes the drawer";
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == std::optional<qint32>(placed.pid); }))
        << "the application came forward";
}

TEST_F(WindowPreviewTileRestOnX11, QuittingTheShownApplicationClosesTheDrawerAndKeepsThePanelWhereThePointerRests)
{
    int windowless = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.liguangming.Shadowrocket")
            windowless = i;
    ASSERT_GE(windowless, 0);
    const RunningAppInfo placed = *strip->tileApp(windowless);
    const QPointF centre = QRectF(strip->tileFrame(windowless)).center();
    const QPointF pointer = QuaymarkScreens::toAppKit(QPointF(strip->mapToGlobal(centre.toPoint())));
    restOnStrip(centre);
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && previews->session() && previews->session()->isDrawerVisible(); }));
    EdgeHoverMonitor& edge = delegate->mainPanel()->edgeHover();
    ASSERT_FALSE(edge.panelActionProtection().anchor.has_value()) << "nothing armed it before the quit";

    desktop->quit(placed.pid, true);
    EXPECT_TRUE(settleUntil([&] { return !previews->isDrawerShowing(); })) << "the drawer of a quit application closes";
    ASSERT_TRUE(edge.panelActionProtection().anchor.has_value()) << "the panel-action protection was armed first";
    EXPECT_NEAR(edge.panelActionProtection().anchor->x(), pointer.x(), 1);
    EXPECT_NEAR(edge.panelActionProtection().anchor->y(), pointer.y(), 1);
}

TEST_F(WindowPreviewTileRestOnX11, WithoutScreenRecordingTheDrawerGrowsByTheBarSoTheCardsStillFit)
{
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, platform::PermissionStatus::Denied);
    int terminal = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.apple.Terminal")
            terminal = i;
    ASSERT_GE(terminal, 0);
    const QPointF centre = QRectF(strip->tileFrame(terminal)).center();
    restOnStrip(centre);
    auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
    WindowPreviewDrawerView* content = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        window = dynamic_cast<QWidget*>(previews->drawer().panel());
        content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
        return previews->isDrawerShowing() && content && content->cards().size() >= 2 && previews->session()
               && previews->session()->isInventoryStable() && content->permissionBar()
               && content->permissionBar()->isVisibleTo(content);
    })) << "showing " << previews->isDrawerShowing() << " cards " << (content ? content->cards().size() : -1) << " bar "
        << (content && content->permissionBar() ? content->permissionBar()->isVisibleTo(content) : false) << " state "
        << (content ? content->stateText().toStdString() : "none");
    settle(100ms);
    namespace G = WindowPreviewDrawerGeometryPolicy;
    const int columns = content->gridLayout().columns;
    const int count = int(content->cards().size());
    const int rows = (count + columns - 1) / columns;
    const double grid = rows * G::kCardHeight + (rows - 1) * G::kCardGap + G::kSectionChrome;
    EXPECT_GE(previews->drawer().frame().height(), grid + 36) << "the frame keeps 36 points for the Screen Recording bar";
    EXPECT_FALSE(content->gridLayout().requiresScroll) << "the bar does not push the cards into a scroll";

    // Granted while the drawer shows (no time passes): the bar goes and the frame gives the room back.
    desktop->setPermission(platform::PrivacyPermission::ScreenRecording, platform::PermissionStatus::Allowed);
    for (int i = 0; i < 5; ++i)
        settle(0ms);
    window = dynamic_cast<QWidget*>(previews->drawer().panel());
    content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
    ASSERT_NE(content, nullptr);
    EXPECT_TRUE(!content->permissionBar() || !content->permissionBar()->isVisibleTo(content)) << "the bar follows the permission at once";
    EXPECT_NEAR(previews->drawer().frame().height(), grid, 0.5) << "the drawer re-fits without the bar";
}

// Rests on a tile until the real session has listed the windows of its application.
TEST_F(WindowPreviewTileRestOnX11, TheProgramsSessionShowsACardPerWindowAcrossSpacesAndAClickBringsThatWindowForward)
{
    int terminal = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.apple.Terminal")
            terminal = i;
    ASSERT_GE(terminal, 0);
    ASSERT_NE(previews->session(), nullptr) << "start-up installs the session";
    const QPointF centre = QRectF(strip->tileFrame(terminal)).center();
    restOnStrip(centre);

    WindowPreviewDrawerView* content = nullptr;
    ASSERT_TRUE(settleUntil([&] {
        content = dynamic_cast<QWidget*>(previews->drawer().panel()) ? dynamic_cast<QWidget*>(previews->drawer().panel())->findChild<WindowPreviewDrawerView*>() : nullptr;
        return previews->isDrawerShowing() && content && content->cards().size() == 3;
    })) << "cards: " << (content ? content->cards().size() : -1);
    QStringList titles;
    for (const auto& snapshot : previews->session()->snapshots())
        titles << snapshot.title;
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"build — cmake — 100×30", "logs — tail — 100×30", "quaymark — zsh — 120×36"}))
        << "the window on the other Space and the minimised one are listed too";
    auto* drawerWindow = dynamic_cast<QWidget*>(previews->drawer().panel());
    EXPECT_EQ(drawerWindow->width(), qRound(previews->drawer().frame().width())) << "the window takes the drawer's frame";
    if (const QString folder = qEnvironmentVariable("QUAYMARK_SCREENSHOT_DIR"); !folder.isEmpty())
        dynamic_cast<QWidget*>(previews->drawer().panel())->grab().save(folder + "/window-preview-drawer.png");

    // The card of the window on Space 2 brings it forward, switching the display to its Space.
    ASSERT_EQ(platform.windowServer->currentSpace(1), std::optional<quint64>(1));
    std::optional<WindowPreviewSnapshot> other;
    for (const auto& snapshot : previews->session()->snapshots())
        if (snapshot.id == 8103)
            other = snapshot;
    ASSERT_TRUE(other.has_value());
    WindowPreviewCard* card = nullptr;
    for (WindowPreviewCard* each : content->cards())
        if (each->snapshot().id == other->id)
            card = each;
    ASSERT_NE(card, nullptr) << "the drawer shows the card of the window on Space 2";
    ASSERT_TRUE(hand.clickOn(card, card->pictureRect().center().toPoint())) << "the click reached the card";
    EXPECT_TRUE(settleUntil([&] { return platform.windowServer->currentSpace(1) == std::optional<quint64>(2); }));
    EXPECT_TRUE(settleUntil([&] { return desktop->frontmostPid() == std::optional<qint32>(1188); }));
    const auto* focused = desktop->focusedWindow(1188);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->number, 8103u);
}

// The program's session takes a picture of every window of the hovered application: the one on
// another Space through the compositor, the minimised one through the screen-capture service.
TEST_F(WindowPreviewTileRestOnX11, TheProgramsSessionHasAPictureOfEachOfTerminalsWindows)
{
    int terminal = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.apple.Terminal")
            terminal = i;
    ASSERT_GE(terminal, 0);
    ASSERT_NE(previews->session(), nullptr);
    // The panel stays up past the session's first thumbnail refresh (it takes two at a time),
    // though the drawer's window takes the keyboard focus under the test's window system.
    struct KeepPanelUp {
        KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().addWindow(QStringLiteral("thumbnail-test")); }
        ~KeepPanelUp() { QuaymarkWindowInteractionCoordinator::shared().removeWindow(QStringLiteral("thumbnail-test")); }
    } keepPanelUp;
    const QPointF centre = QRectF(strip->tileFrame(terminal)).center();
    restOnStrip(centre);
    // Scans and captures run on worker threads: real time passes as well as the program's.
    ASSERT_TRUE(settleUntil([&] { return previews->isDrawerShowing() && previews->session()->snapshots().size() == 3; }));
    EXPECT_TRUE(settleUntil([&] { return previews->session()->thumbnails().size() == 3; }))
        << "pictures: " << previews->session()->thumbnails().size();
    const QHash<quint32, QImage> pictures = previews->session()->thumbnails();
    QList<QImage> seen;
    for (const auto& snapshot : previews->session()->snapshots()) {
        const QImage picture = pictures.value(snapshot.id);
        ASSERT_FALSE(picture.isNull()) << snapshot.title.toStdString();
        EXPECT_LE(std::max(picture.width(), picture.height()), 640) << snapshot.title.toStdString();
        EXPECT_FALSE(seen.contains(picture)) << "each window has its own picture";
        seen.append(picture);
    }
    SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
}

// The drawer's window takes the frame it is given, though the cards were first laid out for a
// narrower drawer: Edge's four windows in as many columns as the room below its tile needs leave
// no room below the cards.
TEST_F(WindowPreviewTileRestOnX11, TheDrawersWindowTakesTheHeightOfItsFrameWhenTheCardsGoIntoSeveralColumns)
{
    int edge = -1;
    for (int i = 0; i < strip->tileIDs().size(); ++i)
        if (strip->tileApp(i) && strip->tileApp(i)->bundleIdentifier == "com.microsoft.edgemac")
            edge = i;
    ASSERT_GE(edge, 0);
    const QPointF centre = QRectF(strip->tileFrame(edge)).center();
    restOnStrip(centre);
    auto* window = dynamic_cast<QWidget*>(previews->drawer().panel());
    WindowPreviewDrawerView* content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
    ASSERT_TRUE(settleUntil([&] {
        window = dynamic_cast<QWidget*>(previews->drawer().panel());
        content = window ? window->findChild<WindowPreviewDrawerView*>() : nullptr;
        return previews->isDrawerShowing() && content && content->cards().size() == 4
               && content->gridLayout().columns >= 2;
    })) << "cards: " << (content ? content->cards().size() : -1);
    settle(100ms);
    // The window takes the frame once the server has placed it (a fast machine gets here first).
    const auto frameTaken = [&] {
        const QRectF f = previews->drawer().frame();
        return window->size() == QSize(qRound(f.width()), qRound(f.height()));
    };
    settleUntil(frameTaken);
    const QRectF frame = previews->drawer().frame();
    namespace G = WindowPreviewDrawerGeometryPolicy;
    const int columns = content->gridLayout().columns;
    EXPECT_EQ(frame.width(), G::kCardWidth * columns + G::kGridMargins + G::kCardGap * (columns - 1))
        << "the drawer is as wide as the columns its cards are in";
    const int rows = (4 + columns - 1) / columns;
    EXPECT_GE(frame.height(), rows * G::kCardHeight + (rows - 1) * G::kCardGap + G::kSectionChrome) << "every row of cards fits";
    EXPECT_EQ(window->size(), QSize(qRound(frame.width()), qRound(frame.height()))) << "the window takes the drawer's frame";
    // Header, the rows of cards, the recent-activity list and the bottom inset fill the window.
    const double filled = content->sectionHeight() + content->recentActivityList()->height() + WindowPreviewDrawerLayout::inset;
    EXPECT_LE(window->height() - filled, WindowPreviewDrawerLayout::inset + 0.5) << "no room below the content";
}

class WindowPreviewHeaderRestOnX11 : public WindowPreviewHoverOnX11 {
protected:
    void SetUp() override
    {
        // The application headers are those of the "app" mode's list.
        QuaymarkRuntimeStore::shared().set(PanelListNavigator::appMode, PanelListNavigator::modeKey);
        grantsFullDiskAccess = true;
        WindowPreviewHoverOnX11::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        applyEffectiveFullDiskAccess();
    }
    void TearDown() override
    {
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        WindowPreviewHoverOnX11::TearDown();
        QuaymarkRuntimeStore::shared().removeValue(PanelListNavigator::modeKey);
    }
};

TEST_F(WindowPreviewHeaderRestOnX11, RestingOnAnApplicationsHeaderInTheListOpensItsPreviewsAsItsTileDoes)
{
    // The browsers' windows are read and the list builds its sections one application per frame.
    PanelGroupHeader* header = nullptr;
    for (int i = 0; i < 60 && view->findChildren<PanelGroupHeader*>().isEmpty(); ++i) {
        settle(250ms);
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
    }
    // Rows below the headers still grow as the notes under Notion and Obsidian arrive: the pointer
    // rests once the headers stay where they are.
    const auto headerPlaces = [&] {
        QList<QPoint> places;
        for (PanelGroupHeader* candidate : view->findChildren<PanelGroupHeader*>())
            places << (candidate->isVisibleTo(view) ? candidate->mapToGlobal(QPoint(0, 0)) : QPoint(-1, -1));
        return places;
    };
    for (int i = 0, still = 0; i < 40 && still < 2; ++i) {
        const QList<QPoint> before = headerPlaces();
        settle(250ms);
        SerialQueue::waitForSharedPoolWork(std::chrono::minutes(2));
        QCoreApplication::processEvents();
        still = headerPlaces() == before ? still + 1 : 0;
    }
    // One the server shows: the panel's window may end above the list's last headers.
    const auto shown = [](PanelGroupHeader* candidate) {
        const QPoint at = candidate->mapToGlobal(candidate->label()->geometry().center());
        QWidget* under = QApplication::widgetAt(at);
        return under && (under == candidate || candidate->isAncestorOf(under));
    };
    for (PanelGroupHeader* candidate : view->findChildren<PanelGroupHeader*>())
        if (candidate->isVisibleTo(view) && !candidate->group().appID.isEmpty() && !header && shown(candidate))
            header = candidate;
    ASSERT_NE(header, nullptr) << "the demo desktop's list has an application header";
    const QPointF centre = QRectF(header->label()->geometry()).center();
    desktop->movePointer(QuaymarkScreens::toAppKit(QPointF(header->mapToGlobal(centre.toPoint()))));
    ASSERT_TRUE(quaymark::testing::hoverOn(hand, header, centre.toPoint())) << "the pointer came onto the header";
    EXPECT_TRUE(settleUntil([&] { return previews->isDrawerShowing(); }));
    EXPECT_EQ(previews->requestedAppID(), std::optional<QString>(header->group().appID));
}

} // namespace
