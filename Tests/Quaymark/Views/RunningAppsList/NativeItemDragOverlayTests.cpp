#include "Foundation/Scheduler.hpp"
#include "Views/RunningAppsList/Drag/DragGripIcon.hpp"
#include "Views/RunningAppsList/Drag/NativeItemDragOverlay.hpp"
#include "Views/RunningAppsList/Drag/RefusedDragShake.hpp"

#include "Foundation/NotificationCenter.hpp"
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/RunningAppsList/IconDragWindow.hpp"
#include "Support/Style/QuaymarkMotion.hpp"
#include "Support/ReduceMotionEnvironment.hpp"

#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QTest>

#include <gtest/gtest.h>

#include <numbers>

using namespace quaymark;

// --- The click-or-drag rules ---------------------------------------------------------------------

TEST(NativeItemDragGesture, MovesBelowThreePointsStayAClickAndTheFirstMoveBeyondStartsOneDrag)
{
    struct Case {
        QPointF to;
        bool drags;
    };
    const NativeItemDragGesture::Options options{.canDrag = true};
    for (const Case c : {Case{{2.9, 0}, false}, Case{{2, 2}, false}, Case{{0, -3}, true}, Case{{2.2, 2.1}, true},
                         Case{{-40, 0}, true}}) {
        SCOPED_TRACE(::testing::Message() << c.to.x() << "," << c.to.y());
        NativeItemDragGesture gesture;
        gesture.press({100, 100});
        const auto kind = gesture.move(QPointF(100, 100) + c.to, options);
        EXPECT_EQ(kind.has_value(), c.drags);
        if (c.drags) {
            EXPECT_EQ(*kind, NativeItemDragKind::standard);
            // Later moves of the same press start nothing more.
            EXPECT_FALSE(gesture.move({300, 300}, options));
        }
        EXPECT_EQ(gesture.release(true), !c.drags);
        EXPECT_FALSE(gesture.isPressed());
    }
}

TEST(NativeItemDragGesture, NoClickOutsideNoDragWithoutPayloadOrPress)
{
    NativeItemDragGesture gesture;
    EXPECT_FALSE(gesture.move({50, 50}, {.canDrag = true})); // no press recorded
    EXPECT_FALSE(gesture.release(true));
    gesture.press({0, 0});
    EXPECT_FALSE(gesture.release(false)); // released outside the item
    gesture.press({0, 0});
    EXPECT_FALSE(gesture.move({50, 50}, {.canDrag = false}));
    EXPECT_TRUE(gesture.release(true));

    // A refused drag keeps the press: no click, and the press's end is still reported.
    gesture.press({0, 0});
    EXPECT_EQ(gesture.move({5, 0}, {.canDrag = true, .refuses = true}), NativeItemDragKind::refused);
    EXPECT_TRUE(gesture.isPressed());
    EXPECT_FALSE(gesture.release(true));
    EXPECT_FALSE(gesture.releasePress());
}

TEST(NativeItemDragGesture, TheKindFollowsRefusalIconReorderAndWindow)
{
    using O = NativeItemDragGesture::Options;
    struct Case {
        O options;
        NativeItemDragKind kind;
    };
    const std::vector<Case> cases{
        {{.canDrag = true, .refuses = true, .hasIconItem = true, .hasReorder = true}, NativeItemDragKind::refused},
        {{.canDrag = true, .hasIconItem = true, .hasReorder = true}, NativeItemDragKind::icon},
        {{.canDrag = true, .hasReorder = true}, NativeItemDragKind::reorder},
        {{.canDrag = true, .hasIconItem = true, .hasReorder = true, .inWindow = false}, NativeItemDragKind::standard},
        {{.canDrag = true}, NativeItemDragKind::standard},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(NativeItemDragGesture::kind(cases[i].options), cases[i].kind);
    }
    EXPECT_TRUE(NativeItemDragGesture::takesPress(Qt::LeftButton, Qt::ShiftModifier));
    EXPECT_FALSE(NativeItemDragGesture::takesPress(Qt::LeftButton, Qt::ControlModifier));
    EXPECT_FALSE(NativeItemDragGesture::takesPress(Qt::RightButton, Qt::NoModifier));
}

