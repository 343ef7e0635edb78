#include "Support/RunningAppsList/IconDragController.hpp"

#include <gtest/gtest.h>

#include <memory>

using namespace quaymark;

namespace {

// A zone that records what the controller tells it and takes drops when asked to.
class RecordingZone final : public IconDropZone {
public:
    explicit RecordingZone(QRectF frame) : frame(frame) {}
    QRectF frame;
    bool accepts = true;
    QStringList events;
    std::optional<QRectF> iconDropFrameOnScreen() const override { return frame; }
    QWidget* iconDropWindow() const override { return nullptr; }
    std::optional<QSizeF> iconDragDisplaySize(const IconDragItem&) const override { return std::nullopt; }
    void iconDragMoved(const IconDragItem& item, QPointF) override { events << "moved " + item.key; }
    void iconDragExited(const IconDragItem& item) override { events << "exited " + item.key; }
    std::optional<IconDrop> iconDragDropped(const IconDragItem& item, QPointF) override
    {
        events << "dropped " + item.key;
        if (!accepts)
            return std::nullopt;
        return IconDrop{frame, [this] { events << "commit"; }};
    }
};

class IconDragControllerTest : public ::testing::Test {
protected:
    IconDragController controller;
    std::optional<bool> ended;
    int flewBack = 0;

    void start(const QString& key)
    {
        IconDragController::Session session;
        session.item = IconDragItem{IconDragItem::Kind::quickApp, key};
        session.onEnd = [this](bool committed) { ended = committed; };
        session.onFlyBack = [this] { ++flewBack; };
        controller.session = session;
        IconDragController::setDragging(true);
    }
};

TEST_F(IconDragControllerTest, TheZoneUnderThePointerHearsTheDragAndItsDrop)
{
    RecordingZone left(QRectF(0, 0, 100, 100));
    RecordingZone right(QRectF(200, 0, 100, 100));
    QObject leftLife, rightLife;
    controller.registerZone(&left, &leftLife);
    controller.registerZone(&right, &rightLife);
    start("a");
    controller.moved(QPointF(10, 10));
    controller.moved(QPointF(250, 10));
    controller.drop(QPointF(260, 10));
    EXPECT_EQ(left.events, QStringList({"moved a", "exited a"}));
    EXPECT_EQ(right.events, QStringList({"moved a", "moved a", "dropped a", "commit"}));
    EXPECT_EQ(ended, std::optional<bool>(true));
    EXPECT_FALSE(controller.session);
    EXPECT_FALSE(IconDragController::isDragging());
}

TEST_F(IconDragControllerTest, ARefusedDropFliesBackAndEndsUncommitted)
{
    RecordingZone zone(QRectF(0, 0, 100, 100));
    zone.accepts = false;
    QObject life;
    controller.registerZone(&zone, &life);
    start("a");
    controller.drop(QPointF(10, 10));
    EXPECT_EQ(zone.events, QStringList({"moved a", "dropped a", "exited a"}));
    EXPECT_EQ(flewBack, 1);
    EXPECT_EQ(ended, std::optional<bool>(false));
}

TEST_F(IconDragControllerTest, CancellingTellsTheZoneAndAGoneZoneIsNoLongerAsked)
{
    RecordingZone zone(QRectF(0, 0, 100, 100));
    auto life = std::make_unique<QObject>();
    controller.registerZone(&zone, life.get());
    start("a");
    controller.moved(QPointF(10, 10));
    controller.cancelImmediately();
    EXPECT_EQ(zone.events, QStringList({"moved a", "exited a"}));
    EXPECT_EQ(ended, std::optional<bool>(false));
    EXPECT_EQ(flewBack, 0);
    controller.cancelImmediately(); // nothing runs

    life.reset();
    EXPECT_FALSE(controller.isRegistered(&zone));
    zone.events.clear();
    start("b");
    controller.moved(QPointF(10, 10));
    controller.drop(QPointF(10, 10));
    EXPECT_TRUE(zone.events.isEmpty());
    EXPECT_EQ(flewBack, 1);
}

} // namespace
