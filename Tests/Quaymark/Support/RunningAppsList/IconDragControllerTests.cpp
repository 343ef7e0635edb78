#include "Support/RunningAppsList/IconDragController.hpp"

#include "Foundation/NotificationCenter.hpp"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace quaymark;

namespace {

// A zone that records what the controller tells it and takes drops when asked to.
class DragRecordingZone final : public IconDropZone {
public:
    DragRecordingZone(QString name, std::optional<QRectF> frame) : name(std::move(name)), frame(frame) {}
    QString name;
    std::optional<QRectF> frame;
    QWidget* window = nullptr;
    std::optional<double> displayWidth;
    bool accepts = true;
    QRectF landing{500, 500, 10, 10};
    QStringList* log = nullptr;
    QStringList events;

    void note(const QString& event)
    {
        events << event;
        if (log)
            *log << name + " " + event;
    }
    std::optional<QRectF> iconDropFrameOnScreen() const override { return frame; }
    QWidget* iconDropWindow() const override { return window; }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override
    {
        if (!displayWidth)
            return std::nullopt;
        return QSizeF(*displayWidth, *displayWidth);
    }
    void iconDragMoved(const IconDragItem&, QPointF) override { note("moved"); }
    void iconDragExited(const IconDragItem&) override { note("exited"); }
    std::optional<IconDrop> iconDragDropped(const IconDragItem&, QPointF) override
    {
        note("dropped");
        if (!accepts)
            return std::nullopt;
        return IconDrop{landing, [this] { note("commit"); }};
    }
};

class IconDragControllerTest : public ::testing::Test {
protected:
    ManualScheduler scheduler;
    NotificationCenter notifications;
    bool motion = true;
    QPointF pointer{-50, -50}; // outside every zone at the start
    QList<QWidget*> windowOrder;
    QStringList dockRestores;
    std::unique_ptr<IconDragController> controller;
    QStringList log; // the closures' calls, in order
    std::optional<bool> ended;
    int endCount = 0;

    void SetUp() override
    {
        IconDragEnvironment environment;
        environment.scheduler = &scheduler;
        environment.notifications = &notifications;
        environment.motionAllowed = [this] { return motion; };
        environment.pointerLocation = [this] { return pointer; };
        environment.windowsFrontToBack = [this] { return windowOrder; };
        environment.hideNameTooltip = [] {};
        environment.dockTileFlyBack = [this](const QString& key) {
            dockRestores << key;
            log << "restoreOrigin " + key;
        };
        controller = std::make_unique<IconDragController>(environment);
        IconDragController::setDragging(false);
    }
    void TearDown() override
    {
        scheduler.advance(seconds(1)); // windows leaving are ordered out
        controller.reset();
        IconDragController::setDragging(false);
    }

    static QPixmap icon()
    {
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::blue);
        return pixmap;
    }

    void begin(IconDragItem item = IconDragItem{IconDragItem::Kind::quickApp, "app"},
               QRectF frame = QRectF(0, 0, 10, 10))
    {
        controller->begin(item, icon(), frame, std::nullopt, [this] { log << "onFlyBack"; },
                          [this](bool committed) {
                              ended = committed;
                              ++endCount;
                              log << (committed ? "onEnd true" : "onEnd false");
                          });
    }
};

TEST_F(IconDragControllerTest, AReleaseOverNoZoneFliesBackToTheOriginOnTheClock)
{
    pointer = QPointF(5, 5);
    begin(IconDragItem{IconDragItem::Kind::quickApp, "app"}, QRectF(0, 0, 10, 10));
    EXPECT_TRUE(IconDragController::isDragging());
    ASSERT_TRUE(controller->window());
    QPointer<IconDragWindow> window = controller->window();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(controller->isTracking());

    pointer = QPointF(305, 205);
    controller->moved(pointer);
    EXPECT_EQ(window->imageFrame(), QRectF(300, 200, 10, 10)); // the grab point stays under the pointer
    controller->released(pointer);
    EXPECT_EQ(log, QStringList({"onFlyBack"}));
    EXPECT_FALSE(controller->session);
    EXPECT_FALSE(controller->isTracking());
    EXPECT_TRUE(IconDragController::isDragging()); // until the icon is back

    scheduler.advance(seconds(0.09));
    EXPECT_EQ(endCount, 0);
    const QRectF halfway = window->imageFrame();
    EXPECT_GT(halfway.x(), 0);
    EXPECT_LT(halfway.x(), 300);
    scheduler.advance(seconds(0.09));
    EXPECT_EQ(log, QStringList({"onFlyBack", "onEnd false"}));
    EXPECT_EQ(window->imageFrame(), QRectF(0, 0, 10, 10));
    EXPECT_FALSE(IconDragController::isDragging());
    EXPECT_TRUE(window->isVisible());
    scheduler.advance(seconds(0.03));
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_EQ(controller->landingCount(), 0);
}