TEST(NativeItemDragGesture, IconImagesAreFourteenPercentLargerOnlyWithMotion)
{
    const QRectF square(0, 0, 50, 50);
    EXPECT_EQ(NativeItemDragGesture::iconFrame(square, true), QRectF(-3.5, -3.5, 57, 57));
    EXPECT_EQ(NativeItemDragGesture::iconFrame(square, false), square);
    EXPECT_DOUBLE_EQ(NativeItemDragGesture::previewScale(true, true), 1.14);
    EXPECT_DOUBLE_EQ(NativeItemDragGesture::previewScale(true, false), 1);
    EXPECT_DOUBLE_EQ(NativeItemDragGesture::previewScale(false, true), 1);

    const QSizeF bounds(40, 20);
    EXPECT_EQ(NativeItemDragGesture::dragSize(QSizeF(10, 12), bounds, true, true), QSizeF(10, 12));
    EXPECT_EQ(NativeItemDragGesture::dragSize(std::nullopt, bounds, false, true), bounds);
    EXPECT_EQ(NativeItemDragGesture::dragSize(std::nullopt, bounds, true, true), QSizeF(45.6, 22.8));
    EXPECT_EQ(NativeItemDragGesture::dragSize(std::nullopt, bounds, true, false), bounds);

    EXPECT_EQ(NativeItemDragGesture::grabPoint({15, 30}, QRectF(10, 10, 20, 40)), QPointF(0.25, 0.5));
    EXPECT_EQ(NativeItemDragGesture::grabPoint({15, 30}, QRectF(10, 10, 0, 0)), QPointF(0.5, 0.5));
}

TEST(RefusedDragShake, ThreeSwingsOfFourPointsEndingAtRest)
{
    struct Case {
        double progress;
        double offset;
    };
    for (const Case c : {Case{0, 0}, Case{1.0 / 6, 0}, Case{1.0 / 3, 0}, Case{0.5, 0}, Case{1, 0}, Case{1.0 / 12, 4},
                         Case{3.0 / 12, -4}}) {
        SCOPED_TRACE(c.progress);
        EXPECT_NEAR(RefusedDragShake::offset(c.progress), c.offset, 1e-9);
    }
    ManualScheduler scheduler;
    RefusedDragShake shake(scheduler);
    QList<double> offsets;
    shake.play([&](double dx) { offsets.append(dx); });
    scheduler.advance(Duration(1000));
    ASSERT_FALSE(offsets.isEmpty());
    EXPECT_DOUBLE_EQ(offsets.last(), 0);
    EXPECT_GT(*std::max_element(offsets.cbegin(), offsets.cend()), 3);
    EXPECT_LT(*std::min_element(offsets.cbegin(), offsets.cend()), -3);
}

TEST(DragGripIcon, SixDotsInThreeRowsOfTwo)
{
    const QList<QRectF> dots = DragGripIcon::dots(10);
    ASSERT_EQ(dots.size(), 6);
    EXPECT_NEAR(dots[0].width(), 2.2, 1e-9);
    EXPECT_NEAR(dots[2].top() - dots[0].bottom(), 1.7, 1e-9);        // rows: gap 0.17 h
    EXPECT_NEAR(dots[1].left() - dots[0].right(), 1.4 * 1.7, 1e-9);  // columns: 1.4 gap
    EXPECT_NEAR(dots[5].bottom(), 10, 1e-9);
    EXPECT_NEAR(DragGripIcon::size(10).width(), dots[1].right(), 1e-9);
}

// --- The host view --------------------------------------------------------------------------------

namespace {

// The item under the layer: it sees what the layer leaves to it.
class DragTestItem final : public QWidget {
public:
    QList<Qt::MouseButton> presses;

protected:
    void mousePressEvent(QMouseEvent* event) override { presses.append(event->button()); }
};

class DragPreviewMark final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), Qt::red); }
};

struct DragRun {
    QPointer<QDrag> drag;
    Qt::DropActions actions;
    QStringList formats;
};

// A drop zone over a screen rectangle that takes icons when `accepts`.
class OverlayDropZone final : public IconDropZone {
public:
    QRectF frame;
    bool accepts = true;
    QRectF landing{300, 300, 10, 10};
    QStringList* log = nullptr;
    QList<IconDragItem> dropped;

