#include "Views/RunningAppsList/RunningAppsView.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Quaymark/Views/Apps/RunningAppsFixtures.hpp"
#include "Services/Panel/PanelController.hpp"
#include "Services/Apps/ShadowrocketService.hpp"
#include "Persistence/QuaymarkSetting.hpp"
#include "Support/Apps/AppIconView.hpp"
#include "Support/Apps/AppNameTooltip.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/RunningAppsList/QuaymarkDragSession.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Views/RunningAppsList/Drag/QuaymarkDragProvider.hpp"

#include <QApplication>
#include <QDropEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QVariantAnimation>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

using namespace quaymark;
using namespace quaymark::testing;

namespace {

// Motion as the tests found it, whatever they end with.
struct MotionGuard {
    ~MotionGuard() { QuaymarkMotion::setReduceMotion(false); }
};

// An icon as applications draw theirs: the artwork in the middle 80 % of the canvas.
QIcon paddedIcon(const QColor& colour)
{
    QPixmap pixmap(100, 100);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.fillRect(QRect(10, 10, 80, 80), colour);
    painter.end();
    return QIcon(pixmap);
}

// Runs every animation of the widget to `milliseconds` into it, as the clock would.
void advanceAnimations(QWidget* widget, int milliseconds)
{
    for (auto* animation : widget->findChildren<QVariantAnimation*>())
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(std::min(milliseconds, animation->duration()));
}

class HorizontalTileStripTest : public RunningAppsViewFixture {
protected:
    // The views report to the fixture's lists: they go first.
    void TearDown() override { qDeleteAll(root.findChildren<RunningAppsView*>(Qt::FindDirectChildrenOnly)); }

    RunningAppsView* make(RunningAppsContentScope scope = RunningAppsContentScope::horizontalOnly)
    {
        RunningAppsViewCallbacks callbacks;
        callbacks.onHorizontalAppHover = [this](const RunningAppInfo& app, bool hovering, const QRectF&,
                                                const HorizontalAppHoverPresentation&) {
            hovers.append({app.id, hovering});
            hoveredRecords.append(app);
        };
        auto* view = new RunningAppsView(scope, &model, &state, std::move(callbacks), &root);
        view->setGeometry(0, 0, 300, 500);
        view->show();
        root.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&root));
        return view;
    }

    static void send(QWidget* widget, QEvent::Type type, QPoint point, Qt::MouseButton button = Qt::LeftButton)
    {
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(button);
        QMouseEvent event(type, QPointF(point), QPointF(widget->mapToGlobal(point)),
                          type == QEvent::MouseMove ? Qt::NoButton : button, held, Qt::NoModifier);
        QApplication::sendEvent(widget, &event);
    }

    // Qt drops a move to where the pointer already is; the strip is told directly.
    static void hover(QWidget* widget, QPoint point) { send(widget, QEvent::MouseMove, point, Qt::NoButton); }

    // Presses on tile `from` and moves far enough for the drag to start.
    static void startDrag(HorizontalTileStrip* strip, int from)
    {
        const QPoint start = strip->tileFrame(from).center();
        send(strip, QEvent::MouseButtonPress, start);
        send(strip, QEvent::MouseMove, start + QPoint(QApplication::startDragDistance() + 1, 0));
    }

    // Just right of tile i's horizontal centre.
    static QPoint pastCentreOf(HorizontalTileStrip* strip, int index)
    {
        return strip->tileFrame(index).center() + QPoint(2, 0);
    }

    QStringList savedOrder() const
    {
        return store->withConfiguration(
            [](const QuaymarkConfiguration& configuration) { return configuration.runningApps.horizontalOrder; });
    }

    QString id(int index) const { return state.apps[index].id; }

    QList<std::pair<QString, bool>> hovers;
    QList<RunningAppInfo> hoveredRecords;
};

} // namespace

// --- Current records ---------------------------------------------------------------------------