TEST_F(IconDragControllerTest, AnAcceptedDropLandsInTheZoneAndCommitsWhenTheIconArrives)
{
    DragRecordingZone zone("A", QRectF(100, 0, 100, 100));
    zone.landing = QRectF(120, 20, 40, 40);
    QObject life;
    controller->registerZone(&zone, &life);
    begin();
    pointer = QPointF(150, 50);
    controller->moved(pointer);
    QPointer<IconDragWindow> window = controller->window();
    controller->released(pointer);
    EXPECT_EQ(zone.events, QStringList({"moved", "dropped"}));
    EXPECT_EQ(endCount, 0);
    scheduler.advance(seconds(0.17));
    EXPECT_EQ(endCount, 0);
    scheduler.advance(seconds(0.01));
    EXPECT_EQ(zone.events, QStringList({"moved", "dropped", "commit"}));
    EXPECT_EQ(ended, std::optional<bool>(true));
    EXPECT_EQ(window->imageFrame(), zone.landing);
    EXPECT_FALSE(IconDragController::isDragging());
}

TEST_F(IconDragControllerTest, WithoutMotionAnAcceptedDropCommitsInsideTheRelease)
{
    motion = false;
    DragRecordingZone zone("A", QRectF(100, 0, 100, 100));
    QObject life;
    controller->registerZone(&zone, &life);
    begin();
    controller->released(QPointF(150, 50));
    EXPECT_EQ(zone.events, QStringList({"dropped", "commit"}));
    EXPECT_EQ(ended, std::optional<bool>(true));
    EXPECT_FALSE(IconDragController::isDragging());
    EXPECT_EQ(scheduler.pendingCount(), 1); // only the window's order-out
}