    QWidget* iconDropWindow() const override { return nullptr; }
    std::optional<QRectF> iconDropFrameOnScreen() const override { return frame; }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override { return std::nullopt; }
    void iconDragMoved(const IconDragItem&, QPointF) override {}
    void iconDragExited(const IconDragItem&) override {}
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF) override
    {
        dropped << item;
        if (!accepts)
            return std::nullopt;
        return IconDrop{landing, [this] { *log << "commit"; }};
    }
};

class NativeItemDragHostFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        IconDragEnvironment environment;
        environment.scheduler = &iconScheduler;
        environment.notifications = &iconNotifications;
        environment.pointerLocation = [this] { return pointer; };
        environment.windowsFrontToBack = [] { return QList<QWidget*>(); };
        environment.hideNameTooltip = [] {};
        iconController = std::make_unique<IconDragController>(environment);
        IconDragController::setDragging(false);
        QuaymarkMotion::setPanelAnimationEnabledProvider([] { return true; });
        quaymark::testing::forceReduceMotion(false);
        window.resize(200, 200);
        item = new DragTestItem;
        item->setParent(&window);
        item->setGeometry(20, 20, 60, 40);
        NativeItemDragOverlay overlay;
        overlay.activate = [this] { log.append("activate"); };
        overlay.beginDrag = [this] {
            log.append("begin");
            auto* data = new QMimeData;
            data->setData(QStringLiteral("com.quaymark.window"), "42");
            return data;
        };
        overlay.endDrag = [this] { log.append("end"); };
        overlay.pressChanged = [this](bool pressed) { log.append(pressed ? "pressed" : "released"); };
        description = overlay;
        host = overlay.install(item);
        host->iconDragController = iconController.get();
        window.show();
        NativeItemDragHostView::setDragRunner([this](QDrag& drag, Qt::DropActions actions) -> std::optional<Qt::DropAction> {
            runs.append({&drag, actions, drag.mimeData()->formats()});
            return std::nullopt; // still under way until the test finishes it
        });
    }
    void TearDown() override
    {
        iconScheduler.advance(seconds(1));
        delete item;
        iconController.reset();
        IconDragController::setDragging(false);
        NativeItemDragHostView::setDragRunner({});
        QuaymarkMotion::setPanelAnimationEnabledProvider({});
        quaymark::testing::forceReduceMotion(std::nullopt);
    }
    void press(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mousePress(host, button, modifiers, at);
    }
    void moveTo(QPoint at)
    {
        const QPointF local(at);
        pointer = host->mapToGlobal(local);
        QMouseEvent event(QEvent::MouseMove, local, host->mapTo(host->window(), local), host->mapToGlobal(local),
                          Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(host, &event);
    }
    void release(QPoint at, Qt::MouseButton button = Qt::LeftButton, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseRelease(host, button, modifiers, at);
    }

    ManualScheduler iconScheduler;
    NotificationCenter iconNotifications;
    QPointF pointer;
    std::unique_ptr<IconDragController> iconController;
    QWidget window;
    QPointer<DragTestItem> item;
    NativeItemDragOverlay description;
    NativeItemDragHostView* host = nullptr;
    QStringList log;
    QList<DragRun> runs;
};

} // namespace

TEST_F(NativeItemDragHostFixture, TheLayerFillsItsItemAndASmallMoveIsAClick)
{
    EXPECT_EQ(host->geometry(), item->rect());
    item->resize(80, 30);
    EXPECT_EQ(host->geometry(), QRect(0, 0, 80, 30));
    EXPECT_EQ(description.install(item), host); // an update reuses the layer

    press({10, 10});
    moveTo({12, 11});
    release({12, 11});
    EXPECT_EQ(log, (QStringList{"pressed", "released", "activate"}));

    log.clear();
    press({10, 10});
    release({300, 10}); // outside the item
    EXPECT_EQ(log, (QStringList{"pressed", "released"}));
}