TEST_F(HorizontalTileStripTest, ARelaunchedApplicationIsActivatedAndHoveredWithItsNewProcess)
{
    feed();
    auto* strip = make()->tileStrip();
    hover(strip, strip->tileFrame(1).center());
    ASSERT_EQ(hovers.size(), 1);

    // Mail relaunches: same id, new process and a window; nothing drawn changes.
    state.apps[1] = makeApp(QStringLiteral("com.apple.mail"), QStringLiteral("Mail"), 42,
                            {makeWindow(421, 42, QStringLiteral("Inbox"))}, 3);
    state.apps[1].icon = model.horizontalApps()[1].icon;
    feed();
    EXPECT_EQ(strip->tileIDs(), (QStringList{id(0), id(1), id(2)}));
    EXPECT_EQ(hovers.size(), 1) << "the hovered tile did not change, so nothing is reported again";
    ASSERT_NE(strip->tileApp(1), nullptr);
    EXPECT_EQ(strip->tileApp(1)->pid, 42);

    QTest::mouseClick(strip, Qt::LeftButton, {}, strip->tileFrame(1).center());
    EXPECT_EQ(state.activatedAppPIDs, (QList<qint32>{42}));

    // Hovering it again hands out the new record with its window.
    hover(strip, strip->tileFrame(2).center());
    hover(strip, strip->tileFrame(1).center());
    ASSERT_FALSE(hoveredRecords.isEmpty());
    EXPECT_EQ(hoveredRecords.last().pid, 42);
    ASSERT_EQ(hoveredRecords.last().windows.size(), 1);
    EXPECT_EQ(hoveredRecords.last().windows.first().id, 421u);
}

TEST_F(HorizontalTileStripTest, AReloadLeavesTheHoveredTileThenHoversTheTileNowUnderThePointer)
{
    feed();
    auto* strip = make()->tileStrip();
    hover(strip, strip->tileFrame(1).center());
    hovers.clear();

    // A badge elsewhere changes: the hovered tile stays where it is, nothing is reported.
    state.apps[2].notificationBadgeCount = 5;
    feed();
    EXPECT_TRUE(hovers.isEmpty());
    EXPECT_EQ(strip->hoveredIndex(), 1);

    // Mail quits: it is left first, then Terminal, now in its place, is entered.
    const QString mail = id(1);
    state.apps.removeAt(1);
    feed();
    ASSERT_EQ(hovers.size(), 2);
    EXPECT_EQ(hovers[0], std::make_pair(mail, false));
    EXPECT_EQ(hovers[1], std::make_pair(id(1), true));
    EXPECT_EQ(strip->hoveredIndex(), 1);

    // Terminal quits too: the pointer is over no tile now.
    hovers.clear();
    const QString terminal = id(1);
    state.apps.removeAt(1);
    feed();
    ASSERT_EQ(hovers.size(), 1);
    EXPECT_EQ(hovers[0], std::make_pair(terminal, false));
    EXPECT_EQ(strip->hoveredIndex(), -1);
}

TEST_F(HorizontalTileStripTest, EveryScopeShowsTheSavedOrderAndADragThereReordersAndSavesIt)
{
    const QString a = id(0), b = id(1), c = id(2);
    for (auto scope : {RunningAppsContentScope::horizontalTiles, RunningAppsContentScope::horizontalOnly,
                       RunningAppsContentScope::all}) {
        SCOPED_TRACE(int(scope));
        store->updateConfiguration([](QuaymarkConfiguration& configuration) { configuration.runningApps.horizontalOrder = {}; });
        horizontalOrder = {c, b};
        feed();
        auto* view = make(scope);
        auto* strip = view->tileStrip();
        EXPECT_EQ(strip->tileIDs(), (QStringList{c, b, a}));
        EXPECT_TRUE(strip->allowsReorder());

        startDrag(strip, 0);
        ASSERT_TRUE(strip->isDragging());
        send(strip, QEvent::MouseMove, pastCentreOf(strip, 2));
        send(strip, QEvent::MouseButtonRelease, pastCentreOf(strip, 2));
        EXPECT_EQ(savedOrder(), (QStringList{b, a, c}));

        // The panel feeds the saved order back.
        horizontalOrder = savedOrder();
        feed();
        EXPECT_EQ(strip->tileIDs(), (QStringList{b, a, c}));
        EXPECT_TRUE(state.activatedApps.isEmpty());
        delete view;
    }
}