// Which zones hear what, for the paths a drag can take.
TEST_F(IconDragControllerTest, ZonesHearMovesExitsAndDropsInTheirOrder)
{
    struct Step {
        char kind; // 'm' move, 'r' release, 'e' Escape
        QPointF point;
    };
    struct Case {
        const char* name;
        bool bAccepts;
        std::vector<Step> steps;
        QStringList expected;
        std::optional<bool> committed;
    };
    const QPointF overA(50, 50), overB(250, 50), outside(500, 500);
    const std::vector<Case> cases = {
        {"A to B: A's exit comes before B's move", true, {{'m', overA}, {'m', overB}},
         {"A moved", "A exited", "B moved"}, std::nullopt},
        {"staying over A tells A alone", true, {{'m', overA}, {'m', overA}}, {"A moved", "A moved"}, std::nullopt},
        {"released over B after a move over A", true, {{'m', overA}, {'r', overB}},
         {"A moved", "A exited", "B dropped", "B commit"}, true},
        {"B rejects the drop it was moved over: two exits", false, {{'m', overB}, {'r', overB}},
         {"B moved", "B dropped", "B exited", "B exited", "onFlyBack"}, false},
        {"left A just before the release: two exits", true, {{'m', overA}, {'r', outside}},
         {"A moved", "A exited", "A exited", "onFlyBack"}, false},
        {"Escape over A: one exit", true, {{'m', overA}, {'e', {}}}, {"A moved", "A exited", "onFlyBack"}, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        motion = false;
        log.clear();
        ended.reset();
        DragRecordingZone a("A", QRectF(0, 0, 100, 100));
        DragRecordingZone b("B", QRectF(200, 0, 100, 100));
        b.accepts = entry.bAccepts;
        a.log = b.log = &log;
        QObject aLife, bLife;
        controller->registerZone(&a, &aLife);
        controller->registerZone(&b, &bLife);
        pointer = QPointF(-50, -50);
        begin();
        for (const Step& step : entry.steps) {
            if (step.kind == 'm')
                controller->moved(step.point);
            else if (step.kind == 'r')
                controller->released(step.point);
            else
                controller->flyBack();
        }
        QStringList heard = log;
        heard.removeIf([](const QString& line) { return line.startsWith("onEnd"); });
        EXPECT_EQ(heard, entry.expected);
        EXPECT_EQ(ended, entry.committed);
        controller->cancelImmediately();
        controller->unregisterZone(&a);
        controller->unregisterZone(&b);
    }
}

TEST_F(IconDragControllerTest, EscapeFliesBackAndOtherKeysReachTheFocusedWidget)
{
    struct KeyWidget : QWidget {
        QList<int> keys;
        void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
    } widget;
    widget.setGeometry(0, 0, 50, 50);
    widget.show();
    begin();
    QTest::keyClick(&widget, Qt::Key_A);
    EXPECT_TRUE(controller->session);
    QTest::keyClick(&widget, Qt::Key_Escape);
    EXPECT_EQ(widget.keys, QList<int>({Qt::Key_A}));
    EXPECT_FALSE(controller->session);
    EXPECT_EQ(log, QStringList({"onFlyBack"}));
    scheduler.advance(seconds(0.18));
    EXPECT_EQ(ended, std::optional<bool>(false));
}

TEST_F(IconDragControllerTest, AZoneThatGoesMidDragIsToldNothingMoreAndTheDropFliesBack)
{
    auto zone = std::make_unique<DragRecordingZone>("A", QRectF(0, 0, 100, 100));
    auto life = std::make_unique<QObject>();
    controller->registerZone(zone.get(), life.get());
    motion = false;
    begin();
    controller->moved(QPointF(50, 50));
    EXPECT_EQ(zone->events, QStringList({"moved"}));
    life.reset(); // the zone's view goes
    controller->moved(QPointF(60, 60));
    controller->released(QPointF(60, 60));
    EXPECT_EQ(zone->events, QStringList({"moved"}));
    EXPECT_EQ(log, QStringList({"onFlyBack", "onEnd false"}));
    EXPECT_EQ(controller->zoneCount(), 0);

    // Unregistered while the pointer is over it: the same.
    DragRecordingZone other("B", QRectF(0, 0, 100, 100));
    QObject otherLife;
    controller->registerZone(&other, &otherLife);
    log.clear();
    begin();
    controller->moved(QPointF(50, 50));
    controller->unregisterZone(&other);
    controller->released(QPointF(50, 50));
    EXPECT_EQ(other.events, QStringList({"moved"}));
    EXPECT_EQ(log, QStringList({"onFlyBack", "onEnd false"}));
}

TEST_F(IconDragControllerTest, TheZoneUnderThePointerIsTheFrontMostThenTheFirstRegistered)
{
    QWidget front, back;
    DragRecordingZone a("A", QRectF(0, 0, 100, 100));
    DragRecordingZone b("B", QRectF(0, 0, 100, 100));
    DragRecordingZone hidden("H", std::nullopt);
    QObject aLife, bLife, hiddenLife;
    controller->registerZone(&hidden, &hiddenLife);
    controller->registerZone(&a, &aLife);
    controller->registerZone(&b, &bLife);
    const QPointF point(50, 50);

    EXPECT_EQ(controller->zoneAt(point), &a); // unranked: registered first
    a.window = &back;
    b.window = &front;
    windowOrder = {&front, &back};
    EXPECT_EQ(controller->zoneAt(point), &b); // front-most window
    b.window = &back;
    EXPECT_EQ(controller->zoneAt(point), &a); // same window: registered first
    controller->registerZone(&a, &aLife);    // again: moves to the end
    EXPECT_EQ(controller->zoneAt(point), &b);
    EXPECT_EQ(controller->zoneCount(), 3);
    EXPECT_EQ(controller->zoneAt(QPointF(150, 50)), nullptr);
}

TEST_F(IconDragControllerTest, AZoneSizesTheIconByWidthKeepingTheGrabUnderThePointer)
{
    struct Case {
        QRectF origin;
        QPointF grabAt; // where the pointer holds the image at the start
        QSizeF expected;
        QPointF pinned; // the image point that must stay under the pointer, as a fraction
    };
    const std::vector<Case> cases = {
        {QRectF(0, 0, 80, 40), QPointF(40, 20), QSizeF(64, 32), QPointF(0.5, 0.5)},
        {QRectF(0, 0, 0, 40), QPointF(0, 20), QSizeF(64, 64), QPointF(0.5, 0.5)},
        {QRectF(0, 0, 80, 40), QPointF(0, 40), QSizeF(64, 32), QPointF(0, 1)}, // lower-left corner
    };
    DragRecordingZone zone("A", QRectF(100, 100, 200, 200));
    zone.displayWidth = 64;
    QObject life;
    controller->registerZone(&zone, &life);
    for (const Case& entry : cases) {
        pointer = entry.grabAt;
        begin(IconDragItem{IconDragItem::Kind::quickApp, "app"}, entry.origin);
        const QPointF over(200, 200);
        controller->moved(over);
        const QRectF frame = controller->window()->imageFrame();
        EXPECT_EQ(frame.size(), entry.expected);
        EXPECT_EQ(frame.topLeft() + QPointF(frame.width() * entry.pinned.x(), frame.height() * entry.pinned.y()), over);
        controller->cancelImmediately();
    }
}

TEST_F(IconDragControllerTest, ThePanelHidingEndsTheDragAtOnceWithoutAFlight)
{
    DragRecordingZone zone("A", QRectF(0, 0, 100, 100));
    QObject life;
    controller->registerZone(&zone, &life);
    begin();
    QPointer<IconDragWindow> window = controller->window();
    controller->moved(QPointF(50, 50));
    notifications.post(IconDragController::panelDidHideNotification);
    EXPECT_EQ(log, QStringList({"onEnd false"}));
    EXPECT_EQ(zone.events, QStringList({"moved", "exited"}));
    EXPECT_FALSE(IconDragController::isDragging());
    EXPECT_TRUE(!window || !window->isVisible());
    EXPECT_EQ(controller->landingCount(), 0);
    // Not observed once the drag is over.
    EXPECT_EQ(notifications.observerCount(IconDragController::panelDidHideNotification), 0);
}

TEST_F(IconDragControllerTest, ADockTileFlyingBackPutsItsTileBackInTheOrder)
{
    motion = false;
    begin(IconDragItem{IconDragItem::Kind::dockTile, "s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03"});
    controller->released(QPointF(900, 900));
    EXPECT_EQ(log, QStringList({"onFlyBack", "restoreOrigin s:E7A4D950-00B1-4D8C-A6A4-6B2E1A1B1F03", "onEnd false"}));

    dockRestores.clear();

    // An application from the drawer has no dock slot; a cancelled tile drag restores nothing.
    begin(IconDragItem{IconDragItem::Kind::quickApp, "app"});
    controller->flyBack();
    begin(IconDragItem{IconDragItem::Kind::dockTile, "a:x"});
    controller->cancelImmediately();
    EXPECT_TRUE(dockRestores.isEmpty());
}

// A drag begun while the previous icon still lands keeps its flag when that landing ends: hover
// effects and refreshes must keep waiting for the new drag.
TEST_F(IconDragControllerTest, ADragBegunDuringALandingStaysADragWhenTheLandingEnds)
{
    begin();
    controller->released(QPointF(300, 300)); // flies back for 0.18 s
    std::optional<bool> secondEnded;
    controller->begin(IconDragItem{IconDragItem::Kind::quickApp, "second"}, icon(), QRectF(0, 0, 10, 10),
                      std::nullopt, {}, [&](bool committed) { secondEnded = committed; });
    scheduler.advance(seconds(0.2));
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_TRUE(controller->session);
    EXPECT_TRUE(IconDragController::isDragging());
    motion = false;
    controller->released(QPointF(300, 300));
    EXPECT_EQ(secondEnded, std::optional<bool>(false));
    EXPECT_FALSE(IconDragController::isDragging());
}

TEST_F(IconDragControllerTest, BeginningAgainCancelsTheDragUnderWay)
{
    begin();
    begin(IconDragItem{IconDragItem::Kind::quickApp, "other"});
    EXPECT_EQ(log, QStringList({"onEnd false"}));
    EXPECT_EQ(controller->session->item.key, "other");
}

TEST(IconDragImageTest, ALiftedIconGrowsAboutItsCentreOnlyWithMotion)
{
    struct Case {
        QRectF rect;
        bool motion;
        QRectF frame;
    };
    const std::vector<Case> cases = {
        {QRectF(0, 0, 100, 50), true, QRectF(-7, -3.5, 114, 57)},
        {QRectF(0, 0, 100, 50), false, QRectF(0, 0, 100, 50)},
        {QRectF(10, 10, 50, 50), true, QRectF(6.5, 6.5, 57, 57)},
    };
    for (const Case& entry : cases) {
        const QRectF got = IconDragImage::frame(entry.rect, entry.motion);
        EXPECT_NEAR(got.x(), entry.frame.x(), 1e-9);
        EXPECT_NEAR(got.y(), entry.frame.y(), 1e-9);
        EXPECT_NEAR(got.width(), entry.frame.width(), 1e-9);
        EXPECT_NEAR(got.height(), entry.frame.height(), 1e-9);
    }
}

TEST(IconDragWindowTest, TheFloatingIconIsAClickThroughWindowThatTakesNoFocus)
{
    QWidget focused;
    focused.show();
    focused.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&focused));
    // Owned by a view of the focused window, as the dock row's is.
    auto* window = new IconDragWindow(&focused);
    QPixmap image(8, 8);
    image.fill(Qt::red);
    window->present(image, QRectF(10, 10, 20, 20), QPointF(0.5, 0.5));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::activeWindow(), &focused); // showing it took no focus
    const Qt::WindowFlags flags = window->windowFlags();
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::ToolTip);
    for (const Qt::WindowType flag : {Qt::FramelessWindowHint, Qt::WindowDoesNotAcceptFocus, Qt::WindowTransparentForInput})
        EXPECT_TRUE(flags.testFlag(flag)) << flag;
}

