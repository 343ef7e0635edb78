// The reorder zone as a drop zone of the icon drags, on shown widgets: the element under the
// pointer, the landing, the fly-back, and the autoscroll of its scroll area on a manual scheduler.
#include "Support/RunningAppsList/IconDragController.hpp"
#include "Support/Widgets/ReorderIconDropZone.hpp"
#include "Support/Widgets/ReorderTargetReader.hpp"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;
using namespace std::chrono_literals;

namespace {

struct ReorderZoneFixture : ::testing::Test {
    using Zone = ReorderDragZone<QString>;
    void SetUp() override
    {
        reorderZoneUsesWidgets(zone);
        // The controller on the test's clock, without motion: a drop lands or flies back at once.
        IconDragEnvironment environment;
        environment.scheduler = &scheduler;
        environment.motionAllowed = [] { return false; };
        controller.setEnvironment(std::move(environment));
        drop = std::make_unique<ReorderIconDropZone>(zone, &scheduler, &controller);
        drop->leftButtonDown = [this] { return leftDown; };
        drop->pointer = [this] { return pointer; };

        window = std::make_unique<QWidget>();
        window->setGeometry(100, 100, 320, 240);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        area = new QScrollArea;
        area->setFrameShape(QFrame::NoFrame);
        area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        layout->addWidget(area);
        auto* content = new QWidget;
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(0);
        for (int i = 0; i < 20; ++i) {
            auto* row = new QWidget;
            row->setFixedSize(320, 50);
            rows->addWidget(row);
            const QString id = QStringLiteral("row%1").arg(i);
            reorderTarget(row, zone, id);
            this->rows.insert(id, row);
        }
        // A small element inside the first row, and a hidden container with an element.
        badge = new QWidget(this->rows.value("row0"));
        badge->setGeometry(10, 10, 20, 20);
        reorderTarget(badge, zone, QStringLiteral("badge"));
        hiddenBox = new QWidget(this->rows.value("row1"));
        hiddenBox->setGeometry(0, 0, 320, 50);
        auto* hiddenElement = new QWidget(hiddenBox);
        hiddenElement->setGeometry(0, 0, 100, 50);
        reorderTarget(hiddenElement, zone, QStringLiteral("hidden"));
        area->setWidget(content);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        hiddenBox->hide();
    }
    void TearDown() override
    {
        controller.cancelImmediately();
        drop.reset();
    }

    QPointF centreOf(const QString& id) const
    {
        const QWidget* row = rows.value(id);
        return QPointF(row->mapToGlobal(row->rect().center()));
    }
    QRectF viewport() const
    {
        return QRectF(area->viewport()->mapToGlobal(QPoint(0, 0)), QSizeF(area->viewport()->size()));
    }
    Zone::Handlers recordingHandlers()
    {
        Zone::Handlers handlers;
        handlers.moved = [this](const std::optional<QString>& over) { calls << "moved:" + over.value_or("-"); };
        handlers.drop = [this]() -> std::function<void()> {
            if (declines)
                return {};
            return [this] { calls << QStringLiteral("commit"); };
        };
        handlers.restore = [this] { calls << QStringLiteral("restore"); };
        return handlers;
    }
    // Starts a drag of `id` as the owner's gesture would: through the zone's start.
    void startDrag(const QString& id)
    {
        const QRectF frame = *zone.screenFrame(id);
        pointer = frame.center();
        const ReorderDragStart start = drop->drag(id, recordingHandlers());
        start.start([](QSizeF size) {
            QPixmap image(size.toSize());
            image.fill(Qt::red);
            return std::optional<QPixmap>(image);
        }, frame, [this] { calls << QStringLiteral("ended"); });
    }