TEST_F(HorizontalTileStripTest, TheDraggedIconFollowsThePointerFromWhereItWasGrabbed)
{
    feed();
    auto* strip = make()->tileStrip();
    EXPECT_EQ(strip->dragImageFrame(), std::nullopt);

    const MotionGuard motion;
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced);
        QuaymarkMotion::setReduceMotion(reduced);
        // Grabbed left of and below the icon's centre.
        const QRect tile = strip->tileFrame(1);
        const QPoint press = tile.center() + QPoint(-6, 4);
        send(strip, QEvent::MouseButtonPress, press);
        const QPoint start = press + QPoint(QApplication::startDragDistance() + 1, 0);
        send(strip, QEvent::MouseMove, start);
        ASSERT_TRUE(strip->isDragging());
        const auto frame = strip->dragImageFrame();
        ASSERT_TRUE(frame.has_value());

        // The image covers the tile with the room around it for badges, 7 % larger on each side
        // while motion is allowed; the grabbed point stays under the pointer.
        const QRectF area = QRectF(tile).adjusted(-strip->overhang(), -strip->overhang(), strip->overhang(), strip->overhang());
        const double growth = reduced ? 1.0 : 1.14;
        EXPECT_NEAR(frame->width(), area.width() * growth, 0.01);
        EXPECT_NEAR(frame->height(), area.height() * growth, 0.01);
        const QPointF grab((press.x() - area.x()) / area.width(), (press.y() - area.y()) / area.height());
        auto underPointer = [&](QPointF pointer) {
            const auto now = strip->dragImageFrame();
            return QPointF((pointer.x() - now->x()) / now->width(), (pointer.y() - now->y()) / now->height());
        };
        const QPointF global(strip->mapToGlobal(start));
        EXPECT_NEAR(underPointer(global).x(), grab.x(), 0.01);
        EXPECT_NEAR(underPointer(global).y(), grab.y(), 0.01);

        // Anywhere the pointer goes, beyond the strip too, the image goes with it.
        const QPoint far(strip->width() + 60, strip->height() + 35);
        send(strip, QEvent::MouseMove, far);
        const QPointF farGlobal(strip->mapToGlobal(far));
        EXPECT_NEAR(underPointer(farGlobal).x(), grab.x(), 0.01);
        EXPECT_NEAR(underPointer(farGlobal).y(), grab.y(), 0.01);
        auto* window = strip->findChild<IconDragWindow*>();
        ASSERT_NE(window, nullptr);
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->windowFlags().testFlag(Qt::WindowTransparentForInput));
        // It shows the icon: opaque at the icon's centre.
        const QImage shown = window->grab().toImage();
        const QPointF centre = (QRectF(tile).center() - area.topLeft()) * growth;
        EXPECT_EQ(shown.pixelColor(centre.toPoint()).alpha(), 255);

        send(strip, QEvent::MouseButtonRelease, far);
        EXPECT_FALSE(strip->isDragging());
        EXPECT_EQ(strip->dragImageFrame(), std::nullopt);
        EXPECT_FALSE(window->isVisible());
    }
}

TEST_F(HorizontalTileStripTest, PixmapCacheKeepsOnlyTheIconsShown)
{
    feed();
    auto* strip = make()->tileStrip();
    strip->grab();
    EXPECT_EQ(strip->cachedPixmapCount(), 3);

    // A new icon and two quits: only the one icon drawn now is kept.
    state.apps.remove(1, 2);
    QPixmap other(64, 64);
    other.fill(Qt::black);
    state.apps[0].icon = QIcon(other);
    feed();
    strip->grab();
    EXPECT_EQ(strip->cachedPixmapCount(), 1);
}

namespace {
// Collects the areas a widget is asked to paint.
class TileStripPaintAreas final : public QObject {
public:
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};
} // namespace

// A badge that changes on one tile paints that tile again, not the strip; the strip then draws as
// one built afresh with the new badge.
TEST_F(HorizontalTileStripTest, AChangedBadgePaintsOnlyItsOwnTile)
{
    feed();
    auto* strip = make()->tileStrip();
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
    TileStripPaintAreas areas;
    strip->installEventFilter(&areas);

    state.apps[1].notificationBadgeCount = 7;
    feed();
    QApplication::processEvents();
    EXPECT_TRUE((QRegion(strip->tileFrame(1)) - areas.painted).isEmpty());
    EXPECT_FALSE(areas.painted.intersects(QRect(strip->tileFrame(0).center(), QSize(1, 1))));
    EXPECT_FALSE(areas.painted.intersects(QRect(strip->tileFrame(2).center(), QSize(1, 1))));

    const QImage updated = strip->grab().toImage();
    auto* fresh = make()->tileStrip();
    fresh->resize(strip->size());
    EXPECT_EQ(updated, fresh->grab().toImage());
    EXPECT_EQ(strip->cachedPixmapCount(), 3);
}