// Real mouse events on real widgets reach the controller through its application event filter: a
// press on a tile starts the drag, the moves carry the icon over another window's zone and the
// release drops it there; the widget under the press never sees the swallowed events.
class IconDragRealEventsTest : public IconDragControllerTest {};

TEST_F(IconDragRealEventsTest, PressMoveAndReleaseOnWidgetsDriveTheDrag)
{
    motion = false;
    struct Tile : QWidget {
        std::function<void()> pressed;
        int moves = 0, releases = 0;
        void mousePressEvent(QMouseEvent*) override { pressed(); }
        void mouseMoveEvent(QMouseEvent*) override { ++moves; }
        void mouseReleaseEvent(QMouseEvent*) override { ++releases; }
    } tile;
    tile.setGeometry(100, 100, 64, 64);
    QWidget target;
    target.setGeometry(400, 100, 200, 200);
    tile.show();
    target.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&target));

    DragRecordingZone zone("A", QRectF(target.mapToGlobal(QPoint(0, 0)), target.size()));
    zone.window = &target;
    QObject life;
    controller->registerZone(&zone, &life);
    QPointF pressedAt;
    tile.pressed = [&] {
        pressedAt = pointer = tile.mapToGlobal(QPointF(32, 32));
        begin(IconDragItem{IconDragItem::Kind::quickApp, "app"}, QRectF(tile.mapToGlobal(QPointF(0, 0)), QSizeF(64, 64)));
    };

    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(32, 32));
    ASSERT_TRUE(controller->session);
    const QPoint overTarget = tile.mapFromGlobal(target.mapToGlobal(QPoint(100, 100)));
    QTest::mouseMove(&tile, QPoint(40, 40));
    EXPECT_EQ(controller->window()->imageFrame().center(), tile.mapToGlobal(QPointF(40, 40)));
    QTest::mouseMove(&tile, overTarget);
    EXPECT_EQ(zone.events, QStringList({"moved"}));
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, overTarget);
    EXPECT_EQ(zone.events, QStringList({"moved", "dropped", "commit"}));
    EXPECT_EQ(ended, std::optional<bool>(true));
    EXPECT_EQ(tile.moves, 0);
    EXPECT_EQ(tile.releases, 0);

    // With no drag the same events reach the widget.
    tile.pressed = [] {};
    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseMove(&tile, QPoint(6, 6));
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(6, 6));
    EXPECT_EQ(tile.moves, 1);
    EXPECT_EQ(tile.releases, 1);
}

TEST_F(IconDragRealEventsTest, EscapeMidDragFliesTheIconBackToItsTile)
{
    struct Tile : QWidget {
        std::function<void()> pressed;
        void mousePressEvent(QMouseEvent*) override { pressed(); }
    } tile;
    tile.setGeometry(100, 100, 64, 64);
    tile.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tile));
    const QRectF origin(tile.mapToGlobal(QPointF(0, 0)), QSizeF(64, 64));
    tile.pressed = [&] {
        pointer = tile.mapToGlobal(QPointF(32, 32));
        begin(IconDragItem{IconDragItem::Kind::quickApp, "app"}, origin);
    };
    QTest::mousePress(&tile, Qt::LeftButton, {}, QPoint(32, 32));
    QTest::mouseMove(&tile, QPoint(300, 300));
    QPointer<IconDragWindow> window = controller->window();
    QTest::keyClick(&tile, Qt::Key_Escape);
    scheduler.advance(seconds(0.18));
    EXPECT_EQ(log, QStringList({"onFlyBack", "onEnd false"}));
    EXPECT_EQ(window->imageFrame(), origin);
    QTest::mouseRelease(&tile, Qt::LeftButton, {}, QPoint(300, 300));
}

} // namespace
