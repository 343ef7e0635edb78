#include "Views/DockTiles/HorizontalAppHitHostView.hpp"

#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Support/RunningAppsList/IconFlight.hpp"
#include "Views/RunningAppsList/RunningAppsView.hpp"
#include "Views/RunningAppsList/Tiles/HorizontalTileStrip.hpp"

#include <QApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

// The dock row's tiles over the fixture's three applications, with the hit area attached and
// everything it asks of the program written down.
class HorizontalAppHitHostViewTest : public RunningAppsViewFixture {
protected:
    void SetUp() override
    {
        RunningAppsViewFixture::SetUp();
        feed();
        view = new RunningAppsView(RunningAppsContentScope::horizontalOnly, &model, &state, {}, &root);
        view->setGeometry(0, 0, 300, 500);
        root.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&root));
        strip = view->tileStrip();
        ASSERT_NE(strip, nullptr);
        HorizontalAppHitHostView::Environment environment;
        environment.makeMenu = [this](const RunningAppInfo& app) -> QMenu* {
            menusMade.append(app.id);
            if (makesNoMenu)
                return nullptr;
            auto* menu = new QMenu;
            menu->addAction(QStringLiteral("Quit %1").arg(app.name));
            shownMenus.append(menu);
            return menu;
        };
        environment.presentAppMenuIfVisible = [this](const QString& appID, QWidget*, QPointF at) {
            drawerMenuRequests.append(appID);
            drawerMenuPoint = at;
            return drawerShowsMenu;
        };
        environment.prepareForContentActivation = [this] { preparations += 1; };
        environment.activateLikeDock = [this](const RunningAppInfo& app) { state.activateLikeDock(app); };
        environment.clickBegan = [this] { clicksBegan += 1; };
        host = HorizontalAppHitHostView::install(*strip, std::move(environment));
        IconFlight::menuSource.reset();
    }

    void TearDown() override
    {
        for (const QPointer<QMenu>& menu : shownMenus)
            delete menu.data();
        delete view;
        IconFlight::menuSource.reset();
    }

    void send(QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(point), QPointF(strip->mapToGlobal(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, modifiers);
        QApplication::sendEvent(strip, &event);
    }

    // A press as the window system delivers it: to the window, which then also sends the
    // context-menu event of a right press.
    void pressThroughWindow(QPoint point, Qt::MouseButton button)
    {
        QTest::mousePress(root.windowHandle(), button, {}, strip->mapTo(&root, point));
    }

    QString id(int index) const { return model.horizontalApps().at(index).id; }

    RunningAppsView* view = nullptr;
    HorizontalTileStrip* strip = nullptr;
    HorizontalAppHitHostView* host = nullptr;
    QStringList menusMade;
    QList<QPointer<QMenu>> shownMenus;
    QStringList drawerMenuRequests;
    QPointF drawerMenuPoint;
    bool drawerShowsMenu = false;
    bool makesNoMenu = false;
    int preparations = 0;
    int clicksBegan = 0;
};

TEST_F(HorizontalAppHitHostViewTest, AClickWithASmallWobbleActivatesTheAppAfterTheEvent)
{
    const QPoint centre = strip->tileFrame(1).center();
    send(QEvent::MouseButtonPress, centre);
    EXPECT_EQ(clicksBegan, 1);
    send(QEvent::MouseMove, centre + QPoint(2, 0));
    EXPECT_FALSE(strip->isDragging()) << "2 points is still a click";
    send(QEvent::MouseButtonRelease, centre + QPoint(2, 0));
    EXPECT_TRUE(state.activatedApps.isEmpty()) << "activation waits for the event to be handled";
    QCoreApplication::processEvents();
    EXPECT_EQ(state.activatedApps, QStringList{id(1)}) << "once: the strip itself did not activate as well";
    EXPECT_EQ(preparations, 1);
    EXPECT_FALSE(host->hasPress());
}

TEST_F(HorizontalAppHitHostViewTest, AThreePointMoveStartsTheIconDragAndItsReleaseDoesNotActivate)
{
    const QPoint centre = strip->tileFrame(0).center();
    send(QEvent::MouseButtonPress, centre);
    send(QEvent::MouseMove, centre + QPoint(3, 0));
    ASSERT_TRUE(strip->isDragging());
    EXPECT_EQ(strip->draggedAppID(), id(0));
    EXPECT_TRUE(host->isDraggingApp());
    send(QEvent::MouseMove, centre + QPoint(9, 0)); // a second move starts no second drag
    EXPECT_TRUE(strip->isDragging());
    send(QEvent::MouseButtonRelease, centre + QPoint(9, 0));
    QCoreApplication::processEvents();
    EXPECT_FALSE(strip->isDragging()) << "the strip's drag lands on the release";
    EXPECT_TRUE(state.activatedApps.isEmpty());
    EXPECT_FALSE(host->isDraggingApp());

    // A move with the button held but no press recorded starts nothing.
    send(QEvent::MouseMove, centre + QPoint(20, 0));
    EXPECT_FALSE(strip->isDragging());
}