TEST_F(HorizontalTileStripTest, ANewOrderGlidesTheTilesOnlyWithMotionAllowed)
{
    feed();
    auto* strip = make()->tileStrip();
    const QPointF first = strip->drawnTileOrigin(0);
    const QPointF third = strip->drawnTileOrigin(2);
    const QString terminal = id(2);

    // Reduced motion: Terminal stands in its new place at once.
    QuaymarkMotion::setReduceMotion(true);
    horizontalOrder = {terminal};
    feed();
    EXPECT_FALSE(strip->isAnimatingTiles());
    EXPECT_EQ(strip->drawnTileOrigin(0), first);

    // With motion Terminal starts where it was drawn and arrives after the animation.
    QuaymarkMotion::setReduceMotion(false);
    horizontalOrder = {};
    feed();
    ASSERT_EQ(strip->tileIDs().last(), terminal);
    EXPECT_TRUE(strip->isAnimatingTiles());
    EXPECT_EQ(strip->drawnTileOrigin(2), first);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !strip->isAnimatingTiles(); }, 2000));
    EXPECT_EQ(strip->drawnTileOrigin(2), third);
    // A change that moves nothing does not animate.
    state.apps[0].notificationBadgeCount = 9;
    feed();
    EXPECT_FALSE(strip->isAnimatingTiles());
}

// --- Drag to reorder ---------------------------------------------------------------------------

TEST_F(HorizontalTileStripTest, DraggingATilePastAnotherReordersLiveAndTheDropSavesTheOrder)
{
    // A saved id of an application that is not running drops out of the order the drop stores.
    horizontalOrder = {id(0), QStringLiteral("bundle:com.example.Gone"), id(1), id(2)};
    feed();
    auto* strip = make()->tileStrip();
    const QString a = id(0), b = id(1), c = id(2);

    startDrag(strip, 0);
    ASSERT_TRUE(strip->isDragging());
    EXPECT_EQ(strip->draggedAppID(), a);
    EXPECT_TRUE(state.activatedApps.isEmpty()) << "a drag is no click";

    // Past the centre of tile 1 the dragged tile moves behind it, past tile 2 behind that one.
    send(strip, QEvent::MouseMove, pastCentreOf(strip, 1));
    EXPECT_EQ(strip->tileIDs(), (QStringList{b, a, c}));
    send(strip, QEvent::MouseMove, pastCentreOf(strip, 2));
    EXPECT_EQ(strip->draftOrder(), (QStringList{b, c, a}));
    EXPECT_EQ(strip->tileIDs(), (QStringList{b, c, a}));
    EXPECT_TRUE(savedOrder().isEmpty()) << "nothing is saved before the drop";

    send(strip, QEvent::MouseButtonRelease, pastCentreOf(strip, 2));
    EXPECT_FALSE(strip->isDragging());
    EXPECT_EQ(savedOrder(), (QStringList{b, c, a}));
    EXPECT_TRUE(state.activatedApps.isEmpty());

    // The panel feeds the saved order back: the strip stays as dropped.
    horizontalOrder = savedOrder();
    feed();
    EXPECT_EQ(strip->tileIDs(), (QStringList{b, c, a}));
}