    ManualScheduler scheduler;
    IconDragController controller;
    Zone zone;
    std::unique_ptr<ReorderIconDropZone> drop;
    std::unique_ptr<QWidget> window;
    QScrollArea* area = nullptr;
    QWidget* badge = nullptr;
    QWidget* hiddenBox = nullptr;
    QHash<QString, QWidget*> rows;
    QStringList calls;
    QPointF pointer;
    bool leftDown = true;
    bool declines = false;
};

const IconDragItem kReorderItem{IconDragItem::Kind::reorder, QStringLiteral("row2")};

TEST_F(ReorderZoneFixture, AnIdleZoneCoversNothingAndOtherKindsAreLeftAlone)
{
    EXPECT_FALSE(drop->iconDropFrameOnScreen());
    startDrag(QStringLiteral("row2"));
    ASSERT_TRUE(controller.session);
    EXPECT_EQ(controller.session->item.kind, IconDragItem::Kind::reorder);
    EXPECT_TRUE(controller.isRegistered(drop.get()));
    EXPECT_EQ(drop->iconDropFrameOnScreen(), QRectF(window->frameGeometry()));
    EXPECT_EQ(drop->iconDropWindow(), window.get());
    EXPECT_FALSE(drop->iconDragDisplaySize(kReorderItem));

    for (const IconDragItem::Kind kind : {IconDragItem::Kind::dockTile, IconDragItem::Kind::quickApp}) {
        const IconDragItem other{kind, QStringLiteral("row2")};
        drop->iconDragMoved(other, centreOf("row3"));
        drop->iconDragExited(other);
        EXPECT_FALSE(drop->iconDragDropped(other, centreOf("row3")));
    }
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ReorderZoneFixture, MovesReportTheInnermostShownElementAndLeavingReportsNone)
{
    startDrag(QStringLiteral("row2"));
    const QPointF badgeCentre(badge->mapToGlobal(badge->rect().center()));
    drop->iconDragMoved(kReorderItem, badgeCentre);
    drop->iconDragMoved(kReorderItem, centreOf("row0") + QPointF(100, 0));
    // The hidden container's element lies over row 1's left half: row 1 is reported.
    drop->iconDragMoved(kReorderItem, QPointF(rows.value("row1")->mapToGlobal(QPoint(20, 25))));
    drop->iconDragExited(kReorderItem);
    EXPECT_EQ(calls, (QStringList{"moved:badge", "moved:row0", "moved:row1", "moved:-"}));
}

TEST_F(ReorderZoneFixture, AnAcceptedReleaseLandsOnTheElementWhereItWasGrabbedAndCommitsAfter)
{
    startDrag(QStringLiteral("row2"));
    const QRectF frame = *zone.screenFrame("row2");
    const std::optional<IconDrop> accepted = drop->iconDragDropped(kReorderItem, centreOf("row4"));
    ASSERT_TRUE(accepted);
    EXPECT_EQ(accepted->landing, frame); // the image covered the element itself
    EXPECT_TRUE(calls.isEmpty());

    // Through the controller: the pointer's move reports the row under it, the release over the
    // zone commits and the drag ends once.
    calls.clear();
    controller.moved(centreOf("row4"));
    controller.drop(centreOf("row4"));
    EXPECT_EQ(calls, (QStringList{"moved:row4", "commit", "ended"}));
    EXPECT_FALSE(zone.isDragging());
    EXPECT_FALSE(controller.isRegistered(drop.get()));
    EXPECT_FALSE(drop->iconDropFrameOnScreen());
}

TEST_F(ReorderZoneFixture, ADeclinedDropFliesBackAndRestores)
{
    declines = true;
    startDrag(QStringLiteral("row2"));
    EXPECT_FALSE(drop->iconDragDropped(kReorderItem, centreOf("row4")));
    EXPECT_TRUE(calls.isEmpty());
    // The release asks the zone under it without a move of its own; the declined drop and the
    // fly-back each tell the zone the drag left it, then the order is restored.
    controller.moved(centreOf("row4"));
    controller.drop(centreOf("row4"));
    EXPECT_EQ(calls, (QStringList{"moved:row4", "moved:-", "moved:-", "restore", "ended"}));
    EXPECT_FALSE(zone.isDragging());
    EXPECT_FALSE(controller.isRegistered(drop.get()));

    // Released over the zone without a move before: declined all the same, and restored.
    calls.clear();
    startDrag(QStringLiteral("row2"));
    controller.drop(centreOf("row4"));
    EXPECT_EQ(calls, (QStringList{"moved:-", "restore", "ended"}));
    EXPECT_FALSE(zone.isDragging());

    // Escape's fly-back restores too.
    calls.clear();
    declines = false;
    startDrag(QStringLiteral("row3"));
    controller.flyBack();
    EXPECT_EQ(calls, (QStringList{"restore", "ended"}));
}

TEST_F(ReorderZoneFixture, ATopBandStartsTheImageOverTheElementsTop)
{
    const QRectF element = *zone.screenFrame("row3");
    pointer = element.topLeft() + QPointF(5, 5);
    drop->drag(QStringLiteral("row3"), recordingHandlers(), 12.0).start({}, QRectF(0, 0, 1, 1), {});
    ASSERT_TRUE(controller.session);
    EXPECT_EQ(controller.session->originFrame, QRectF(element.left(), element.top(), element.width(), 12));
    EXPECT_EQ(zone.imageSize, QSizeF(element.width(), 12));
    EXPECT_DOUBLE_EQ(controller.session->grabPoint.x(), 5 / element.width());
}

struct ReorderAutoscrollStepCase {
    const char* name;
    QPointF point;
    QPointF step;
};

TEST(ReorderIconDropZoneStep, TheStepGrowsTowardTheEdgeAndStopsInside)
{
    const QRectF viewport(0, 0, 200, 400);
    const double edge = ReorderIconDropZone::kAutoscrollEdge;
    const double full = ReorderIconDropZone::kAutoscrollMaximumStep;
    const ReorderAutoscrollStepCase cases[] = {
        {"the middle", {100, 200}, {0, 0}},
        {"at the band's inner edge", {100, 400 - edge}, {0, 0}},
        {"half into the bottom band", {100, 400 - edge / 2}, {0, full / 2}},
        {"past the bottom", {100, 460}, {0, full}},
        {"past the top", {100, -30}, {0, -full}},
        {"in the left band's outer edge", {0, 200}, {-full, 0}},
    };
    for (const ReorderAutoscrollStepCase& c : cases)
        EXPECT_EQ(ReorderIconDropZone::autoscrollStep(viewport, c.point), c.step) << c.name;
}

TEST_F(ReorderZoneFixture, TheScrollAreaScrollsOnTheTimerOnlyWhileThePointerIsAtItsEdge)
{
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    startDrag(QStringLiteral("row2"));
    const QRectF frame = viewport();

    drop->iconDragMoved(kReorderItem, frame.center());
    EXPECT_FALSE(drop->isAutoscrolling());
    scheduler.advance(200ms);
    EXPECT_EQ(bar->value(), 0);

    // Near the bottom edge: it scrolls with every tick while the pointer rests.
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.bottom() - 2));
    EXPECT_TRUE(drop->isAutoscrolling());
    scheduler.advance(160ms);
    const int scrolled = bar->value();
    EXPECT_GT(scrolled, 0);
    scheduler.advance(160ms);
    EXPECT_GT(bar->value(), scrolled);

    // Back in the middle it stops.
    drop->iconDragMoved(kReorderItem, frame.center());
    EXPECT_FALSE(drop->isAutoscrolling());
    const int resting = bar->value();
    scheduler.advance(500ms);
    EXPECT_EQ(bar->value(), resting);

    // Up at the top edge it scrolls back; leaving the zone stops it.
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.top() + 1));
    scheduler.advance(64ms);
    EXPECT_LT(bar->value(), resting);
    drop->iconDragExited(kReorderItem);
    EXPECT_FALSE(drop->isAutoscrolling());

    // The button released mid-scroll: the next tick stops it.
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.bottom() - 1));
    ASSERT_TRUE(drop->isAutoscrolling());
    leftDown = false;
    const int before = bar->value();
    scheduler.advance(100ms);
    EXPECT_FALSE(drop->isAutoscrolling());
    EXPECT_LE(std::abs(bar->value() - before), int(ReorderIconDropZone::kAutoscrollMaximumStep));

    // Without the left button, or with the pointer in no window of the area, nothing scrolls.
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.bottom() - 1));
    EXPECT_FALSE(drop->isAutoscrolling());
    leftDown = true;
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), window->frameGeometry().bottom() + 200));
    EXPECT_FALSE(drop->isAutoscrolling());

    // The drag's end stops it.
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.bottom() - 1));
    ASSERT_TRUE(drop->isAutoscrolling());
    controller.flyBack();
    EXPECT_FALSE(drop->isAutoscrolling());
    // What is left is the controller's own: the order-out of its window a moment later.
    EXPECT_EQ(scheduler.pendingCount(), 1);
    scheduler.advance(seconds(IconDragController::kOrderOutDelaySeconds));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