TEST_F(HorizontalAppHitHostViewTest, ARightPressOpensOneMenuThoughTheWindowSystemSendsAContextMenuEventAfterIt)
{
    const QPoint centre = strip->tileFrame(2).center();
    pressThroughWindow(centre, Qt::RightButton);
    EXPECT_EQ(menusMade, QStringList{id(2)}) << "the context-menu event after the press opens no second menu";
    ASSERT_NE(host->shownMenu(), nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host->shownMenu()));
    EXPECT_EQ(host->shownMenu()->pos(), strip->mapToGlobal(centre)) << "at the click, no submenus to make room for";
    EXPECT_EQ(clicksBegan, 1);
    ASSERT_TRUE(IconFlight::menuSource.has_value()) << "a right click records where the icon flight starts";
    EXPECT_EQ(IconFlight::menuSource->id, id(2));
    const QRect tile = strip->tileFrame(2);
    EXPECT_EQ(IconFlight::menuSource->frame.topLeft(), QPointF(strip->mapToGlobal(tile.topLeft())));
    host->shownMenu()->close();
    QTest::mouseRelease(root.windowHandle(), Qt::RightButton, {}, strip->mapTo(&root, centre));
    QCoreApplication::processEvents();
    EXPECT_TRUE(state.activatedApps.isEmpty());
}

// Counts the context-menu events that reach a widget (the panel's own menu answers them there).
class ContextMenuEventCounter final : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        count += event->type() == QEvent::ContextMenu ? 1 : 0;
        return false;
    }
};

TEST_F(HorizontalAppHitHostViewTest, AnAppWithoutAMenuLeavesTheRightClickToThePanelsOwnMenu)
{
    makesNoMenu = true;
    ContextMenuEventCounter counter;
    root.installEventFilter(&counter);
    const QPoint centre = strip->tileFrame(0).center();
    pressThroughWindow(centre, Qt::RightButton);
    EXPECT_EQ(menusMade, QStringList{id(0)});
    EXPECT_EQ(host->shownMenu(), nullptr);
    EXPECT_EQ(counter.count, 1) << "the context-menu event goes on past the strip";
    QTest::mouseRelease(root.windowHandle(), Qt::RightButton, {}, strip->mapTo(&root, centre));
    root.removeEventFilter(&counter);
}

TEST_F(HorizontalAppHitHostViewTest, AControlClickOpensTheSameMenuWithoutRecordingTheFlightSource)
{
    const QPoint centre = strip->tileFrame(1).center();
    send(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::ControlModifier);
    send(QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::ControlModifier);
    QCoreApplication::processEvents();
    EXPECT_EQ(menusMade, QStringList{id(1)});
    EXPECT_FALSE(IconFlight::menuSource.has_value());
    EXPECT_TRUE(state.activatedApps.isEmpty()) << "no activation after a menu gesture";
    EXPECT_FALSE(strip->isDragging());
}

TEST_F(HorizontalAppHitHostViewTest, TheWindowPreviewDrawerShowingTheAppOpensItsHeaderMenuOverTheTile)
{
    drawerShowsMenu = true;
    const QPoint centre = strip->tileFrame(0).center();
    send(QEvent::MouseButtonPress, centre, Qt::RightButton);
    EXPECT_EQ(drawerMenuRequests, QStringList{id(0)});
    EXPECT_EQ(drawerMenuPoint, QPointF(centre));
    EXPECT_TRUE(menusMade.isEmpty());
    EXPECT_EQ(clicksBegan, 0) << "the drawer's menu is no click on the tile";
}

TEST_F(HorizontalAppHitHostViewTest, PressesBesideTheTilesAreLeftToTheStrip)
{
    const QPoint beside(strip->width() - 2, strip->height() - 2);
    ASSERT_LT(strip->tileIndexAt(beside), 0);
    send(QEvent::MouseButtonPress, beside, Qt::RightButton);
    send(QEvent::MouseButtonPress, beside);
    EXPECT_FALSE(host->hasPress());
    EXPECT_TRUE(menusMade.isEmpty());
    EXPECT_EQ(clicksBegan, 0);
    EXPECT_EQ(HorizontalAppHitHostView::install(*strip, {}), host) << "one host per strip";
}

// The strip's own end still reaches the host: focus leaves the strip after the strip's destructor
// ran, when the widget is no longer a strip. The host asks nothing of it as a strip then, and goes
// with it.
TEST_F(HorizontalAppHitHostViewTest, TheHostGoesWithItsStripAndTreatsItAsNoStripWhileItGoes)
{
    strip->setFocusPolicy(Qt::StrongFocus);
    root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&root));
    strip->setFocus();
    ASSERT_TRUE(strip->hasFocus());
    const QPointer<HorizontalAppHitHostView> watching(host);
    delete view;
    view = nullptr;
    EXPECT_TRUE(watching.isNull());
}

} // namespace