TEST_F(HorizontalTileStripTest, TheDropAreaTakesOnlyItsOwnTileDragAndSavesWhereItLands)
{
    feed();
    auto* strip = make()->tileStrip();
    const QString a = id(0), b = id(1), c = id(2);
    // As a drag arrives: it enters first; moves and the drop reach only a strip that took the entry.
    auto enter = [&](const QMimeData& data, QPoint point) {
        QDragEnterEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
        return event.isAccepted() && event.dropAction() == Qt::MoveAction;
    };
    auto dragMove = [&](const QMimeData& data, QPoint point) {
        if (!enter(data, point))
            return false;
        QDragMoveEvent event(point, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
        return event.isAccepted() && event.dropAction() == Qt::MoveAction;
    };
    auto drop = [&](const QMimeData& data, QPoint point) {
        if (!enter(data, point))
            return false;
        QDropEvent event(QPointF(point), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(strip, &event);
        return event.isAccepted();
    };
    const auto payloadA = QuaymarkDragProvider::runningAppPasteboardItem(state.apps[0]);
    const auto payloadC = QuaymarkDragProvider::runningAppPasteboardItem(state.apps[2]);
    const QPoint end = pastCentreOf(strip, 2);

    // No tile drag under way: even a running-app payload is refused.
    EXPECT_FALSE(dragMove(*payloadA, end));
    EXPECT_FALSE(drop(*payloadA, end));

    strip->beginDrag(state.apps[0]);
    ASSERT_TRUE(strip->isDragging());
    // Another source dragging another application: refused, nothing moves.
    EXPECT_FALSE(dragMove(*payloadC, end));
    EXPECT_FALSE(drop(*payloadC, end));
    EXPECT_EQ(strip->draftOrder(), (QStringList{a, b, c}));

    // Its own tile: the tile follows the slot, the target is the tile it sits in front of.
    EXPECT_TRUE(dragMove(*payloadA, pastCentreOf(strip, 1)));
    EXPECT_EQ(strip->draftOrder(), (QStringList{b, a, c}));
    EXPECT_EQ(strip->dropTargetAppID(), c);
    EXPECT_TRUE(drop(*payloadA, end));
    EXPECT_EQ(savedOrder(), (QStringList{b, c, a}));
    EXPECT_FALSE(strip->isDragging());
}

TEST_F(HorizontalTileStripTest, TheDraggedTileIsInvisibleInPlace)
{
    feed();
    auto* strip = make()->tileStrip();
    const QPoint centre = strip->tileFrame(1).center();
    auto drawn = [&] {
        const QImage image = strip->grab().toImage();
        return image.pixelColor(centre) != image.pixelColor(1, 1); // the corner shows the background
    };
    EXPECT_TRUE(drawn());
    startDrag(strip, 1);
    ASSERT_TRUE(strip->isDragging());
    EXPECT_EQ(strip->tileIDs()[1], id(1));
    EXPECT_FALSE(drawn());
    strip->finishDrag();
    EXPECT_TRUE(drawn());
}

// A tile whose bundle is an application entry travels as a dragged application: the drag is
// marked on the program's drag session while it runs and finished with it.
TEST_F(HorizontalTileStripTest, ATileDragOfAnApplicationMarksAndFinishesTheApplicationDrag)
{
    QuaymarkDragSession& session = QuaymarkDragSession::shared();
    int holds = 0, releases = 0;
    // The shared session's callbacks come back before the counters go, however the test ends.
    struct RestoreSessionCallbacks {
        QuaymarkDragSession& session;
        std::function<void()> begin = session.beginAppDrag;
        std::function<void()> end = session.endAppDrag;
        ~RestoreSessionCallbacks()
        {
            session.beginAppDrag = begin;
            session.endAppDrag = end;
        }
    } restore{session};
    session.beginAppDrag = [&] { ++holds; };
    session.endAppDrag = [&] { ++releases; };
    state.apps[0].bundleURL = QUrl::fromLocalFile(QStringLiteral("/Applications/Safari.app"));
    feed();
    auto* strip = make()->tileStrip();

    startDrag(strip, 0);
    ASSERT_TRUE(strip->isDragging());
    ASSERT_TRUE(session.launchpadAppPayload());
    EXPECT_EQ(session.launchpadAppPayload()->id, id(0));
    EXPECT_EQ(session.launchpadAppPayload()->appPath, QStringLiteral("/Applications/Safari.app"));
    strip->finishDrag();
    EXPECT_FALSE(session.launchpadAppPayload());
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(releases, 1);

    startDrag(strip, 1); // Mail has no bundle: its tile travels as a running application only
    ASSERT_TRUE(strip->isDragging());
    EXPECT_FALSE(session.launchpadAppPayload());
    strip->finishDrag();
    EXPECT_EQ(holds, 1);
    EXPECT_EQ(releases, 1);
}

TEST_F(HorizontalTileStripTest, CancelledOrInterruptedDragsRestoreTheOrderAndSaveNothing)
{
    struct Case {
        const char* name;
        std::function<void(RunningAppsView*)> end;
    };
    const QList<Case> cases = {
        {"escape", [](RunningAppsView* view) {
             QTest::keyClick(view->tileStrip(), Qt::Key_Escape);
         }},
        {"released outside the strip", [](RunningAppsView* view) {
             send(view->tileStrip(), QEvent::MouseButtonRelease, QPoint(5, view->tileStrip()->height() + 40));
         }},
        {"another button", [](RunningAppsView* view) {
             send(view->tileStrip(), QEvent::MouseButtonPress, QPoint(5, 5), Qt::RightButton);
         }},
        {"panel hidden", [](RunningAppsView*) {
             NotificationCenter::shared().post(PanelController::didHideNotification);
         }},
        {"font size changed", [](RunningAppsView* view) {
             QuaymarkSetting<double> fontSize(QStringLiteral("Quaymark.panelFontSize"), 14);
             fontSize.setOwner(view);
             fontSize.setValue(fontSize.value() + 2);
         }},
        {"column hidden", [](RunningAppsView* view) { view->hide(); }},
    };
    feed();
    const QStringList original{id(0), id(1), id(2)};
    for (const auto& c : cases) {
        auto* view = make();
        auto* strip = view->tileStrip();
        startDrag(strip, 0);
        send(strip, QEvent::MouseMove, pastCentreOf(strip, 2));
        ASSERT_EQ(strip->tileIDs(), (QStringList{id(1), id(2), id(0)})) << c.name;

        c.end(view);
        EXPECT_FALSE(strip->isDragging()) << c.name;
        EXPECT_EQ(strip->draggedAppID(), std::nullopt) << c.name;
        EXPECT_EQ(strip->tileIDs(), original) << c.name;
        // A release after the end is a plain release: nothing saved, nothing activated.
        send(strip, QEvent::MouseButtonRelease, pastCentreOf(strip, 2));
        EXPECT_TRUE(savedOrder().isEmpty()) << c.name;
        EXPECT_TRUE(state.activatedApps.isEmpty()) << c.name;
        strip->finishDrag(); // ending twice does nothing
        EXPECT_EQ(strip->tileIDs(), original) << c.name;
        delete view;
    }
}

TEST_F(HorizontalTileStripTest, AnApplicationQuittingDuringADragLeavesTheStripAndItsDropSavesNothing)
{
    feed();
    auto* strip = make()->tileStrip();
    startDrag(strip, 0);
    send(strip, QEvent::MouseMove, pastCentreOf(strip, 1));
    const QString mail = id(1);
    state.apps.removeAt(1); // Mail quits; its id stays in the draft
    feed();
    EXPECT_TRUE(strip->draftOrder().contains(mail));
    EXPECT_FALSE(strip->tileIDs().contains(mail));
    EXPECT_EQ(strip->tileIDs().size(), 2);

    // The dragged application itself quits: the drop is refused.
    const QString safari = id(0);
    state.apps.removeAt(0);
    feed();
    EXPECT_EQ(strip->tileIDs(), (QStringList{id(0)}));
    EXPECT_FALSE(strip->commitDrop());
    EXPECT_FALSE(strip->isDragging());
    EXPECT_TRUE(savedOrder().isEmpty());
}

// --- Presentation ------------------------------------------------------------------------------

TEST(HorizontalTileStrip, TheRunningLightsFrameIsEightByThreeEndingSixPointsBelowTheIcon)
{
    struct Case {
        QRectF icon;
        QRectF light;
    };
    const QList<Case> cases = {
        {QRectF(0, 0, 34, 34), QRectF(13, 37, 8, 3)},
        {QRectF(10, 20, 64, 64), QRectF(38, 87, 8, 3)},
        {QRectF(5.5, 2.25, 22, 22), QRectF(12.5, 27.25, 8, 3)},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HorizontalTileStrip::runningLightFrame(c.icon), c.light);
        EXPECT_DOUBLE_EQ(c.light.bottom() - c.icon.bottom(), 6);
    }
}

TEST_F(HorizontalTileStripTest, TheRunningLightIsDrawnApartFromTheIconAndOnlyForRunningApplications)
{
    state.apps[0].icon = paddedIcon(QColor(20, 120, 220));
    state.apps[1].icon = paddedIcon(QColor(20, 120, 220));
    state.apps[1].isRunning = false;
    feed();
    auto* strip = make()->tileStrip();
    const QImage image = strip->grab().toImage();
    const QColor background = image.pixelColor(1, 1);
    // The pixel in the icon's middle column, `row` pixels below its frame's bottom edge.
    auto at = [&](int tile, int row) {
        const QRect frame = strip->tileFrame(tile);
        return image.pixelColor(frame.x() + frame.width() / 2, frame.y() + frame.height() + row);
    };
    // Running: the icon's artwork ends above its frame's bottom edge, a gap, then the light's dot
    // in the three rows 3 to 6 points below the edge, then nothing.
    EXPECT_EQ(at(0, -4), QColor(20, 120, 220));
    for (int row : {0, 1, 2, 6, 7})
        EXPECT_EQ(at(0, row), background) << row;
    for (int row : {3, 4, 5}) {
        EXPECT_NE(at(0, row), background) << row;
        EXPECT_LT(at(0, row).lightness(), background.lightness()) << row;
    }
    // Not running: no light.
    for (int row : {3, 4, 5})
        EXPECT_EQ(at(1, row), background) << row;
}

TEST_F(HorizontalTileStripTest, TheHoveredTileGrowsAboutItsCentreOnlyWithMotionAndNotWhileDragging)
{
    const MotionGuard motion;
    feed();
    auto* strip = make()->tileStrip();
    // Below the icon's artwork (its 41.5 points reach 20.7 from the centre) but within it once
    // magnified (23.6), and beside the light.
    auto magnifiedOnly = [&](int tile) {
        const QImage image = strip->grab().toImage();
        return image.pixelColor(strip->tileFrame(tile).center() + QPoint(10, 22)) != image.pixelColor(1, 1);
    };
    EXPECT_FALSE(magnifiedOnly(1));

    hover(strip, strip->tileFrame(1).center());
    EXPECT_DOUBLE_EQ(strip->tileScale(1), 1.0) << "it grows over 0.14 s";
    advanceAnimations(strip, 140);
    EXPECT_DOUBLE_EQ(strip->tileScale(1), HorizontalTileStrip::kMagnifiedScale);
    EXPECT_DOUBLE_EQ(strip->tileScale(0), 1.0);
    EXPECT_TRUE(magnifiedOnly(1));

    // Moving on: one shrinks while the other grows.
    hover(strip, strip->tileFrame(2).center());
    advanceAnimations(strip, 70);
    EXPECT_GT(strip->tileScale(1), 1.0);
    EXPECT_LT(strip->tileScale(1), HorizontalTileStrip::kMagnifiedScale);
    EXPECT_GT(strip->tileScale(2), 1.0);
    advanceAnimations(strip, 140);
    EXPECT_DOUBLE_EQ(strip->tileScale(1), 1.0);
    EXPECT_DOUBLE_EQ(strip->tileScale(2), HorizontalTileStrip::kMagnifiedScale);
    EXPECT_FALSE(magnifiedOnly(1));

    // A drag keeps every tile at its size.
    startDrag(strip, 2);
    ASSERT_TRUE(strip->isDragging());
    for (int i = 0; i < 3; ++i)
        EXPECT_DOUBLE_EQ(strip->tileScale(i), 1.0);
    strip->finishDrag();

    // Without motion nothing grows.
    QuaymarkMotion::setReduceMotion(true);
    hover(strip, QPoint(1, strip->height() - 1));
    hover(strip, strip->tileFrame(0).center());
    advanceAnimations(strip, 140);
    EXPECT_DOUBLE_EQ(strip->tileScale(0), 1.0);
    EXPECT_FALSE(magnifiedOnly(0));
}

TEST(HorizontalTileStrip, RecognisesTheVpnClientByBundleOrByItsApplicationsPath)
{
    struct Case {
        std::optional<QString> bundle;
        std::optional<QUrl> url;
        bool expected;
    };
    const QList<Case> cases = {
        {ShadowrocketService::clientBundleIdentifier(), std::nullopt, true},
        {QStringLiteral("com.example.Other"), QUrl::fromLocalFile(QStringLiteral("/Applications/Shadowrocket.app")), true},
        {std::nullopt, QUrl::fromLocalFile(QStringLiteral("/Applications/./Utilities/../Shadowrocket.app/")), true},
        {std::nullopt, QUrl::fromLocalFile(QStringLiteral("/Users/me/Applications/Shadowrocket.app")), false},
        {QStringLiteral("com.example.Other"), std::nullopt, false},
        {std::nullopt, std::nullopt, false},
    };
    for (const auto& c : cases) {
        RunningAppInfo app;
        app.bundleIdentifier = c.bundle;
        app.bundleURL = c.url;
        EXPECT_EQ(HorizontalTileStrip::isShadowrocketApp(app), c.expected)
            << c.bundle.value_or(QString()).toStdString() << " " << (c.url ? c.url->toString().toStdString() : "");
    }
}

TEST_F(HorizontalTileStripTest, TheVpnClientIsGreyAndFaintWhileDisconnected)
{
    state.apps[1] = makeApp(ShadowrocketService::clientBundleIdentifier(), QStringLiteral("Shadowrocket"), 12);
    feed();
    auto* strip = make()->tileStrip();
    const QPoint centre = strip->tileFrame(1).center();
    const QColor icon = strip->tileApp(1)->icon->pixmap(64, 64).toImage().pixelColor(32, 32);
    auto near = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) <= 3 && std::abs(a.green() - b.green()) <= 3 && std::abs(a.blue() - b.blue()) <= 3;
    };

    EXPECT_TRUE(strip->isDimmed(*strip->tileApp(1)));
    EXPECT_FALSE(strip->isDimmed(*strip->tileApp(0)));
    QImage image = strip->grab().toImage();
    const QColor background = image.pixelColor(1, 1);
    // The icon's grey at 0.28 over the background.
    const int grey = qGray(icon.rgb());
    auto blend = [&](int under) { return int(std::lround(under * 0.72 + grey * 0.28)); };
    const QColor expected(blend(background.red()), blend(background.green()), blend(background.blue()));
    EXPECT_TRUE(near(image.pixelColor(centre), expected)) << image.pixelColor(centre).name().toStdString() << " "
                                                           << expected.name().toStdString();

    state.setShadowrocketConnected(true);
    EXPECT_FALSE(strip->isDimmed(*strip->tileApp(1)));
    image = strip->grab().toImage();
    EXPECT_TRUE(near(image.pixelColor(centre), icon)) << image.pixelColor(centre).name().toStdString();
}