TEST_F(NativeItemDragHostFixture, ALayerGivenAPartOfItsItemCoversOnlyThatPartAsTheItemResizes)
{
    // An item larger than the part that takes the mouse (a tile with room around its cell).
    auto part = std::make_shared<QRect>(10, 5, 20, 20);
    description.frameInItem = [part] { return *part; };
    ASSERT_EQ(description.install(item), host);
    EXPECT_EQ(host->geometry(), QRect(10, 5, 20, 20));
    *part = QRect(12, 6, 30, 30);
    item->resize(80, 50);
    EXPECT_EQ(host->geometry(), QRect(12, 6, 30, 30)) << "the part is asked again when the item resizes";
    *part = QRect(50, 30, 60, 60);
    item->resize(70, 45);
    EXPECT_EQ(host->geometry(), QRect(50, 30, 20, 15)) << "never past the item";
    *part = QRect();
    item->resize(60, 40);
    EXPECT_EQ(host->geometry(), item->rect()) << "no part: the whole item";
}

TEST_F(NativeItemDragHostFixture, RightAndControlClicksReachTheItemBeneath)
{
    // Each press is released: a button QTest still holds would make a later test's press no press.
    press({10, 10}, Qt::RightButton);
    release({10, 10}, Qt::RightButton);
    press({10, 10}, Qt::LeftButton, Qt::ControlModifier);
    release({10, 10}, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_EQ(item->presses, (QList<Qt::MouseButton>{Qt::RightButton, Qt::LeftButton}));
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(NativeItemDragHostFixture, ARefusedDragCallsTheRefusalOnceAndNoClickFollows)
{
    int refused = 0;
    host->refuseDrag = [&] { ++refused; };
    press({10, 10});
    moveTo({13, 10});
    moveTo({30, 10});
    release({30, 10});
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(log, (QStringList{"pressed", "released", "released"}));
    EXPECT_TRUE(runs.isEmpty());
}

TEST_F(NativeItemDragHostFixture, AStandardDragCarriesTheItemsDataWithinTheProgramAndEndsOnce)
{
    press({10, 10});
    moveTo({10, 14});
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].actions, Qt::DropActions(Qt::MoveAction));
    EXPECT_EQ(runs[0].formats, QStringList{"com.quaymark.window"});
    EXPECT_EQ(host->dragSource().operationsFor(false), Qt::DropActions());
    EXPECT_TRUE(NativeReorderSource::isAnyDragActive());
    EXPECT_EQ(log, (QStringList{"pressed", "released", "begin"}));
    host->dragSource().finish(Qt::MoveAction);
    host->dragSource().finish(Qt::MoveAction);
    EXPECT_EQ(log, (QStringList{"pressed", "released", "begin", "released", "end"}));
    EXPECT_FALSE(NativeReorderSource::isAnyDragActive());

    // Shortcut targets may copy too and see the image; a new drag completes a pending one first.
    host->supportsShortcutDrop = true;
    log.clear();
    press({10, 10});
    moveTo({20, 10});
    ASSERT_EQ(runs.size(), 2);
    EXPECT_EQ(runs[1].actions, Qt::CopyAction | Qt::MoveAction);
    EXPECT_TRUE(host->dragSource().destinationPreviewImage.has_value());
    press({10, 10});
    moveTo({20, 10});
    EXPECT_EQ(log.count("end"), 1);
    EXPECT_EQ(runs.size(), 3);
    EXPECT_TRUE(NativeReorderSource::isAnyDragActive());
    host->dragSource().finish(Qt::IgnoreAction);
}

TEST_F(NativeItemDragHostFixture, AReorderDragHandsTheZoneTheFrameAndAnEndThatRunsOnce)
{
    std::function<void()> end;
    QRectF frame;
    host->reorder = ReorderDragStart{[&](DragImageProvider image, QRectF screen, std::function<void()> done) {
        frame = screen;
        end = std::move(done);
        EXPECT_TRUE(image);
    }};
    host->previewSize = QSizeF(20, 10);
    press({10, 10});
    moveTo({10, 20});
    ASSERT_TRUE(end);
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_EQ(frame, QRectF(host->mapToGlobal(QPointF(20, 15)), QSizeF(20, 10)));
    end();
    end();
    EXPECT_EQ(log, (QStringList{"pressed", "released", "begin", "released", "end"}));

    // The item goes during the reorder: the end it had still runs.
    log.clear();
    press({10, 10});
    moveTo({10, 20});
    delete item;
    end();
    EXPECT_EQ(log, (QStringList{"pressed", "released", "begin", "end"}));
}