TEST_F(ReorderZoneFixture, TheScrollAreaStaysStillWhileTheIconFliesBack)
{
    IconDragEnvironment environment;
    environment.scheduler = &scheduler;
    environment.motionAllowed = [] { return true; };
    controller.setEnvironment(std::move(environment));
    QScrollBar* bar = area->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    startDrag(QStringLiteral("row2"));
    const QRectF frame = viewport();
    drop->iconDragMoved(kReorderItem, QPointF(frame.center().x(), frame.bottom() - 1));
    ASSERT_TRUE(drop->isAutoscrolling());
    calls.clear();

    // The button still down: the fly-back alone stops the scrolling, while the icon is under way.
    controller.flyBack();
    EXPECT_FALSE(drop->isAutoscrolling());
    EXPECT_EQ(calls, (QStringList{"restore"}));
    EXPECT_EQ(controller.landingCount(), 1);
    const int resting = bar->value();
    scheduler.advance(seconds(IconDragController::kLandingSeconds));
    EXPECT_EQ(bar->value(), resting);
    EXPECT_EQ(calls, (QStringList{"restore", "ended"}));
    EXPECT_EQ(controller.landingCount(), 0);
    scheduler.advance(seconds(IconDragController::kOrderOutDelaySeconds));
    EXPECT_EQ(scheduler.pendingCount(), 0);
}

} // namespace