TEST_F(HorizontalTileStripTest, ALockedApplicationsTileCarriesTheLockBadge)
{
    feed();
    auto* strip = make()->tileStrip();
    const QRect tile = strip->tileFrame(0);
    const QRect badge = AppIconGeometry::lockBadge(tile.width(), RunningAppsMetrics::tileVisibleScale)
                            .frame.translated(tile.topLeft())
                            .toAlignedRect();
    const QImage before = strip->grab().toImage().copy(badge);
    EXPECT_FALSE(strip->isLocked(*strip->tileApp(0)));

    state.setLocked({QStringLiteral("com.apple.Safari")});
    EXPECT_TRUE(strip->isLocked(*strip->tileApp(0)));
    EXPECT_FALSE(strip->isLocked(*strip->tileApp(1)));
    EXPECT_NE(strip->grab().toImage().copy(badge), before);

    state.setLocked({});
    EXPECT_EQ(strip->grab().toImage().copy(badge), before);
}

TEST_F(HorizontalTileStripTest, TheNameTooltipShowsOnlyWithBothPreviewDrawersOff)
{
    ManualTooltipEnvironment tooltip;
    auto& scheduler = tooltip.scheduler;
    auto& pointer = tooltip.pointer;

    feed();
    auto* strip = make()->tileStrip();
    QuaymarkSetting<bool> windowPreview(QStringLiteral("Quaymark.windowPreviewEnabled"), true);
    QuaymarkSetting<bool> tabPreview(QStringLiteral("Quaymark.browserTabPreviewEnabled"), true);
    windowPreview.setOwner(&root);
    tabPreview.setOwner(&root);
    struct Case {
        bool windowPreview;
        bool tabPreview;
        QString expected;
    };
    const QList<Case> cases = {
        {true, true, QString()},
        {true, false, QString()},
        {false, true, QString()},
        {false, false, QStringLiteral("Mail")},
    };
    for (const auto& c : cases) {
        windowPreview.setValue(c.windowPreview);
        tabPreview.setValue(c.tabPreview);
        EXPECT_EQ(strip->tooltipText(*strip->tileApp(1)), c.expected);

        const QPoint centre = strip->tileFrame(1).center();
        pointer = strip->mapToGlobal(QPointF(centre));
        hover(strip, centre);
        scheduler.advance(seconds(0.2));
        EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
        scheduler.advance(seconds(0.2));
        EXPECT_EQ(AppNameTooltipWindowService::shared().visibleText(), c.expected);
        hover(strip, QPoint(1, strip->height() - 1));
        EXPECT_FALSE(AppNameTooltipWindowService::shared().isVisible());
    }
}