TEST_F(NativeItemDragHostFixture, AnIconDragFloatsTheEnlargedImageUntilTheRelease)
{
    host->iconDragItem = IconDragItem{IconDragItem::Kind::dockTile, QStringLiteral("a:1")};
    struct Case {
        bool reduceMotion;
        double side;
    };
    for (const Case c : {Case{false, 60 * 1.14}, Case{true, 60}}) {
        SCOPED_TRACE(c.reduceMotion);
        quaymark::testing::forceReduceMotion(c.reduceMotion);
        log.clear();
        press({10, 10});
        moveTo({16, 10});
        ASSERT_NE(host->iconDragWindow(), nullptr);
        EXPECT_TRUE(host->iconDragWindow()->isPresented());
        EXPECT_NEAR(host->iconDragWindow()->imageFrame().width(), c.side, 1e-6);
        moveTo({40, 30});
        release({40, 30});
        iconScheduler.advance(seconds(1)); // no zone takes it: it flies back
        EXPECT_EQ(host->iconDragWindow(), nullptr);
        EXPECT_EQ(log, (QStringList{"pressed", "released", "begin", "released", "end"}));
        EXPECT_TRUE(runs.isEmpty());
    }
}

TEST_F(NativeItemDragHostFixture, AnIconDroppedOnAZoneThatTakesItLandsThereAndEndsThePressOnce)
{
    const IconDragItem tile{IconDragItem::Kind::dockTile, QStringLiteral("a:1")};
    host->iconDragItem = tile;
    OverlayDropZone zone;
    zone.log = &log;
    zone.frame = QRectF(host->mapToGlobal(QPointF(100, 100)), QSizeF(40, 40));
    QObject zoneLifetime;
    iconController->registerZone(&zone, &zoneLifetime);
    struct Case {
        const char* what;
        bool accepts;
        QStringList expected;
    };
    const Case cases[] = {
        {"taken", true, {"pressed", "released", "begin", "commit", "released", "end"}},
        {"refused by the zone", false, {"pressed", "released", "begin", "released", "end"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone.accepts = c.accepts;
        zone.dropped.clear();
        log.clear();
        press({10, 10});
        moveTo({16, 10});
        ASSERT_NE(host->iconDragWindow(), nullptr);
        moveTo({110, 110});
        release({110, 110});
        ASSERT_EQ(zone.dropped.size(), 1);
        EXPECT_EQ(zone.dropped.front().key, tile.key);
        iconScheduler.advance(seconds(1));
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(host->iconDragWindow(), nullptr);
        EXPECT_FALSE(host->isPressed());
        EXPECT_FALSE(IconDragController::isDragging());
    }
    // After the drags the item is clicked as before.
    log.clear();
    press({10, 10});
    release({10, 10});
    EXPECT_EQ(log, (QStringList{"pressed", "released", "activate"}));
}

TEST(NativeItemDragOverlay, ThePreviewIsDrawnAtTheRequestedSizeScaledAboutItsCentre)
{
    auto build = [] {
        auto* preview = new QWidget;
        auto* mark = new DragPreviewMark(preview);
        mark->setGeometry(5, 5, 10, 10);
        return preview;
    };
    EXPECT_FALSE(NativeItemDragOverlay::renderPreview(build(), QSizeF(0, 20), 1, 1));
    const auto plain = NativeItemDragOverlay::renderPreview(build(), QSizeF(20, 20), 1, 1);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->size(), QSize(20, 20));
    const QImage flat = plain->toImage();
    EXPECT_EQ(flat.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_EQ(flat.pixelColor(2, 2).alpha(), 0);
    const QImage doubled = NativeItemDragOverlay::renderPreview(build(), QSizeF(20, 20), 2, 1)->toImage();
    EXPECT_EQ(doubled.pixelColor(2, 2), QColor(Qt::red));
    // No preview at all: an empty image of the size.
    const auto empty = NativeItemDragOverlay::renderPreview(nullptr, QSizeF(8, 6), 1, 2);
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->size(), QSize(16, 12));
}
